import QtQuick
import Tenvaro

// The deck's transport row: reset, play, pause. A single tap on reset rewinds
// 220 ms after it is recognised; a double tap toggles the pause-reset mode
// and never rewinds. A pending rewind dies with the row.
Item {
    id: root
    property bool canPlay: false
    property bool mainActive: false
    property bool cmPlaying: false
    property double positionUs: 0
    property bool pauseResetMode: false
    property var onPlay: null
    property var onPause: null
    property var onReset: null
    property var onTogglePauseResetMode: null

    readonly property var rules: TvnMainDeck.controls(canPlay, mainActive, cmPlaying, positionUs)
    readonly property bool resetPending: resetDelay.running

    implicitWidth: 240
    implicitHeight: 64

    function handleResetTap() { resetDelay.restart() }
    function handleResetDoubleTap() {
        resetDelay.stop()
        if (typeof onTogglePauseResetMode === "function") onTogglePauseResetMode()
    }

    Timer {
        id: resetDelay
        interval: 220
        onTriggered: if (typeof root.onReset === "function") root.onReset()
    }

    RoundControlButton {
        id: resetButton
        objectName: "main-deck-reset"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        iconName: "reload"
        size: 48
        active: root.pauseResetMode
        onPressedAction: root.rules.resetTappable && typeof root.onReset === "function" ? root.handleResetTap : null
        onDoubleTapAction: typeof root.onTogglePauseResetMode === "function" ? root.handleResetDoubleTap : null
    }
    BigPlayButton {
        objectName: "main-deck-play"
        anchors.left: resetButton.right
        anchors.leftMargin: 12
        anchors.right: pauseButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        size: 64
        playable: root.rules.play
        onPressedAction: root.onPlay
    }
    RoundControlButton {
        id: pauseButton
        objectName: "main-deck-pause"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        iconName: "pause"
        size: 48
        onPressedAction: root.rules.pause ? root.onPause : null
    }
}
