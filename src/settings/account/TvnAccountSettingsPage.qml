import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The account page. With `recovery` set it opens on setting a new password.
TvnBackdrop {
    id: page
    objectName: "account-settings-page"
    property bool recovery: false
    signal closeRequested()
    readonly property bool en: TvnLocaleController.english
    readonly property var service: TvnAccount.service

    TvnCard {
        strong: true
        anchors.centerIn: parent
        width: Math.min(parent.width - 24, 560)
        height: body.implicitHeight

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            BevelBar {
                Layout.fillWidth: true
                title: page.recovery ? (page.en ? "Set a new password" : "Neues Passwort festlegen") : "Account"
                actions: [
                    HeaderIconButton {
                        objectName: "account-close"
                        iconName: "close"
                        onPressedAction: function() { page.closeRequested() }
                    }
                ]
            }
            Text {
                objectName: "account-service-message"
                Layout.fillWidth: true
                Layout.margins: 20
                text: page.service && !page.service.available ? page.service.message : ""
                textFormat: Text.PlainText
                color: TvnColors.textSecondary
                font.pixelSize: TvnTheme.fontBodyLarge
                wrapMode: Text.WordWrap
            }
        }
    }
}
