import QtQuick
import Tenvaro

// The state of the automatic backups of the local state document. `info` is
// null while nothing is known, else { folder, count, newest } with `newest` a
// date or null.
Column {
    id: root
    property var info: null

    readonly property bool known: info !== null && info !== undefined
    readonly property var newest: known && info.newest ? info.newest : null
    readonly property int count: known && info.count ? info.count : 0

    // "05.03.2026 14:07"; "Noch keine Sicherung" without a time.
    function formatDate(date) {
        if (!date || isNaN(date.getTime())) return qsTr("Noch keine Sicherung")
        return Qt.formatDateTime(date, "dd.MM.yyyy HH:mm")
    }

    spacing: 10

    Flow {
        width: root.width
        spacing: 10
        StatusPill {
            objectName: "lastBackupPill"
            label: qsTr("Letzte Sicherung: %1").arg(root.formatDate(root.newest))
            active: root.newest !== null
        }
        StatusPill {
            objectName: "backupCountPill"
            label: qsTr("%1 Backup-Dateien").arg(root.count)
            active: root.count > 0
        }
    }
    TextEdit {
        objectName: "backupFolderText"
        width: root.width
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        text: root.known ? String(root.info.folder || "") : qsTr("Wird nach dem ersten Speichern angelegt")
        color: TvnTheme.mutedGrey
        selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.4)
        font.pixelSize: TvnTheme.fontLabel
    }
}
