import QtQuick
import Tenvaro

// A round icon button of the transport rows (reset, pause). It reports taps
// and double taps to its owner's actions; without either it is greyed and
// takes no input. While a double tap is offered, a single tap is reported
// only once the double-tap time has passed without a second one.
Item {
    id: root
    objectName: "round-control-button"
    // A TvnIcon name: "reload" (restart) or "pause" change the look.
    property string icon: "reload"
    property real size: 48
    property var pressedAction: null
    property var doubleTapAction: null
    property bool active: false

    readonly property bool tapOffered: typeof pressedAction === "function"
    readonly property bool doubleTapOffered: typeof doubleTapAction === "function"
    readonly property bool live: tapOffered || doubleTapOffered
    readonly property bool restartIcon: icon === "reload"
    readonly property string look: active && restartIcon ? "pauseReset"
                                 : live && icon === "pause" ? "canPause"
                                 : live ? "plain" : "off"

    implicitWidth: size
    implicitHeight: size
    enabled: live
    opacity: live ? 1 : 0.45
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: icon

    // Orange glow of the pause-reset mode.
    Rectangle {
        anchors.centerIn: parent
        width: root.size + 10
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 5
        border.color: Qt.rgba(1, 0.62, 0.18, 0.28)
        visible: root.look === "pauseReset"
    }
    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: root.look === "pauseReset" ? Qt.rgba(1, 0.62, 0.18, tap.pressed ? 0.36 : 0.24)
             : root.look === "canPause" ? (tap.pressed ? Qt.darker(TvnColors.accentGreen, 1.2) : TvnColors.accentGreen)
             : Qt.rgba(1, 1, 1, tap.pressed ? 0.16 : (root.live ? 0.09 : 0.04))
        border.width: 1
        border.color: root.look === "pauseReset" ? "#FF9E2E"
                    : root.look === "canPause" ? TvnColors.accentGreen
                    : Qt.rgba(1, 1, 1, 0.12)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    TvnIcon {
        anchors.centerIn: parent
        name: root.icon
        size: root.size * 0.52
        color: root.look === "pauseReset" ? "#FFB347"
             : root.look === "canPause" ? "black"
             : root.live ? TvnColors.text : TvnColors.mutedGrey
    }

    // The round area takes the taps.
    TapHandler {
        id: tap
        enabled: root.live
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onSingleTapped: {
            if (!root.doubleTapOffered) {
                if (root.tapOffered)
                    root.pressedAction()
                return
            }
            pendingSingle.restart()
        }
        onDoubleTapped: {
            pendingSingle.stop()
            if (root.doubleTapOffered)
                root.doubleTapAction()
            else if (root.tapOffered)
                root.pressedAction()
        }
    }
    Timer {
        id: pendingSingle
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: if (root.tapOffered) root.pressedAction()
    }
    // A button that goes away reports nothing more.
    Component.onDestruction: pendingSingle.stop()
}
