import QtQuick
import Tenvaro

// The cut studio workspace over a made-up 3-minute song: the timeline above
// the cuts panel with seven cuts (the fourth playing) and three extra tracks
// (the second loaded at a quarter). `--set reorder=true` shows reorder mode,
// `--set studio=false` the plain cut list with its own header switch.
Rectangle {
    id: scene
    color: "#06070D"
    property bool reorder: false
    property bool studio: true
    readonly property bool compact: width < 720 || height < 560

    ListModel {
        id: cutRows
        ListElement { syncId: "c1"; name: "Intro"; start: 0; end: 11.25 }
        ListElement { syncId: "c2"; name: "Standing Tumbling"; start: 11.25; end: 33.75 }
        ListElement { syncId: "c3"; name: "Stunts"; start: 33.75; end: 52.5 }
        ListElement { syncId: "c4"; name: "Pyramide mit sehr langem Namen"; start: 52.5; end: 71.25 }
        ListElement { syncId: "c5"; name: "Jumps"; start: 71.25; end: 90 }
        ListElement { syncId: "c6"; name: ""; start: 90; end: 120 }
        ListElement { syncId: "c7"; name: "Dance"; start: 120; end: 150 }
    }
    ListModel {
        id: trackRows
        ListElement { trackId: "x1"; name: "Einlauf" }
        ListElement { trackId: "x2"; name: "Siegerehrung" }
        ListElement { trackId: "x3"; name: "" }
    }

    Column {
        anchors.fill: parent
        anchors.margins: scene.compact ? 8 : 16
        spacing: scene.compact ? 6 : 12

        CutStudioTimeline {
            visible: scene.studio
            width: parent.width
            height: scene.compact ? 168 : 250
            compact: scene.compact
            position: 61.8
            duration: tvnDemoDuration
            trackPath: tvnDemoTrack
            segments: cutRows
            showPlay: true
            showReset: true
            mainVolume: 80
            volumeEditable: true
        }
        CutsPanel {
            width: parent.width
            height: parent.height - (scene.studio ? (scene.compact ? 174 : 262) : 0)
            cuts: cutRows
            cutCount: cutRows.count
            extraTracks: trackRows
            extraTrackCount: trackRows.count
            hasTeam: true
            teamId: "demo"
            showsExtraTracks: true
            trackReady: true
            cutStudioMode: scene.studio
            reorderMode: scene.reorder
            activeCutIndex: 3
            activeCutStart: 52.5
            activeCutEnd: 71.25
            activeExtraTrackId: "x2"
            position: 61.8
            duration: tvnDemoDuration
            extraPosition: 30
            extraDuration: 120
            mainActive: true
            playbackActive: true
            showCutCaptureBar: false
            showEditorTimeline: false
            pauseResetToggleAvailable: !scene.studio
            pauseResetMode: !scene.studio
        }
    }
}
