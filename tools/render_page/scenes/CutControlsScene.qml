import QtQuick
import QtQuick.Controls
import Tenvaro

// The cut studio's small controls side by side, for looking at them:
//   tvn-render Loader 1280 800 cut-controls.png --set source=file://$PWD/tools/render_page/scenes/CutControlsScene.qml
TvnBackdrop {
    id: scene
    readonly property var anchors3: [10.0, 12.45, 14.9]
    readonly property bool narrow: width < 700

    Flickable {
        anchors.fill: parent
        contentHeight: flow.implicitHeight + 24
        Flow {
            id: flow
            x: 12
            y: 12
            width: scene.width - 24
            spacing: 14

            CutContainerCard {
                width: scene.narrow ? flow.width : 320
                active: true
                progress: 0.42
                number: 1
                numberTapAvailable: true
                name: "Opening <b>Stunts</b>"
                startText: "0:10"
                endText: "0:48"
                pauseEnabled: true
                playAvailable: true
                renameAvailable: true
                startChangeAvailable: true
                endChangeAvailable: true
                locateMode: true
                locateEnabled: true
            }
            CutContainerCard {
                width: scene.narrow ? flow.width : 320
                number: 2
                name: "Pyramid"
                startText: "0:48"
                endText: "--:--"
                readOnly: true
                renameAvailable: true
                startChangeAvailable: true
                endChangeAvailable: true
                locateMode: true
            }
            CutContainerCard {
                width: scene.narrow ? flow.width : 320
                number: 3
                showDragHandle: true
                readOnly: true
                name: "Dance"
                startText: "1:20"
                endText: "2:05"
                renameAvailable: true
                startChangeAvailable: true
                endChangeAvailable: true
                deleteEnabled: true
            }
            Row {
                spacing: 10
                NewSegmentButton { enabled: true }
                NewSegmentButton { enabled: false }
                CutStudioModeTitle { active: true; toggleAvailable: true }
                CutStudioModeTitle { active: false; toggleAvailable: false }
            }
            Row {
                spacing: 10
                MainDeckEightCountBadge { eightCountAnchors: scene.anchors3; duration: 60; position: 12.5; playing: true }
                MainDeckEightCountBadge { eightCountAnchors: scene.anchors3; duration: 60; position: 13.0; playing: true }
                MainDeckEightCountBadge { eightCountAnchors: scene.anchors3; duration: 60; position: 13.0; playing: false }
                MainDeckEightCountBadge { eightCountAnchors: scene.anchors3; duration: 60; position: 2.0; playing: false }
            }
            CutCaptureBar {
                width: scene.narrow ? flow.width : 620
                capturing: false
            }
            CutCaptureBar {
                width: scene.narrow ? flow.width : 620
                capturing: true
                captureStart: 83.6
            }
            CutCaptureToolRail {
                width: 220
                height: 600
                clockText: "18:42"
                capturing: true
                captureStart: 12.3
                captureEnabled: true
                eightCountAnchors: scene.anchors3
                canMarkEightCount: true
                analyzerDelayMs: 150
            }
            CutCaptureToolRail {
                width: 220
                height: 600
                clockText: "18:42"
                captureEnabled: true
                eightCountAnchors: [4.0]
                canMarkEightCount: true
            }
            CutCaptureToolRail {
                width: 160
                height: 430
                clockText: "18:42"
                captureEnabled: true
                eightCountAnchors: scene.anchors3
                canMarkEightCount: true
                iosLandscapeLeftSafeInset: 20
            }
            CutCaptureToolRail {
                width: 160
                height: 430
                clockText: "18:42"
                capturing: true
                captureEnabled: true
                eightCountAnchors: []
                canMarkEightCount: false
            }
        }
    }
}
