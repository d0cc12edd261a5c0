import QtQuick
import Tenvaro

// The Stage Player as the competition floor sees it late in a routine: two
// programs, four extra tracks (one playing at 30 %, one played), five
// seconds left, locked by another remote. `--invoke "openMenu()"` opens its menu.
TvnBackdrop {
    id: scene
    function openMenu() { stage.openMenu() }

    CompetitionPlayerView {
        id: stage
        anchors.fill: parent
        team: ({ id: "t1", name: "Sparkle Stars Senior Elite", track: "routine.mp3", activeProgramId: "p2",
                 extraTracks: [{ id: "x1", name: "Einlauf", track: "a.mp3" },
                               { id: "x2", name: "Jubel kurz", track: "b.mp3" },
                               { id: "x3", name: "Stunt-Intro", track: "c.mp3" },
                               { id: "x4", name: "   ", track: "d.mp3" }] })
        mainPrograms: [{ id: "p1", name: "Qualifikation" }, { id: "p2", name: "Finale" }]
        position: 145000000
        duration: 150000000
        isPlaying: true
        activeExtraTrackId: "x2"
        extraPosition: 9000000
        extraDuration: 30000000
        playedExtraTrackIds: ["x1"]
        locked: true
        trackReady: true
        selectMainProgramAvailable: true
        playExtraTrackAvailable: true
        fadeOutExtraTrackAvailable: true
        settings: ({ extraTrackFadeOutSeconds: 3 })
    }
}
