import QtQuick
import Tenvaro

// A titled list of a club's members, or its empty text.
Column {
    id: group
    required property TvnAccountSettingsPageState viewModel
    property string title: ""
    property string iconName: ""
    property var members: null
    property string emptyText: ""
    readonly property int count: members ? members.count : 0

    spacing: 0
    Row {
        spacing: TvnTheme.spaceSm
        TvnIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: group.iconName
            size: 18
            color: TvnTheme.primaryPink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: group.title
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Bold
        }
    }
    Item { width: 1; height: 10 }
    Text {
        objectName: "member-group-empty"
        visible: group.count === 0
        width: parent.width
        text: group.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: TvnTheme.textSecondary
        font.pixelSize: TvnTheme.fontSmall
    }
    Repeater {
        model: group.members
        delegate: Column {
            id: entry
            required property int index
            required property string displayName
            required property string email
            required property string role
            required property bool administration
            required property bool currentUser
            width: group.width
            Item {
                visible: entry.index > 0
                width: parent.width
                height: 18
                Rectangle {
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 44
                    height: 1
                    color: TvnTheme.hairline
                }
            }
            WorkspaceMemberRow {
                width: parent.width
                displayName: entry.displayName
                email: entry.email
                // Read again on a language switch: the text comes from C++.
                roleLabel: (TvnLocaleController.language >= 0 ? group.viewModel.roleLabel(entry.role) : "")
                administration: entry.administration
                currentUser: entry.currentUser
            }
        }
    }
}
