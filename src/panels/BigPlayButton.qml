import QtQuick
import Tenvaro

// The deck's large play button on the glass surface: ready (green glass) or
// greyed. A tap plays only while it is ready.
Item {
    id: root
    property bool playable: false
    property var onPressedAction: null
    property real size: 64
    readonly property bool ready: playable && typeof onPressedAction === "function"

    implicitHeight: size
    implicitWidth: size

    TvnGlassPlaySurface {
        anchors.fill: parent
        ready: root.ready
        radius: Math.min(0.38 * root.size, TvnTheme.radiusPlay)
        TvnIcon {
            name: "play"
            size: root.size >= 100 ? 48 : 30
            color: root.ready ? TvnTheme.onAccent : TvnTheme.mutedGrey
        }
    }
    TapHandler {
        enabled: root.ready
        onTapped: root.onPressedAction()
    }
}
