import QtQuick
import QtQuick.Controls
import Tenvaro

// The control center as the remote opens it: the host's sheet with the
// remote's values, in remote start mode, every action handed to the remote's
// control center.
ControlCenterSheet {
    id: sheet
    objectName: "control-center-sheet"
    required property TvnRemoteControlCenter center

    // The page can end while the closed sheet waits to be let go: then the
    // sheet keeps what it showed.
    readonly property bool live: center !== null

    Component.onCompleted: if (live) center.attachSheet(sheet)

    serverStarting: live && center.serverStarting
    serverRunning: live && center.serverRunning
    runtimeDir: live ? center.serverAddress : ""
    logModel: live ? center.logModel : null
    logCount: live ? center.logLines.length : 0
    teams: live ? center.teams : null
    appMode: "remote"
    settings: live ? center.settings : null
    hostName: live ? center.hostName : ""
    stageLinkPeerAddress: ""
    stageLinkStatus: live ? center.stageLinkStatus : ""
    stageLinkSelectedTeamIds: []
    stageLinkPeerCount: 0
    stageLinkAutoConnectCount: 0
    stageLinkPendingNoticeCount: 0
    backupInfo: null
    specialTabataFolder: ""
    specialSallyFolder: ""
    seasonArchiveCount: function(teamId) { return 0 }

    onCreateTeam: if (live) center.createTeam()
    onEditTeam: function(teamId) { if (live) center.editTeam(teamId) }
    onDeleteTeam: function(teamId) { if (live) center.deleteTeam(teamId) }
    onStartNewSeason: function(teamId) { if (live) center.startNewSeason(teamId) }
    onShowSeasonHistory: function(teamId) { if (live) center.showSeasonHistory(teamId) }
    onExportTeams: if (live) center.exportTeams()
    onExportTeam: function(teamId) { if (live) center.exportTeam(teamId) }
    onExportSelectedTeams: function(teamIds) { if (live) center.exportSelectedTeams(teamIds) }
    onImportTeamZip: if (live) center.importTeamZip()
    onImportLegacyFolder: if (live) center.importLegacyFolder()
    onSendTeams: function(teamIds) { if (live) center.sendTeams(teamIds) }
    onSelectMode: function(mode, remember) { if (live) center.selectMode(mode, remember) }
    onForgetMode: if (live) center.forgetMode()
    onStartServer: if (live) center.startServer()
    onStopServer: if (live) center.stopServer()
    onOpenLocalView: if (live) center.openLocalView()
    onOpenSyncDebug: if (live) center.openSyncDebug()
    onCopyLogs: if (live) center.copyLogs()
    onHostNameEdited: function(name) { if (live) center.saveHostName(name) }
}
