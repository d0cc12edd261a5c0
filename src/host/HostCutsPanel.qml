import QtQuick
import Tenvaro

// The cuts panel of the current team over the host's rooms. Built for the
// cuts column, the touch layouts' cuts panel and the cut studio workspace
// (there without capture bar and timeline).
CutsPanel {
    id: root
    property TenvaroDesktopPageState host: null
    readonly property alias view: view

    TvnHostCutsView {
        id: view
        host: root.host
    }

    cuts: host ? host.teams.cuts : null
    cutCount: cuts ? cuts.count : 0
    extraTracks: host ? host.teams.extraTracks : null
    extraTrackCount: extraTracks ? extraTracks.count : 0
    hasTeam: view.hasTeam
    teamId: view.teamId
    showsExtraTracks: view.showsExtraTracks
    trackReady: view.trackReady
    playbackActive: view.playbackActive
    cutStudioMode: view.cutStudioMode
    cutCaptureActive: view.cutCaptureActive
    cutCaptureStart: view.cutCaptureStart
    canStartCutCapture: view.canStartCutCapture
    reorderMode: view.reorderMode
    activeCutIndex: view.activeCutIndex
    activeExtraTrackId: view.activeExtraTrackId
    activeCutStart: view.activeCutStart
    activeCutEnd: view.activeCutEnd
    position: view.position
    duration: view.duration
    extraPosition: view.extraPosition
    extraDuration: view.extraDuration
    mainActive: view.mainActive
    pauseResetMode: view.pauseResetMode
    extraTracksExpanded: view.extraTracksExpanded
    pauseResetToggleAvailable: view.pauseResetToggleAvailable

    editorTimeline: Component {
        HostCutStudioTimeline {
            host: root.host
            embedded: true
            compact: root.compact
            showPlay: false
            showReset: false
            mainVolume: -1
            analyzerDelayMs: 0
            cutCaptureActive: false
            isPlaying: root.mainActive && root.activeExtraTrackId === ""
        }
    }

    onToggleReorderMode: view.toggleReorderMode()
    onReorderCuts: (from, to) => view.reorderCuts(from, to)
    onReorderExtraTracks: (from, to) => view.reorderExtraTracks(from, to)
    onAddCut: view.addCut()
    onDeleteCut: (index, syncId) => view.deleteCut(syncId)
    onCutNameChanged: (index, syncId, text) => view.renameCut(syncId, text)
    onCutStartChanged: (index, syncId, text) => view.setCutTime(syncId, text, false)
    onCutEndChanged: (index, syncId, text) => view.setCutTime(syncId, text, true)
    onCutRangePicked: (index, syncId, start, end) => view.applyPickedRange(syncId, start, end)
    onPlayCut: (index, syncId) => view.playCut(index)
    onSeek: (seconds) => view.seek(seconds)
    onPlayExtraTrack: (trackId) => view.playExtraTrack(trackId)
    onResetExtraTrack: (trackId) => view.resetExtraTrack(trackId)
    onTogglePauseResetMode: view.togglePauseResetMode()
    onStopPlayback: view.stopPlayback()
    onToggleCutStudio: view.toggleCutStudio()
    onStartCutCapture: view.startCutCapture()
    onFinishCutCapture: view.finishCutCapture()
    onExpandExtraTracks: (expanded) => view.setExtraTracksExpanded(expanded)
}
