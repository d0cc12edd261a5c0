import QtQuick
import Tenvaro

// The Stage Player screen on the remote, while the host's is open: the
// mirror's values, every button a command to the host. A cue started here by
// a hold ends when the screen goes away under the finger.
CompetitionPlayerView {
    id: stage
    objectName: "remote-stage-player"
    property TenvaroAndroidNativeRemotePageState remote: null
    // Where the guided tour is pushed: the page's own navigator.
    property var openGuidePage: null

    TvnRemoteStagePlayerView {
        id: bound
        remote: stage.remote
    }

    team: bound.team
    position: bound.position
    duration: bound.duration
    isPlaying: bound.isPlaying
    otherPlaying: bound.otherPlaying
    locked: bound.locked
    trackReady: bound.trackReady
    preparing: false
    cueActive: bound.cueActive
    settings: bound.settings
    activeExtraTrackId: bound.activeExtraTrackId
    extraPosition: bound.extraPosition
    extraDuration: bound.extraDuration
    playedExtraTrackIds: bound.playedExtraTrackIds
    mainPrograms: bound.mainPrograms
    showQuickSettings: false
    selectMainProgramAvailable: bound.hasTeam
    playExtraTrackAvailable: true
    fadeOutExtraTrackAvailable: true

    onPlay: bound.play()
    onCueStart: bound.startCue()
    onCueEnd: bound.endCue()
    onPause: bound.pause()
    onReset: bound.reset()
    onOpenTeams: bound.openTeams()
    onSelectMainProgram: function(programId) { bound.selectMainProgram(programId) }
    onPlayExtraTrack: function(track) { bound.playExtraTrack(track.id) }
    onFadeOutExtraTrack: function(track) { bound.fadeOutExtraTrack(track.id) }
    onSettingEdited: function(name, value) { bound.editSetting(name, value) }
    onOpenGuide: { if (typeof stage.openGuidePage === "function") stage.openGuidePage() }
    onExit: bound.exit()
}
