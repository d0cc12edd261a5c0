import QtQuick
import QtQuick.Controls
import Tenvaro

// A lightly framed row: icon, bold title, one-line subtitle. With `onTap` the
// icon is green and the whole row answers a tap; without it the row is inert.
AbstractButton {
    id: row
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property var onTap: null
    readonly property bool tappable: typeof onTap === "function"

    enabled: tappable
    hoverEnabled: tappable
    implicitHeight: Math.max(56, column.implicitHeight + 20)
    implicitWidth: 240
    onClicked: if (tappable) onTap()

    background: Rectangle {
        radius: TvnTheme.radiusButton
        color: row.down ? TvnTheme.tonalFill : row.hovered ? TvnTheme.tint(0.05) : TvnTheme.tint(0.03)
        border.color: TvnTheme.hairline
        border.width: 1
    }
    contentItem: Item {
        TvnIcon {
            id: icon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: row.iconName
            size: 22
            color: row.tappable ? TvnTheme.accentGreen : TvnTheme.mutedGrey
        }
        Column {
            id: column
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
            }
            Text {
                objectName: row.objectName.length > 0 ? row.objectName + "-subtitle" : ""
                width: parent.width
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontLabel
            }
        }
    }
}
