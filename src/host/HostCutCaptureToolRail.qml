import QtQuick
import Tenvaro

// The cut studio's tool rail with the host's values and commands.
CutCaptureToolRail {
    id: rail
    property TenvaroDesktopPageState host: null

    TvnHostToolRailView {
        id: view
        host: rail.host
    }

    clockText: host ? host.boot.clockText : "--:--"
    capturing: view.capturing
    captureStart: view.captureStart
    captureEnabled: view.captureEnabled
    eightCountAnchors: view.eightCountAnchors
    canMarkEightCount: view.canMarkEightCount
    analyzerDelayMs: host ? host.playback.settings.analyzerDelayMs : 0
    onCaptureAction: view.captureAction()
    onMarkEightCountOne: view.markEightCountOne()
    onUndoEightCountOne: view.undoEightCountOne()
    onClearEightCounts: view.clearEightCounts()
    onAnalyzerDelayChanged: (ms) => view.setAnalyzerDelayMs(ms)
}
