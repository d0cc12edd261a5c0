import QtQuick
import QtQuick.Controls
import Tenvaro

// A picker's button: tonal, or green when primary.
AbstractButton {
    id: control
    property bool primary: false
    property real minimumHeight: 48
    implicitHeight: Math.max(minimumHeight, label.implicitHeight + 20)
    implicitWidth: label.implicitWidth + 32
    background: Rectangle {
        radius: 14
        color: control.primary ? (control.down ? Qt.darker(TvnColors.accentGreen, 1.15) : TvnColors.accentGreen)
                               : (control.down ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08))
    }
    contentItem: Text {
        id: label
        text: control.text
        textFormat: Text.PlainText
        color: control.primary ? "black" : TvnColors.text
        font.pixelSize: 15
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
