import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The full-screen account page "Konto & Vereine": one of the main views (the
// sign-in form, the signed-in account with its clubs, a new password, or the
// service being unavailable), then the website button, the notice and the
// legal links. With `passwordRecovery` it opens on setting a new password.
// Rules and texts of the account live in the view model.
Rectangle {
    id: page
    objectName: "account-settings-page"
    property bool passwordRecovery: false
    signal closeRequested()
    readonly property alias viewModel: vm

    color: TvnTheme.pageBase

    TvnAccountSettingsPageState {
        id: vm
        objectName: "account-page-state"
        onSnackBar: function(text, durationMs) {
            snackBar.createObject(page.Overlay.overlay, { text: text, duration: durationMs })
        }
    }
    Component.onCompleted: vm.start(page.passwordRecovery)
    Component {
        id: snackBar
        TvnSnackBar {}
    }

    Rectangle {
        id: titleBar
        objectName: "account-title-bar"
        width: parent.width
        height: 60
        color: TvnTheme.cardFill
        border.color: TvnTheme.hairline
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: TvnTheme.spaceMd
            anchors.rightMargin: TvnTheme.spaceMd
            spacing: TvnTheme.spaceMd
            TvnButton {
                objectName: "account-close"
                variant: "icon"
                iconName: "close"
                tip: qsTr("Schließen")
                onClicked: page.closeRequested()
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Konto & Vereine")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
            }
            TvnButton {
                objectName: "account-refresh"
                visible: vm.accountsConfigured
                variant: "icon"
                iconName: "reload"
                tip: qsTr("Aktualisieren")
                enabled: !vm.busy
                onClicked: vm.reload()
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "account-scroller"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * TvnTheme.spaceLg
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: Math.min(760, scroller.width - 2 * TvnTheme.spaceLg)
            x: (scroller.width - width) / 2
            y: TvnTheme.spaceLg
            spacing: 0

            Loader {
                id: mainView
                objectName: "account-main-view"
                width: parent.width
                sourceComponent: vm.view === "progress" ? progressView
                               : vm.view === "newPassword" ? passwordResetView
                               : vm.view === "signedIn" ? signedInView
                               : vm.view === "unavailable" ? (vm.accountsConfigured ? unavailableView : notConfiguredView)
                               : signedOutView
            }
            Item { width: 1; height: TvnTheme.spaceMd; visible: websiteButton.visible }
            TvnButton {
                id: websiteButton
                objectName: "account-website-button"
                // Registration and the website need both an account server and a website address.
                visible: vm.websiteConfigured && vm.accountsConfigured
                width: parent.width
                minimumHeight: TvnTheme.touchHeight
                variant: "outlined"
                iconName: vm.signedIn ? "globe" : "person-add"
                text: vm.signedIn ? qsTr("Tenvaro-Webseite öffnen")
                                  : qsTr("Account auf der Webseite erstellen")
                onClicked: vm.openWebPage(vm.signedIn ? vm.websiteUrl : vm.registrationUrl)
            }
            Item { width: 1; height: TvnTheme.spaceMd; visible: vm.message !== "" }
            AccountNotice {
                objectName: "account-notice"
                visible: vm.message !== ""
                width: parent.width
                text: vm.message
                isError: vm.messageIsError
            }
            Item { width: 1; height: TvnTheme.spaceXl; visible: legalLinks.visible }
            AccountPanel {
                id: legalLinks
                objectName: "account-legal-links"
                visible: vm.websiteConfigured
                width: parent.width
                title: qsTr("Datenschutz & Konto")
                iconName: "verified-user"
                Column {
                    width: parent.width
                    spacing: TvnTheme.spaceSm
                    TvnButton {
                        objectName: "account-privacy"
                        width: parent.width
                        minimumHeight: TvnTheme.touchHeight
                        variant: "outlined"
                        iconName: "policy"
                        text: qsTr("Datenschutzerklärung")
                        onClicked: vm.openWebPage(vm.privacyUrl)
                    }
                    TvnButton {
                        objectName: "account-imprint"
                        width: parent.width
                        minimumHeight: TvnTheme.touchHeight
                        variant: "outlined"
                        iconName: "info"
                        text: qsTr("Impressum")
                        onClicked: vm.openWebPage(vm.imprintUrl)
                    }
                    TvnButton {
                        objectName: "account-deletion"
                        // Only an account can be deleted.
                        visible: vm.signedIn
                        width: parent.width
                        minimumHeight: TvnTheme.touchHeight
                        variant: "outlined"
                        highlighted: true
                        accent: TvnTheme.alertRed
                        iconName: "person-remove"
                        text: qsTr("Kontolöschung anfragen")
                        onClicked: vm.openWebPage(vm.accountDeletionUrl)
                    }
                }
            }
        }
    }

    Component {
        id: progressView
        Item {
            implicitHeight: 120
            BusyIndicator {
                objectName: "account-progress"
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: signedOutView
        AccountSignedOutView { viewModel: vm }
    }
    Component {
        id: signedInView
        AccountSignedInView { viewModel: vm }
    }
    Component {
        id: passwordResetView
        AccountPasswordResetView { viewModel: vm }
    }
    Component {
        id: unavailableView
        AccountPanel {
            objectName: "account-unavailable"
            title: qsTr("Account-Dienst")
            iconName: "cloud-off"
            Column {
                width: parent.width
                spacing: TvnTheme.spaceLg
                Text {
                    objectName: "account-unavailable-message"
                    width: parent.width
                    text: vm.unavailableMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                }
                TvnButton {
                    objectName: "account-retry"
                    variant: "tonal"
                    iconName: "reload"
                    text: qsTr("Erneut prüfen")
                    enabled: !vm.busy
                    onClicked: vm.retry()
                }
            }
        }
    }
    // A computer without an account server: nothing is wrong, nothing to retry.
    Component {
        id: notConfiguredView
        AccountPanel {
            objectName: "account-not-configured"
            title: qsTr("Vereinskonten")
            iconName: "info"
            Column {
                width: parent.width
                spacing: TvnTheme.spaceSm
                Text {
                    objectName: "account-not-configured-message"
                    width: parent.width
                    text: qsTr("Vereinskonten sind auf diesem Computer nicht eingerichtet.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "account-not-configured-hint"
                    width: parent.width
                    text: qsTr("Alles andere funktioniert ohne Konto: Teams, Musik, Cuts, Stage Player, Fernbedienungen und der Abgleich mit anderen Computern im Netz.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                }
            }
        }
    }
}
