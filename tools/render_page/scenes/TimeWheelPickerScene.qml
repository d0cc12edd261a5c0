import QtQuick
import Tenvaro

// The single time picker for an end, open above a card:
//   tvn-render Loader 430 900 single.png --set source=file://$PWD/tools/render_page/scenes/TimeWheelPickerScene.qml
TvnBackdrop {
    id: scene
    CutContainerCard {
        x: 12; y: 12; width: Math.min(360, scene.width - 24)
        number: 1; name: "Opening"; startText: "0:10"; endText: "--:--"
        renameAvailable: true; startChangeAvailable: true; endChangeAvailable: true; playAvailable: true
    }
    TvnTimeWheelPicker {
        editsEnd: true
        initialMinute: 1
        initialSecond: 5
        id: popup
    }
    // Opened once the scene is in its window.
    Timer { running: true; interval: 50; onTriggered: popup.open() }
}
