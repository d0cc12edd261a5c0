import QtQuick
import Tenvaro

// Line icons drawn on a 24×24 grid, tinted with `color`.
Item {
    id: root
    property string name: ""
    property color color: TvnTheme.onAccent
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
        "reorder": { fill: false, path: "M4 7 L14 7 M4 12 L14 12 M4 17 L14 17 M19 4 L19 20 M16.5 6.5 L19 4 L21.5 6.5 M16.5 17.5 L19 20 L21.5 17.5" },
        "cuts": { fill: false, path: "M6 4 A2.6 2.6 0 1 0 6 9.2 A2.6 2.6 0 1 0 6 4 Z M6 14.8 A2.6 2.6 0 1 0 6 20 A2.6 2.6 0 1 0 6 14.8 Z M8.3 7.9 L20 17 M8.3 16.1 L20 7" },
        "rotate": { fill: false, path: "M5 9 L5 19 A1.5 1.5 0 0 0 6.5 20.5 L11.5 20.5 A1.5 1.5 0 0 0 13 19 L13 9 A1.5 1.5 0 0 0 11.5 7.5 L6.5 7.5 A1.5 1.5 0 0 0 5 9 Z M8 17.5 L10 17.5 M12 3.5 A8 8 0 0 1 20.5 12 M20.5 12 L22.5 9.5 M20.5 12 L18 10.2" },
        // the control center
        "server": { fill: false, path: "M4 4 L20 4 L20 10 L4 10 Z M4 14 L20 14 L20 20 L4 20 Z M7 7 L8 7 M7 17 L8 17" },
        "devices": { fill: false, path: "M3 5 L15 5 L15 14 L3 14 Z M1 17 L17 17 M18 8 L23 8 L23 19 L18 19 Z" },
        "hub": { fill: false, path: "M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z M12 3 L12 9 M12 15 L12 21 M4 7 L9.5 10.5 M14.5 13.5 L20 17 M4 17 L9.5 13.5 M14.5 10.5 L20 7" },
        "shield": { fill: false, path: "M12 3 L19 6 L19 11.5 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11.5 L5 6 Z" },
        "sync": { fill: false, path: "M4 12 A8 8 0 0 1 18 7 M18 3 L18 7 L14 7 M20 12 A8 8 0 0 1 6 17 M6 21 L6 17 L10 17" },
        "build": { fill: false, path: "M14.5 5.5 A4 4 0 0 0 19 10.5 L21 8.5 A5.5 5.5 0 0 1 15.5 3 Z M15.5 8.5 L5 19 A1.5 1.5 0 0 1 3 17 L13.5 6.5" },
        "terminal": { fill: false, path: "M3 5 L21 5 L21 19 L3 19 Z M7 9 L10 12 L7 15 M12 15 L17 15" },
        "group": { fill: false, path: "M9 5 A3 3 0 1 0 9 11 A3 3 0 1 0 9 5 Z M3 19 C3 15.5 5.5 14 9 14 C12.5 14 15 15.5 15 19 M16 5.5 A2.5 2.5 0 1 1 16 10.5 M17 14 C19.5 14.3 21 16 21 19" },
        "settings": { fill: false, path: "M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z M12 2.5 L12 5 M12 19 L12 21.5 M2.5 12 L5 12 M19 12 L21.5 12 M5.3 5.3 L7 7 M17 17 L18.7 18.7 M5.3 18.7 L7 17 M17 7 L18.7 5.3" },
        "archive": { fill: false, path: "M3 4 L21 4 L21 8 L3 8 Z M5 8 L5 20 L19 20 L19 8 M10 12 L14 12" },
        "unarchive": { fill: false, path: "M3 4 L21 4 L21 8 L3 8 Z M5 8 L5 20 L19 20 L19 8 M12 17 L12 11 M9.5 13.5 L12 11 L14.5 13.5" },
        "send": { fill: false, path: "M3 11 L21 4 L14 21 L11 13 Z M11 13 L21 4" },
        "edit": { fill: false, path: "M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11" },
        "open-in-new": { fill: false, path: "M14 4 L20 4 L20 10 M20 4 L11 13 M18 14 L18 20 L4 20 L4 6 L10 6" },
        "debug": { fill: false, path: "M8 9 L16 9 L16 15 A4 4 0 0 1 8 15 Z M9 9 A3 3 0 0 1 15 9 M4 12 L8 12 M16 12 L20 12 M5 7 L8 9 M19 7 L16 9 M5 18 L8 15.5 M19 18 L16 15.5" },
        "award": { fill: false, path: "M12 3 A5.5 5.5 0 1 0 12 14 A5.5 5.5 0 1 0 12 3 Z M8.5 12.5 L7 21 L12 18.5 L17 21 L15.5 12.5" },
        "dashboard": { fill: false, path: "M4 4 L11 4 L11 12 L4 12 Z M13 4 L20 4 L20 9 L13 9 Z M13 11 L20 11 L20 20 L13 20 Z M4 14 L11 14 L11 20 L4 20 Z" },
        "restart": { fill: false, path: "M5 12 A7 7 0 1 0 7.1 7 M7 3 L7 7.2 L11.2 7.2" },
        "copy": { fill: false, path: "M9 9 L20 9 L20 20 L9 20 Z M15 9 L15 4 L4 4 L4 15 L9 15" },
        "box": { fill: false, path: "M12 3 L20 7.5 L20 16.5 L12 21 L4 16.5 L4 7.5 Z M4 7.5 L12 12 L20 7.5 M12 12 L12 21" },
        "folder": { fill: false, path: "M3 6 L10 6 L12 8 L21 8 L21 19 L3 19 Z" },
        "chevron-down": { fill: false, path: "M6 9 L12 15 L18 9" },
        "start": { fill: false, path: "M5 4 L5 20 M9 5 L20 12 L9 19 Z" },
        // the library panel and its menu
        "list": { fill: false, path: "M9 6 L20 6 M9 12 L20 12 M9 18 L20 18 M4.5 6 L5.5 6 M4.5 12 L5.5 12 M4.5 18 L5.5 18" },
        "fullscreen": { fill: false, path: "M4 9 L4 4 L9 4 M15 4 L20 4 L20 9 M20 15 L20 20 L15 20 M9 20 L4 20 L4 15" },
        "people": { fill: false, path: "M9 5 A3.2 3.2 0 1 0 9 11.4 A3.2 3.2 0 1 0 9 5 Z M3 19.5 C3 16 5.7 14.2 9 14.2 C12.3 14.2 15 16 15 19.5 M16 5.4 A3 3 0 0 1 16 11.2 M17.5 14.4 C19.6 15 21 16.8 21 19.5" },
        "schedule": { fill: false, path: "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 L12 12 L15.5 14" },
        "grip": { fill: false, path: "M9 6 L9 6.5 M15 6 L15 6.5 M9 11.75 L9 12.25 M15 11.75 L15 12.25 M9 17.5 L9 18 M15 17.5 L15 18" },
        "skip-next": { fill: false, path: "M6 5 L15 12 L6 19 Z M18 5 L18 19" },
        "download": { fill: false, path: "M12 4 L12 16 M7 11 L12 16 L17 11 M4 16 L4 20 L20 20 L20 16" },
        "phone": { fill: false, path: "M8 3 L16 3 A1.5 1.5 0 0 1 17.5 4.5 L17.5 19.5 A1.5 1.5 0 0 1 16 21 L8 21 A1.5 1.5 0 0 1 6.5 19.5 L6.5 4.5 A1.5 1.5 0 0 1 8 3 Z M11 18 L13 18" },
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
        "folder-open": { fill: false, path: "M3.5 18.5 L3.5 6 A1.5 1.5 0 0 1 5 4.5 L9.5 4.5 L11.5 6.5 L17.5 6.5 A1.5 1.5 0 0 1 19 8 L19 10 M3.5 18.5 L6.5 10.5 A1.5 1.5 0 0 1 8 9.5 L20.5 9.5 A1 1 0 0 1 21.4 10.9 L18.6 18 A1.5 1.5 0 0 1 17.2 19 L4.5 19 A1 1 0 0 1 3.5 18.5 Z" },
        "power": { fill: false, path: "M12 3.5 L12 11.5 M7.2 6.8 A7 7 0 1 0 16.8 6.8" },
        // team transfer
        "network": { fill: false, path: "M9 3 L15 3 L15 8 L9 8 Z M3 16 L9 16 L9 21 L3 21 Z M15 16 L21 16 L21 21 L15 21 Z M12 8 L12 12 M6 16 L6 12 L18 12 L18 16" },
        // the account page and pill
        "login": { fill: false, path: "M14 4 L19 4 L19 20 L14 20 M4 12 L14 12 M10 8 L14 12 L10 16" },
        "logout": { fill: false, path: "M10 4 L5 4 L5 20 L10 20 M10 12 L20 12 M16 8 L20 12 L16 16" },
        "mail": { fill: false, path: "M3 6 L21 6 L21 18 L3 18 Z M3 6 L12 13 L21 6" },
        "lock": { fill: false, path: "M5 11 L19 11 L19 20 L5 20 Z M8 11 L8 8 A4 4 0 0 1 16 8 L16 11 M12 14.5 L12 16.5" },
        "lock-reset": { fill: false, path: "M8 11 L8 8 A4 4 0 0 1 16 8 L16 11 M5 11 L19 11 L19 20 L5 20 Z M9.5 15.5 A2.5 2.5 0 1 0 12 13 M12 13 L10.8 11.9" },
        "password": { fill: false, path: "M3 8 L21 8 L21 16 L3 16 Z M7 12 L7 12.1 M11 12 L11 12.1 M15 12 L15 12.1" },
        "visibility": { fill: false, path: "M2 12 C5 6.5 8.5 5 12 5 C15.5 5 19 6.5 22 12 C19 17.5 15.5 19 12 19 C8.5 19 5 17.5 2 12 Z M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z" },
        "visibility-off": { fill: false, path: "M2 12 C5 6.5 8.5 5 12 5 C15.5 5 19 6.5 22 12 C19 17.5 15.5 19 12 19 C8.5 19 5 17.5 2 12 Z M4 4 L20 20" },
        "cloud-off": { fill: false, path: "M7 18 A4 4 0 0 1 6.5 10 A6 6 0 0 1 17.5 9 A4.5 4.5 0 0 1 18 18 Z M4 4 L20 20" },
        "account-circle": { fill: false, path: "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 A3 3 0 1 0 12 13 A3 3 0 1 0 12 7 Z M6 18 C7.5 15.8 9.5 15 12 15 C14.5 15 16.5 15.8 18 18" },
        "person-search": { fill: false, path: "M10 4 A3.5 3.5 0 1 0 10 11 A3.5 3.5 0 1 0 10 4 Z M3 20 C3 16.5 6 14.5 10 14.5 M17 13 A2.5 2.5 0 1 0 17 18 A2.5 2.5 0 1 0 17 13 Z M19 17.5 L21.5 20" },
        "person-add": { fill: false, path: "M10 4 A3.5 3.5 0 1 0 10 11 A3.5 3.5 0 1 0 10 4 Z M3 20 C3 16.5 6 14.5 10 14.5 C14 14.5 17 16.5 17 20 M19 8 L19 14 M16 11 L22 11" },
        "person-remove": { fill: false, path: "M10 4 A3.5 3.5 0 1 0 10 11 A3.5 3.5 0 1 0 10 4 Z M3 20 C3 16.5 6 14.5 10 14.5 C14 14.5 17 16.5 17 20 M16 11 L22 11" },
        "globe": { fill: false, path: "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M3 12 L21 12 M12 3 C8.5 7 8.5 17 12 21 M12 3 C15.5 7 15.5 17 12 21" },
        "policy": { fill: false, path: "M6 3 L14 3 L18 7 L18 21 L6 21 Z M14 3 L14 7 L18 7 M9 12 L15 12 M9 16 L13 16" },
        "info": { fill: false, path: "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 11 L12 17 M12 7.5 L12 7.6" },
        "verified-user": { fill: false, path: "M12 3 L19 6 L19 11.5 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11.5 L5 6 Z M9 12 L11 14 L15 10" },
        "business": { fill: false, path: "M3 21 L21 21 M5 21 L5 4 L13 4 L13 21 M13 9 L19 9 L19 21 M8 8 L10 8 M8 12 L10 12 M8 16 L10 16 M16 13 L16 13.1 M16 17 L16 17.1" },
        "add-business": { fill: false, path: "M3 21 L14 21 M5 21 L5 4 L13 4 L13 21 M8 8 L10 8 M8 12 L10 12 M8 16 L10 16 M19 12 L19 20 M15 16 L23 16" },
        "apple": { fill: true, path: "M16.5 12.6 C16.5 10.4 18.3 9.4 18.4 9.3 C17.4 7.8 15.8 7.6 15.2 7.6 C13.9 7.5 12.7 8.4 12 8.4 C11.3 8.4 10.3 7.6 9.2 7.6 C7.7 7.7 6.3 8.5 5.6 9.8 C4.1 12.4 5.2 16.3 6.7 18.4 C7.4 19.4 8.2 20.6 9.3 20.5 C10.4 20.5 10.8 19.8 12.1 19.8 C13.4 19.8 13.8 20.5 14.9 20.5 C16 20.5 16.8 19.4 17.5 18.4 C18.3 17.2 18.6 16.1 18.7 16 C18.6 16 16.5 15.2 16.5 12.6 Z M14.4 6.1 C15 5.4 15.4 4.4 15.3 3.4 C14.4 3.5 13.4 4 12.8 4.7 C12.2 5.3 11.7 6.3 11.9 7.3 C12.8 7.4 13.8 6.8 14.4 6.1 Z" },
        "google": { fill: false, path: "M20 12 A8 8 0 1 1 17.7 6.3 M20 12 L12.5 12" },
        "save": { fill: false, path: "M5 4 L16 4 L20 8 L20 20 L5 20 Z M8 4 L8 9 L15 9 L15 4 M8 20 L8 14 L17 14 L17 20" },
        "chevron-right": { fill: false, path: "M9 6 L15 12 L9 18" },
        "group-off": { fill: false, path: "M9 5 A3 3 0 1 0 9 11 A3 3 0 1 0 9 5 Z M3 19 C3 15.5 5.5 14 9 14 C12.5 14 15 15.5 15 19 M16 5.5 A2.5 2.5 0 1 1 16 10.5 M3 3 L21 21" }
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
