import QtQuick
import Tenvaro

// The library panel with the host's values and operations. `locked` is the
// page's playback-active flag; switching to remote mode is the page's.
LibraryPanel {
    id: panel
    property TenvaroDesktopPageState host: null
    property var switchToRemote: null

    TvnHostLibraryView {
        id: view
        host: panel.host
    }

    clockText: host ? host.boot.clockText : "--:--"
    teams: host ? host.teams.teamList : null
    currentTeamId: host ? host.teams.currentTeamId : ""
    teamStatusText: host ? qsTranslate("host_boot", host.boot.teamStatusText) : ""
    reorderMode: host ? host.teams.teamReorderMode : false
    onSelectTeam: function(id) { panel.host.flows.selectTeam(id) }
    onSelectMainProgram: function(teamId, programId) { panel.host.flows.selectMainProgram(teamId, programId) }
    onEditTeam: function(teamId) { view.editTeam(teamId) }
    onToggleReorderMode: function() { panel.host.teams.toggleTeamReorderMode() }
    onReorderTeams: function(from, to) { panel.host.flows.reorderTeams(from, to) }
    onOpenControlCenter: function() { panel.host.controlCenter.show() }
    onCreateTeam: function() { view.createTeam() }
    onImportTeamZip: function() { view.importTeamZip() }
    onReceiveTeams: function() { panel.host.transfer.receiveTeams() }
    onOpenSpecialMode: function(kind) { view.openSpecialMode(kind) }
    // The window stays as it is: the entry has no effect on the host.
    onToggleFullscreen: function() {}
    onEnterStagePlayer: function() { view.enterStagePlayer() }
    onSelectRemoteMode: function() { if (typeof panel.switchToRemote === "function") panel.switchToRemote() }
    onPowerPressed: function() { view.pressPower() }
}
