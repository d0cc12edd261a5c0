import QtQuick
import Tenvaro

// The play button of an extra track tile. A finger that moves on it before it
// lifts (the start of a scroll of the list) does not start the track.
Rectangle {
    id: button
    property bool ready: false
    signal pressedAction()
    property point downPosition: Qt.point(0, 0)
    property bool pointerMoved: false

    radius: Math.min(TvnTheme.radiusBox, 0.32 * height)
    color: enabled || ready ? (area.pressed ? TvnTheme.accentGreenPressed : TvnTheme.accentGreen) : TvnTheme.tintSubtle
    opacity: enabled ? 1 : 0.55

    TvnIcon {
        anchors.centerIn: parent
        name: "play"
        size: button.height >= 48 ? 32 : 24
        color: button.enabled || button.ready ? TvnTheme.onGreen : TvnTheme.withAlpha(TvnTheme.text, 0.7)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onPressed: function(mouse) {
            button.downPosition = Qt.point(mouse.x, mouse.y)
            button.pointerMoved = false
        }
        onPositionChanged: function(mouse) {
            const dx = mouse.x - button.downPosition.x
            const dy = mouse.y - button.downPosition.y
            if (Math.abs(dy) > 8 || Math.sqrt(dx * dx + dy * dy) > 18) button.pointerMoved = true
        }
        onReleased: function(mouse) {
            if (containsMouse && !button.pointerMoved) button.pressedAction()
        }
    }
}
