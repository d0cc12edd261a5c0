import QtQuick
import Tenvaro

// Which eight and which count the main track is at; pops green on every "1"
// while it plays.
Item {
    id: badge
    objectName: "main-deck-eight-count"
    // Anchors, position and duration in seconds.
    property alias eightCountAnchors: counter.anchors
    property alias position: counter.position
    property alias duration: counter.duration
    property alias trackPath: counter.trackPath
    property alias playing: counter.playing
    readonly property alias badgeState: counter

    readonly property color accent: counter.pop ? TvnTheme.accentGreen : TvnTheme.lightViolet

    implicitWidth: 64
    implicitHeight: 30
    opacity: counter.playing ? 1.0 : 0.62
    Behavior on opacity { NumberAnimation { duration: 140 } }

    Accessible.role: Accessible.StaticText
    // No live regions in this Qt: the name is kept current instead.
    Accessible.name: counter.accessibleName

    TvnEightCountBadgeState { id: counter }

    Item {
        id: face
        anchors.fill: parent
        transformOrigin: Item.Center
        Rectangle {
            visible: counter.pop
            anchors.fill: parent
            anchors.margins: -4
            radius: TvnTheme.radiusChip + 4
            color: "transparent"
            border.width: 4
            border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: TvnTheme.radiusChip
            color: TvnTheme.withAlpha(badge.accent, counter.pop ? 0.22 : 0.13)
            border.width: counter.pop ? 1.5 : 1
            border.color: TvnTheme.withAlpha(badge.accent, counter.pop ? 0.95 : 0.68)
            Behavior on color { ColorAnimation { duration: 120 } }
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
        Row {
            anchors.centerIn: parent
            spacing: 3
            Item {
                width: 18
                height: 30
                clip: true
                Text {
                    objectName: "main-deck-eight-block"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: counter.blockText
                    textFormat: Text.PlainText
                    color: TvnTheme.textSecondary
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 9
                    opacity: implicitWidth > 18 ? 0.55 : 1
                }
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 16
                color: TvnTheme.withAlpha(badge.accent, 0.5)
            }
            Text {
                objectName: "main-deck-eight-count-value"
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                text: counter.countText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: counter.pop ? TvnTheme.accentGreen : TvnTheme.text
                font.family: "DejaVu Sans Mono"
                font.pixelSize: TvnTheme.fontTitleLarge
                font.weight: Font.Black
            }
        }

        // Once per eight, count or play state: a pop from 1.12 on a "1"
        // while playing, a flat run otherwise.
        NumberAnimation {
            id: popAnimation
            target: face
            property: "scale"
            to: 1.0
            duration: 220
            easing.type: Easing.OutBack
        }
        Connections {
            target: counter
            function onAnimationKeyChanged() {
                popAnimation.stop()
                face.scale = counter.pop ? 1.12 : 1.0
                popAnimation.start()
            }
        }
    }
}
