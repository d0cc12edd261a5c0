import QtQuick
import Tenvaro

// A small chip in a panel's header: green when positive, blue-grey otherwise.
Rectangle {
    id: chip
    property string label: ""
    property bool positive: false
    readonly property color tone: positive ? TvnTheme.accentGreen : TvnTheme.mutedGrey

    radius: TvnTheme.radiusSmall
    color: TvnTheme.withAlpha(tone, 0.16)
    border.color: TvnTheme.withAlpha(tone, 0.55)
    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 10
    Text {
        id: text
        objectName: "account-status-chip-label"
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: chip.tone
        font.pixelSize: TvnTheme.fontLabel
        font.weight: Font.Bold
    }
}
