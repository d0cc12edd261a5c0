import QtQuick
import Tenvaro

// A titled box of the account page: icon, title and an optional status chip
// in the header, the content 16 below it.
Rectangle {
    id: panel
    property string title: ""
    property string iconName: ""
    property Item statusChip: null
    default property alias content: body.data

    radius: TvnTheme.radiusSmall
    color: TvnTheme.cardFill
    border.color: TvnTheme.hairline
    implicitHeight: column.implicitHeight + 2 * TvnTheme.spaceLg

    Column {
        id: column
        x: TvnTheme.spaceLg
        y: TvnTheme.spaceLg
        width: panel.width - 2 * TvnTheme.spaceLg
        spacing: TvnTheme.spaceLg
        Row {
            id: header
            width: parent.width
            spacing: TvnTheme.spaceSm
            TvnIcon {
                id: headerIcon
                anchors.verticalCenter: parent.verticalCenter
                name: panel.iconName
                size: 22
                color: TvnTheme.primaryPink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: header.width - headerIcon.width - header.spacing
                       - (chipHolder.visible ? chipHolder.width + header.spacing : 0)
                text: panel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitleSmall
                font.weight: Font.Bold
            }
            Item {
                id: chipHolder
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.statusChip !== null
                width: panel.statusChip ? panel.statusChip.implicitWidth : 0
                height: panel.statusChip ? panel.statusChip.implicitHeight : 0
                children: panel.statusChip ? [panel.statusChip] : []
            }
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
