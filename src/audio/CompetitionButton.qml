import QtQuick
import QtQuick.Controls
import Tenvaro

// A pill-shaped tonal button of the Stage Player: gold while highlighted.
AbstractButton {
    id: control
    property string label: ""
    property bool highlighted: false
    readonly property color gold: "#F2C14E"

    implicitHeight: 52
    padding: 0
    contentItem: Text {
        text: control.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 17
        font.weight: Font.Black
        elide: Text.ElideRight
        color: !control.enabled ? TvnColors.withAlpha(TvnColors.text, 0.34)
                                : control.highlighted ? control.gold : TvnColors.text
    }
    background: Rectangle {
        implicitHeight: 48
        radius: height / 2
        color: !control.enabled ? Qt.rgba(1, 1, 1, 0.03)
                                : control.highlighted ? TvnColors.withAlpha(control.gold, control.down ? 0.30 : 0.18)
                                                      : Qt.rgba(1, 1, 1, control.down ? 0.14 : 0.08)
        border.width: 1
        border.color: control.enabled && control.highlighted ? TvnColors.withAlpha(control.gold, 0.75)
                                                              : Qt.rgba(1, 1, 1, control.enabled ? 0.12 : 0.05)
    }
}
