import QtQuick
import Tenvaro

// A round icon button of the deck. A tap calls `onPressedAction`, a double tap
// `onDoubleTapAction`; without either it is disabled. While a double tap is
// possible a single tap is reported only once the platform's double-click
// time has passed without a second tap.
Item {
    id: root
    property string iconName: ""
    property real size: 48
    property var onPressedAction: null
    property var onDoubleTapAction: null
    property bool active: false

    readonly property bool tapOffered: typeof onPressedAction === "function"
    readonly property bool doubleTapOffered: typeof onDoubleTapAction === "function"
    // first match wins: the pause-reset mode, something to pause, plain, greyed
    readonly property string look: active && iconName === "reload" ? "active"
                                   : enabled && iconName === "pause" ? "pause"
                                   : enabled ? "plain" : "disabled"

    enabled: tapOffered || doubleTapOffered
    implicitWidth: size
    implicitHeight: size
    opacity: enabled ? 1 : 0.45
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Rectangle {
        id: face
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: root.look === "active" ? TvnTheme.withAlpha(TvnTheme.pendingAmber, 0.26)
               : root.look === "pause" ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.82)
               : root.look === "plain" ? TvnTheme.tint(0.09) : TvnTheme.tintFaint
        border.width: 1
        border.color: root.look === "active" ? TvnTheme.pendingAmber
                      : root.look === "pause" ? TvnTheme.withAlpha(TvnTheme.lightGreen, 0.7)
                      : TvnTheme.tintHover
        // The splash of a press.
        Rectangle {
            anchors.centerIn: parent
            width: root.size * 1.1
            height: width
            radius: width / 2
            color: TvnTheme.tonalPressed
            visible: tap.pressed
        }
        TvnIcon {
            anchors.centerIn: parent
            name: root.iconName
            size: root.size * 0.52
            color: root.look === "active" ? TvnTheme.pendingAmber
                   : root.look === "pause" ? TvnTheme.onAccent
                   : root.look === "plain" ? TvnTheme.text : TvnTheme.mutedGrey
        }
    }

    Timer {
        id: singleWait
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: if (root.tapOffered) root.onPressedAction()
    }

    TapHandler {
        id: tap
        onTapped: {
            if (!root.doubleTapOffered) {
                if (root.tapOffered) root.onPressedAction()
            } else if (singleWait.running) {
                singleWait.stop()
                root.onDoubleTapAction()
            } else {
                singleWait.restart()
            }
        }
    }
}
