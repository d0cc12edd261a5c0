import QtQuick
import QtQuick.Controls
import Tenvaro

// The control center as the host opens it: live values from the host's
// rooms, the six start and playback settings from the copy its room took when
// it opened, and every action handed to the host.
ControlCenterSheet {
    id: sheet
    objectName: "control-center-sheet"
    required property TvnControlCenterHost center
    required property TenvaroDesktopPageState host

    Component.onCompleted: center.attachSheet(sheet)

    TvnControlCenterSheetState {
        id: sheetState
        library: sheet.host.teams
        center: sheet.center
    }

    serverStarting: host.server.serverStarting
    serverRunning: host.server.serverRunning
    runtimeDir: host.boot.runtimeDir
    logModel: host.log.lines
    logCount: host.log.logLines.length
    teams: sheetState.teams
    appMode: "player"
    startupViewStagePlayer: center.startupViewStagePlayer
    startupFullscreenEnabled: center.startupFullscreenEnabled
    startupIntroEnabled: center.startupIntroEnabled
    startupIntroVolume: center.startupIntroVolume
    stagePlayerForceMaxVolume: center.stagePlayerForceMaxVolume
    hostName: host.server.hostName
    stageLinkPeerAddress: host.peerSync.peerAddress
    stageLinkStatus: host.peerSync.status
    stageLinkPeerCount: host.peerSync.peers.length
    analyzerDelayMs: center.analyzerDelayMs
    specialTabataFolder: center.specialTabataFolder
    specialSallyFolder: center.specialSallyFolder
    seasonArchiveCount: function(teamId) { return sheet.center.seasonArchiveCount(teamId) }

    onCreateTeam: center.createTeam()
    onEditTeam: function(teamId) { center.editTeam(teamId) }
    onDeleteTeam: function(teamId) { center.deleteTeam(teamId) }
    onExportTeams: host.packages.exportAllTeams()
    onExportTeam: function(teamId) { host.packages.exportTeams([teamId]) }
    onExportSelectedTeams: function(teamIds) { host.packages.exportTeams(teamIds) }
    onImportTeamZip: host.packages.importTeamZipFromPicker()
    onSelectMode: function(mode, remember) { center.selectMode(mode, remember) }
    onForgetMode: center.forgetMode()
    onStartupViewStagePlayerEdited: function(on) { center.setStartupViewStagePlayer(on) }
    onStartupFullscreenEdited: function(on) { center.setStartupFullscreenEnabled(on) }
    onStartupIntroEnabledEdited: function(on) { center.setStartupIntroEnabled(on) }
    onStartupIntroVolumeEdited: function(volume) { center.setStartupIntroVolume(volume) }
    onStagePlayerForceMaxVolumeEdited: function(on) { center.setStagePlayerForceMaxVolume(on) }
    onStartServer: center.startServer()
    onStopServer: center.stopServer()
    onOpenLocalView: center.openLocalView()
    onOpenSyncDebug: center.openSyncDebug()
    onCopyLogs: center.copyLogsLater()
    onHostNameEdited: function(name) { center.setHostName(name) }
    onAnalyzerDelayEdited: function(ms) { center.setAnalyzerDelayMs(ms) }
    onPickSpecialFolder: function(kind) { center.pickSpecialFolder(kind) }
    onResetSpecialFolder: function(kind) { center.resetSpecialFolder(kind) }
}
