import QtQuick
import QtQuick.Controls
import Tenvaro

// The control center as the host opens it: live values from the host's
// rooms, the start and playback settings from the copy its room took when it
// opened, and every action handed to the host.
ControlCenterSheet {
    id: sheet
    objectName: "control-center-sheet"
    required property TvnControlCenterHost center
    required property TenvaroDesktopPageState host

    // The page can end while the closed sheet waits to be let go: then the
    // sheet keeps what it showed.
    readonly property bool live: center !== null && host !== null

    Component.onCompleted: if (live) center.attachSheet(sheet)

    TvnControlCenterSheetState {
        id: sheetState
        library: sheet.live ? sheet.host.teams : null
        center: sheet.center
    }

    serverStarting: live && host.server.serverStarting
    serverRunning: live && host.server.serverRunning
    runtimeDir: live ? host.boot.runtimeDir : ""
    logModel: live ? host.log.lines : null
    logCount: live ? host.log.logLines.length : 0
    teams: sheetState.teams
    appMode: "player"
    settings: live ? center.settings : null
    hostName: live ? host.server.hostName : ""
    stageLinkPeerAddress: live ? host.peerSync.peerAddress : ""
    stageLinkStatus: live ? host.peerSync.status : ""
    stageLinkPeerCount: live ? host.peerSync.peers.length : 0
    stageLinkLastSyncAt: live && !isNaN(host.peerSync.lastSyncAt.getTime()) ? host.peerSync.lastSyncAt : null
    stageLinkSelectedTeamIds: live ? host.peerSync.selectedTeamIds : []
    stageLinkAutoConnectCount: live ? host.peerSync.autoConnectCount : 0
    stageLinkPendingNoticeCount: live ? host.peerSync.pendingDecisionCount : 0
    stageLinkPeerList: live ? host.peerSync.peerList : null
    backupInfo: live && host.store.backupFolder.length > 0
                ? { folder: host.store.backupFolder, count: host.store.backupCount, newest: validDate(host.store.lastBackupAt) }
                : null
    function validDate(date) { return date && !isNaN(date.getTime()) ? date : null }
    specialTabataFolder: live ? center.specialTabataFolder : ""
    specialSallyFolder: live ? center.specialSallyFolder : ""
    seasonArchiveCount: function(teamId) { return sheet.live ? sheet.center.seasonArchiveCount(teamId) : 0 }

    onCreateTeam: if (live) center.createTeam()
    onEditTeam: function(teamId) { if (live) center.editTeam(teamId) }
    onDeleteTeam: function(teamId) { if (live) center.deleteTeam(teamId) }
    onStartNewSeason: function(teamId) { if (live) host.flows.seasonFlows.openNewSeason(teamId) }
    onShowSeasonHistory: function(teamId) { if (live) host.flows.seasonFlows.openSeasonHistory(teamId) }
    onExportTeams: if (live) host.packages.exportAllTeams()
    onExportTeam: function(teamId) { if (live) host.packages.exportTeams([teamId]) }
    onExportSelectedTeams: function(teamIds) { if (live) host.packages.exportTeams(teamIds) }
    onImportTeamZip: if (live) host.packages.importTeamZipFromPicker()
    onImportLegacyFolder: if (live) host.packages.importLegacyFolder()
    onSendTeams: function(teamIds) { if (live) host.transfer.sendTeams(teamIds) }
    onSelectMode: function(mode, remember) { if (live) center.selectMode(mode, remember) }
    onForgetMode: if (live) center.forgetMode()
    onStartServer: if (live) center.startServer()
    onStopServer: if (live) center.stopServer()
    onOpenLocalView: if (live) center.openLocalView()
    onOpenSyncDebug: if (live) center.openSyncDebug()
    onCopyLogs: if (live) center.copyLogsLater()
    onHostNameEdited: function(name) { if (live) center.setHostName(name) }
    onStageLinkPeerAddressEdited: function(address) { if (live) host.flows.songTakeFlows.changeStageLinkPeerAddress(address) }
    onStageLinkSelectedTeamIdsEdited: function(teamIds) { if (live) host.flows.songTakeFlows.changeStageLinkSelectedTeamIds(teamIds) }
    onStageLinkSyncAll: if (live) host.flows.songTakeFlows.syncAllStageLinkPeers()
    onShowStageLinkNotice: if (live) host.flows.songTakeFlows.openStageLinkNotice()
    onPickSpecialFolder: function(kind) { if (live) center.pickSpecialFolder(kind) }
    onResetSpecialFolder: function(kind) { if (live) center.resetSpecialFolder(kind) }
}
