import QtQuick

// The grip of a card in reorder mode: it lies under the card, so the card's
// own buttons keep their presses, and a press that moves drags the card at
// once (no long press). Positions are reported in scene coordinates.
MouseArea {
    id: area
    property int index: -1
    readonly property bool dragging: _dragging
    signal dragMoved(int index, point scenePosition)
    signal dropped(int index, point scenePosition)
    signal dragCancelled(int index)

    property bool _dragging: false
    property point _pressAt

    preventStealing: true
    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor

    function scenePoint(mouse) { return area.mapToItem(null, mouse.x, mouse.y) }

    onPressed: (mouse) => { _pressAt = Qt.point(mouse.x, mouse.y); _dragging = false }
    onPositionChanged: (mouse) => {
        if (!_dragging && mouse.x === _pressAt.x && mouse.y === _pressAt.y)
            return
        _dragging = true
        area.dragMoved(area.index, scenePoint(mouse))
    }
    onReleased: (mouse) => {
        if (!_dragging)
            return
        _dragging = false
        area.dropped(area.index, scenePoint(mouse))
    }
    onCanceled: {
        if (!_dragging)
            return
        _dragging = false
        area.dragCancelled(area.index)
    }
}
