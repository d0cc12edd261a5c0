import QtQuick
import QtQuick.Controls
import Tenvaro

// The rail beside the cut studio: tools header with the audio-sync entry,
// the capture and eight-count controls (side form, or the compact form in a
// small rail) and the studio clock.
TvnCard {
    id: rail
    objectName: "cut-capture-tool-rail"
    // null: no safe inset (the desktop); kept as an input for small screens.
    property var iosLandscapeLeftSafeInset: null
    property string clockText: "--:--"
    property bool capturing: false
    // Seconds; below 0: no start known.
    property real captureStart: -1
    property bool captureEnabled: false
    property var eightCountAnchors: []
    property bool canMarkEightCount: false
    property int analyzerDelayMs: 0
    signal captureAction()
    signal markEightCountOne()
    signal undoEightCountOne()
    signal clearEightCounts()
    signal analyzerDelayChanged(int ms)

    readonly property var headerLeftPadding: TvnCutControls.railHeaderLeftPadding(iosLandscapeLeftSafeInset)
    readonly property real controlsLeftPadding: TvnCutControls.railControlsLeftPadding(iosLandscapeLeftSafeInset)
    readonly property bool compactControls: TvnCutControls.railUsesCompactControls(controlsArea.width, controlsArea.height,
                                                                                    controlsLeftPadding)
    strong: false
    implicitWidth: 220
    implicitHeight: 560

    function openAudioSync() { audioSync.open(analyzerDelayMs) }

    TvnAudioSyncLauncher {
        id: audioSync
        onDelayChanged: (ms) => rail.analyzerDelayChanged(ms)
    }

    Item {
        anchors.fill: parent

        BevelBar {
            id: header
            width: parent.width
            title: qsTr("Werkzeuge")
            leftPadding: rail.headerLeftPadding
            actions: [
                HeaderIconButton {
                    id: menuButton
                    objectName: "cut-tools-menu"
                    // It opens the audio sync and nothing else: its icon says so.
                    iconName: "sync"
                    active: rail.analyzerDelayMs > 0
                    onPressedAction: function() { rail.openAudioSync() }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Audio-Synchronisierung · %1 ms").arg(rail.analyzerDelayMs)
                    ToolTip.delay: 500
                }
            ]
        }

        Item {
            id: controlsArea
            objectName: "cut-tools-controls"
            anchors.top: header.bottom
            anchors.bottom: clock.top
            width: parent.width

            Loader {
                objectName: "cut-tools-controls-loader"
                x: rail.controlsLeftPadding
                y: 12
                width: Math.max(0, controlsArea.width - rail.controlsLeftPadding - 12)
                height: Math.max(0, controlsArea.height - 24)
                sourceComponent: rail.compactControls ? compactForm : sideForm
            }
        }

        ClockCard {
            id: clock
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 12
            timeText: rail.clockText
        }
    }

    Component {
        id: compactForm
        CompactCutAndEightControls {
            capturing: rail.capturing
            captureEnabled: rail.captureEnabled
            eightCountAnchors: rail.eightCountAnchors
            canMarkEightCount: rail.canMarkEightCount
            onCaptureAction: rail.captureAction()
            onMarkEightCountOne: rail.markEightCountOne()
        }
    }

    Component {
        id: sideForm
        Item {
            CutCaptureSideControl {
                // Centred in the height the eight-count block leaves.
                y: Math.max(0, (eight.y - 18 - height) / 2)
                width: parent.width
                capturing: rail.capturing
                captureStart: rail.captureStart
                enabled: rail.captureEnabled
                onPressed: rail.captureAction()
            }
            EightCountSideControl {
                id: eight
                anchors.bottom: parent.bottom
                width: parent.width
                eightCountAnchors: rail.eightCountAnchors
                canMarkEightCount: rail.canMarkEightCount
                onMarkEightCountOne: rail.markEightCountOne()
                onUndoEightCountOne: rail.undoEightCountOne()
                onClearEightCounts: rail.clearEightCounts()
            }
        }
    }
}
