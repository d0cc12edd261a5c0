import QtQuick
import Tenvaro

// The cut studio timeline over a made-up 3-minute song: the host workspace's
// form (play, rewind, volume; compact on a phone), the cut list's embedded
// form with its own "1", and a timeline without a track.
Rectangle {
    id: scene
    color: "#06070D"
    readonly property bool phone: width < 720
    // The song runs at 128 beats a minute: one eight is 3.75 s.
    readonly property var anchors: [11.25, 15.0, 18.75, 22.5, 26.25, 30.0, 33.75, 37.5, 41.25, 45.0]
    readonly property var cuts: [
        { name: "Intro", start: 0.0, end: 11.25 },
        { name: "Standing Tumbling", start: 11.25, end: 33.75 },
        { name: "Stunts", start: 33.75, end: 52.5 },
        { name: "Pyramide mit sehr langem Namen", start: 52.5, end: 71.25 },
        { name: "Jumps", start: 71.25, end: 90.0 },
        { name: "Dance", start: 90.0, end: null }
    ]

    Column {
        anchors.fill: parent
        anchors.margins: scene.phone ? 8 : 24
        spacing: scene.phone ? 8 : 16

        component Caption: Text {
            color: "#B9C3D6"
            font.pixelSize: 12
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }

        Caption { text: "Host workspace, paused at 0:58 with a cue at 1:04, zoomed in" }
        CutStudioTimeline {
            width: parent.width
            height: scene.phone ? 168 : 250
            compact: scene.phone
            position: 58.2
            duration: tvnDemoDuration
            trackPath: tvnDemoTrack
            segments: scene.cuts
            eightCountAnchors: scene.anchors
            showPlay: true
            showReset: true
            mainVolume: 80
            volumeEditable: true
            Component.onCompleted: {
                // Zoom in once and set the cue at 1:04 through a tap's preview.
                model.zoomIn()
                const w = width - 2 * (compact ? 8 : 12)
                model.previewTap(w / 2 + (64 - position) / model.windowSeconds * w, w)
                model.setOrJumpCue()
                model.cancelGesture()
            }
        }

        Caption { text: "Cut list editor (embedded), capture running" }
        CutStudioTimeline {
            width: parent.width
            height: 168
            compact: true
            embedded: true
            cutCaptureActive: true
            showBackButton: false
            position: 12.0
            duration: tvnDemoDuration
            trackPath: tvnDemoTrack
            segments: scene.cuts
            eightCountAnchors: scene.anchors.slice(0, 2)
        }

        Caption { text: "No track loaded" }
        CutStudioTimeline {
            width: parent.width
            height: scene.phone ? 168 : 200
            compact: scene.phone
            showPlay: true
            showReset: true
            mainVolume: 35
        }
    }
}
