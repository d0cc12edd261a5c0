import QtQuick
import Tenvaro

// The "Studio Time" clock at the foot of the remote's library column. Three
// sizes: a low window always takes the smallest, else compact or full.
Rectangle {
    id: root
    objectName: "remote-clock-card"
    property string timeText: "--:--"
    property bool compact: false
    readonly property var sizes: TvnRemoteLayout.clockMetrics(Window.height, compact)

    radius: TvnTheme.radiusBox
    color: TvnTheme.shade(0.38)
    border.color: TvnTheme.hairline
    border.width: 1
    implicitHeight: column.implicitHeight + 2 * sizes.spacing

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "remote-clock-caption"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Studio Time"
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.weight: 700
            font.pixelSize: root.sizes.captionSize
            font.letterSpacing: 2
        }
        Text {
            objectName: "remote-clock-time"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.timeText
            textFormat: Text.PlainText
            color: TvnTheme.onAccent
            font.weight: 900
            font.pixelSize: root.sizes.timeSize
            lineHeight: 1
        }
    }
}
