import QtQuick
import QtQuick.Controls
import Tenvaro

// The library without teams: what to do first. Stateless; every action
// comes in as a callback. While `locked`, creating, importing and receiving
// are off; "set up later" only says where to come back to.
Flickable {
    id: root
    property bool compact: false
    property bool showActions: true
    property string statusText: ""
    property bool locked: false
    property var onCreateTeam: null
    property var onImportTeamZip: null
    property var onReceiveTeams: null

    readonly property bool showIcon: !(compact && showActions)

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight)
    boundsBehavior: Flickable.StopAtBounds

    function callable(fn) { return !root.locked && typeof fn === "function" ? fn : null }

    Component {
        id: laterMessage
        TvnSnackBar {}
    }

    Column {
        id: column
        width: root.width
        y: Math.max(0, (root.height - implicitHeight) / 2)
        spacing: 0

        TvnIcon {
            objectName: "empty-library-icon"
            visible: root.showIcon
            anchors.horizontalCenter: parent.horizontalCenter
            name: "people"
            size: 44
            color: TvnTheme.mutedGrey
        }
        Item { width: 1; height: root.showIcon ? 14 : 0 }
        Text {
            objectName: "empty-library-title"
            width: parent.width
            text: qsTr("Noch keine Teams angelegt")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: root.compact ? 4 : 3
            elide: Text.ElideRight
            color: TvnTheme.text
            font.pixelSize: root.compact ? 14 : 18
            font.weight: 800
        }
        Item { width: 1; height: statusLabel.visible ? 6 : 0 }
        Text {
            id: statusLabel
            objectName: "empty-library-status"
            visible: !root.compact
            width: parent.width
            text: root.statusText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontLabel
        }
        Item { width: 1; height: root.showActions ? (root.compact ? 10 : 18) : 0 }
        Column {
            visible: root.showActions
            width: parent.width
            spacing: root.compact ? 6 : 10
            EmptyTeamActionButton {
                objectName: "empty-library-create"
                width: parent.width
                compact: root.compact
                primary: true
                iconName: "plus"
                label: qsTr("Team erstellen")
                onPressedAction: root.callable(root.onCreateTeam)
            }
            EmptyTeamActionButton {
                objectName: "empty-library-import"
                width: parent.width
                compact: root.compact
                iconName: "unarchive"
                label: qsTr("Team-Paket importieren")
                onPressedAction: root.callable(root.onImportTeamZip)
            }
            // Shown once the host can receive teams.
            EmptyTeamActionButton {
                objectName: "empty-library-receive"
                visible: typeof root.onReceiveTeams === "function"
                width: parent.width
                compact: root.compact
                iconName: "qr"
                label: qsTr("Teams empfangen")
                onPressedAction: root.callable(root.onReceiveTeams)
            }
            EmptyTeamActionButton {
                objectName: "empty-library-later"
                visible: !root.compact
                width: parent.width
                iconName: "schedule"
                label: qsTr("Später einrichten")
                onPressedAction: function() {
                    laterMessage.createObject(root.Overlay.overlay, {
                        text: qsTr("Du kannst jederzeit hier ein Team erstellen oder importieren.")
                    })
                }
            }
        }
    }
}
