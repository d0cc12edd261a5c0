import QtQuick
import Tenvaro

// The range picker for a cut of a 3:25 track: a dialog on a landscape phone,
// a bottom sheet otherwise:
//   tvn-render Loader 900 430 range.png --set source=file://$PWD/tools/render_page/scenes/TimeRangePickerScene.qml
TvnBackdrop {
    id: scene
    CutContainerCard {
        x: 12; y: 12; width: Math.min(360, scene.width - 24)
        number: 2; name: "Pyramid"; startText: "0:48"; endText: "1:20"
        renameAvailable: true; startChangeAvailable: true; endChangeAvailable: true; playAvailable: true
    }
    TvnTimeRangeWheelPicker {
        title: "Pyramid & Basket <b>Toss</b> with a rather long name"
        trackLimit: 205
        initialStartMinute: 0
        initialStartSecond: 48
        initialEndMinute: 1
        initialEndSecond: 20
        id: popup
    }
    // Opened once the scene is in its window.
    Timer { running: true; interval: 50; onTriggered: popup.open() }
}
