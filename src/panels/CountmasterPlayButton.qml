import QtQuick
import Tenvaro

// The count-master's round play button on the glass surface.
Item {
    id: root
    property bool playable: false
    property var onPressedAction: null
    readonly property bool ready: playable && typeof onPressedAction === "function"
    implicitWidth: 48
    implicitHeight: 48

    TvnGlassPlaySurface {
        anchors.fill: parent
        circle: true
        ready: root.ready
        TvnIcon {
            name: "play"
            size: 28
            color: root.ready ? TvnTheme.onAccent : TvnTheme.mutedGrey
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 56
        height: 56
        radius: height / 2
        color: TvnTheme.tonalPressed
        visible: tap.pressed
    }
    TapHandler {
        id: tap
        enabled: root.ready
        onTapped: root.onPressedAction()
    }
}
