import QtQuick
import QtQuick.Shapes

// Line icons drawn on a 24×24 grid, tinted with `color`.
Item {
    id: root
    property string name: ""
    property color color: "white"
    property real size: 24
    implicitWidth: size
    implicitHeight: size

    readonly property var icons: ({
        "play": { fill: true, path: "M8 5 L19 12 L8 19 Z" },
        "pause": { fill: true, path: "M6 5 L10 5 L10 19 L6 19 Z M14 5 L18 5 L18 19 L14 19 Z" },
        "wave": { fill: false, path: "M3 12 L5 12 M7 8 L7 16 M10 5 L10 19 M13 9 L13 15 M16 6 L16 18 M19 10 L19 14 M21 12 L21 12" },
        "minus": { fill: false, path: "M6 12 L18 12" },
        "plus": { fill: false, path: "M6 12 L18 12 M12 6 L12 18" },
        "location": { fill: false, path: "M12 21 C7 15.5 5 12.5 5 9.5 A7 7 0 0 1 19 9.5 C19 12.5 17 15.5 12 21 Z M12 7 A2.5 2.5 0 1 0 12 12 A2.5 2.5 0 1 0 12 7 Z" },
        "undo": { fill: false, path: "M9 7 L4 12 L9 17 M4 12 L14 12 A5 5 0 0 1 14 22" },
        "rewind": { fill: false, path: "M6 5 L6 19 M19 5 L9 12 L19 19 Z" },
        "volume": { fill: false, path: "M4 9 L8 9 L13 5 L13 19 L8 15 L4 15 Z M16.5 9 A4 4 0 0 1 16.5 15 M19 6.5 A7.5 7.5 0 0 1 19 17.5" },
        "spinner": { fill: false, path: "M12 3 A9 9 0 1 1 3 12" },
        "arrowBack": { fill: false, path: "M20 12 L5 12 M11 6 L5 12 L11 18" },
        "link": { fill: false, path: "M9.5 14.5 L14.5 9.5 M11 7 L13 5 A4.2 4.2 0 0 1 19 11 L17 13 M13 17 L11 19 A4.2 4.2 0 0 1 5 13 L7 11" },
        "language": { fill: false, path: "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M3.5 12 L20.5 12 M12 3 C8 7 8 17 12 21 M12 3 C16 7 16 17 12 21 M5 7.5 L19 7.5 M5 16.5 L19 16.5" },
        "check": { fill: false, path: "M5 12.5 L10 17.5 L19 7" },
        "back": { fill: false, path: "M19 12 L5 12 M11 6 L5 12 L11 18" },
        "person": { fill: false, path: "M12 4 A4 4 0 1 0 12 12 A4 4 0 1 0 12 4 Z M4.5 20 C4.5 16 8 14.5 12 14.5 C16 14.5 19.5 16 19.5 20" },
        "swap": { fill: false, path: "M5 8 L17 8 M13 4 L17 8 L13 12 M19 16 L7 16 M11 12 L7 16 L11 20" },
        "close": { fill: false, path: "M6 6 L18 18 M18 6 L6 18" },
        "menu": { fill: false, path: "M4 7 L20 7 M4 12 L20 12 M4 17 L20 17" },
        "library": { fill: false, path: "M4 4 L8 4 L8 20 L4 20 Z M10 4 L14 4 L14 20 L10 20 Z M16.2 5.2 L19.6 4.4 L22 19 L18.6 19.8 Z" },
        "cuts": { fill: false, path: "M6 4 A2.6 2.6 0 1 0 6 9.2 A2.6 2.6 0 1 0 6 4 Z M6 14.8 A2.6 2.6 0 1 0 6 20 A2.6 2.6 0 1 0 6 14.8 Z M8.3 7.9 L20 17 M8.3 16.1 L20 7" },
        "rotate": { fill: false, path: "M5 9 L5 19 A1.5 1.5 0 0 0 6.5 20.5 L11.5 20.5 A1.5 1.5 0 0 0 13 19 L13 9 A1.5 1.5 0 0 0 11.5 7.5 L6.5 7.5 A1.5 1.5 0 0 0 5 9 Z M8 17.5 L10 17.5 M12 3.5 A8 8 0 0 1 20.5 12 M20.5 12 L22.5 9.5 M20.5 12 L18 10.2" },
        // the team dialogs
        "music-note": { fill: false, path: "M9 18 L9 5 L19 3 L19 16 M9 18 A3 3 0 1 1 3 18 A3 3 0 1 1 9 18 Z M19 16 A3 3 0 1 1 13 16 A3 3 0 1 1 19 16 Z" },
        "music-queue": { fill: false, path: "M3 6 L13 6 M3 10 L13 10 M3 14 L9 14 M17 16 L17 4 L21 4 M17 16 A2.5 2.5 0 1 1 12 16 A2.5 2.5 0 1 1 17 16 Z" },
        "image": { fill: false, path: "M4 5 L20 5 L20 19 L4 19 Z M4 16 L9 11 L13 15 L16 12 L20 16 M15 8.5 A1.5 1.5 0 1 0 15 8.6 Z" },
        "badge": { fill: false, path: "M4 7 L20 7 L20 20 L4 20 Z M9 7 L9 4 L15 4 L15 7 M9 12 A2 2 0 1 0 9 12.1 Z M6.5 17 C7 15 11 15 11.5 17 M14 12 L18 12 M14 15 L18 15" },
        "tune": { fill: false, path: "M4 6 L20 6 M4 12 L20 12 M4 18 L20 18 M8 4 L8 8 M15 10 L15 14 M10 16 L10 20" },
        "history": { fill: false, path: "M4 12 A8 8 0 1 0 6.5 6.2 M4 4 L4 8 L8 8 M12 8 L12 12 L15 14" },
        "qr": { fill: false, path: "M4 4 L10 4 L10 10 L4 10 Z M14 4 L20 4 L20 10 L14 10 Z M4 14 L10 14 L10 20 L4 20 Z M14 14 L16 14 L16 16 L14 16 Z M18 18 L20 18 L20 20 L18 20 Z M14 19 L16 19 M19 14 L20 14" },
        "audio-file": { fill: false, path: "M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 M11 17 L11 11 L15 10 M11 17 A1.8 1.8 0 1 1 7.4 17 A1.8 1.8 0 1 1 11 17 Z" },
        "delete": { fill: false, path: "M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16" },
        "search": { fill: false, path: "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 Z M15.5 15.5 L20 20" },
        "upload": { fill: false, path: "M12 16 L12 4 M7 9 L12 4 L17 9 M4 16 L4 20 L20 20 L20 16" },
        "stop": { fill: true, path: "M6 6 L18 6 L18 18 L6 18 Z" },
        "link-off": { fill: false, path: "M11 7 L13 5 A4.2 4.2 0 0 1 19 11 L17 13 M13 17 L11 19 A4.2 4.2 0 0 1 5 13 L7 11 M4 4 L20 20" },
        "admin": { fill: false, path: "M12 3 L19 6 L19 11.5 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11.5 L5 6 Z M9 12 L11 14 L15 10" },
        "admin-filled": { fill: true, path: "M12 3 L19 6 L19 11.5 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11.5 L5 6 Z" },
        "reload": { fill: false, path: "M19 12 A7 7 0 1 1 16.9 7 M17 3.5 L17 7.5 L13 7.5" },
        "power": { fill: false, path: "M12 3.5 L12 11.5 M7.2 6.8 A7 7 0 1 0 16.8 6.8" },
        // team transfer and the QR scanner
        "download": { fill: false, path: "M12 4 L12 16 M7 11 L12 16 L17 11 M4 16 L4 20 L20 20 L20 16" },
        "copy": { fill: false, path: "M9 9 L20 9 L20 20 L9 20 Z M5 15 L4 15 L4 4 L15 4 L15 5" },
        "network": { fill: false, path: "M9 3 L15 3 L15 8 L9 8 Z M3 16 L9 16 L9 21 L3 21 Z M15 16 L21 16 L21 21 L15 21 Z M12 8 L12 12 M6 16 L6 12 L18 12 L18 16" }
    })
    readonly property var icon: icons[name] !== undefined ? icons[name] : null

    Shape {
        visible: root.icon !== null
        width: 24
        height: 24
        scale: root.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true
        ShapePath {
            fillColor: root.icon && root.icon.fill ? root.color : "transparent"
            strokeColor: root.icon && root.icon.fill ? "transparent" : root.color
            strokeWidth: root.icon && root.icon.fill ? 0 : 2
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root.icon ? root.icon.path : "" }
        }
    }
}
