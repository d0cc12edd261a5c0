import QtQuick
import QtQuick.Controls
import Tenvaro

// The Main Deck: the deck screen, its transport row, the main volume, the
// count-master card and, on the host, the QR card for remotes. It shows what
// it is given and reports through its callbacks; a callback that is null
// disables its control. While the count-master plays the screen shows the
// count-master, dimmed, and the main volume is off.
TvnCard {
    id: root
    // "host" or "remote": only the host shows the QR card.
    property string role: "host"
    // The current team, as the deck reads it.
    property bool hasTeam: false
    property bool hasTrack: false
    property string title: ""
    property bool teamPauseResetMode: false
    property bool hasCmTrack: false
    property var eightCountAnchors: []
    property string qrData: ""
    property string addressText: ""
    property int remoteCount: 0
    property string stageLinkStatus: ""
    property var onQrTap: null
    property var onQrDoubleTap: null
    property int mainVolume: 100
    property int cmVolume: 100
    property string cmRepeat: "Infinity"
    property bool mainActive: false
    property bool cmPlaying: false
    property double positionUs: 0
    property double durationUs: 0
    property bool mainPlaying: false
    property string loadedTrackPath: ""
    property int analyzerDelayMs: 0
    property bool eightCountBadgeEnabled: true
    property bool seekEnabled: false
    property bool cutCaptureActive: false
    property double cutCaptureStartUs: -1
    property double cmPositionUs: 0
    property double cmDurationUs: 0
    property var analyzerBands: []
    property var onMainVolumeSet: null
    property var onCmVolumeSet: null
    property var onPlayMain: null
    property var onPauseMain: null
    property var onResetMain: null
    property var onTogglePauseResetMode: null
    property var onSeekMain: null
    property var onPlayCm: null
    property var onPauseCm: null
    property var onResetCm: null
    property var onPickCm: null
    property var onClearCm: null
    property var onCmRepeatSet: null
    property var onStagePlayer: null
    property bool pauseResetModeAvailable: true
    property bool showAnalyzer: true
    property bool showCountmasterTrackButtons: true
    property string stagePlayerTooltip: "Stage Player"

    // The window's layout class decides, not the panel's width.
    readonly property bool compact: TvnLayout.metrics(Window.width, Window.height).layoutClass === TvnLayout.DesktopCompact
    readonly property real margin: compact ? 12 : 20
    readonly property real gap: shortColumn ? gapShort : gapFull
    readonly property real volumeGap: compact ? 8 : 12
    // In a short window the QR code gives up height first, down to a size a
    // phone still reads from arm's length, so the address and the hint below
    // it stay in sight; only below that does the column scroll.
    readonly property real qrMinSize: 80
    // Summed from the parts above the card: the column's own height follows
    // the code's size and would feed back into it.
    readonly property real qrRoom: scroller.height - (deckScreen.height + deckControls.height + mainVolume.height
                                                      + countmaster.height + 3 * root.gap + root.volumeGap + 2 * root.margin)
    readonly property bool qrTight: root.role === "host" && qrRoom < qrMinSize + qrCard.chromeHeightFor(false)
    readonly property real qrSize: {
        if (root.role !== "host") return 132
        // Beside its lines the code keeps the smallest size: the lines need the width.
        if (root.shortColumn) return qrMinSize
        return Math.max(qrMinSize, Math.min(132, Math.floor(qrRoom - qrCard.chromeHeight)))
    }
    // A column too short even for the smallest code above its lines (a short
    // desktop window) gives the card's lines a place beside the code, and
    // draws the analyzer, the main volume and the gaps smaller, so that the
    // whole card shows without scrolling. Decided a moment after the heights
    // change, on the room the full-size parts would leave, which the short
    // parts do not change: the decision cannot feed back into itself.
    readonly property real analyzerFullHeight: 66
    readonly property real analyzerShortHeight: 36
    readonly property real shortSaving: (analyzerFullHeight - analyzerShortHeight) + (mainVolume.fullHeight - mainVolume.compactHeight)
                                        + 3 * (gapFull - gapShort)
    readonly property real gapFull: compact ? 9 : 16
    readonly property real gapShort: 6
    property bool shortColumn: false
    function reconsiderShortColumn() {
        const fullRoom = qrRoom - (shortColumn ? shortSaving : 0)
        // The full column may use its bottom margin, as the tight card does.
        shortColumn = role === "host" && fullRoom + margin < qrMinSize + qrCard.chromeHeightFor(true)
    }
    onQrRoomChanged: Qt.callLater(reconsiderShortColumn)
    Component.onCompleted: Qt.callLater(reconsiderShortColumn)

    BevelBar {
        id: header
        width: parent.width
        title: "Main Deck"
        actions: [
            HeaderIconButton {
                objectName: "player-panel-stage-player"
                iconName: "badge"
                onPressedAction: root.onStagePlayer
                ToolTip.visible: hovered
                ToolTip.text: root.stagePlayerTooltip
            }
        ]
    }

    Flickable {
        id: scroller
        objectName: "player-panel-scroll"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.implicitHeight + 2 * root.margin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A short window hides the lower cards (the QR card first): the bar
        // stays shown so the column is seen to scroll.
        ScrollBar.vertical: ScrollBar {
            objectName: "player-panel-scrollbar"
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            x: root.margin
            y: root.margin
            width: scroller.width - 2 * root.margin
            spacing: 0

            MainDeckScreen {
                id: deckScreen
                objectName: "main-deck-screen"
                width: parent.width
                opacity: root.cmPlaying ? 0.34 : 1
                hasTrack: root.hasTrack
                title: root.title
                eightCountAnchors: root.eightCountAnchors
                positionUs: root.cmPlaying ? root.cmPositionUs : root.positionUs
                durationUs: root.cmPlaying ? root.cmDurationUs : root.durationUs
                analyzerActive: root.mainActive || root.cmPlaying
                analyzerBands: root.cmPlaying ? [] : root.analyzerBands
                spectrumEnabled: !root.cmPlaying
                showAnalyzer: root.showAnalyzer
                analyzerHeight: root.shortColumn ? root.analyzerShortHeight : root.analyzerFullHeight
                seekEnabled: root.seekEnabled && !root.cmPlaying && !root.cutCaptureActive
                playing: root.mainPlaying
                loadedTrackPath: root.loadedTrackPath
                analyzerDelayMs: root.analyzerDelayMs
                eightCountBadgeEnabled: root.eightCountBadgeEnabled && !root.cmPlaying
                cutCaptureActive: root.cutCaptureActive
                cutCaptureStartUs: root.cutCaptureStartUs
                onSeek: root.onSeekMain
            }
            Item { width: 1; height: root.gap }
            MainDeckControls {
                id: deckControls
                objectName: "main-deck-controls"
                width: parent.width
                canPlay: root.hasTrack || root.mainActive
                mainActive: root.mainActive
                cmPlaying: root.cmPlaying
                positionUs: root.positionUs
                pauseResetMode: root.pauseResetModeAvailable && root.hasTeam && root.teamPauseResetMode
                onPlay: root.onPlayMain
                onPause: root.onPauseMain
                onReset: root.onResetMain
                onTogglePauseResetMode: root.hasTeam && root.pauseResetModeAvailable ? root.onTogglePauseResetMode : null
            }
            Item { width: 1; height: root.volumeGap }
            VolumeBar {
                id: mainVolume
                objectName: "main-volume-bar"
                width: parent.width
                compact: root.shortColumn
                label: qsTr("Lautstärke")
                value: root.mainVolume
                editable: !root.cmPlaying && typeof root.onMainVolumeSet === "function"
                opacity: root.cmPlaying ? 0.34 : 1
                onValueEdited: (v) => root.onMainVolumeSet(v)
            }
            Item { width: 1; height: root.gap }
            CountmasterCard {
                id: countmaster
                objectName: "countmaster-card"
                width: parent.width
                hasTrack: root.hasCmTrack
                cmPlaying: root.cmPlaying
                mainActive: root.mainActive
                cmPositionUs: root.cmPositionUs
                cmDurationUs: root.cmDurationUs
                cmVolume: root.cmVolume
                cmRepeat: root.cmRepeat
                showTrackButtons: root.showCountmasterTrackButtons
                onVolumeSet: root.onCmVolumeSet
                onPlay: root.onPlayCm
                onPause: root.onPauseCm
                onReset: root.onResetCm
                onPick: root.onPickCm
                onClear: root.onClearCm
                onRepeatSet: root.onCmRepeatSet
            }
            Item { width: 1; height: root.role === "host" ? root.gap : 0 }
            QrCard {
                id: qrCard
                objectName: "qr-card"
                qrSize: root.qrSize
                tight: root.qrTight
                across: root.shortColumn
                visible: root.role === "host"
                width: parent.width
                qrData: root.qrData
                addressText: root.addressText
                remoteCount: root.remoteCount
                stageLinkStatus: root.stageLinkStatus
                onTap: root.onQrTap
                onDoubleTap: root.onQrDoubleTap
            }
        }
    }
}
