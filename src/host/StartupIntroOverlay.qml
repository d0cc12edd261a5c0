import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import QtMultimedia
import Tenvaro

// The intro clip played once at start-up. Its sound doubles as a speaker
// test, so the volume is the host's own; the coach may skip it.
Item {
    id: root
    objectName: "startup-intro"
    property url file
    property int volume: 100
    signal skipped()
    signal finished()

    property bool started: false
    property bool finishing: false
    // finished() or skipped() has been emitted; nothing more may follow.
    property bool done: false

    function finish(wasSkipped) {
        if (finishing || done)
            return
        finishing = true
        fadeOut.start()
        exitDelay.wasSkipped = wasSkipped
        exitDelay.start()
    }

    // A clip that cannot be played must not hold up the start: leave at once.
    function fail() {
        if (finishing || done)
            return
        done = true
        player.stop()
        root.finished()
    }

    // The player reports "playing" as soon as it is asked to, before the file
    // has even been opened; only a loaded clip has really started.
    function noteStarted() {
        if (started || done)
            return
        const status = player.mediaStatus
        if (player.playbackState === MediaPlayer.PlayingState
                && (status === MediaPlayer.LoadedMedia || status === MediaPlayer.BufferingMedia
                    || status === MediaPlayer.BufferedMedia))
            started = true
    }

    anchors.fill: parent

    Component.onCompleted: {
        if (root.file.toString() === "") {
            // Nothing to play; still answered on the next turn like any other
            // failure, so whoever created the view has connected by then.
            failSoon.start()
            return
        }
        player.source = root.file
        player.play()
    }
    Timer {
        id: failSoon
        interval: 0
        onTriggered: root.fail()
    }

    MediaPlayer {
        id: player
        objectName: "startup-intro-player"
        videoOutput: video
        audioOutput: AudioOutput {
            objectName: "startup-intro-audio"
            volume: Math.max(0, Math.min(100, root.volume)) / 100
        }
        onErrorOccurred: root.fail()
        onMediaStatusChanged: {
            if (player.mediaStatus === MediaPlayer.InvalidMedia)
                root.fail()
            else
                root.noteStarted()
        }
        onPlaybackStateChanged: root.noteStarted()
        // The last position update may come a little before the very end.
        onPositionChanged: function(position) {
            if (!root.finishing && player.duration > 0 && position + 100 >= player.duration)
                root.finish(false)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: TvnTheme.onLight
    }
    VideoOutput {
        id: video
        objectName: "startup-intro-video"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        spacing: 12

        Rectangle {
            objectName: "startup-intro-speaker-test"
            implicitWidth: speakerRow.implicitWidth + 24
            implicitHeight: speakerRow.implicitHeight + 16
            radius: height / 2
            color: TvnTheme.scrim
            border.color: TvnTheme.outline
            border.width: 1
            Row {
                id: speakerRow
                anchors.centerIn: parent
                spacing: 8
                Shape {
                    id: speakerIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    antialiasing: true
                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: TvnTheme.accentGreen
                        strokeWidth: 2 * 20 / 24
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        scale: Qt.size(20 / 24, 20 / 24)
                        // A speaker sending out two sound waves.
                        PathSvg { path: "M3 9.5 L7 9.5 L12 5 L12 19 L7 14.5 L3 14.5 Z M15.5 9 A4 4 0 0 1 15.5 15 M18 6.5 A7.5 7.5 0 0 1 18 17.5" }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Lautsprecher-Test")
                    textFormat: Text.PlainText
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontSmall
                    font.weight: 700
                }
            }
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: skipButton
            objectName: "startup-intro-skip"
            enabled: !root.finishing
            hoverEnabled: true
            text: qsTr("Überspringen")
            leftPadding: 16
            rightPadding: 18
            topPadding: 10
            bottomPadding: 10
            implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
            implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
            onClicked: root.finish(true)
            background: Rectangle {
                radius: TvnTheme.radiusField
                color: TvnTheme.withAlpha(TvnTheme.iconFill, skipButton.down ? 0.26 : skipButton.hovered ? 0.20 : 0.14)
                border.color: TvnTheme.tintHover
                border.width: 1
                opacity: skipButton.enabled ? 1 : 0.45
            }
            contentItem: Row {
                spacing: 8
                opacity: skipButton.enabled ? 1 : 0.45
                Shape {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    antialiasing: true
                    ShapePath {
                        fillColor: TvnTheme.text
                        strokeColor: TvnTheme.text
                        strokeWidth: 2 * 18 / 24
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        scale: Qt.size(18 / 24, 18 / 24)
                        // Play-to-the-end: a triangle against a bar.
                        PathSvg { path: "M6 6 L15 12 L6 18 Z M18.5 6 L18.5 18" }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: skipButton.text
                    textFormat: Text.PlainText
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: 700
                }
            }
        }
    }

    // Until the first frame is due the clip area would show nothing at all.
    Rectangle {
        objectName: "startup-intro-waiting"
        anchors.fill: parent
        visible: !root.started
        color: TvnTheme.onLight
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
            palette.dark: TvnTheme.accentGreen
        }
    }

    Rectangle {
        id: fade
        objectName: "startup-intro-fade"
        anchors.fill: parent
        color: TvnTheme.onLight
        opacity: 0
        visible: root.finishing
        MouseArea {
            anchors.fill: parent
            enabled: root.finishing
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }
    NumberAnimation {
        id: fadeOut
        target: fade
        property: "opacity"
        from: 0
        to: 1
        duration: 450
        easing.type: Easing.InOutCubic
    }
    Timer {
        id: exitDelay
        property bool wasSkipped: false
        interval: 450
        onTriggered: {
            root.done = true
            if (wasSkipped)
                root.skipped()
            else
                root.finished()
        }
    }
}
