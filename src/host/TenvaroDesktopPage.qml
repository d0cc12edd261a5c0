import QtQuick
import QtQuick.Controls
import Tenvaro

// The host page of player mode. Where everything goes follows the page's
// layout value (TvnHostPageView gives it for the window and the host's flags):
// the Stage Player, the rotate prompt, or the library, cuts and Main Deck as a
// row of columns or, held upright, one panel with a bottom navigation; the
// status row; and the layers above, from the edit-mode notice up to the
// intro. The panels fill the slots, empty items named "host-slot-…", as they
// are built.
TvnBackdrop {
    id: page
    objectName: "desktop-page"
    property string mode: "player"
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    readonly property alias hostState: host
    readonly property alias pageView: view
    readonly property var lay: view.layout
    readonly property bool animateStudio: view.animateCutStudio

    // The Stage Player's guided tour, as a full-screen page on the navigator.
    function openStagePlayerGuide() {
        return navigator.push(stagePlayerGuide)
    }

    TenvaroDesktopPageState {
        id: host
        objectName: "host-state"
    }

    // The control center's start-mode choices go to the application.
    Connections {
        target: host.controlCenter
        function onSelectModeRequested(mode, remember) { page.selectMode(mode, remember) }
        function onForgetModeRequested() { page.forgetMode() }
    }

    TvnHostPageView {
        id: view
        objectName: "host-page-view"
        host: page.hostState
        viewWidth: page.width
        viewHeight: page.height
    }

    // --- the content, inside the safe area ---------------------------------
    Item {
        id: content
        objectName: "host-content"
        anchors.fill: parent
        anchors.leftMargin: view.safeLeft
        anchors.topMargin: view.safeTop
        anchors.rightMargin: view.safeRight
        anchors.bottomMargin: view.safeBottom

        Item {
            objectName: "host-slot-stage-player"
            anchors.fill: parent
            visible: page.lay.stagePlayer
            // Made while shown: a play button leaving ends the cue it holds.
            Loader {
                anchors.fill: parent
                active: page.lay.stagePlayer
                sourceComponent: HostStagePlayer {
                    objectName: "host-stage-player"
                    host: page.hostState
                    covered: navigator.depth > 1
                    onOpenGuide: page.openStagePlayerGuide()
                }
            }
        }

        CutStudioLandscapePrompt {
            objectName: "host-rotate-prompt"
            anchors.fill: parent
            visible: page.lay.rotatePrompt
            onLeave: host.screens.toggleHostDeckSplitMode()
        }

        // Desktop and touch landscape: leading, middle and player column.
        Item {
            id: arrangement
            objectName: "host-arrangement"
            visible: page.lay.columns
            anchors.horizontalCenter: parent.horizontalCenter
            width: page.lay.maxWidth > 0 ? Math.min(parent.width, page.lay.maxWidth) : parent.width
            height: parent.height

            Item {
                id: row
                objectName: "host-row"
                x: page.lay.paddingLeft
                y: page.lay.paddingTop
                width: Math.max(0, arrangement.width - page.lay.paddingLeft - page.lay.paddingRight)
                height: Math.max(0, arrangement.height - page.lay.paddingTop - page.lay.paddingBottom)

                // Desktop: fixed widths, animated when the cut studio switches.
                property real leadingFixed: page.lay.leadingWidth
                property real afterGap: page.lay.afterMiddleGap
                property real playerFixed: page.lay.playerWidth
                Behavior on leadingFixed {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
                }
                Behavior on afterGap {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
                }
                Behavior on playerFixed {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
                }
                // Touch landscape: flex weights, whole numbers 1..1000 on every frame.
                property real leadingWeight: page.lay.leadingFlex
                property real middleWeight: page.lay.middleFlex
                property real playerWeight: page.lay.playerFlex
                Behavior on leadingWeight {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
                }
                Behavior on middleWeight {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 480; easing.type: Easing.OutCubic }
                }
                Behavior on playerWeight {
                    enabled: page.animateStudio
                    NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
                }
                function flex(weight) { return Math.max(1, Math.min(1000, Math.round(weight))) }
                readonly property int leadingFlex: flex(leadingWeight)
                readonly property int middleFlex: flex(middleWeight)
                readonly property int playerFlex: flex(playerWeight)
                readonly property real perFlex: Math.max(0, width - page.lay.columnGap - afterGap)
                                                / (leadingFlex + middleFlex + playerFlex)

                readonly property real leadingWidth: page.lay.flexColumns ? perFlex * leadingFlex : leadingFixed
                readonly property real playerWidth: page.lay.flexColumns ? perFlex * playerFlex : playerFixed
                readonly property real middleWidth: page.lay.flexColumns
                                                    ? perFlex * middleFlex
                                                    : Math.max(0, width - leadingWidth - page.lay.columnGap - afterGap - playerWidth)

                // The library panel, or the cut-capture tool rail while the
                // cut studio is on.
                Item {
                    id: leadingColumn
                    objectName: "host-slot-leading"
                    width: row.leadingWidth
                    height: row.height
                    HostSlotSwitcher {
                        id: leadingSwitcher
                        width: parent.width
                        height: parent.height
                        showSecond: page.lay.cutStudioShown
                        animate: page.animateStudio
                        slide: -0.06
                        duration: 420
                        reverseDuration: 320
                        firstName: "host-slot-library"
                        secondName: "host-slot-tool-rail"
                    }
                    // The library: in the leading column, or the library
                    // panel of a touch screen held upright.
                    HostLibraryPanel {
                        objectName: "host-library-panel"
                        parent: page.lay.touchPortrait ? portraitLibrary : leadingSwitcher.first
                        anchors.fill: parent
                        host: page.hostState
                        locked: page.lay.playbackActive
                        switchToRemote: function() { page.selectMode("remote", true) }
                    }
                    // The cut studio's tools over the host's rooms; no safe
                    // inset on the desktop.
                    HostCutCaptureToolRail {
                        objectName: "host-tool-rail"
                        parent: leadingSwitcher.second
                        anchors.fill: parent
                        host: page.hostState
                    }
                }

                // The cuts panel, or the cut studio workspace; below it a
                // strip clear of the status row (touch landscape: its place).
                Item {
                    id: middleColumn
                    objectName: "host-slot-middle"
                    x: row.leadingWidth + page.lay.columnGap
                    width: row.middleWidth
                    height: row.height
                    HostSlotSwitcher {
                        id: middleSwitcher
                        width: parent.width
                        height: Math.max(0, parent.height - page.lay.middleFootGap - page.lay.middleFootHeight)
                        showSecond: page.lay.cutStudioShown
                        animate: page.animateStudio
                        slide: 0.04
                        duration: page.lay.flexColumns ? 420 : 480
                        firstName: "host-slot-cuts"
                        secondName: "host-slot-cut-studio"
                    }
                    HostCutsPanel {
                        objectName: "host-cuts-panel"
                        parent: middleSwitcher.first
                        anchors.fill: parent
                        host: page.hostState
                    }
                    HostCutStudioWorkspace {
                        parent: middleSwitcher.second
                        anchors.fill: parent
                        host: page.hostState
                        compact: page.lay.compactDesktop || page.lay.touchLandscape
                    }
                    Item {
                        id: middleFoot
                        objectName: "host-middle-foot"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: page.lay.middleFootHeight
                    }
                }

                // The Main Deck, cross-faded to an empty box while the cut
                // studio is on and clipped to the column's width.
                Item {
                    id: playerColumn
                    objectName: "host-player-column"
                    x: middleColumn.x + row.middleWidth + row.afterGap
                    width: row.playerWidth
                    height: row.height
                    clip: true
                    Item {
                        objectName: "host-slot-player"
                        anchors.fill: parent
                        opacity: page.lay.cutStudioShown ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity {
                            enabled: page.animateStudio
                            NumberAnimation { duration: 260 }
                        }
                        HostDeck {
                            anchors.fill: parent
                            host: page.hostState
                            touch: page.lay.touch
                        }
                    }
                }

                // Where the wide status row lies: over the row, bottom centre.
                Item {
                    id: wideStatusPlace
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: page.lay.middleFootHeight
                }
            }
        }

        // Touch portrait: one panel, chosen in the bottom navigation.
        Item {
            id: portrait
            objectName: "host-portrait"
            visible: page.lay.touchPortrait
            x: page.lay.paddingLeft
            y: page.lay.paddingTop
            width: Math.max(0, parent.width - page.lay.paddingLeft - page.lay.paddingRight)
            height: Math.max(0, parent.height - page.lay.paddingTop - page.lay.paddingBottom)
            Item {
                id: portraitLibrary
                objectName: "host-slot-portrait-library"
                width: parent.width
                height: parent.height
                visible: page.lay.portraitPanel === 0
            }
            Item {
                objectName: "host-slot-portrait-cuts"
                anchors.fill: parent
                visible: page.lay.portraitPanel === 1
                HostCutsPanel {
                    objectName: "host-portrait-cuts-panel"
                    anchors.fill: parent
                    host: page.hostState
                }
            }
            Item {
                objectName: "host-slot-portrait-player"
                anchors.fill: parent
                visible: page.lay.portraitPanel === 2
                HostDeck {
                    anchors.fill: parent
                    host: page.hostState
                    touch: true
                    visible: page.lay.touchPortrait
                }
            }
        }

        MainStatusBarRow {
            parent: page.lay.statusRowCompact ? middleFoot : wideStatusPlace
            anchors.centerIn: parent
            visible: page.lay.columns && page.lay.statusRowShown
            compact: page.lay.statusRowCompact
            address: host.server.serverAddress
            remoteCount: host.server.remoteOnlineCount
            statusText: host.server.hostRemoteStatusText
            serverRunning: host.server.serverRunning
        }
    }

    // --- the layers above the content, from the bottom up --------------------
    EditModeNotice {
        id: editModeNotice
        objectName: "host-edit-mode-notice"
        visible: page.lay.editModeNotice
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: view.safeBottom + 74
    }

    BottomNavigation {
        id: bottomNavigation
        visible: page.lay.bottomNavigation
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        bottomInset: view.safeBottom
        currentIndex: page.lay.navigationIndex
        onSelected: function(index) { host.screens.selectHostPortraitPanel(index) }
    }

    // Made afresh each time it shows: a new 30 s countdown starts with it.
    Item {
        objectName: "host-slot-power"
        anchors.fill: parent
        visible: page.lay.powerOverlay
        Loader {
            anchors.fill: parent
            active: page.lay.powerOverlay
            sourceComponent: PowerControlOverlay {
                power: host.server.power
            }
        }
    }

    Item {
        objectName: "host-slot-special"
        anchors.fill: parent
        visible: page.lay.specialOverlay
        Loader {
            anchors.fill: parent
            active: page.lay.specialOverlay
            sourceComponent: HostSpecialOverlay {
                host: page.hostState
            }
        }
    }

    // After the boot, a volume at 0 warns over the whole page (clicks pass).
    NoOutputOverlay {
        objectName: "host-no-output"
        anchors.fill: parent
        visible: page.lay.noOutputOverlay
    }

    // In a short landscape window the Stage Player (and its guided tour) keeps
    // its menu button at the top centre: notices then stand over the right
    // column, above the play button, instead of hiding that button.
    readonly property bool noticeOverPanels: page.lay.columns && !page.lay.stagePlayer && navigator.depth <= 1
    readonly property real noticeCentreX: {
        if ((page.lay.stagePlayer || navigator.depth > 1) && width > height && height < 520) return width * 0.75
        // Over the panels, notices keep to the middle column.
        if (noticeOverPanels) return arrangement.x + row.x + middleColumn.x + middleColumn.width / 2
        return width / 2
    }
    // The panels' title bars, the timeline and their buttons fill the top of
    // the page: held upright, notices stand above the bottom navigation (and
    // the edit-mode notice); in columns, low over the middle panel, whose
    // lists scroll, clear of the status row. Over the Stage Player and the
    // pages it opens they keep to the top, as those keep their transport low.
    function noticeY(bubbleHeight) {
        if (page.lay.bottomNavigation) {
            const above = editModeNotice.visible ? editModeNotice.y : bottomNavigation.y
            return Math.round(above - 12 - bubbleHeight)
        }
        if (noticeOverPanels)
            return Math.round(page.height - page.lay.paddingBottom - page.lay.middleFootHeight - page.lay.middleFootGap
                              - 16 - bubbleHeight)
        return 18
    }

    // Notices stand above the page and every sheet and dialog it opens: they
    // live on the window's overlay, over the popups' dimmers. The layer has no
    // size of its own, so it hides nothing and takes no input; the page fills
    // the window, so page positions hold on it.
    Item {
        id: noticeLayer
        objectName: "host-notice-layer"
        parent: page.Overlay.overlay
        z: 1000
        visible: !page.lay.bootOverlay && !page.lay.introOverlay
        // Over the panels a notice keeps to the middle column, clear of the side panels' buttons.
        readonly property real bubbleMaxWidth: page.noticeOverPanels ? Math.min(360, middleColumn.width - 16)
                                                                     : Math.min(520, page.width - 32)

        // Each notice gets a fresh bubble, so a success notice always bursts once.
        Loader {
            id: noticeLoader
            objectName: "host-notice"
            active: page.lay.notice
            property int generation: host.log.noticeGeneration
            onGenerationChanged: if (active) { active = false; active = Qt.binding(function() { return page.lay.notice }) }
            x: Math.round(page.noticeCentreX - width / 2)
            y: page.noticeY(height)
            sourceComponent: TvnNoticeBubble {
                maxWidth: noticeLayer.bubbleMaxWidth
                text: host.log.noticeText
                success: host.log.noticeSuccess
            }
        }

        // A failed save stays in sight until a later save succeeds: the edits it
        // carried are not on disk yet.
        TvnNoticeBubble {
            objectName: "host-save-failure"
            visible: host.store.saveFailureText !== "" && !page.lay.notice
            maxWidth: noticeLayer.bubbleMaxWidth
            x: Math.round(page.noticeCentreX - width / 2)
            y: page.noticeY(height)
            text: host.store.saveFailureText
        }
    }

    BootOverlay {
        objectName: "host-boot-overlay"
        anchors.fill: parent
        visible: page.lay.bootOverlay
        stepText: qsTranslate("host_boot", host.boot.bootText)
        progress: host.boot.bootProgress
    }

    Loader {
        objectName: "host-intro"
        anchors.fill: parent
        active: page.lay.introOverlay
        sourceComponent: StartupIntroOverlay {
            file: host.playback.startupIntroUrl
            volume: host.playback.settings.startupIntroVolume
            onSkipped: host.playback.finishStartupIntro()
            onFinished: host.playback.finishStartupIntro()
        }
    }

    // The page's navigator: a page pushed here covers the whole host page and
    // keeps its state while covered; popping it shows the page again.
    StackView {
        id: navigator
        objectName: "host-navigator"
        anchors.fill: parent
        visible: depth > 1
        initialItem: Item {}
        onDepthChanged: host.screens.setPageCovered(depth > 1)
    }
    Component {
        id: stagePlayerGuide
        StagePlayerGuidePage {}
    }

    // Messages of the host's operations at the bottom of the window.
    Component {
        id: snackBar
        TvnSnackBar {}
    }
    Connections {
        target: host.flows
        function onSnackBar(text, durationMs) { snackBar.createObject(page.Overlay.overlay, { text: text, duration: durationMs }) }
    }
    Connections {
        target: host.packages
        function onSnackBar(text, durationMs) { snackBar.createObject(page.Overlay.overlay, { text: text, duration: durationMs }) }
    }
    Connections {
        target: host.transfer
        function onSnackBar(text, durationMs) { snackBar.createObject(page.Overlay.overlay, { text: text, duration: durationMs }) }
    }

    // The progress of long exports sits above the page and its dialogs (and
    // their dimmers). The overlay is the page's: an item asking for its own
    // would find none, as it has no window before it has that parent.
    Item {
        objectName: "host-export-progress-layer"
        parent: page.Overlay.overlay
        z: 1000
        visible: host.screens.exportProgressShown
        TvnNoticeBubble {
            objectName: "host-export-progress"
            x: Math.round((page.width - width) / 2)
            y: 18
            maxWidth: noticeLayer.bubbleMaxWidth
            text: host.screens.exportProgressText
            progress: host.screens.exportProgressFraction
        }
    }
}
