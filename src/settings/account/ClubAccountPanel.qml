import QtQuick
import Tenvaro

// One club: the user's role, the management, the coaches and further access,
// and for owners and admins the button to give someone access.
AccountPanel {
    id: panel
    objectName: "club-panel"
    required property TvnAccountSettingsPageState viewModel
    property string workspaceId: ""
    property string clubName: ""
    property string userRole: ""
    property bool canManage: false
    property var management: null
    property var coaches: null
    // Not while busy or on stale data.
    property bool addEnabled: false
    readonly property bool en: TvnLocaleController.english

    title: clubName
    iconName: "business"

    Column {
        width: parent.width
        spacing: 0
        AccountValueRow {
            width: parent.width
            label: panel.en ? "Your role" : "Deine Rolle"
            value: panel.viewModel.roleLabel(panel.userRole, panel.en)
            valueName: "club-role-value"
        }
        Item {
            width: parent.width
            height: 28
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: TvnTheme.hairline }
        }
        WorkspaceMemberGroup {
            objectName: "club-management"
            width: parent.width
            viewModel: panel.viewModel
            title: panel.en ? "Management" : "Verwaltung"
            iconName: "admin"
            members: panel.management
            emptyText: panel.en ? "No management accounts loaded" : "Keine Verwaltung geladen"
        }
        Item {
            width: parent.width
            height: 28
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: TvnTheme.hairline }
        }
        WorkspaceMemberGroup {
            objectName: "club-coaches"
            width: parent.width
            viewModel: panel.viewModel
            title: panel.en ? "Coaches & additional access" : "Coaches & weitere Zugänge"
            iconName: "group"
            members: panel.coaches
            emptyText: panel.en ? "No coaches assigned yet" : "Noch keine Coaches zugeordnet"
        }
        Item { width: 1; height: TvnTheme.spaceLg; visible: panel.canManage }
        TvnButton {
            objectName: "club-add-member"
            visible: panel.canManage
            width: parent.width
            minimumHeight: TvnTheme.touchHeight
            variant: "outlined"
            iconName: "person-add"
            text: panel.en ? "Add access" : "Zugang hinzufügen"
            enabled: panel.addEnabled
            onClicked: panel.viewModel.addClubMember(panel.workspaceId)
        }
    }
}
