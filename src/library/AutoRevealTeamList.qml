import QtQuick
import Tenvaro

// The teams in library order. When the current team changes, its row is
// brought up to the lower edge if it lies below the visible part; rows that
// are visible or above stay where they are. The row is found by its index, so
// a current team far below the built rows is revealed too.
ListView {
    id: list
    // A list of teams with the roles teamId, name, category, programs and
    // activeProgramId, and indexOfTeam(id).
    property string currentTeamId: ""
    // A team shown though the device does not keep it (a remote's view of
    // the host's current team); marked in its row.
    property string offDeviceTeamId: ""
    property bool locked: false
    // False where teams are not edited: the pills are then not tappable.
    property bool editable: true
    property int revealDuration: 260
    signal teamSelected(string teamId)
    signal mainProgramSelected(string teamId, string programId)
    signal editTeamRequested(string teamId)

    objectName: "team-list"
    clip: true
    spacing: 8
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: false

    delegate: TeamListRow {
        required property var model
        readonly property string teamId: model.teamId
        objectName: "team-row-" + teamId
        width: ListView.view.width - list.leftMargin - list.rightMargin
        selected: teamId === list.currentTeamId
        name: model.name
        category: model.category
        programs: selected ? model.programs : []
        activeProgramId: model.activeProgramId
        offDevice: list.offDeviceTeamId !== "" && teamId === list.offDeviceTeamId
        tappable: !list.locked
        categoryEditable: !list.locked && list.editable
        programsTappable: !list.locked
        onTapped: list.teamSelected(teamId)
        onCategoryTapped: list.editTeamRequested(teamId)
        onProgramTapped: function(programId) { list.mainProgramSelected(teamId, programId) }
    }

    onCurrentTeamIdChanged: scheduleCurrentTeamReveal()
    Component.onCompleted: scheduleCurrentTeamReveal()

    // Runs once after the changes of this turn: of two changes in one turn
    // only the last is revealed.
    function scheduleCurrentTeamReveal() {
        if (currentTeamId.length === 0) return
        Qt.callLater(list.revealCurrentTeam)
    }

    function revealCurrentTeam() {
        if (currentTeamId.length === 0 || !model || model.indexOfTeam === undefined) return
        const row = model.indexOfTeam(currentTeamId)
        if (row < 0 || height <= 0) return
        forceLayout()
        revealAnimation.stop()
        const from = contentY
        // Where the row would meet the lower edge; only a move down reveals.
        positionViewAtIndex(row, ListView.End)
        const to = contentY
        contentY = from
        if (to <= from + 0.5) return
        revealAnimation.from = from
        revealAnimation.to = to
        revealAnimation.start()
    }

    NumberAnimation {
        id: revealAnimation
        objectName: "team-list-reveal"
        target: list
        property: "contentY"
        duration: list.revealDuration
        easing.type: Easing.OutCubic
    }
}
