import QtQuick
import Tenvaro

// The library panel with six teams, in sort mode, and its menu opened.
TvnBackdrop {
    id: scene
    ListModel { id: teams }
    Component.onCompleted: {
        const names = ["Sparkles", "Thunder Cats", "Mini Stars", "Peewee Power", "Youth Flames", "Open Team"]
        const categories = ["Junior (J2)", "Senior Elite", "Mini Cheer", "Peewee", "Youth (Y2)", "Open"]
        for (let i = 0; i < names.length; ++i)
            teams.append({ teamId: "t" + i, name: names[i], category: categories[i], programs: [], activeProgramId: "" })
        Qt.callLater(function() { panel.openLibraryMenu() })
    }
    LibraryPanel {
        id: panel
        x: 16; y: 16
        width: Math.min(304, scene.width - 32)
        height: scene.height - 32
        clockText: "09:41"
        teams: teams
        currentTeamId: "t1"
        reorderMode: true
        onToggleReorderMode: function() {}
        onOpenControlCenter: function() {}
        onReceiveTeams: function() {}
        onOpenSpecialMode: function() {}
        onToggleFullscreen: function() {}
        onEnterStagePlayer: function() {}
        onSelectRemoteMode: function() {}
        onPowerPressed: function() {}
    }
}
