import QtQuick
import Tenvaro

// A dot (green and glowing when active) and a small grey label, only as wide
// as its content.
Row {
    id: root
    property string label: ""
    property bool active: false
    // Where the row's owner has less room than its label needs, the label is
    // shortened to this width; none by default.
    property real labelRoom: -1
    spacing: 8

    Item {
        width: 10
        height: 10
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.centerIn: parent
            width: 18
            height: 18
            radius: height / 2
            color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22)
            visible: root.active
        }
        Rectangle {
            objectName: "connection-status-dot"
            anchors.fill: parent
            radius: TvnTheme.radiusTiny
            color: root.active ? TvnTheme.accentGreen : TvnTheme.tint(0.24)
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: root.labelRoom >= 0 ? Math.min(implicitWidth, root.labelRoom) : implicitWidth
        elide: Text.ElideRight
        text: root.label
        textFormat: Text.PlainText
        color: TvnTheme.mutedGrey
        font.pixelSize: TvnTheme.fontLabel
    }
}
