import QtQuick
import Tenvaro

// Progress of the main track; in the last ten seconds it pulses red, faster
// towards the end. It does not seek.
Item {
    id: timeline
    property double position: 0   // microseconds
    property double duration: 0
    readonly property var state: TvnStagePlayerRules.timeline(position, duration)
    readonly property bool warning: state.warning
    readonly property real strength: state.strength
    property real pulsePhase: 0
    readonly property real level: warning ? TvnStagePlayerRules.warningLevel(strength, pulsePhase) : 0
    readonly property color red: TvnTheme.signalRed
    readonly property color green: TvnTheme.accentGreen

    function mix(a, b, t) { return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t) }

    implicitHeight: bar.height + 2 + elapsed.implicitHeight

    NumberAnimation on pulsePhase {
        from: 0
        to: 1
        duration: 650
        loops: Animation.Infinite
        running: timeline.warning && timeline.visible
    }

    // Outer red shadow while warning.
    Rectangle {
        anchors.fill: bar
        anchors.margins: -(4 + 6 * timeline.strength)
        radius: height / 2
        color: timeline.red
        opacity: 0.55 * timeline.level * 0.5
        visible: timeline.warning
    }
    Rectangle {
        id: bar
        objectName: "stage-timeline-bar"
        width: parent.width
        height: 18
        radius: height / 2
        color: TvnTheme.tint(0.07)
        border.width: 1
        border.color: timeline.mix(TvnTheme.tonalPressed, timeline.red, timeline.level)
        Rectangle {
            objectName: "stage-timeline-fill"
            x: 2
            y: 2
            height: parent.height - 4
            width: Math.max(0, (parent.width - 4) * timeline.state.progress)
            radius: height / 2
            visible: width > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: timeline.mix(TvnTheme.levelCalm, TvnTheme.levelLoud, timeline.level) }
                GradientStop { position: 1; color: timeline.mix(timeline.green, timeline.red, timeline.level) }
            }
        }
        // The red wash, strongest at the right.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: timeline.warning
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: TvnTheme.withAlpha(TvnTheme.levelGlow, 0.18 * timeline.level) }
            }
        }
    }
    Text {
        id: elapsed
        objectName: "stage-timeline-elapsed"
        anchors.top: bar.bottom
        anchors.topMargin: 2
        anchors.left: parent.left
        text: timeline.state.elapsedText
        font.family: "monospace"
        font.pixelSize: TvnTheme.fontSmall
        color: TvnTheme.textSecondary
    }
    Text {
        objectName: "stage-timeline-remaining"
        anchors.top: bar.bottom
        anchors.topMargin: 2
        anchors.right: parent.right
        text: timeline.state.remainingText
        font.family: "monospace"
        font.pixelSize: TvnTheme.fontSmall
        color: timeline.warning ? timeline.mix(TvnTheme.textSecondary, timeline.red, 0.5 + 0.5 * timeline.strength)
                                : TvnTheme.textSecondary
    }
}
