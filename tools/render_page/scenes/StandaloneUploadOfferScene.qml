import QtQuick
import Tenvaro

// The remote's offer to send the device's standalone state, over the remote page:
//   tvn-render tools/render_page/scenes/StandaloneUploadOfferScene.qml 430 900 offer.png
Item {
    id: scene
    TenvaroAndroidNativeRemotePage { anchors.fill: parent }
    TvnConfirmDialog {
        id: popup
        title: "Standalone-Änderungen gefunden"
        message: "Auf diesem Gerät liegt ein neuerer Standalone-Stand mit 3 Teams. Auf den Server übertragen?"
        cancelLabel: "Server behalten"
        confirmLabel: "Auf Server übertragen"
        confirmAccentGreen: true
    }
    // Opened once the scene is in its window.
    Timer { running: true; interval: 50; onTriggered: popup.open() }
}
