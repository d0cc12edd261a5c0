import QtQuick
import Tenvaro

// The Main Deck of the host page: the player panel in the host role over the
// host's rooms and operations.
PlayerPanel {
    id: panel
    property TenvaroDesktopPageState host: null

    TvnHostPlayerView {
        id: view
        host: panel.host
    }

    role: "host"
    hasTeam: view.hasTeam
    hasTrack: view.hasTrack
    title: view.title
    teamPauseResetMode: view.teamPauseResetMode
    hasCmTrack: view.hasCmTrack
    eightCountAnchors: view.eightCountAnchors
    qrData: host ? host.server.serverUrl : ""
    addressText: host ? host.server.serverAddress : ""
    remoteCount: host ? host.server.remoteOnlineCount : 0
    stageLinkStatus: host ? host.server.remoteAccess.stageLinkStatus : ""
    onQrTap: function() { panel.host.server.remoteAccess.openRemoteDevices() }
    onQrDoubleTap: function() { panel.host.server.remoteAccess.refreshQrHostInfoLater() }
    mainVolume: host ? host.playback.volMain : 100
    cmVolume: host ? host.playback.volCm : 100
    cmRepeat: host ? host.playback.cmRepeat : "Infinity"
    mainActive: view.mainActive
    cmPlaying: view.cmPlaying
    positionUs: view.positionUs
    durationUs: view.durationUs
    mainPlaying: view.mainPlaying
    loadedTrackPath: host ? host.playback.loadedMainTrackPath : ""
    analyzerDelayMs: host ? host.playback.settings.analyzerDelayMs : 0
    eightCountBadgeEnabled: view.eightCountBadgeEnabled
    seekEnabled: view.seekEnabled
    cutCaptureActive: view.cutCaptureActive
    cutCaptureStartUs: view.cutCaptureStartUs
    cmPositionUs: view.cmPositionUs
    cmDurationUs: view.cmDurationUs
    analyzerBands: host ? host.playback.liveAnalyzerBands : []
    onMainVolumeSet: function(v) { view.setMainVolume(v) }
    onCmVolumeSet: function(v) { view.setCmVolume(v) }
    onPlayMain: function() { view.playMain() }
    onPauseMain: function() { view.pauseMain() }
    onResetMain: function() { view.resetMain() }
    onTogglePauseResetMode: function() { view.togglePauseResetMode() }
    onSeekMain: function(ms) { view.seekMain(ms) }
    onPlayCm: function() { view.playCountmaster() }
    onPauseCm: function() { view.pauseMain() }
    onResetCm: function() { view.resetCountmaster() }
    onPickCm: function() { view.pickCountmaster() }
    onClearCm: function() { view.clearCountmaster() }
    onCmRepeatSet: function(value) { view.setCmRepeat(value) }
    onStagePlayer: function() { view.enterStagePlayer() }
    pauseResetModeAvailable: !view.cutStudioShown
    showAnalyzer: true
    showCountmasterTrackButtons: true
    stagePlayerTooltip: "Stage Player"
}
