import QtQuick
import QtQuick.Controls
import Tenvaro

// The tile that marks a "1". It marks the moment the finger or button goes
// down, not when the tap completes; the tap that follows only clears the flag.
// A key or accessibility activation (a tap without a press) marks once.
AbstractButton {
    id: tile
    signal mark()
    property bool markedOnPointerDown: false

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    // An activation without a press marks once.
    Accessible.onPressAction: {
        if (!markedOnPointerDown)
            mark()
    }

    onPressed: {
        if (!markedOnPointerDown) {
            markedOnPointerDown = true
            mark()
        }
    }
    onClicked: {
        if (markedOnPointerDown)
            markedOnPointerDown = false
        else
            mark()
    }
    // A press that ends outside or is taken over never completes as a tap.
    onReleased: Qt.callLater(clearPress)
    onCanceled: clearPress()
    function clearPress() {
        if (!tile.down)
            markedOnPointerDown = false
    }
}
