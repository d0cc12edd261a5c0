import QtQuick
import QtQuick.Controls
import Tenvaro

// The Stage Player: the full-screen, touch-first player for the competition
// floor. It keeps no state of its own: it is drawn from its inputs and
// reports every action through its signals; an optional action comes with
// an availability flag and is disabled without it.
Item {
    id: view
    objectName: "competition-player-view"

    // --- inputs ----------------------------------------------------------------
    // {id, name, track, activeProgramId, extraTracks: [{id, name, track}]} or null.
    property var team: null
    property double position: 0        // microseconds
    property double duration: 0
    property bool isPlaying: false     // the main track or an extra track plays
    property bool otherPlaying: false  // the count-master or a special folder plays
    property bool locked: false
    property bool trackReady: false
    property bool preparing: false
    property bool cueActive: false
    // The quick settings' values by playback setting name (startupViewStagePlayer,
    // stagePlayerForceMaxVolume, extraTrackFadeOutSeconds, ...); a value not
    // given shows the setting's first one.
    property var settings: ({})
    readonly property int extraTrackFadeOutSeconds: settings && settings.extraTrackFadeOutSeconds !== undefined
                                                    ? settings.extraTrackFadeOutSeconds
                                                    : TvnPlaybackSettingLimits.of("extraTrackFadeOutSeconds").fallback
    property string activeExtraTrackId: ""
    property double extraPosition: 0
    property double extraDuration: 0
    property var playedExtraTrackIds: []
    property var mainPrograms: []      // [{id, name}]
    property bool showQuickSettings: true
    property bool selectMainProgramAvailable: false
    property bool playExtraTrackAvailable: false
    property bool fadeOutExtraTrackAvailable: false
    // The screen the view fills, and its bottom system inset (0 on the desktop).
    property real screenWidth: width
    property real screenHeight: height
    property real bottomSystemInset: 0
    // Room kept free at the top in portrait, e.g. for a close button laid over the screen.
    property real topSystemInset: 0

    // --- actions ---------------------------------------------------------------
    signal play()
    signal cueStart()
    signal cueEnd()
    signal pause()
    signal reset()
    signal openTeams()
    signal selectMainProgram(string programId)
    signal openGuide()
    signal playExtraTrack(var track)
    signal fadeOutExtraTrack(var track)
    signal settingEdited(string name, var value)
    signal exit()

    // --- derived states ----------------------------------------------------------
    readonly property bool landscape: screenWidth > screenHeight
    readonly property bool shortLandscape: landscape && screenHeight < 520
    readonly property real bottomInset: Math.max(16, bottomSystemInset)
    readonly property bool hasTeam: team !== null && team !== undefined
    readonly property bool hasTrack: hasTeam && !!team.track && String(team.track).length > 0
    readonly property var extraTracks: hasTeam && team.extraTracks ? team.extraTracks : []
    readonly property bool hasExtraTracks: extraTracks.length > 0
    readonly property bool mainPlaying: isPlaying && activeExtraTrackId === ""
    readonly property bool canPlay: hasTrack && trackReady && !otherPlaying && !isPlaying
    readonly property bool mainPlayEnabled: canPlay && !mainPlaying
    readonly property bool canReset: hasTrack && !isPlaying && position > 300000
    readonly property bool programSelectable: selectMainProgramAvailable && !isPlaying && !locked
    readonly property string extraForm: !landscape ? "wide" : shortLandscape ? "short" : "compact"

    function openMenu() {
        const sheet = menuComponent.createObject(view, {
            settings: view.settings,
            showQuickSettings: view.showQuickSettings,
            systemBottomInset: view.bottomSystemInset
        })
        sheet.open()
        return sheet
    }

    Component {
        id: menuComponent
        CompetitionMenuSheet {
            onOpenTeams: view.openTeams()
            onOpenGuide: view.openGuide()
            onExitChosen: view.exit()
            onSettingEdited: function(name, value) { view.settingEdited(name, value) }
        }
    }

    // --- the frame -----------------------------------------------------------------
    readonly property var outer: !landscape ? { side: 16, top: Math.max(16, topSystemInset), bottom: bottomInset }
                               : !shortLandscape ? { side: 16, top: 6, bottom: Math.max(8, 0.55 * bottomInset) }
                                                 : { side: 6, top: 2, bottom: Math.max(6, 0.28 * bottomInset) }

    Column {
        id: frameColumn
        x: view.outer.side
        y: view.outer.top
        width: Math.max(0, view.width - 2 * view.outer.side)
        height: Math.max(0, view.height - view.outer.top - view.outer.bottom)
        spacing: 0

        // Portrait: the title and the menu.
        Item {
            id: topBar
            objectName: "stage-top-bar"
            visible: !view.landscape
            width: parent.width
            height: visible ? 52 + 16 : 0
            Text {
                anchors.left: parent.left
                anchors.right: topMenu.left
                anchors.rightMargin: 12
                height: 52
                verticalAlignment: Text.AlignVCenter
                text: "Stage Player"
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: TvnTheme.fontDisplay
                font.weight: Font.Black
                color: TvnTheme.text
            }
            CompetitionMenuButton {
                id: topMenu
                objectName: "stage-menu-button"
                anchors.right: parent.right
                onClicked: view.openMenu()
            }
        }
        Item {
            id: lockedPlace
            visible: view.locked
            width: parent.width
            height: visible ? lockedBadge.height + 12 : 0
            Rectangle {
                id: lockedBadge
                objectName: "stage-locked-badge"
                anchors.horizontalCenter: parent.horizontalCenter
                width: lockedText.implicitWidth + 28
                height: lockedText.implicitHeight + 10
                radius: height / 2
                color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.85)
                Text {
                    id: lockedText
                    anchors.centerIn: parent
                    text: qsTr("Gesperrt")
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.Black
                    color: TvnTheme.onAccent
                }
            }
        }
        // The dark panel holding the layout.
        Item {
            id: panel
            objectName: "stage-panel"
            width: parent.width
            height: Math.max(0, parent.height - topBar.height - lockedPlace.height)
            readonly property real inset: !view.landscape ? 20 : view.shortLandscape ? 10 : 14
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: -18
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                radius: TvnTheme.radiusSheet
                color: TvnTheme.onLight
                opacity: 0.35
            }
            Rectangle {
                anchors.fill: parent
                radius: view.landscape ? TvnTheme.radiusCard : TvnTheme.radiusFrame
                gradient: Gradient {
                    GradientStop { position: 0; color: TvnTheme.playerGradientTop }
                    GradientStop { position: 1; color: TvnTheme.playerGradientBottom }
                }
                border.width: 1
                border.color: TvnTheme.tonalFill
            }
            Loader {
                id: layoutLoader
                objectName: "stage-layout"
                x: panel.inset
                y: panel.inset
                width: Math.max(0, panel.width - 2 * panel.inset)
                height: Math.max(0, panel.height - 2 * panel.inset)
                sourceComponent: view.landscape ? landscapeLayout : portraitLayout
            }
        }
    }


    Component {
        id: portraitLayout
        Column {
            objectName: "stage-portrait"
            CompetitionSelectionRow {
                id: selection
                width: parent.width
                objectName: "stage-selection"
                team: view.team
                mainPrograms: view.mainPrograms
                landscape: view.landscape
                selectAvailable: view.programSelectable
                height: implicitHeight
                onOpenTeams: view.openTeams()
                onSelectMainProgram: function(programId) { view.selectMainProgram(programId) }
            }
            Item { width: 1; height: view.hasExtraTracks ? 10 : 0 }
            CompetitionExtraTracksSection {
                id: extras
                width: parent.width
                visible: view.hasExtraTracks
                objectName: "stage-extra-section"
                tracks: view.extraTracks
                activeExtraTrackId: view.activeExtraTrackId
                isPlaying: view.isPlaying
                extraPosition: view.extraPosition
                extraDuration: view.extraDuration
                blocked: view.otherPlaying || view.locked
                form: view.extraForm
                fadeOutSeconds: view.extraTrackFadeOutSeconds
                playedIds: view.playedExtraTrackIds
                playAvailable: view.playExtraTrackAvailable
                fadeAvailable: view.fadeOutExtraTrackAvailable
                height: implicitHeight
                onPlayRequested: function(track) { view.playExtraTrack(track) }
                onFadeRequested: function(track) { view.fadeOutExtraTrack(track) }
            }
            Item { width: 1; height: view.hasExtraTracks ? 10 : 18 }
            CompetitionPlayButton {
                width: parent.width
                height: Math.max(0, parent.height - selection.height - (view.hasExtraTracks ? 20 + extras.height + 8 : 18 + 14)
                                 - timeline.height - 10 - controls.height)
                objectName: "stage-play"
                canPlay: view.canPlay
                mainPlaying: view.mainPlaying
                cueActive: view.cueActive
                tapAvailable: view.mainPlayEnabled
                cueStartAvailable: view.mainPlayEnabled
                screenShortestSide: Math.min(view.screenWidth, view.screenHeight)
                onTapped: view.play()
                onCueStarted: view.cueStart()
                onCueEnded: view.cueEnd()
            }
            Item { width: 1; height: view.hasExtraTracks ? 8 : 14 }
            CompetitionTimeline {
                id: timeline
                objectName: "stage-timeline"
                width: parent.width
                height: implicitHeight
                position: view.position
                duration: view.duration
            }
            Item { width: 1; height: 10 }
            Item {
                id: controls
                width: parent.width
                height: implicitHeight
                implicitHeight: 52
                TvnButton {
                    accent: TvnTheme.gold
                    fontSize: TvnTheme.fontLead
                    fontWeight: Font.Black
                    objectName: "stage-pause"
                    width: (parent.width - 12) / 2
                    height: parent.height
                    text: "Pause"
                    enabled: view.mainPlaying
                    highlighted: view.mainPlaying
                    onClicked: view.pause()
                }
                TvnButton {
                    accent: TvnTheme.gold
                    fontSize: TvnTheme.fontLead
                    fontWeight: Font.Black
                    objectName: "stage-reset"
                    x: (parent.width + 12) / 2
                    width: (parent.width - 12) / 2
                    height: parent.height
                    text: "Reset"
                    enabled: view.canReset
                    onClicked: view.reset()
                }
            }
        }
    }

    Component {
        id: landscapeLayout
        Item {
            id: land
            objectName: "stage-landscape"
            readonly property real gap: view.shortLandscape ? 18 : 28
            readonly property real leftWidth: (width - gap) * (view.shortLandscape ? 0.5 : 0.44)
            readonly property real rightSlot: width - gap - leftWidth

            // Left column.
            Item {
                id: leftColumn
                width: land.leftWidth
                height: land.height
                Item {
                    id: modeRow
                    width: parent.width
                    height: 52
                    Text {
                        objectName: "stage-mode-label"
                        anchors.left: parent.left
                        anchors.right: modeMenu.left
                        anchors.rightMargin: 14
                        y: 8
                        text: "Stage Player"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: TvnTheme.fontSmall
                        font.weight: Font.Bold
                        font.letterSpacing: 2.4
                        color: TvnTheme.mutedGrey
                    }
                    CompetitionMenuButton {
                        id: modeMenu
                        objectName: "stage-menu-button"
                        anchors.right: parent.right
                        onClicked: view.openMenu()
                    }
                }
                CompetitionSelectionRow {
                    id: header
                    width: Math.max(190, Math.min(620, parent.width))
                    x: (parent.width - width) / 2
                    y: view.shortLandscape
                       ? parent.height - height - (view.hasExtraTracks ? 8 + leftExtras.height : 0)
                       : (parent.height - height) / 2
                    objectName: "stage-selection"
                    team: view.team
                    mainPrograms: view.mainPrograms
                    landscape: view.landscape
                    selectAvailable: view.programSelectable
                    height: implicitHeight
                    onOpenTeams: view.openTeams()
                    onSelectMainProgram: function(programId) { view.selectMainProgram(programId) }
                }
                CompetitionExtraTracksSection {
                    id: leftExtras
                    visible: view.hasExtraTracks
                    width: Math.min(parent.width, 660)
                    x: (parent.width - width) / 2
                    y: parent.height - height
                    objectName: "stage-extra-section"
                    tracks: view.extraTracks
                    activeExtraTrackId: view.activeExtraTrackId
                    isPlaying: view.isPlaying
                    extraPosition: view.extraPosition
                    extraDuration: view.extraDuration
                    blocked: view.otherPlaying || view.locked
                    form: view.extraForm
                    fadeOutSeconds: view.extraTrackFadeOutSeconds
                    playedIds: view.playedExtraTrackIds
                    playAvailable: view.playExtraTrackAvailable
                    fadeAvailable: view.fadeOutExtraTrackAvailable
                    height: implicitHeight
                    onPlayRequested: function(track) { view.playExtraTrack(track) }
                    onFadeRequested: function(track) { view.fadeOutExtraTrack(track) }
                }
            }
            // Right column.
            Column {
                id: rightColumn
                readonly property real maxWidth: view.shortLandscape ? land.rightSlot : Math.min(900, land.rightSlot)
                x: land.leftWidth + land.gap + (land.rightSlot - maxWidth) / 2
                width: maxWidth
                height: land.height
                CompetitionPlayButton {
                    width: parent.width
                    height: Math.max(0, parent.height - (view.shortLandscape ? 6 + 8 : 16 + 14) - timeline.height - controls.height)
                    objectName: "stage-play"
                    canPlay: view.canPlay
                    mainPlaying: view.mainPlaying
                    cueActive: view.cueActive
                    tapAvailable: view.mainPlayEnabled
                    cueStartAvailable: view.mainPlayEnabled
                    screenShortestSide: Math.min(view.screenWidth, view.screenHeight)
                    onTapped: view.play()
                    onCueStarted: view.cueStart()
                    onCueEnded: view.cueEnd()
                }
                Item { width: 1; height: view.shortLandscape ? 6 : 16 }
                CompetitionTimeline {
                    id: timeline
                    objectName: "stage-timeline"
                    width: parent.width
                    height: implicitHeight
                    position: view.position
                    duration: view.duration
                }
                Item { width: 1; height: view.shortLandscape ? 8 : 14 }
                Item {
                    id: controls
                    width: parent.width
                    height: implicitHeight
                    implicitHeight: 52
                    TvnButton {
                        accent: TvnTheme.gold
                        fontSize: TvnTheme.fontLead
                        fontWeight: Font.Black
                        objectName: "stage-pause"
                        width: (parent.width - 12) / 2
                        height: parent.height
                        text: "Pause"
                        enabled: view.mainPlaying
                        highlighted: view.mainPlaying
                        onClicked: view.pause()
                    }
                    TvnButton {
                        accent: TvnTheme.gold
                        fontSize: TvnTheme.fontLead
                        fontWeight: Font.Black
                        objectName: "stage-reset"
                        x: (parent.width + 12) / 2
                        width: (parent.width - 12) / 2
                        height: parent.height
                        text: "Reset"
                        enabled: view.canReset
                        onClicked: view.reset()
                    }
                }
            }
        }
    }
}
