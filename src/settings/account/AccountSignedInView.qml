import QtQuick
import QtQuick.Layouts
import Tenvaro

// The signed-in account with its sign-in methods and buttons, then the clubs.
// A stale snapshot disables every button that changes data, never "Abmelden".
Column {
    id: view
    objectName: "account-signed-in"
    required property TvnAccountSettingsPageState viewModel
    readonly property bool busy: viewModel.busy
    readonly property bool stale: viewModel.stale
    readonly property bool canChange: !busy && !stale

    spacing: 0

    AccountPanel {
        objectName: "account-signed-in-panel"
        width: parent.width
        title: qsTr("Angemeldeter Zugang")
        iconName: "account-circle"
        statusChip: AccountStatusChip {
            objectName: "account-status-chip"
            label: view.stale ? "Offline" : qsTr("Verbunden")
            positive: !view.stale
        }
        Column {
            width: parent.width
            spacing: TvnTheme.spaceSm
            AccountValueRow {
                width: parent.width
                label: "Name"
                value: view.viewModel.displayName
                valueName: "account-name-value"
            }
            AccountValueRow {
                width: parent.width
                label: qsTr("E-Mail")
                value: view.viewModel.email
                valueName: "account-email-value"
            }
            AccountValueRow {
                width: parent.width
                label: qsTr("Anmeldung")
                value: view.viewModel.signInMethod
                valueName: "account-method-value"
            }
            Item { width: 1; height: TvnTheme.spaceSm }
            // One row from 640 wide, else one under the other.
            GridLayout {
                id: buttons
                objectName: "account-buttons"
                width: parent.width
                readonly property bool oneRow: width >= 640
                columns: oneRow ? visibleChildren.length : 1
                columnSpacing: TvnTheme.spaceSm
                rowSpacing: TvnTheme.spaceSm
                TvnButton {
                    objectName: "account-link-google"
                    visible: !view.viewModel.hasGoogle
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    variant: "outlined"
                    iconName: "link"
                    text: qsTr("Google verknüpfen")
                    enabled: view.canChange
                    onClicked: view.viewModel.linkGoogleIdentity()
                }
                TvnButton {
                    objectName: "account-link-apple"
                    visible: !view.viewModel.hasApple
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    variant: "outlined"
                    iconName: "apple"
                    text: qsTr("Apple verknüpfen")
                    enabled: view.canChange
                    onClicked: view.viewModel.linkAppleIdentity()
                }
                TvnButton {
                    objectName: "account-sign-out"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    variant: "outlined"
                    iconName: "logout"
                    text: qsTr("Abmelden")
                    enabled: !view.busy
                    onClicked: view.viewModel.signOut()
                }
            }
        }
    }
    Item { width: 1; height: TvnTheme.spaceXl }
    AccountSectionTitle {
        width: parent.width
        text: qsTr("Vereine")
        iconName: "group"
    }
    Item { width: 1; height: 10 }
    AccountEmptyState {
        visible: view.viewModel.clubs.count === 0
        width: parent.width
        text: qsTr("Noch kein Verein verbunden")
    }
    Item { width: 1; height: 10; visible: view.viewModel.clubs.count === 0 }
    Repeater {
        model: view.viewModel.clubs
        delegate: Column {
            id: clubItem
            required property string workspaceId
            required property string name
            required property string userRole
            required property bool canManage
            required property var management
            required property var coaches
            width: view.width
            ClubAccountPanel {
                width: parent.width
                viewModel: view.viewModel
                workspaceId: clubItem.workspaceId
                clubName: clubItem.name
                userRole: clubItem.userRole
                canManage: clubItem.canManage
                management: clubItem.management
                coaches: clubItem.coaches
                addEnabled: view.canChange
            }
            Item { width: 1; height: 10 }
        }
    }
    TvnButton {
        objectName: "account-create-club"
        width: parent.width
        minimumHeight: TvnTheme.touchHeight
        variant: "outlined"
        iconName: "add-business"
        text: qsTr("Verein anlegen")
        enabled: view.canChange
        onClicked: view.viewModel.createClubWorkspace()
    }
}
