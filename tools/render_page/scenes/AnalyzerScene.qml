import QtQuick
import Tenvaro

// The analyzer views: the cached spectrum of a made-up song while playing and
// paused, the live analyzer playing and paused, and the delay stepper.
Rectangle {
    id: scene
    color: "#06070D"
    readonly property var liveBands: [0.22, 0.31, 0.42, 0.5, 0.58, 0.66, 0.74, 0.82, 0.9, 0.93, 0.85, 0.77, 0.68, 0.6, 0.49, 0.38, 0.3, 0.21]

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        component Caption: Text {
            color: "#B9C3D6"
            font.pixelSize: 12
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
        component Panel: Rectangle {
            width: parent.width
            height: 56
            radius: 6
            color: "#0E1219"
        }

        Caption { text: "Cached spectrum, playing at 0:45 (delay 120 ms)" }
        Panel {
            TvnCachedSpectrumAnalyzer {
                anchors.fill: parent
                path: tvnDemoTrack
                duration: tvnDemoDuration
                position: 45
                isPlaying: true
                delayMs: 120
            }
        }
        Caption { text: "Cached spectrum, paused at 1:30" }
        Panel {
            TvnCachedSpectrumAnalyzer {
                anchors.fill: parent
                path: tvnDemoTrack
                duration: tvnDemoDuration
                position: 90
            }
        }
        Caption { text: "Live analyzer, playing" }
        Panel {
            TvnAnalyzer { anchors.fill: parent; isPlaying: true; bands: scene.liveBands }
        }
        Caption { text: "Live analyzer, paused" }
        Panel {
            TvnAnalyzer { anchors.fill: parent; isPlaying: false; bands: scene.liveBands }
        }
        Caption { text: "Analyzer delay" }
        AnalyzerDelayStepper { width: parent.width; valueMs: 250 }
    }
}
