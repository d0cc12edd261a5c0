import QtQuick

// Two slots in one place, keyed by a flag. When the flag changes while
// `animate` is set, the incoming slot fades in while it slides into place
// from `slide` of its width (negative: from the left) and the outgoing one
// does the reverse; otherwise the change shows at once.
Item {
    id: root
    property bool showSecond: false
    property bool animate: false
    property real slide: 0.04
    property int duration: 420
    property int reverseDuration: duration  // when the flag turns off
    property alias firstName: first.objectName
    property alias secondName: second.objectName
    readonly property alias first: first
    readonly property alias second: second
    property real firstShown: 1
    property real secondShown: 0

    function settle() {
        swap.stop()
        firstShown = showSecond ? 0 : 1
        secondShown = showSecond ? 1 : 0
    }
    Component.onCompleted: settle()
    onShowSecondChanged: {
        if (!animate) {
            settle()
            return
        }
        swap.stop()
        const on = showSecond
        const ms = on ? duration : reverseDuration
        firstFade.to = on ? 0 : 1
        firstFade.duration = ms
        firstFade.easing.type = on ? Easing.InCubic : Easing.OutCubic
        secondFade.to = on ? 1 : 0
        secondFade.duration = ms
        secondFade.easing.type = on ? Easing.OutCubic : Easing.InCubic
        swap.start()
    }

    ParallelAnimation {
        id: swap
        NumberAnimation { id: firstFade; target: root; property: "firstShown" }
        NumberAnimation { id: secondFade; target: root; property: "secondShown" }
    }

    Item {
        id: first
        width: root.width
        height: root.height
        x: (1 - root.firstShown) * root.slide * root.width
        opacity: root.firstShown
        visible: root.firstShown > 0
    }
    Item {
        id: second
        width: root.width
        height: root.height
        x: (1 - root.secondShown) * root.slide * root.width
        opacity: root.secondShown
        visible: root.secondShown > 0
    }
}
