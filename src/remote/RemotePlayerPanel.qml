import QtQuick
import Tenvaro

// The Main Deck on the remote: the player panel in the remote role over the
// mirror, every control a command to the host.
PlayerPanel {
    id: panel
    property TenvaroAndroidNativeRemotePageState remote: null

    TvnRemoteDeckView {
        id: view
        remote: panel.remote
        english: TvnLocaleController.english
    }

    role: "remote"
    hasTeam: view.hasTeam
    hasTrack: view.hasTrack
    title: view.title
    teamPauseResetMode: view.teamPauseResetMode
    hasCmTrack: view.hasCmTrack
    eightCountAnchors: view.eightCountAnchors
    mainVolume: view.mainVolume
    cmVolume: view.cmVolume
    cmRepeat: view.cmRepeat
    mainActive: view.mainActive
    cmPlaying: view.cmPlaying
    positionUs: view.positionUs
    durationUs: view.durationUs
    mainPlaying: view.mainPlaying
    loadedTrackPath: ""
    analyzerDelayMs: 0
    eightCountBadgeEnabled: view.eightCountBadgeEnabled
    seekEnabled: view.seekEnabled
    cutCaptureActive: view.cutCaptureActive
    cutCaptureStartUs: view.cutCaptureStartUs
    cmPositionUs: view.cmPositionUs
    cmDurationUs: view.cmDurationUs
    analyzerBands: []
    onMainVolumeSet: function(v) { view.setMainVolume(v) }
    onCmVolumeSet: function(v) { view.setCmVolume(v) }
    onPlayMain: function() { view.playMain() }
    onPauseMain: function() { view.pauseMain() }
    onResetMain: function() { view.resetMain() }
    onTogglePauseResetMode: function() { view.togglePauseResetMode() }
    onSeekMain: function(ms) { view.seekMain(ms) }
    onPlayCm: function() { view.playCm() }
    onPauseCm: function() { view.pauseCm() }
    onResetCm: function() { view.resetCm() }
    onCmRepeatSet: function(value) { view.setCmRepeat(value) }
    onStagePlayer: function() { view.openStagePlayer() }
    pauseResetModeAvailable: view.showPauseResetMode
    showAnalyzer: false
    showCountmasterTrackButtons: false
    stagePlayerTooltip: qsTr("Stage Player am Server öffnen")
}
