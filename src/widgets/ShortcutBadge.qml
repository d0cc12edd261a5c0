import QtQuick
import Tenvaro

// A small state badge at the end of a menu entry.
Rectangle {
    property string label: ""
    radius: TvnTheme.radiusBadge
    color: TvnTheme.tintSubtle
    border.color: TvnTheme.tintHover
    border.width: 1
    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    Text {
        id: text
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        color: TvnTheme.mutedGrey
        font.pixelSize: TvnTheme.fontMicro
        font.weight: 900
        font.letterSpacing: 0.4
    }
}
