import QtQuick
import Tenvaro

// The audio-sync dialog opened at 250 ms over the tool rail:
//   tvn-render Loader 1280 800 sync.png --set source=file://$PWD/tools/render_page/scenes/AudioSyncDialogScene.qml
TvnBackdrop {
    id: scene
    CutCaptureToolRail {
        x: 12; y: 12; width: 220; height: scene.height - 24
        clockText: "18:42"; captureEnabled: true; analyzerDelayMs: 250
        eightCountAnchors: [10.0, 12.45, 14.9]; canMarkEightCount: true
    }
    CutCaptureAudioSyncDialog {
        initialDelayMs: 250
        id: popup
    }
    // Opened once the scene is in its window.
    Timer { running: true; interval: 50; onTriggered: popup.open() }
}
