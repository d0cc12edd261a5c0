import QtQuick
import QtQuick.Layouts
import Tenvaro

// A section that opens by a tap on its header, collapsed when made. Its
// action button shows only while it is open: in the header row when the
// header is at least 430 wide, else on a line of its own at the right.
Rectangle {
    id: root
    property string iconName: "terminal"
    property string title: ""
    property string subtitle: ""
    property alias action: actionSlot.data
    default property alias content: body.data
    property bool expanded: false
    readonly property bool wideHeader: header.width >= 430
    readonly property real pad: 16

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
        spacing: 0

        Item {
            id: header
            objectName: "expandable-header"
            width: parent.width
            implicitHeight: headerRow.implicitHeight
            // Beneath the row, so the action button keeps its own clicks.
            MouseArea {
                anchors.fill: parent
                onClicked: root.expanded = !root.expanded
            }
            RowLayout {
                id: headerRow
                width: parent.width
                spacing: 12
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: TvnTheme.radiusIconBox
                    color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.14)
                    TvnIcon { anchors.centerIn: parent; name: root.iconName; size: 19; color: TvnTheme.accentGreen }
                }
                Column {
                    Layout.fillWidth: true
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
                        text: root.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontLabel
                    }
                }
                Item {
                    id: inlineActionPlace
                    visible: root.expanded && root.wideHeader
                    implicitWidth: visible ? actionSlot.implicitWidth : 0
                    implicitHeight: actionSlot.implicitHeight
                }
                TvnIcon {
                    objectName: "expandable-arrow"
                    name: "chevron-down"
                    size: 22
                    color: TvnTheme.mutedGrey
                    rotation: root.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 160 } }
                }
            }
        }

        Item {
            id: ownLine
            visible: root.expanded && !root.wideHeader
            width: parent.width
            height: visible ? actionSlot.implicitHeight + 10 : 0
        }

        Item {
            id: actionSlot
            parent: root.wideHeader ? inlineActionPlace : ownLine
            visible: root.expanded
            x: root.wideHeader ? 0 : parent.width - width
            y: root.wideHeader ? 0 : 10
            width: implicitWidth
            height: implicitHeight
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }

        // The body slides open and closed.
        Item {
            id: reveal
            width: parent.width
            clip: true
            height: root.expanded ? body.implicitHeight + 14 : 0
            visible: height > 0
            Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            Column {
                id: body
                objectName: "expandable-body"
                y: 14
                width: parent.width
                spacing: 10
            }
        }
    }
}
