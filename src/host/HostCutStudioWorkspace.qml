import QtQuick
import Tenvaro

// The cut studio workspace: the timeline with its play, rewind and volume
// controls above the cuts panel, which then has neither capture bar nor a
// timeline of its own.
Item {
    id: root
    objectName: "host-cut-studio-workspace"
    property TenvaroDesktopPageState host: null
    property bool compact: false

    HostCutStudioTimeline {
        id: timeline
        objectName: "host-workspace-timeline"
        width: parent.width
        height: root.compact ? 168 : 250
        host: root.host
        compact: root.compact
    }
    HostCutsPanel {
        objectName: "host-workspace-cuts"
        y: timeline.height + (root.compact ? 6 : 12)
        width: parent.width
        height: Math.max(0, parent.height - y)
        host: root.host
        showCutCaptureBar: false
        showEditorTimeline: false
    }
}
