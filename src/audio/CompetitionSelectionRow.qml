import QtQuick
import Tenvaro

// The team, and with two or more programs the program beside it.
Item {
    id: row
    property var team: null
    property var mainPrograms: []
    property bool landscape: false
    property bool selectAvailable: false
    signal openTeams()
    signal selectMainProgram(string programId)
    readonly property bool withPrograms: mainPrograms && mainPrograms.length >= 2

    implicitHeight: withPrograms ? 92 : teamAlone.implicitHeight

    CompetitionTeamQuickSelect {
        id: teamAlone
        visible: !row.withPrograms
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, row.width)
        height: row.height
        team: row.team
        maxLines: row.landscape ? 2 : 1
        onTapped: row.openTeams()
    }
    Loader {
        active: row.withPrograms
        anchors.fill: parent
        sourceComponent: Item {
            CompetitionTeamQuickSelect {
                width: (parent.width - 10) / 2
                height: parent.height
                team: row.team
                maxLines: row.landscape ? 2 : 1
                onTapped: row.openTeams()
            }
            CompetitionProgramQuickSelect {
                x: (parent.width + 10) / 2
                width: (parent.width - 10) / 2
                height: parent.height
                programs: row.mainPrograms
                activeProgramId: row.team && row.team.activeProgramId ? row.team.activeProgramId : ""
                selectAvailable: row.selectAvailable
                onSelected: function(programId) { row.selectMainProgram(programId) }
            }
        }
    }
}
