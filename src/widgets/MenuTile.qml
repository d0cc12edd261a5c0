import QtQuick
import QtQuick.Controls
import Tenvaro

// One full-width entry of a menu card: a leading icon or emoji, a one-line
// label and an optional badge at the right. Without a tap action the tile is
// disabled and its text dimmed.
AbstractButton {
    id: tile
    property string label: ""
    // Either an icon of TvnIcon or an emoji text leads the row.
    property string leadingIcon: ""
    property string leadingText: ""
    property color leadingColor: TvnTheme.text
    // A badge at the right, 10 after the label; none when empty.
    property string badge: ""
    property var onTap: null

    enabled: typeof onTap === "function"
    implicitWidth: 240
    implicitHeight: 60  // 52 for the tile, 8 below it
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    onClicked: if (typeof onTap === "function") onTap()

    background: Item {
        Rectangle {
            width: parent.width
            height: 52
            radius: TvnTheme.radiusButton
            color: tile.down ? TvnTheme.tint(0.10) : TvnTheme.tint(tile.hovered && tile.enabled ? 0.075 : 0.045)
            border.width: 1
            border.color: TvnTheme.tonalFill
        }
    }
    contentItem: Item {
        Item {
            id: lead
            x: 14
            y: (52 - height) / 2
            width: 20
            height: 22
            opacity: tile.enabled ? 1 : 0.45
            TvnIcon {
                anchors.centerIn: parent
                visible: tile.leadingIcon !== ""
                name: tile.leadingIcon
                size: 20
                color: tile.leadingColor
            }
            Text {
                anchors.centerIn: parent
                visible: tile.leadingIcon === ""
                text: tile.leadingText
                textFormat: Text.PlainText
                font.pixelSize: TvnTheme.fontLead
                font.family: TvnTheme.emojiFamily
            }
        }
        Text {
            id: labelText
            objectName: "menu-tile-label"
            x: lead.x + lead.width + 12
            width: Math.max(0, (badgeItem.visible ? badgeItem.x - 10 : parent.width - 14) - x)
            height: 52
            verticalAlignment: Text.AlignVCenter
            text: tile.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.enabled ? TvnTheme.text : TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.55)
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: 700
        }
        ShortcutBadge {
            id: badgeItem
            objectName: "menu-tile-badge"
            visible: tile.badge !== ""
            label: tile.badge
            x: parent.width - 14 - width
            y: (52 - height) / 2
        }
    }
}
