import QtQuick
import QtQuick.Controls
import Tenvaro

// The page of remote mode: the connect view while there is nothing to
// mirror, else the host's screens: the Stage Player while the host is in it,
// the library, cuts and Main Deck side by side when the window is wider than
// high, one of them with a bottom navigation when it is upright. Above them
// the no-output warning, the tabata/sally overlay and the loading line.
TvnBackdrop {
    id: page
    objectName: "remote-page"
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    property Component discoveryFactory: null
    readonly property bool en: TvnLocaleController.english
    readonly property alias remoteState: remote
    readonly property alias pageView: remoteView

    TenvaroAndroidNativeRemotePageState {
        id: remote
        objectName: "remote-state"
        // Leaving for player mode is remembered for the next start.
        onPlayerModeWanted: page.selectMode("player", true)
    }
    TvnRemotePageView {
        id: remoteView
        objectName: "remote-page-view"
        remote: page.remoteState
        english: page.en
    }
    Binding {
        target: remote.serverSelection
        property: "discoveryComponent"
        value: page.discoveryFactory
    }
    Binding {
        target: remote.serverSelection
        property: "english"
        value: page.en
    }
    Binding {
        target: remote.actions
        property: "english"
        value: page.en
    }
    readonly property bool showConnectView: remoteView.showConnectView
    // The window's aspect ratio is the device's orientation.
    readonly property bool landscape: width > height
    readonly property bool stagePlayerShown: !showConnectView && remoteView.stagePlayerActive
    readonly property bool navigationShown: !showConnectView && !landscape && !stagePlayerShown
    readonly property var viewport: TvnLayout.viewport(width, height)

    // The library column's menu button.
    function openRemoteMenu() { remoteMenu.openMenu() }
    // The Stage Player's guided tour, as a full page over the remote page.
    function openStagePlayerGuide() {
        return navigator.push(stagePlayerGuide)
    }

    RemoteConnectView {
        anchors.fill: parent
        visible: page.showConnectView
        remote: page.remoteState
    }
    Component.onCompleted: remote.initState()
    // The host hears at once that this remote has gone.
    Component.onDestruction: remote.dispose()

    // --- the connected screens --------------------------------------------------
    Item {
        id: content
        objectName: "remote-content"
        visible: !page.showConnectView
        anchors.fill: parent
        anchors.margins: TvnRemoteLayout.contentInset(page.landscape)
        anchors.bottomMargin: TvnRemoteLayout.contentInset(page.landscape)
                              + (page.navigationShown ? navigation.height : 0)

        // Made while shown: a play button leaving ends the cue it holds.
        Loader {
            objectName: "remote-slot-stage-player"
            anchors.fill: parent
            active: page.stagePlayerShown
            sourceComponent: RemoteStagePlayer {
                remote: page.remoteState
                openGuidePage: page.openStagePlayerGuide
            }
        }

        Loader {
            objectName: "remote-slot-landscape"
            anchors.fill: parent
            active: !page.showConnectView && !page.stagePlayerShown && page.landscape
            sourceComponent: landscapeLayout
        }
        Loader {
            objectName: "remote-slot-portrait"
            anchors.fill: parent
            active: !page.showConnectView && !page.stagePlayerShown && !page.landscape
            sourceComponent: portraitLayout
        }
    }

    Component {
        id: libraryPanel
        RemoteLibraryPanel {
            clockText: remoteView.clockText
            teams: remote.mirror.teamList
            teamCount: remote.mirror.teamCount
            currentTeamId: remote.mirror.currentTeamId
            offDeviceTeamId: remote.mirror.offDeviceTeamId
            playing: remoteView.playing
            onSelectTeam: function(teamId) { remoteView.selectTeam(teamId) }
            onSelectMainProgram: function(teamId, programId) { remoteView.selectMainProgram(teamId, programId) }
            onOpenMenu: function() { page.openRemoteMenu() }
            showPowerButton: remoteView.remoteHostCanPowerOff
            onPowerOff: function() { remoteView.powerOff() }
        }
    }

    // Library (not in the split view), the cut list over the status bar, and
    // the Main Deck, in shares of the width.
    Component {
        id: landscapeLayout
        Item {
            id: row
            objectName: "remote-landscape"
            readonly property var flex: TvnRemoteLayout.landscapeFlex(remoteView.deckSplitMode)
            readonly property real gap: 8
            readonly property real shared: width - (flex.library > 0 ? 2 : 1) * gap
            readonly property real unit: shared / (flex.library + flex.cuts + flex.player)

            Loader {
                id: library
                objectName: "remote-landscape-library"
                active: row.flex.library > 0
                visible: active
                width: row.flex.library * row.unit
                height: row.height
                sourceComponent: libraryPanel
                onLoaded: item.compactClock = false
            }
            Item {
                id: cutsColumn
                objectName: "remote-landscape-cuts"
                x: library.active ? library.width + row.gap : 0
                width: row.flex.cuts * row.unit
                height: row.height
                RemoteCutsPanel {
                    objectName: "remote-cuts-panel"
                    width: parent.width
                    anchors.top: parent.top
                    anchors.bottom: statusBar.top
                    anchors.bottomMargin: row.gap
                    remote: page.remoteState
                }
                ConnectionStatusPill {
                    id: statusBar
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    count: remoteView.heartbeatCount
                    statusLabel: remoteView.statusLabel
                    online: remoteView.connected
                    standalone: false
                    compact: false
                    collapsibleWhenOnline: false
                }
            }
            RemotePlayerPanel {
                objectName: "remote-player-panel"
                x: cutsColumn.x + cutsColumn.width + row.gap
                width: row.flex.player * row.unit
                height: row.height
                remote: page.remoteState
            }
        }
    }

    // One panel at a time, the one the bottom navigation chose. A lost host
    // says so above it, as the landscape status bar does.
    Component {
        id: portraitLayout
        Item {
            objectName: "remote-portrait"
            ConnectionStatusPill {
                id: portraitStatus
                objectName: "remote-portrait-status"
                visible: !remoteView.connected
                anchors.left: parent.left
                anchors.top: parent.top
                count: remoteView.heartbeatCount
                statusLabel: remoteView.statusLabel
                online: remoteView.connected
                standalone: false
                compact: false
                collapsibleWhenOnline: false
            }
            Item {
                id: portraitPanels
                anchors.fill: parent
                anchors.topMargin: portraitStatus.visible ? portraitStatus.height + 8 : 0
                Loader {
                    objectName: "remote-portrait-library"
                    anchors.fill: parent
                    active: remoteView.panelIndex === 0
                    sourceComponent: libraryPanel
                    onLoaded: item.compactClock = Qt.binding(function() {
                        return TvnRemoteLayout.compactPortraitClock(page.viewport.isPhone, page.height)
                    })
                }
                RemotePlayerPanel {
                    objectName: "remote-player-panel"
                    anchors.fill: parent
                    visible: remoteView.panelIndex === 1
                    remote: page.remoteState
                }
                RemoteCutsPanel {
                    objectName: "remote-cuts-panel"
                    anchors.fill: parent
                    visible: remoteView.panelIndex === 2
                    remote: page.remoteState
                }
            }
        }
    }

    BottomNavigation {
        id: navigation
        objectName: "remote-bottom-navigation"
        visible: page.navigationShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: remoteView.panelIndex
        onSelected: function(index) { remoteView.panelIndex = index }
    }

    // --- layers over the screens ----------------------------------------------------
    NoOutputOverlay {
        objectName: "remote-no-output"
        visible: !page.showConnectView && remoteView.showNoOutputOverlay
    }
    Loader {
        objectName: "remote-special-overlay"
        anchors.fill: parent
        active: !page.showConnectView && remoteView.activeOverlay !== ""
        sourceComponent: SpecialOverlay {
            mode: remoteView.activeOverlay
            isPlaying: remoteView.specialPlaying
            volume: remoteView.specialVolume
            onClose: function() { remoteView.closeSpecialMode() }
            onTogglePlayback: function() { remoteView.toggleSpecialPlayback() }
            onReset: function() { remoteView.resetSpecial() }
            onNext: function() { remoteView.nextSpecial() }
            onVolumeChange: function(value) { remoteView.setSpecialVolume(value) }
            tracks: []
            selectedIndex: 0
            onSelect: null
        }
    }
    // The host is being asked: a thin line runs along the top edge.
    Item {
        id: loadingLine
        objectName: "remote-loading-line"
        visible: !page.showConnectView && remoteView.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 2
        clip: true
        Rectangle {
            anchors.fill: parent
            color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.25)
        }
        Rectangle {
            id: runner
            width: parent.width / 3
            height: parent.height
            color: TvnTheme.accentGreen
            NumberAnimation on x {
                running: loadingLine.visible
                loops: Animation.Infinite
                from: -runner.width
                to: page.width
                duration: 1100
            }
        }
    }

    // The page's navigator: a page pushed here covers the whole remote page
    // and keeps its state while covered.
    StackView {
        id: navigator
        objectName: "remote-navigator"
        anchors.fill: parent
        visible: depth > 1
        initialItem: Item {}
    }
    Component {
        id: stagePlayerGuide
        StagePlayerGuidePage {}
    }

    // The remote's short messages at the bottom of the window.
    Component {
        id: snackBar
        TvnSnackBar {}
    }
    Connections {
        target: remote.screens
        function onRemoteNotice(text) {
            const bar = snackBar.createObject(page.Overlay.overlay, { text: text })
            // Clear of the navigation's buttons while it shows.
            if (bar) bar.bottomClearance = Qt.binding(function() { return navigation.visible ? navigation.height : 0 })
        }
    }

    // The remote's menu, opened by the library panel's menu button.
    RemoteMenu {
        id: remoteMenu
        remote: remote
    }
    // The control center's start-mode buttons are the application's.
    Connections {
        target: remote.controlCenter
        function onSelectModeRequested(mode, remember) { page.selectMode(mode, remember) }
        function onForgetModeRequested() { page.forgetMode() }
    }
}
