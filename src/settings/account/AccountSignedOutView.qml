import QtQuick
import QtQuick.Controls
import Tenvaro

// Signing in: Google, Apple, or email and password, and the reset mail.
AccountPanel {
    id: view
    objectName: "account-signed-out"
    required property TvnAccountSettingsPageState viewModel
    readonly property bool busy: viewModel.busy

    title: qsTr("Anmelden")
    iconName: "login"

    Column {
        width: parent.width
        spacing: 0
        TvnButton {
            objectName: "account-google-sign-in"
            width: parent.width
            minimumHeight: 52
            variant: "outlined"
            iconName: "google"
            text: qsTr("Mit Google anmelden")
            enabled: !view.busy
            onClicked: view.viewModel.signInWithGoogle()
        }
        Item { width: 1; height: TvnTheme.spaceSm }
        TvnButton {
            objectName: "account-apple-sign-in"
            width: parent.width
            minimumHeight: 52
            variant: "filled"
            accent: TvnTheme.onLight
            iconName: "apple"
            text: qsTr("Mit Apple anmelden")
            enabled: !view.busy
            onClicked: view.viewModel.signInWithApple()
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: "transparent"
                border.color: TvnTheme.outline
            }
        }
        Item { width: 1; height: TvnTheme.spaceLg }
        Item {
            width: parent.width
            height: orText.implicitHeight
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, (parent.width - orText.width) / 2 - TvnTheme.spaceMd)
                height: 1
                color: TvnTheme.hairline
            }
            Text {
                id: orText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                text: qsTr("oder mit E-Mail")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontLabel
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                width: Math.max(0, (parent.width - orText.width) / 2 - TvnTheme.spaceMd)
                height: 1
                color: TvnTheme.hairline
            }
        }
        Item { width: 1; height: TvnTheme.spaceLg }
        AccountTextField {
            id: emailField
            width: parent.width
            fieldName: "account-email-field"
            label: qsTr("E-Mail")
            iconName: "mail"
            email: true
            next: true
            text: view.viewModel.emailField
            error: view.viewModel.emailError
            onEdited: function(text) { view.viewModel.emailField = text }
        }
        Item { width: 1; height: TvnTheme.spaceLg }
        AccountTextField {
            width: parent.width
            fieldName: "account-password-field"
            label: qsTr("Passwort")
            iconName: "lock"
            password: true
            text: view.viewModel.passwordField
            error: view.viewModel.passwordError
            onEdited: function(text) { view.viewModel.passwordField = text }
            onSubmitted: view.viewModel.submit()
        }
        Item {
            width: parent.width
            height: forgot.implicitHeight
            TvnButton {
                id: forgot
                objectName: "account-forgot-password"
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width)
                variant: "text"
                text: qsTr("Passwort vergessen?")
                enabled: !view.busy
                onClicked: view.viewModel.requestPasswordReset()
            }
        }
        TvnButton {
            objectName: "account-sign-in"
            width: parent.width
            minimumHeight: 52
            variant: "filled"
            iconName: view.busy ? "" : "login"
            text: qsTr("Anmelden")
            enabled: !view.busy
            onClicked: view.viewModel.submit()
            BusyIndicator {
                visible: view.busy
                running: view.busy
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: TvnTheme.spaceLg
            }
        }
    }
}
