import QtQuick
import Tenvaro

// The backup card in its three states, a special folder's row empty and set,
// and the power button, as the settings tab and the library panel place them:
//   tvn-render tools/render_page/scenes/SettingsViewsScene.qml 1280 800 settings-views.png
TvnBackdrop {
    id: scene
    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 32
        Column {
            id: column
            x: 16; y: 16
            width: Math.min(560, scene.width - 32)
            spacing: 18
            Repeater {
                model: [
                    { caption: "Keine Information", info: null },
                    { caption: "Drei Dateien", info: { folder: "/home/coach/.local/share/Tenvaro/data/backups", count: 3, newest: new Date(2027, 0, 9, 8, 5) } },
                    { caption: "Eine Zeit, keine Dateien", info: { folder: "/home/coach/.local/share/Tenvaro/data/backups", count: 0, newest: new Date(2026, 2, 5, 14, 7) } }
                ]
                delegate: Column {
                    required property var modelData
                    width: column.width
                    spacing: 6
                    Text { text: modelData.caption; color: TvnTheme.textSecondary; font.pixelSize: 11 }
                    BackupStatusCard { width: parent.width; info: modelData.info }
                }
            }
            PlayerFolderRow { width: column.width; title: "Power Intervall"; folderPath: "" }
            PlayerFolderRow {
                width: column.width; title: "Kraft Ausdauer"
                folderPath: "/home/coach/Musik/Training/Kraft Ausdauer/Sommer 2027 mit einem sehr langen Ordnernamen"
                resetAvailable: true
            }
            LibraryDangerButton { width: column.width }
        }
    }
}
