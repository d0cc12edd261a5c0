import QtQuick
import QtQuick.Controls
import Tenvaro

// Shown over the host page while it starts; nothing beneath may be touched
// until the page is ready, so the scrim swallows every pointer event.
Item {
    id: root
    objectName: "boot-overlay"
    property string stepText: ""
    property real progress: 0
    readonly property real shownProgress: Math.max(0, Math.min(1, isNaN(progress) ? 0 : progress))

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: TvnTheme.withAlpha(TvnTheme.pageBase, 0.88)
    }
    MouseArea {
        objectName: "boot-overlay-blocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    TvnCard {
        objectName: "boot-overlay-card"
        strong: true
        anchors.centerIn: parent
        width: 360
        height: column.implicitHeight

        Column {
            id: column
            padding: 28
            spacing: 14
            width: parent.width

            Text {
                width: column.width - 2 * column.padding
                text: "Tenvaro"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: TvnTheme.lightGreen
                font.pixelSize: TvnTheme.fontDisplay
                font.weight: 900
            }
            Text {
                objectName: "boot-overlay-step"
                width: column.width - 2 * column.padding
                text: root.stepText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontBody
            }
            ProgressBar {
                id: bar
                objectName: "boot-overlay-progress"
                width: column.width - 2 * column.padding
                from: 0
                to: 1
                value: root.shownProgress
                background: Rectangle {
                    implicitHeight: 8
                    radius: implicitHeight / 2
                    color: TvnTheme.tint(0.10)
                }
                contentItem: Item {
                    implicitHeight: 8
                    Rectangle {
                        objectName: "boot-overlay-progress-fill"
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: parent.implicitHeight / 2
                        color: TvnTheme.accentGreen
                    }
                }
            }
        }
    }
}
