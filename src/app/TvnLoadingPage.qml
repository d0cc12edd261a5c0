import QtQuick
import QtQuick.Controls
import Tenvaro

// Shown until the remembered start mode has been read.
TvnBackdrop {
    objectName: "loading-page"
    BusyIndicator {
        anchors.centerIn: parent
        running: true
        palette.dark: TvnTheme.primaryPink
    }
}
