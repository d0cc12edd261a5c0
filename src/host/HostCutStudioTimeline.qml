import QtQuick
import Tenvaro

// The cut studio timeline of the host workspace (250 px high, 168 px when
// compact), bound to the host's rooms; while it is shown it is the page's
// source of a new eight-count "1".
CutStudioTimeline {
    id: root
    property TenvaroDesktopPageState host: null

    readonly property var playback: host ? host.playback : null

    TvnHostCutStudioTimeline {
        id: binding
        host: root.host
        timeline: root.model
        shown: root.visible
    }

    position: playback ? playback.mainPositionSeconds : 0
    duration: playback ? playback.mainDurationSeconds : 0
    isPlaying: playback ? playback.mainPlaying : false
    cutCaptureActive: playback ? playback.cutCaptureActive : false
    segments: host ? host.teams.cuts : []
    trackPath: playback ? playback.loadedMainTrackPath : ""
    analyzerDelayMs: playback ? playback.settings.analyzerDelayMs : 0
    eightCountAnchors: binding.eightCountAnchors
    embedded: false
    showPlay: true
    showReset: true
    showBackButton: true
    mainVolume: playback ? playback.volMain : -1
    volumeEditable: binding.volumeEditable

    onSeekRequested: (position) => binding.seek(position)
    onTogglePlayRequested: binding.togglePlay()
    onVolumeChangeRequested: (value) => binding.setMainVolume(value)
    onResetRequested: binding.reset()
    onToggleCutStudioRequested: binding.toggleCutStudio()
    onEightCountAnchorsEdited: (anchors) => binding.storeEightCountAnchors(anchors)
}
