import QtQuick
import Tenvaro

// A status fact: green when active, grey otherwise.
Rectangle {
    id: root
    property string label: ""
    property bool active: false
    readonly property color tone: active ? TvnTheme.accentGreen : TvnTheme.mutedGrey
    radius: height / 2
    color: TvnTheme.withAlpha(tone, 0.12)
    border.color: TvnTheme.withAlpha(tone, 0.32)
    border.width: 1
    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 8
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: root.tone
        font.pixelSize: TvnTheme.fontLabel
        font.weight: 900
    }
}
