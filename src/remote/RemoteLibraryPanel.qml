import QtQuick
import Tenvaro

// The remote's library column: the host's teams to pick from, the menu, the
// host's power button where the host can be shut down, and the studio clock.
// Stateless: it shows what it is given and calls what it is handed.
TvnCard {
    id: root
    objectName: "remote-library-panel"
    property string clockText: "--:--"
    // Rows with the roles teamId, name, category, programs, activeProgramId.
    property var teams: null
    property int teamCount: 0
    property string currentTeamId: ""
    property string offDeviceTeamId: ""
    property bool playing: false
    property var onSelectTeam: null
    property var onSelectMainProgram: null
    property var onOpenMenu: null
    property bool showPowerButton: false
    property var onPowerOff: null
    property bool compactClock: false

    readonly property int margin: TvnTheme.spaceMd

    BevelBar {
        id: header
        objectName: "remote-library-header"
        width: parent.width
        title: qsTr("Bibliothek")
        actions: [
            HeaderIconButton {
                objectName: "remote-library-menu"
                iconName: "menu"
                onPressedAction: root.onOpenMenu
            }
        ]
    }

    Item {
        id: body
        objectName: "remote-library-body"
        anchors.top: header.bottom
        anchors.bottom: foot.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.margin

        Text {
            objectName: "remote-library-empty"
            visible: root.teamCount === 0
            anchors.centerIn: parent
            text: qsTr("Keine Teams geladen")
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontBody
        }
        AutoRevealTeamList {
            objectName: "remote-library-team-list"
            anchors.fill: parent
            visible: root.teamCount > 0
            model: root.teams
            currentTeamId: root.currentTeamId
            offDeviceTeamId: root.offDeviceTeamId
            locked: root.playing
            editable: false
            onTeamSelected: function(teamId) { if (typeof root.onSelectTeam === "function") root.onSelectTeam(teamId) }
            onMainProgramSelected: function(teamId, programId) {
                if (typeof root.onSelectMainProgram === "function") root.onSelectMainProgram(teamId, programId)
            }
        }
    }

    Column {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.margin
        spacing: 0
        Item { width: 1; height: root.showPowerButton ? 10 : 0 }
        LibraryDangerButton {
            objectName: "remote-library-power"
            visible: root.showPowerButton
            width: parent.width
            onClicked: { if (typeof root.onPowerOff === "function") root.onPowerOff() }
        }
        Item { width: 1; height: clock.sizes.topMargin }
        RemoteClockCard {
            id: clock
            width: parent.width
            timeText: root.clockText
            compact: root.compactClock
        }
    }
}
