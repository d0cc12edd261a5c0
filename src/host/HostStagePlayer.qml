import QtQuick
import Tenvaro

// The Stage Player screen with the host's values and operations.
CompetitionPlayerView {
    id: stage
    property TenvaroDesktopPageState host: null
    // A page over the host page (the guided tour) takes the back action.
    property bool covered: false
    readonly property var playback: host ? host.playback : null

    TvnHostStagePlayerView {
        id: bound
        objectName: "host-stage-player-view"
        host: stage.host
    }

    team: bound.team
    position: bound.position
    duration: bound.duration
    isPlaying: playback ? playback.mainPlaying || playback.extraTrackPlaying : false
    otherPlaying: playback ? playback.cmPlaying || playback.specialPlaying : false
    locked: false
    trackReady: bound.trackReady
    preparing: playback ? playback.competitionTrackPreparing : false
    cueActive: playback ? playback.competitionCueActive : false
    settings: playback ? playback.settingValues : ({})
    activeExtraTrackId: playback ? playback.activeExtraTrackId : ""
    extraPosition: bound.extraPosition
    extraDuration: bound.extraDuration
    playedExtraTrackIds: playback ? playback.playedExtraTrackIds : []
    mainPrograms: bound.mainPrograms
    showQuickSettings: true
    selectMainProgramAvailable: bound.hasTeam
    playExtraTrackAvailable: true
    fadeOutExtraTrackAvailable: true

    onPlay: bound.playMain()
    onCueStart: bound.startCue()
    onCueEnd: bound.endCue()
    onPause: bound.pause()
    onReset: bound.reset()
    onOpenTeams: bound.openTeams()
    onSelectMainProgram: function(programId) { bound.selectMainProgram(programId) }
    onPlayExtraTrack: function(track) { bound.playExtraTrack(track.id) }
    onFadeOutExtraTrack: function(track) { bound.fadeOutExtraTrack(track.id) }
    onSettingEdited: function(name, value) { if (playback) playback.setSetting(name, value) }
    onExit: bound.confirmExit()

    // The desktop's back action leaves the Stage Player, after asking.
    Shortcut {
        sequences: [StandardKey.Back]
        enabled: !stage.covered
        onActivated: bound.handleBack()
    }
}
