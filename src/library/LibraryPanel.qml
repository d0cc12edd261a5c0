import QtQuick
import QtQuick.Controls
import Tenvaro

// The team library column of the host: a header with the menu, the teams (or
// the first-run view), the power button and the studio clock. Stateless:
// every value comes from the host and every action goes back through one of
// the callbacks; an absent callback leaves its control disabled or away.
TvnCard {
    id: root
    objectName: "library-panel"

    // A landscape touch screen's left inset; undefined on the host.
    property var iosLandscapeLeftSafeInset: undefined
    property bool showEmptyTeamActions: true
    property string clockText: "--:--"
    // A list model of the teams in library order (roles teamId, name,
    // category, programs, activeProgramId; indexOfTeam(id) for the reveal).
    property var teams: null
    property string currentTeamId: ""
    property string teamStatusText: ""
    property bool locked: false
    property bool reorderMode: false
    property var onSelectTeam: null
    property var onSelectMainProgram: null
    property var onEditTeam: null
    property var onToggleReorderMode: null
    property var onReorderTeams: null
    property var onOpenControlCenter: null
    property var onCreateTeam: null
    property var onImportTeamZip: null
    property var onReceiveTeams: null
    property var onOpenSpecialMode: null
    property var onToggleFullscreen: null
    property var onEnterStagePlayer: null
    property var onSelectRemoteMode: null
    property var onPowerPressed: null

    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    readonly property bool compactDesktop: metrics.layoutClass === TvnLayout.DesktopCompact
    readonly property bool narrow: iosLandscapeLeftSafeInset !== undefined && iosLandscapeLeftSafeInset !== null
    readonly property real margin: compactDesktop ? 10 : 14
    readonly property real gap: compactDesktop ? 7 : 10
    readonly property real leftMargin: narrow ? Math.max(14, iosLandscapeLeftSafeInset + 2) : margin
    // How many teams the model holds, followed through its change signals.
    property int modelRevision: 0
    function recount() { modelRevision++ }
    readonly property int teamCount: {
        modelRevision
        return teams && typeof teams.rowCount === "function" ? teams.rowCount() : 0
    }
    readonly property bool empty: teamCount === 0

    // Opens the menu over the whole window and returns at once. It is made
    // the first time and kept: it shows the values of the moment it opens.
    property var libraryMenu: null
    function openLibraryMenu() {
        if (!libraryMenu) libraryMenu = menuComponent.createObject(root, { panel: root })
        libraryMenu.reorderMode = root.reorderMode
        libraryMenu.bottomLimit = root.mapToItem(null, 0, root.height).y
        libraryMenu.open()
        return libraryMenu
    }

    Connections {
        target: root.teams
        ignoreUnknownSignals: true
        // Counted again once the model's signal is over: a list made while
        // the signal is still going out would take its new rows twice.
        function onRowsInserted() { Qt.callLater(root.recount) }
        function onRowsRemoved() { Qt.callLater(root.recount) }
        function onModelReset() { Qt.callLater(root.recount) }
    }
    Component {
        id: menuComponent
        LibraryMenu {}
    }

    Item {
        anchors.fill: parent

        BevelBar {
            id: header
            objectName: "library-panel-header"
            width: parent.width
            title: qsTr("Bibliothek")
            leftPadding: root.narrow ? Math.max(16, Math.min(28, root.iosLandscapeLeftSafeInset / 2)) : undefined
            onTitleDoubleTap: typeof root.onOpenControlCenter === "function" ? root.onOpenControlCenter : null
            actions: [
                HeaderIconButton {
                    objectName: "library-panel-finish-sort"
                    visible: root.reorderMode
                    iconName: "check"
                    active: true
                    onPressedAction: root.onToggleReorderMode
                },
                HeaderIconButton {
                    objectName: "library-panel-menu"
                    iconName: "menu"
                    onPressedAction: function() { root.openLibraryMenu() }
                }
            ]
        }

        Item {
            id: body
            objectName: "library-panel-body"
            anchors.top: header.bottom
            anchors.bottom: powerButton.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: root.margin
            anchors.bottomMargin: root.gap
            anchors.leftMargin: root.leftMargin
            anchors.rightMargin: root.margin
            opacity: root.locked ? 0.34 : 1

            EmptyTeamLibraryState {
                objectName: "library-panel-empty"
                visible: root.empty
                anchors.fill: parent
                compact: root.narrow
                showActions: root.showEmptyTeamActions
                statusText: root.teamStatusText
                locked: root.locked
                onCreateTeam: root.onCreateTeam
                onImportTeamZip: root.onImportTeamZip
                onReceiveTeams: root.onReceiveTeams
            }
            AutoRevealTeamList {
                objectName: "library-panel-team-list"
                anchors.fill: parent
                visible: !root.empty && !root.reorderMode
                rightMargin: 12
                model: root.teams
                currentTeamId: root.currentTeamId
                locked: root.locked
                editable: typeof root.onEditTeam === "function"
                onTeamSelected: function(teamId) {
                    if (typeof root.onSelectTeam === "function") root.onSelectTeam(teamId)
                }
                onMainProgramSelected: function(teamId, programId) {
                    if (typeof root.onSelectMainProgram === "function") root.onSelectMainProgram(teamId, programId)
                }
                onEditTeamRequested: function(teamId) {
                    if (typeof root.onEditTeam === "function") root.onEditTeam(teamId)
                }
            }
            Loader {
                objectName: "library-panel-sort"
                anchors.fill: parent
                active: root.reorderMode && !root.empty
                visible: active
                sourceComponent: LibrarySortList {
                    teams: root.teams
                    currentTeamId: root.currentTeamId
                    onReorderTeams: root.onReorderTeams
                }
            }
        }

        // The power button: opens the host's power overlay.
        LibraryDangerButton {
            id: powerButton
            objectName: "library-panel-power"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: clock.top
            anchors.leftMargin: root.leftMargin
            anchors.rightMargin: root.margin
            anchors.bottomMargin: root.gap
            focusPolicy: Qt.NoFocus
            onClicked: if (typeof root.onPowerPressed === "function") root.onPowerPressed()
        }

        ClockCard {
            id: clock
            objectName: "library-panel-clock"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: root.leftMargin
            anchors.rightMargin: root.margin
            anchors.bottomMargin: root.margin
            timeText: root.clockText
        }
    }
}
