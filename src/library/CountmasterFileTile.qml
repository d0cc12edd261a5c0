import QtQuick
import QtQuick.Controls
import Tenvaro

// One file of the count-master folder: a tap selects it, the button at the
// right starts or stops its preview.
AbstractButton {
    id: tile
    required property var entry
    property bool previewing: false
    signal togglePreview()
    signal select()

    implicitHeight: 62
    hoverEnabled: true
    onClicked: tile.select()

    background: Rectangle {
        radius: TvnTheme.radiusButton
        color: tile.down ? TvnTheme.tonalFill : tile.hovered ? TvnTheme.tint(0.05) : TvnTheme.tint(0.03)
        border.color: TvnTheme.hairline
    }
    contentItem: Item {
        TvnIcon {
            id: note
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "music-note"
            size: 22
            color: TvnTheme.accentGreen
        }
        Column {
            anchors.left: note.right
            anchors.leftMargin: 12
            anchors.right: previewButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: tile.entry.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: tile.entry.trackPath
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontCaption
            }
        }
        AbstractButton {
            id: previewButton
            objectName: "countmaster-preview-" + tile.entry.label
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            hoverEnabled: true
            onClicked: tile.togglePreview()
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: tile.previewing ? qsTr("Vorhören stoppen") : qsTr("Vorhören")
            background: Rectangle {
                radius: TvnTheme.radiusControl
                color: tile.previewing ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.2) : TvnTheme.tonalFill
            }
            contentItem: Item {
                TvnIcon {
                    objectName: "countmaster-preview-icon"
                    anchors.centerIn: parent
                    name: tile.previewing ? "stop" : "play"
                    size: 18
                    color: tile.previewing ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                }
            }
        }
    }
}
