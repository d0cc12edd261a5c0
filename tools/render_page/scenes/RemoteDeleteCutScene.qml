import QtQuick
import Tenvaro

// The remote's question before a cut goes, over the remote page:
//   tvn-render tools/render_page/scenes/RemoteDeleteCutScene.qml 430 900 delete.png
Item {
    id: scene
    TenvaroAndroidNativeRemotePage { anchors.fill: parent }
    TvnConfirmDialog {
        id: popup
        title: "Cut löschen?"
        message: "Dieser Cut wird auf dem Host entfernt."
        cancelLabel: "Abbrechen"
        confirmLabel: "Löschen"
        destructive: true
    }
    // Opened once the scene is in its window.
    Timer { running: true; interval: 50; onTriggered: popup.open() }
}
