import QtQuick
import Tenvaro

// The deck's seek slider: while the finger is down only the thumb follows
// it; the release seeks. A tap is a start, a change and an end at once.
Item {
    id: root
    property real value: 0
    property double durationUs: 0
    property var onSeek: null
    // The drag value, or null while nothing is dragged.
    property var dragValue: null
    readonly property real shownValue: Math.max(0, Math.min(1, dragValue !== null ? dragValue : value))
    readonly property real trackWidth: Math.max(1, width - 10)

    enabled: typeof onSeek === "function"
    implicitWidth: 200
    implicitHeight: 34

    function valueAt(x) { return Math.max(0, Math.min(1, (x - 5) / trackWidth)) }

    Rectangle {
        objectName: "main-deck-scrubber-track"
        x: 5
        width: root.trackWidth
        height: 6
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: TvnTheme.tonalPressed
        Rectangle {
            width: parent.width * root.shownValue
            height: parent.height
            radius: height / 2
            color: TvnTheme.accentGreen
        }
    }
    Rectangle {
        objectName: "main-deck-scrubber-thumb"
        width: 10
        height: 10
        radius: TvnTheme.radiusTiny
        x: root.trackWidth * root.shownValue
        anchors.verticalCenter: parent.verticalCenter
        color: TvnTheme.onAccent
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => root.dragValue = root.valueAt(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) root.dragValue = root.valueAt(mouse.x) }
        onReleased: (mouse) => {
            const v = root.valueAt(mouse.x)
            root.onSeek(TvnMainDeck.scrubTarget(v, root.durationUs))
            root.dragValue = null
        }
        onCanceled: root.dragValue = null
    }
}
