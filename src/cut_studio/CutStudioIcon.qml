import QtQuick
import Tenvaro

// Line icons of the cut studio's controls, drawn on a 24×24 grid and tinted
// with `color`.
Item {
    id: root
    property string name: ""
    property color color: TvnTheme.onAccent
    property real size: 24
    implicitWidth: size
    implicitHeight: size

    readonly property var icons: ({
        "flag": { fill: false, path: "M6 21 L6 4 M6 4 L18 4 L15 8.5 L18 13 L6 13" },
        "flag-filled": { fill: true, path: "M5 3.5 L7 3.5 L7 21 L5 21 Z M7 4 L18.5 4 L15.5 8.5 L18.5 13 L7 13 Z" },
        "crosshair": { fill: false, path: "M12 5 A7 7 0 1 0 12 19 A7 7 0 1 0 12 5 Z M12 2 L12 7 M12 17 L12 22 M2 12 L7 12 M17 12 L22 12" },
        "bin": { fill: false, path: "M4 6.5 L20 6.5 M9.5 6.5 L9.5 4 L14.5 4 L14.5 6.5 M6.5 6.5 L7.5 20 L16.5 20 L17.5 6.5 M10.2 10 L10.5 16.5 M13.8 10 L13.5 16.5" },
        "undo": { fill: false, path: "M9 5 L4.5 9.5 L9 14 M4.5 9.5 L14 9.5 A5.5 5.5 0 0 1 14 20.5 L9 20.5" },
        "grid": { fill: false, path: "M4 4 L20 4 L20 20 L4 20 Z M9.33 4 L9.33 20 M14.67 4 L14.67 20 M4 12 L20 12" },
        "edit": { fill: false, path: "M4 20 L4.8 16 L15.5 5.3 A2.1 2.1 0 0 1 18.7 8.5 L8 19.2 Z M13.8 7 L17 10.2" },
        "add": { fill: false, path: "M12 5 L12 19 M5 12 L19 12" },
        "drag": { fill: true, path: "M8 5 h3 v3 h-3 Z M13 5 h3 v3 h-3 Z M8 10.5 h3 v3 h-3 Z M13 10.5 h3 v3 h-3 Z M8 16 h3 v3 h-3 Z M13 16 h3 v3 h-3 Z" },
        "menu": { fill: false, path: "M4 7 L20 7 M4 12 L20 12 M4 17 L20 17" },
        "sync": { fill: false, path: "M19.5 9 A8 8 0 0 0 5 7.5 M5 3.5 L5 7.5 L9 7.5 M4.5 15 A8 8 0 0 0 19 16.5 M19 20.5 L19 16.5 L15 16.5" },
        "check": { fill: false, path: "M5 12.5 L10 17.5 L19 7" },
        "pause": { fill: true, path: "M6 5 L10 5 L10 19 L6 19 Z M14 5 L18 5 L18 19 L14 19 Z" },
        "close": { fill: false, path: "M6 6 L18 18 M18 6 L6 18" }
    })
    readonly property var icon: icons[name] !== undefined ? icons[name] : null

    TvnLineIconPainter {
        visible: root.icon !== null
        width: root.size
        height: root.size
        path: root.icon ? root.icon.path : ""
        filled: root.icon ? root.icon.fill : false
        color: root.color
    }
}
