import QtQuick
import Tenvaro

// The Main Deck with made-up inputs, one state per `variant` (--set
// variant=…): "none" (no team), "playing" (the demo song at 0:45 with its
// cached spectrum), "countmaster" (the count-master plays), "capture" (a cut
// capture runs, with the eight-count badge's anchors), "remote" (the remote
// role: no QR card), "seek" (scrubber and jump-to-time field).
Rectangle {
    id: scene
    color: TvnTheme.pageBase
    property string variant: "playing"
    readonly property bool withTeam: variant !== "none"
    readonly property var liveBands: [0.22, 0.31, 0.42, 0.5, 0.58, 0.66, 0.74, 0.82, 0.9, 0.93, 0.85, 0.77, 0.68, 0.6, 0.49, 0.38, 0.3, 0.21]
    function noop() {}

    PlayerPanel {
        x: 20
        y: 20
        width: Math.min(340, scene.width - 40)
        height: scene.height - 40
        role: scene.variant === "remote" ? "remote" : "host"
        hasTeam: scene.withTeam
        hasTrack: scene.withTeam
        title: scene.withTeam ? "Tigers Senior Elite" : "BITTE WÄHLEN"
        teamPauseResetMode: scene.variant === "seek"
        hasCmTrack: scene.withTeam
        eightCountAnchors: scene.withTeam ? [1.2, 4.6] : []
        qrData: "http://192.168.1.20:8000/"
        addressText: "192.168.1.20:8000"
        remoteCount: scene.variant === "playing" ? 2 : 0
        stageLinkStatus: scene.variant === "playing" ? "Synchron" : "Entscheidung offen"
        onQrTap: scene.noop
        mainVolume: 80
        cmVolume: 65
        cmRepeat: scene.variant === "countmaster" ? "3" : "Infinity"
        mainActive: scene.variant === "playing"
        cmPlaying: scene.variant === "countmaster"
        positionUs: scene.withTeam ? 45000000 : 0
        durationUs: scene.withTeam ? tvnDemoDuration * 1e6 : 0
        mainPlaying: scene.variant === "playing" || scene.variant === "capture"
        loadedTrackPath: scene.withTeam ? tvnDemoTrack : ""
        analyzerDelayMs: 0
        seekEnabled: scene.variant === "seek"
        cutCaptureActive: scene.variant === "capture"
        cutCaptureStartUs: scene.variant === "capture" ? 38000000 : -1
        cmPositionUs: scene.variant === "countmaster" ? 12000000 : 0
        cmDurationUs: scene.withTeam ? 32000000 : 0
        analyzerBands: scene.liveBands
        onMainVolumeSet: scene.noop
        onCmVolumeSet: scene.noop
        onPlayMain: scene.noop
        onPauseMain: scene.noop
        onResetMain: scene.noop
        onTogglePauseResetMode: scene.noop
        onSeekMain: scene.noop
        onPlayCm: scene.noop
        onPauseCm: scene.noop
        onResetCm: scene.noop
        onPickCm: scene.noop
        onClearCm: scene.noop
        onCmRepeatSet: scene.noop
        onStagePlayer: scene.noop
    }
}
