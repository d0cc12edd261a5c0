import QtQuick
import QtQuick.Controls
import Tenvaro

// The account page as a full-window route above the window's content and any
// sheet, so the settings card inside the control center can open it; closing
// it shows what lay below, the sheet included.
Popup {
    id: route
    objectName: "account-settings-route"
    property bool passwordRecovery: false
    signal done(var result)

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: TvnTheme.scrim }
    background: Rectangle { color: TvnTheme.pageBase }
    onClosed: done(true)

    contentItem: TvnAccountSettingsPage {
        passwordRecovery: route.passwordRecovery
        onCloseRequested: route.close()
    }
}
