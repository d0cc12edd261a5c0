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

    title: clubName
    iconName: "business"

    Column {
        width: parent.width
        spacing: 0
        AccountValueRow {
            width: parent.width
            label: qsTr("Deine Rolle")
            // Read again on a language switch: the text comes from C++.
            value: (TvnLocaleController.language >= 0 ? panel.viewModel.roleLabel(panel.userRole) : "")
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
            title: qsTr("Verwaltung")
            iconName: "admin"
            members: panel.management
            emptyText: qsTr("Keine Verwaltung geladen")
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
            title: qsTr("Coaches & weitere Zugänge")
            iconName: "group"
            members: panel.coaches
            emptyText: qsTr("Noch keine Coaches zugeordnet")
        }
        Item { width: 1; height: TvnTheme.spaceLg; visible: panel.canManage }
        TvnButton {
            objectName: "club-add-member"
            visible: panel.canManage
            width: parent.width
            minimumHeight: TvnTheme.touchHeight
            variant: "outlined"
            iconName: "person-add"
            text: qsTr("Zugang hinzufügen")
            enabled: panel.addEnabled
            onClicked: panel.viewModel.addClubMember(panel.workspaceId)
        }
    }
}
