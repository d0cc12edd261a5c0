import QtQuick
import Tenvaro

// A lightly framed box: a heading (grey icon, bold one-line title) over its
// content, 12 apart.
Rectangle {
    id: section
    property string iconName: ""
    property string title: ""
    default property alias content: body.data

    implicitWidth: 300
    implicitHeight: heading.height + 12 + body.childrenRect.height + 2 * 14
    radius: TvnTheme.radiusBox
    color: TvnTheme.tint(0.025)
    border.color: TvnTheme.hairline
    border.width: 1

    Row {
        id: heading
        x: 14
        y: 14
        width: parent.width - 28
        height: 22
        spacing: 8
        TvnIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: section.iconName
            size: 20
            color: TvnTheme.mutedGrey
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28
            text: section.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: Font.Bold
        }
    }
    Item {
        id: body
        x: 14
        y: heading.y + heading.height + 12
        width: parent.width - 28
        height: childrenRect.height
    }
}
