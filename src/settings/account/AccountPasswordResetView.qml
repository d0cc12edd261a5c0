import QtQuick
import Tenvaro

// After a reset mail's link: the new password twice, then save.
AccountPanel {
    id: view
    objectName: "account-new-password"
    required property TvnAccountSettingsPageState viewModel

    title: qsTr("Neues Passwort")
    iconName: "password"

    Column {
        width: parent.width
        spacing: TvnTheme.spaceLg
        AccountTextField {
            width: parent.width
            fieldName: "account-new-password-field"
            label: qsTr("Neues Passwort")
            iconName: "lock"
            password: true
            next: true
            text: view.viewModel.newPasswordField
            error: view.viewModel.newPasswordError
            onEdited: function(text) { view.viewModel.newPasswordField = text }
        }
        AccountTextField {
            width: parent.width
            fieldName: "account-repeat-password-field"
            label: qsTr("Neues Passwort wiederholen")
            iconName: "lock-reset"
            password: true
            text: view.viewModel.repeatPasswordField
            error: view.viewModel.repeatPasswordError
            onEdited: function(text) { view.viewModel.repeatPasswordField = text }
            onSubmitted: view.viewModel.updatePassword()
        }
        TvnButton {
            objectName: "account-save-password"
            width: parent.width
            minimumHeight: 52
            variant: "filled"
            iconName: "save"
            text: qsTr("Passwort speichern")
            enabled: !view.viewModel.busy
            onClicked: view.viewModel.updatePassword()
        }
    }
}
