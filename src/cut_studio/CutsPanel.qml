import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The cut list: a header with the cut studio switch, reorder and "Neu"; the
// embedded timeline while the cut studio is open; a scrolling grid of the
// extra-track section and one card per cut; the capture bar at the bottom
// while the cut studio is open. It keeps no team data: it shows its inputs
// and reports every action as a signal. It owns only the grid's scroll
// position (per team), the cards and the state of a reorder drag.
TvnCard {
    id: panel
    objectName: "cuts-panel"

    // --- inputs ---------------------------------------------------------------
    // Rows with the roles syncId, name, start and end (seconds or undefined).
    property var cuts: null
    property int cutCount: 0
    // Rows with the roles trackId and name.
    property var extraTracks: null
    property int extraTrackCount: 0
    property bool hasTeam: false
    property string teamId: ""
    property bool showsExtraTracks: false
    property bool trackReady: false
    property bool playbackActive: false
    property bool cutStudioMode: false
    property bool cutCaptureActive: false
    // Seconds; below 0: none.
    property real cutCaptureStart: -1
    property bool canStartCutCapture: false
    property bool reorderMode: false
    property int activeCutIndex: -1
    property string activeExtraTrackId: ""
    property var activeCutStart: undefined
    property var activeCutEnd: undefined
    property real position: 0
    property real duration: 0
    property real extraPosition: 0
    property real extraDuration: 0
    property bool mainActive: false
    property bool pauseResetMode: false
    property bool extraTracksExpanded: true
    property bool pauseResetToggleAvailable: false
    property bool showCutCaptureBar: true
    property bool showEditorTimeline: true
    // The timeline shown while the cut studio is open; its owner binds it.
    property Component editorTimeline: null

    // --- actions ----------------------------------------------------------------
    signal toggleReorderMode()
    signal reorderCuts(int from, int to)
    signal reorderExtraTracks(int from, int to)
    signal addCut()
    // Edits name their cut by sync id (and the index it had when shown).
    signal deleteCut(int index, string syncId)
    signal cutNameChanged(int index, string syncId, string text)
    signal cutStartChanged(int index, string syncId, string text)
    signal cutEndChanged(int index, string syncId, string text)
    signal cutRangePicked(int index, string syncId, string start, string end)
    signal playCut(int index, string syncId)
    signal seek(real seconds)
    signal playExtraTrack(string trackId)
    signal resetExtraTrack(string trackId)
    signal togglePauseResetMode()
    signal stopPlayback()
    signal toggleCutStudio()
    signal startCutCapture()
    signal finishCutCapture()
    signal expandExtraTracks(bool expanded)

    readonly property var viewport: TvnLayout.viewport(Window.width, Window.height)
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    readonly property bool compact: metrics.layoutClass === TvnLayout.PhoneLandscape || Window.height < 560
    readonly property bool reorderPossible: rules.reorderPossible(hasTeam, cutCount, extraTrackCount)
    readonly property bool timelineShown: cutStudioMode && showEditorTimeline
    readonly property alias panelState: rules
    readonly property alias grid: grid

    // The drag of a cut card.
    property int dragFrom: -1
    property int hoverIndex: -1
    property point dragPoint: Qt.point(0, 0)
    // Counts the grid's layout passes; see the cut tiles.
    property int layoutPass: 0
    // A panel that was never on screen (the other layouts' panels) makes no
    // places for its cuts; once shown it keeps them, and shows the active cut.
    property bool everShown: false
    Component.onCompleted: if (visible) everShown = true
    onVisibleChanged: {
        if (!visible || everShown)
            return
        everShown = true
        rules.scheduleActiveCutReveal()
    }

    TvnCutsPanelModel {
        id: rules
        flickable: grid
        panel: panel
        cuts: panel.cuts
        teamKey: panel.hasTeam ? "team:" + panel.teamId : ""
        activeCutIndex: panel.activeCutIndex
        reorderMode: panel.reorderMode
        onResetDue: (trackId) => panel.resetExtraTrack(trackId)
    }

    TvnTimeWheelPickerLauncher {
        id: rangePicker
        property string syncId: ""
        property int index: -1
        onRangePicked: (start, end) => panel.cutRangePicked(index, syncId, start, end)
    }

    function openRangePicker(index, syncId, name, start, end) {
        rangePicker.syncId = syncId
        rangePicker.index = index
        rangePicker.openRange(name.trim().length > 0 ? name.trim() : "Cut " + (index + 1),
                              rules.timeText(start), rules.timeText(end),
                              panel.duration >= 0.000001 ? panel.duration : -1)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BevelBar {
            id: header
            objectName: "cuts-header"
            Layout.fillWidth: true
            title: "Cut Studio"
            titleWidget: CutStudioModeTitle {
                y: parent ? (parent.height - height) / 2 : 0
                active: panel.cutStudioMode
                toggleAvailable: !panel.cutCaptureActive && (panel.cutStudioMode || panel.trackReady)
                onToggle: panel.toggleCutStudio()
            }
            center: PcNamePill {
                visible: panel.viewport.landscape || panel.Window.width >= 520
            }
            actions: [
                HeaderIconButton {
                    objectName: "cuts-reorder"
                    iconName: panel.reorderMode ? "check" : "reorder"
                    active: panel.reorderMode
                    enabled: !panel.playbackActive && (panel.reorderMode || panel.reorderPossible)
                    onPressedAction: function() { panel.toggleReorderMode() }
                },
                NewSegmentButton {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    enabled: !panel.playbackActive && panel.hasTeam
                    onClicked: panel.addCut()
                }
            ]
        }

        // The embedded timeline: it grows in from the top edge when the cut
        // studio opens and leaves faster when it closes.
        Item {
            id: timelineArea
            objectName: "cuts-timeline-area"
            Layout.fillWidth: true
            readonly property real openHeight: panel.compact ? 134 : 188
            property real shownHeight: panel.timelineShown ? openHeight : 0
            Layout.preferredHeight: shownHeight
            clip: true
            Behavior on shownHeight {
                NumberAnimation {
                    duration: panel.timelineShown ? 420 : 300
                    easing.type: panel.timelineShown ? Easing.OutCubic : Easing.InCubic
                }
            }
            Loader {
                id: timelineLoader
                objectName: "cuts-timeline-" + (panel.hasTeam ? panel.teamId : "none")
                x: panel.compact ? 10 : 16
                y: panel.compact ? 8 : 14
                width: Math.max(0, parent.width - 2 * x)
                height: Math.max(0, timelineArea.openHeight - y - (panel.compact ? 4 : 8))
                active: panel.timelineShown && panel.visible && panel.editorTimeline !== null
                opacity: panel.timelineShown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: panel.timelineShown ? 420 : 300 } }
                sourceComponent: panel.editorTimeline
            }
        }

        Flickable {
            id: grid
            objectName: "cuts-grid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: flow.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            interactive: panel.dragFrom < 0
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            readonly property var layoutValues: rules.cutGrid(width)
            // How far beyond the shown part cards are made ahead of a scroll.
            readonly property real viewMargin: Math.max(height, 200)

            Flow {
                id: flow
                onPositioningComplete: panel.layoutPass++
                x: 20
                y: 20
                width: grid.layoutValues.inner
                spacing: 14

                ExtraTracksCutStudioSection {
                    visible: panel.showsExtraTracks
                    width: grid.layoutValues.inner
                    height: implicitHeight
                    tracks: panel.extraTracks
                    trackCount: panel.extraTrackCount
                    panelModel: rules
                    locked: panel.playbackActive || panel.reorderMode
                    activeExtraTrackId: panel.activeExtraTrackId
                    playing: panel.mainActive
                    extraPosition: panel.extraPosition
                    extraDuration: panel.extraDuration
                    pauseResetMode: panel.pauseResetMode
                    reorderMode: panel.reorderMode
                    expanded: panel.extraTracksExpanded
                    toggleAvailable: panel.pauseResetToggleAvailable
                    onExpandRequested: (expanded) => panel.expandExtraTracks(expanded)
                    onReorder: (from, to) => panel.reorderExtraTracks(from, to)
                    onPlay: (trackId) => panel.playExtraTrack(trackId)
                    onStop: panel.stopPlayback()
                    onTogglePauseResetMode: panel.togglePauseResetMode()
                }

                Repeater {
                    id: cards
                    model: panel.everShown ? panel.cuts : null
                    delegate: Item {
                        id: tile
                        required property int index
                        required property string syncId
                        required property string name
                        required property var start
                        required property var end
                        readonly property bool active: panel.activeCutIndex === index
                        // The cut an edit began on: a commit goes to it even
                        // when the list moved under the field meanwhile.
                        property string editSyncId: ""
                        function commitSyncId() {
                            const id = editSyncId !== "" ? editSyncId : syncId
                            editSyncId = ""
                            return id
                        }
                        // A card is made once its place comes near the shown
                        // part of the grid and then kept: a long cut list, or a
                        // panel that is not on screen, costs only its places.
                        // Places count once the grid has laid them out.
                        property int madeAtPass: 2147483647
                        readonly property bool nearView: panel.visible && panel.layoutPass > madeAtPass
                                                         && flow.y + y + height >= grid.contentY - grid.viewMargin
                                                         && flow.y + y <= grid.contentY + grid.height + grid.viewMargin
                        property bool cardWanted: false
                        onNearViewChanged: if (nearView) cardWanted = true
                        readonly property Item card: cardLoader.item

                        objectName: "cut-tile-" + index
                        width: grid.layoutValues.itemWidth
                        height: card ? card.implicitHeight : placeholder.implicitHeight
                        z: panel.dragFrom === index ? 2 : 0
                        Component.onCompleted: {
                            madeAtPass = panel.layoutPass
                            rules.registerCard(index, tile)
                        }
                        Component.onDestruction: rules.unregisterCard(index, tile)

                        ReorderDragArea {
                            anchors.fill: parent
                            enabled: panel.reorderMode
                            visible: enabled
                            index: tile.index
                            onDragMoved: (from, point) => panel.cutDragMoved(from, point)
                            onDropped: (from, point) => panel.cutDropped(from, point)
                            onDragCancelled: panel.cutDragEnded()
                        }
                        Loader {
                            id: cardLoader
                            width: parent.width
                            active: tile.cardWanted
                            sourceComponent: CutContainerCard {
                                id: card
                                objectName: "cut-card-" + tile.index
                                width: tile.width
                                opacity: panel.dragFrom === tile.index ? 0.35 : 1
                                scale: panel.hoverIndex === tile.index ? 1.025 : 1
                                Behavior on scale { NumberAnimation { duration: 120 } }
                                active: tile.active
                                progress: panel.reorderMode || !tile.active ? 0
                                          : Math.max(0, rules.cutProgress(panel.position, panel.activeCutStart, panel.activeCutEnd))
                                number: panel.cutStudioMode ? tile.index + 1 : 0
                                numberTapAvailable: panel.cutStudioMode
                                name: rules.cutTitle(tile.name, tile.index)
                                startText: rules.timeText(tile.start)
                                endText: rules.timeText(tile.end)
                                readOnly: panel.playbackActive || panel.reorderMode
                                pauseEnabled: panel.playbackActive && !panel.reorderMode
                                playAvailable: !panel.playbackActive && !panel.reorderMode
                                startTapAvailable: true
                                endTapAvailable: true
                                renameAvailable: true
                                startChangeAvailable: true
                                endChangeAvailable: true
                                locateMode: !panel.reorderMode
                                locateEnabled: !panel.playbackActive
                                deleteEnabled: panel.reorderMode && !panel.playbackActive
                                showDragHandle: panel.reorderMode
                                onEditingChanged: if (editing) tile.editSyncId = tile.syncId
                                onNumberTap: tile.locate()
                                onLocate: tile.locate()
                                onPlay: panel.playCut(tile.index, tile.syncId)
                                onPause: panel.stopPlayback()
                                onStartTap: panel.openRangePicker(tile.index, tile.syncId, tile.name, tile.start, tile.end)
                                onEndTap: panel.openRangePicker(tile.index, tile.syncId, tile.name, tile.start, tile.end)
                                onRenamed: (text) => panel.cutNameChanged(tile.index, tile.commitSyncId(), text)
                                onStartChanged: (text) => panel.cutStartChanged(tile.index, tile.commitSyncId(), text)
                                onEndChanged: (text) => panel.cutEndChanged(tile.index, tile.commitSyncId(), text)
                                onDeleteRequested: panel.deleteCut(tile.index, tile.syncId)
                            }
                        }
                        // The outline of the drop target.
                        Rectangle {
                            visible: tile.card !== null
                            anchors.fill: cardLoader
                            scale: tile.card ? tile.card.scale : 1
                            radius: TvnTheme.radiusTile
                            color: "transparent"
                            border.width: 1.2
                            border.color: TvnTheme.accentGreen
                            opacity: panel.hoverIndex === tile.index ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 120 } }
                        }
                        function locate() {
                            const s = typeof tile.start === "number" ? tile.start : 0
                            panel.seek(Math.round(s * 1000) / 1000)
                        }
                    }
                }

                CutContainerCard {
                    id: placeholder
                    objectName: "cuts-placeholder"
                    visible: panel.cutCount === 0
                    width: grid.layoutValues.itemWidth
                    name: qsTr("Kein Cut angelegt")
                    startText: "0:00"
                    endText: "--:--"
                    readOnly: panel.playbackActive
                    pauseEnabled: panel.playbackActive
                    locateMode: false
                    deleteEnabled: false
                    onPause: panel.stopPlayback()
                }
            }
        }

        CutCaptureBar {
            objectName: "cuts-capture-bar"
            visible: panel.cutStudioMode && panel.showCutCaptureBar
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? implicitHeight : 0
            capturing: panel.cutCaptureActive
            captureStart: panel.cutCaptureStart
            enabled: panel.cutCaptureActive || panel.canStartCutCapture
            onPressed: panel.cutCaptureActive ? panel.finishCutCapture() : panel.startCutCapture()
        }
    }

    // The dragged card under the pointer, its top-left corner at the pointer.
    CutContainerCard {
        id: feedback
        objectName: "cuts-drag-feedback"
        visible: panel.dragFrom >= 0
        z: 100
        width: 300
        opacity: 0.88
        readonly property Item source: panel.dragFrom >= 0 ? cards.itemAt(panel.dragFrom) : null
        readonly property point at: panel.mapFromItem(null, panel.dragPoint.x, panel.dragPoint.y)
        x: at.x
        y: at.y
        name: source ? rules.cutTitle(source.name, source.index) : ""
        startText: source ? rules.timeText(source.start) : "--:--"
        endText: source ? rules.timeText(source.end) : "--:--"
        number: source && panel.cutStudioMode ? source.index + 1 : 0
        readOnly: true
        showDragHandle: true
        locateMode: false
    }

    // --- a cut drag ----------------------------------------------------------------
    // The card exactly under the point, where the grid shows it.
    function cardUnder(point) {
        const local = grid.mapFromItem(null, point.x, point.y)
        if (!grid.contains(local))
            return -1
        return rules.cardAtScenePosition(point)
    }
    function cutDragMoved(from, point) {
        dragFrom = from
        dragPoint = point
        rules.dragUpdate(point)
        const at = cardUnder(point)
        hoverIndex = at === from ? -1 : at
    }
    function cutDropped(from, point) {
        const to = rules.dropTarget(from, cardUnder(point), point)
        cutDragEnded()
        if (to >= 0)
            panel.reorderCuts(from, to)
    }
    function cutDragEnded() {
        dragFrom = -1
        hoverIndex = -1
        rules.stopAutoScroll()
    }
    onReorderModeChanged: if (!reorderMode) cutDragEnded()
}
