import QtQuick
import Tenvaro

// "Played" mark of an extra track.
Rectangle {
    property bool compact: false
    implicitWidth: label.implicitWidth + (compact ? 10 : 14)
    implicitHeight: label.implicitHeight + (compact ? 4 : 6)
    radius: height / 2
    color: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.24)
    border.width: 1
    border.color: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.7)
    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Gespielt")
        font.pixelSize: parent.compact ? 8.5 : 10
        font.weight: Font.Bold
        color: TvnTheme.paleBlue
    }
}
