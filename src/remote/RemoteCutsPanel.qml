import QtQuick
import Tenvaro

// The cut list on the remote over the mirror's rows. Edits go through the
// remote's edit operations, which find each cut again by its sync id when
// they land; the split view, reorder mode and the extra-track section are
// this remote's own view.
CutsPanel {
    id: root
    property TenvaroAndroidNativeRemotePageState remote: null
    readonly property alias view: view

    TvnRemoteDeckView {
        id: view
        remote: root.remote
        english: TvnLocaleController.english
    }

    cuts: remote ? remote.mirror.cuts : null
    cutCount: cuts ? cuts.count : 0
    extraTracks: remote ? remote.mirror.extraTracks : null
    extraTrackCount: extraTracks ? extraTracks.count : 0
    hasTeam: view.hasTeam
    teamId: view.teamId
    showsExtraTracks: view.showsExtraTracks
    trackReady: view.hasTrack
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
    showCutCaptureBar: true
    showEditorTimeline: true

    // The host's timeline without its waveform: the remote has no track file.
    editorTimeline: Component {
        CutStudioTimeline {
            embedded: true
            compact: root.compact
            showPlay: false
            showReset: false
            mainVolume: -1
            position: view.position
            duration: view.duration
            isPlaying: root.mainActive && root.activeExtraTrackId === ""
            segments: root.cuts
            eightCountAnchors: view.eightCountAnchors
            onSeekRequested: (position) => view.seek(position)
            onToggleCutStudioRequested: view.toggleCutStudio()
        }
    }

    onToggleReorderMode: view.toggleReorderMode()
    onReorderCuts: (from, to) => view.reorderCuts(from, to)
    onReorderExtraTracks: (from, to) => view.reorderExtraTracks(from, to)
    onAddCut: view.addCut()
    onDeleteCut: (index, syncId) => view.deleteCut(index, syncId)
    onCutNameChanged: (index, syncId, text) => view.renameCut(index, syncId, text)
    onCutStartChanged: (index, syncId, text) => view.setCutTime(index, syncId, text, false)
    onCutEndChanged: (index, syncId, text) => view.setCutTime(index, syncId, text, true)
    onCutRangePicked: (index, syncId, start, end) => view.applyPickedRange(index, syncId, start, end)
    onPlayCut: (index, syncId) => view.playCut(index)
    onSeek: (seconds) => view.seek(seconds)
    onPlayExtraTrack: (trackId) => view.playExtraTrack(trackId)
    onResetExtraTrack: (trackId) => view.resetExtraTrack(trackId)
    onTogglePauseResetMode: view.togglePauseResetModeFromCuts()
    onStopPlayback: view.stopPlayback()
    onToggleCutStudio: view.toggleCutStudio()
    onStartCutCapture: view.startCutCapture()
    onFinishCutCapture: view.finishCutCapture()
    onExpandExtraTracks: (expanded) => view.setExtraTracksExpanded(expanded)
}
