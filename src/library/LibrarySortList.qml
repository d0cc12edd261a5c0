import QtQuick
import QtQuick.Controls
import Tenvaro

// The team list in sort mode: a row held down lifts (1.0 → 1.03) and follows
// the pointer while the other rows make room; on release `onReorderTeams` gets
// the row's old index and its new one counted after taking it out of its old
// place. A row put back where it was calls nothing. Taps select nothing.
Flickable {
    id: list
    property var teams: null
    property string currentTeamId: ""
    property var onReorderTeams: null
    property real rightInset: 12

    // The row being dragged, where it started and how far it moved.
    property int dragIndex: -1
    property real dragOffset: 0
    property real pressY: 0
    readonly property int targetIndex: dragIndex < 0 ? -1 : computeTarget()

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    interactive: dragIndex < 0

    function rowAt(i) { return rows.itemAt(i) }
    function computeTarget() {
        const dragged = rowAt(dragIndex)
        if (!dragged) return dragIndex
        const centre = dragged.y + dragOffset + dragged.height / 2
        let target = 0
        for (let j = 0; j < rows.count; ++j) {
            if (j === dragIndex) continue
            const other = rowAt(j)
            // A row the dragged one has reached counts as passed.
            if (!other) continue
            const otherCentre = other.y + other.height / 2
            if (dragOffset > 0 ? otherCentre <= centre : otherCentre < centre) ++target
        }
        return target
    }
    function beginDrag(index, y) {
        dragIndex = index
        pressY = y
        dragOffset = 0
    }
    function moveDrag(y) {
        if (dragIndex < 0) return
        const dragged = rowAt(dragIndex)
        const maxUp = -dragged.y
        const maxDown = column.height - dragged.y - dragged.height
        dragOffset = Math.max(maxUp, Math.min(maxDown, y - pressY))
        // Near the edges the list scrolls along.
        const inView = dragged.y + dragOffset - contentY
        if (inView < 0) contentY = Math.max(0, contentY + inView)
        else if (inView + dragged.height > height)
            contentY = Math.min(Math.max(0, contentHeight - height), contentY + inView + dragged.height - height)
    }
    function endDrag(drop) {
        const from = dragIndex
        const to = targetIndex
        dragIndex = -1
        dragOffset = 0
        if (!drop || from < 0 || to < 0 || from === to || typeof onReorderTeams !== "function") return
        // After this handler: the list the call changes rebuilds these rows.
        const reorder = onReorderTeams
        Qt.callLater(function() { reorder(from, to) })
    }

    Column {
        id: column
        width: list.width - list.rightInset
        spacing: 8
        Repeater {
            id: rows
            model: list.teams
            delegate: Item {
                id: slot
                required property int index
                required property var model
                readonly property bool dragged: list.dragIndex === index
                readonly property real pitch: list.dragIndex >= 0 && list.rowAt(list.dragIndex)
                                              ? list.rowAt(list.dragIndex).height + column.spacing : 0
                // The others make room for the dragged row.
                readonly property real shift: {
                    if (list.dragIndex < 0 || dragged) return 0
                    if (index > list.dragIndex && index <= list.targetIndex) return -pitch
                    if (index < list.dragIndex && index >= list.targetIndex) return pitch
                    return 0
                }
                objectName: "reorder-" + model.teamId
                width: column.width
                height: row.implicitHeight
                z: dragged ? 10 : 0

                TeamListRow {
                    id: row
                    width: parent.width
                    y: slot.dragged ? list.dragOffset : slot.shift
                    scale: slot.dragged ? 1.03 : 1.0
                    selected: slot.model.teamId === list.currentTeamId
                    name: slot.model.name
                    category: slot.model.category
                    reorderMode: true
                    tappable: false
                    categoryEditable: false
                    programs: []
                    Behavior on y {
                        enabled: !slot.dragged
                        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
                    }
                    Behavior on scale {
                        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
                    }
                }
                MouseArea {
                    anchors.fill: row
                    anchors.topMargin: row.y
                    anchors.bottomMargin: -row.y
                    pressAndHoldInterval: 350
                    preventStealing: slot.dragged
                    onPressAndHold: (mouse) => list.beginDrag(slot.index, mapToItem(column, mouse.x, mouse.y).y)
                    onPositionChanged: (mouse) => { if (slot.dragged) list.moveDrag(mapToItem(column, mouse.x, mouse.y).y) }
                    onReleased: if (slot.dragged) list.endDrag(true)
                    onCanceled: if (slot.dragged) list.endDrag(false)
                }
            }
        }
    }
}
