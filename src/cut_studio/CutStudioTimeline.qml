import QtQuick
import QtQuick.Controls
import Tenvaro

// The scrolling waveform timeline of the cut studio: the playhead stands in
// the middle, the track moves beneath it. One input area takes taps (preview
// on press, seek on release) and horizontal scrubs; a cancelled gesture never
// seeks. While playing, a frame animation moves only the drawing and the time
// texts. All texts are German only.
Rectangle {
    id: root
    objectName: "cut-studio-timeline"

    // --- inputs (seconds) ---
    property real position: 0
    property real duration: 0
    property bool isPlaying: false
    property bool cutCaptureActive: false
    property var segments: []
    property string trackPath: ""
    property int analyzerDelayMs: 0
    property var eightCountAnchors: []
    property bool compact: false
    property bool embedded: false
    // The owner's callbacks; a control whose callback is not given is hidden
    // or disabled.
    property bool showPlay: false
    property bool showReset: false
    property bool showBackButton: true
    property int mainVolume: -1          // below 0: no volume bar
    property bool volumeEditable: false
    signal seekRequested(real position)
    signal togglePlayRequested()
    signal volumeChangeRequested(int value)
    signal resetRequested()
    signal toggleCutStudioRequested()
    signal eightCountAnchorsEdited(var anchors)

    readonly property alias model: timeline

    CutStudioTimelineModel {
        id: timeline
        position: root.position
        duration: root.duration
        isPlaying: root.isPlaying
        segments: root.segments
        trackPath: root.trackPath
        analyzerDelayMs: root.analyzerDelayMs
        eightCountAnchors: root.eightCountAnchors
        compact: root.compact
        onSeekRequested: (position) => root.seekRequested(position)
        onEightCountAnchorsEdited: (anchors) => root.eightCountAnchorsEdited(anchors)
    }

    FrameAnimation {
        running: timeline.isPlaying && root.visible
        onTriggered: timeline.frameTick()
    }

    readonly property color purple: TvnTheme.lightViolet
    readonly property color amber: TvnTheme.cutAmber
    readonly property int pad: compact ? 8 : 12

    radius: compact ? TvnTheme.radiusField : TvnTheme.radiusBox
    color: TvnTheme.timelineFill
    border.width: cutCaptureActive ? 2 : 1
    border.color: cutCaptureActive ? TvnTheme.captureRed : TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22)
    Behavior on border.color { ColorAnimation { duration: 180 } }

    // The reddish shadow of a running capture.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: -6
        radius: parent.radius + 6
        color: "transparent"
        border.width: 6
        border.color: TvnTheme.withAlpha(TvnTheme.captureEdge, 0.22)
        opacity: root.cutCaptureActive ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }

    Accessible.role: Accessible.Slider
    Accessible.name: "Cut-Studio-Zeitleiste"
    // Qt 6.4 has no accessible value for QML items: the shown time goes here.
    Accessible.description: timeline.positionText

    Column {
        id: rows
        anchors.fill: parent
        anchors.margins: root.pad
        spacing: root.compact ? 4 : 8

        // 1. Header.
        Item {
            id: header
            width: parent.width
            height: root.compact ? 24 : 30
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.compact ? 6 : 10
                TvnIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "wave"
                    size: root.compact ? 14 : 18
                    color: TvnTheme.accentGreen
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("ZEITLEISTE")
                    textFormat: Text.PlainText
                    color: TvnTheme.textSecondary
                    font.pixelSize: root.compact ? 10 : 12
                    font.weight: Font.Black
                    font.letterSpacing: 1.4
                }
                // Zoom pill.
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    height: root.compact ? 22 : 26
                    width: zoomRow.implicitWidth + 6
                    radius: height / 2
                    color: TvnTheme.tint(0.05)
                    border.width: 1
                    border.color: TvnTheme.tint(0.10)
                    Row {
                        id: zoomRow
                        anchors.centerIn: parent
                        spacing: 2
                        CutStudioControlButton {
                            objectName: "cut-studio-zoom-out"
                            iconName: "minus"
                            framed: false
                            round: root.compact ? 20 : 24
                            tip: qsTr("Aus der Zeitleiste herauszoomen")
                            enabled: timeline.canZoomOut
                            onClicked: timeline.zoomOut()
                        }
                        Text {
                            objectName: "cut-studio-zoom-window"
                            visible: !root.compact
                            anchors.verticalCenter: parent.verticalCenter
                            text: timeline.windowText
                            textFormat: Text.PlainText
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontCaption
                            font.weight: Font.Bold
                        }
                        CutStudioControlButton {
                            objectName: "cut-studio-zoom-in"
                            iconName: "plus"
                            framed: false
                            round: root.compact ? 20 : 24
                            tip: qsTr("In die Zeitleiste hineinzoomen")
                            enabled: timeline.canZoomIn
                            onClicked: timeline.zoomIn()
                        }
                    }
                }
                Row {
                    visible: timeline.waveformLoading
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    TvnIcon {
                        id: spinner
                        anchors.verticalCenter: parent.verticalCenter
                        name: "spinner"
                        size: 12
                        color: TvnTheme.accentGreen
                        RotationAnimator on rotation {
                            from: 0; to: 360; duration: 900
                            loops: Animation.Infinite
                            running: timeline.waveformLoading && root.visible
                        }
                    }
                    Text {
                        objectName: "cut-studio-waveform-loading"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.compact ? qsTr("ANALYSE") : qsTr("WAVEFORM WIRD ANALYSIERT")
                        textFormat: Text.PlainText
                        color: TvnTheme.mutedGrey
                        font.pixelSize: root.compact ? 9 : 10
                        font.weight: Font.Bold
                        font.letterSpacing: 0.8
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.compact ? 6 : 10
                Text {
                    objectName: "cut-studio-current-position"
                    anchors.verticalCenter: parent.verticalCenter
                    text: timeline.positionText
                    textFormat: Text.PlainText
                    color: timeline.dragging ? TvnTheme.accentGreen : TvnTheme.onAccent
                    font.pixelSize: root.compact ? 14 : 18
                    font.weight: Font.Black
                    font.family: "DejaVu Sans Mono"
                }
                CutStudioControlButton {
                    objectName: "cut-studio-return-main-player"
                    visible: root.showBackButton
                    narrow: root.compact
                    iconName: "arrowBack"
                    label: root.compact ? qsTr("Fertig") : "Main Player"
                    onClicked: root.toggleCutStudioRequested()
                }
            }
        }

        // 2. The drawing area with its one input area.
        Item {
            id: scrubber
            objectName: "cut-studio-timeline-scrubber"
            width: parent.width
            height: Math.max(0, rows.height - header.height - footer.height - 2 * rows.spacing)

            CutStudioTimelinePainter {
                objectName: "cut-studio-timeline-painter"
                anchors.fill: parent
                model: timeline
            }

            MouseArea {
                id: input
                anchors.fill: parent
                enabled: timeline.enabled
                preventStealing: scrubbing
                property real pressX: 0
                property real pressY: 0
                property bool scrubbing: false

                onPressed: (mouse) => {
                    pressX = mouse.x
                    pressY = mouse.y
                    scrubbing = false
                    timeline.previewTap(mouse.x, width)
                }
                onPositionChanged: (mouse) => {
                    if (!scrubbing) {
                        const dx = Math.abs(mouse.x - pressX)
                        if (dx < Qt.styleHints.startDragDistance || dx < Math.abs(mouse.y - pressY)) return
                        scrubbing = true
                        timeline.beginDrag(pressX)
                    }
                    timeline.updateDrag(mouse.x, width)
                }
                onReleased: {
                    scrubbing = false
                    timeline.commitPreview()
                }
                onCanceled: {
                    scrubbing = false
                    timeline.cancelGesture()
                }
            }
        }

        // 3. Footer.
        Item {
            id: footer
            width: parent.width
            height: root.compact ? 36 : 46

            Text {
                id: startLabel
                visible: !root.compact
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "0:00"
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontCaption
                font.weight: Font.Bold
            }
            Text {
                id: remaining
                objectName: "cut-studio-remaining"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: timeline.remainingText
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: root.compact ? 10 : 11
                font.weight: Font.Bold
            }
            Text {
                objectName: "cut-studio-release-hint"
                visible: timeline.dragging
                anchors.centerIn: parent
                text: qsTr("Loslassen zum Springen")
                textFormat: Text.PlainText
                color: TvnTheme.accentGreen
                font.pixelSize: root.compact ? 11 : 13
                font.weight: Font.Black
            }

            Item {
                id: controlArea
                visible: !timeline.dragging
                anchors.left: startLabel.visible ? startLabel.right : parent.left
                anchors.right: remaining.left
                anchors.leftMargin: startLabel.visible ? 10 : 0
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height
                clip: true

                readonly property bool narrow: root.compact || width < 720
                readonly property real volumeWidth: narrow ? (width >= 500 ? 150 : (width >= 380 ? 76 : 64))
                                                           : Math.max(190, Math.min(280, width * 0.24))

                Row {
                    id: leftControls
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: controlArea.narrow ? 4 : 6

                    // Eight-count control.
                    Rectangle {
                        id: eightCount
                        objectName: "cut-studio-eight-count-control"
                        // Without its "1" button and before the first one there is
                        // nothing to show: no empty pill.
                        visible: root.embedded || n >= 1
                        readonly property int n: timeline.anchorCount
                        readonly property string est: timeline.estimatedEightText
                        readonly property color accent: n >= 1 ? root.purple : TvnTheme.mutedGrey
                        // Everything of the pill but its label.
                        readonly property real fixedWidth: 8 + (root.embedded ? markButton.implicitWidth + 4 : 0)
                                                           + (n >= 1 ? 1 + 3 * 4 + undoButton.implicitWidth + clearButton.implicitWidth : 0)
                        readonly property string labelText: {
                            if (root.embedded) {
                                if (n === 0) return controlArea.narrow ? "" : "8ER"
                                return est.length === 0 ? qsTr("%1× · NOCH 1").arg(n) : n + "× · " + est + " s"
                            }
                            if (n === 0) return ""
                            return est.length === 0 ? n + "× 1" : n + "× 1 · " + est + " s"
                        }
                        anchors.verticalCenter: parent.verticalCenter
                        height: controlArea.narrow ? 28 : 32
                        width: Math.max(height, eightRow.implicitWidth + 8)
                        radius: height / 2
                        color: TvnTheme.withAlpha(accent, n >= 1 ? 0.12 : 0.05)
                        border.width: 1
                        border.color: TvnTheme.withAlpha(accent, 0.32)
                        Row {
                            id: eightRow
                            anchors.centerIn: parent
                            spacing: 4
                            CutStudioControlButton {
                                id: markButton
                                objectName: "cut-studio-eight-count-mark"
                                visible: root.embedded
                                framed: false
                                narrow: controlArea.narrow
                                label: "1"
                                accent: root.purple
                                tip: eightCount.n === 0 ? qsTr("Erste 1 des 8ers setzen") : qsTr("Nächste 1 des 8ers setzen")
                                enabled: timeline.enabled
                                onClicked: timeline.markEightCountOne()
                            }
                            Text {
                                objectName: "cut-studio-eight-count-label"
                                // A narrow row gives way: the label elides, then hides.
                                readonly property real room: controlArea.width - rightControls.width - cueWidth.width
                                                             - eightCount.fixedWidth - 24
                                visible: text.length > 0 && room >= 28
                                width: Math.min(implicitWidth, Math.max(0, room))
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: root.embedded ? 0 : 6
                                text: eightCount.labelText
                                textFormat: Text.PlainText
                                color: eightCount.accent
                                font.pixelSize: controlArea.narrow ? 10 : 11
                                font.weight: Font.Black
                            }
                            Rectangle {
                                visible: eightCount.n >= 1
                                anchors.verticalCenter: parent.verticalCenter
                                width: 1
                                height: eightCount.height - 12
                                color: TvnTheme.tintStrong
                            }
                            CutStudioControlButton {
                                id: undoButton
                                objectName: "cut-studio-eight-count-undo"
                                visible: eightCount.n >= 1
                                framed: false
                                round: controlArea.narrow ? 22 : 26
                                iconName: "undo"
                                accent: root.purple
                                tip: qsTr("Letzte 1 zurücknehmen")
                                onClicked: timeline.undoEightCountOne()
                            }
                            CutStudioControlButton {
                                id: clearButton
                                objectName: "cut-studio-eight-count-clear"
                                visible: eightCount.n >= 1
                                framed: false
                                round: controlArea.narrow ? 22 : 26
                                iconName: "close"
                                accent: root.purple
                                tip: qsTr("Alle 8er entfernen")
                                onClicked: timeline.clearEightCounts()
                            }
                        }
                    }

                    // Cue control.
                    CutStudioControlButton {
                        id: cueSet
                        objectName: "cut-studio-cue-set"
                        visible: !timeline.hasCue
                        anchors.verticalCenter: parent.verticalCenter
                        narrow: controlArea.narrow
                        iconName: controlArea.narrow ? "" : "location"
                        label: controlArea.narrow ? "CUE" : qsTr("CUE setzen")
                        accent: root.amber
                        enabled: timeline.enabled
                        onClicked: timeline.setOrJumpCue()
                    }
                    Rectangle {
                        id: cueActive
                        objectName: "cut-studio-cue-active"
                        visible: timeline.hasCue
                        anchors.verticalCenter: parent.verticalCenter
                        height: controlArea.narrow ? 28 : 32
                        width: cueRow.implicitWidth + (controlArea.narrow ? 4 : 8)
                        radius: height / 2
                        color: TvnTheme.withAlpha(TvnTheme.cutAmber, 0.12)
                        border.width: 1
                        border.color: TvnTheme.withAlpha(TvnTheme.cutAmber, 0.40)
                        Row {
                            id: cueRow
                            anchors.centerIn: parent
                            spacing: controlArea.narrow ? 2 : 4
                            CutStudioControlButton {
                                objectName: "cut-studio-cue-jump"
                                framed: false
                                narrow: controlArea.narrow
                                label: "CUE " + timeline.cueText
                                accent: root.amber
                                tip: qsTr("Zum Cue springen")
                                onClicked: timeline.setOrJumpCue()
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 1
                                height: 16
                                color: TvnTheme.tintStrong
                            }
                            CutStudioControlButton {
                                objectName: "cut-studio-cue-clear"
                                framed: false
                                round: controlArea.narrow ? 22 : 26
                                iconName: "close"
                                accent: root.amber
                                tip: qsTr("Cue entfernen")
                                onClicked: timeline.clearCue()
                            }
                        }
                    }
                }

                QtObject {
                    id: cueWidth
                    readonly property real width: timeline.hasCue ? cueActive.width : cueSet.implicitWidth
                }

                Row {
                    id: rightControls
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: controlArea.narrow ? 4 : 8

                    VolumeBar {
                        objectName: "cut-studio-volume"
                        visible: root.mainVolume >= 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: controlArea.volumeWidth
                        label: qsTr("Lautstärke")
                        compact: controlArea.narrow
                        value: Math.max(0, root.mainVolume)
                        editable: root.volumeEditable
                        onValueEdited: (value) => root.volumeChangeRequested(value)
                    }
                    CutStudioControlButton {
                        objectName: "cut-studio-reset"
                        visible: root.showReset
                        anchors.verticalCenter: parent.verticalCenter
                        round: controlArea.narrow ? 28 : 34
                        iconName: "rewind"
                        tip: qsTr("Zum Anfang")
                        enabled: timeline.enabled
                        onClicked: root.resetRequested()
                    }
                    AbstractButton {
                        id: playButton
                        objectName: "cut-studio-play-pause"
                        visible: root.showPlay
                        anchors.verticalCenter: parent.verticalCenter
                        width: controlArea.narrow ? 88 : 126
                        height: controlArea.narrow ? 36 : 46
                        enabled: timeline.enabled
                        hoverEnabled: true
                        focusPolicy: Qt.NoFocus
                        padding: 0
                        ToolTip.visible: hovered
                        ToolTip.text: root.isPlaying ? "Pause" : qsTr("Abspielen")
                        ToolTip.delay: 500
                        onClicked: root.togglePlayRequested()
                        background: TvnGlassPlaySurface {
                            ready: playButton.enabled
                            radius: playButton.height / 2
                            Row {
                                spacing: 6
                                readonly property color tint: playButton.enabled ? TvnTheme.onAccent : TvnTheme.mutedGrey
                                TvnIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: root.isPlaying ? "pause" : "play"
                                    size: controlArea.narrow ? 16 : 20
                                    color: parent.tint
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.isPlaying ? "PAUSE" : "PLAY"
                                    textFormat: Text.PlainText
                                    color: parent.tint
                                    font.pixelSize: controlArea.narrow ? 11 : 13
                                    font.weight: Font.Black
                                    font.letterSpacing: 1
                                }
                            }
                        }
                        contentItem: Item {}
                    }
                }
            }
        }
    }
}
