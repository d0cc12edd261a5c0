import QtQuick
import QtQuick.Layouts
import Tenvaro

// A framed box of the control center: icon, bold title, grey subtitle, an
// optional view at the right of the title row, and the body below.
Rectangle {
    id: root
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property alias trailing: trailingSlot.data
    default property alias content: body.data
    property real pad: 16

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 2 * pad
    radius: TvnTheme.radiusTile
    color: TvnTheme.tint(0.035)
    border.color: TvnTheme.hairline
    border.width: 1

    Column {
        id: column
        x: root.pad
        y: root.pad
        width: root.width - 2 * root.pad
        spacing: body.children.length > 0 ? 14 : 0

        RowLayout {
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 36
                implicitHeight: 36
                radius: TvnTheme.radiusIconBox
                color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.14)
                TvnIcon { anchors.centerIn: parent; name: root.iconName; size: 19; color: TvnTheme.accentGreen }
            }
            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontSubtitle
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: root.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: TvnTheme.mutedGrey
                    font.pixelSize: TvnTheme.fontLabel
                }
            }
            Item {
                id: trailingSlot
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }

        Column {
            id: body
            width: parent.width
            spacing: 10
        }
    }
}
