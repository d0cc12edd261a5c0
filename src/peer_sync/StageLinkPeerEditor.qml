import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The peer-sync section of the settings: status pills, the partner-server
// field and the five actions. It shows what the control center passes and
// reports each action through its signals.
ControlCenterSection {
    id: root
    property string peerAddress: ""
    property string status: ""
    property var lastSyncAt: null
    property TvnTeamCardListModel teams: null
    property var selectedTeamIds: []
    property int connectedPeerCount: 0
    property int autoConnectCount: 0
    property int pendingDecisionCount: 0
    // One row per connected device; a device whose host refuses this one's
    // edits says why.
    property TvnStageLinkPeerListModel peers: null
    signal peerAddressEdited(string address)
    signal selectedTeamIdsEdited(var teamIds)
    signal syncAll()
    signal showNotice()

    readonly property TvnStageLinkPeerEditorModel model: TvnStageLinkPeerEditorModel {
        peerAddress: root.peerAddress
        status: root.status
        lastSyncAt: root.lastSyncAt ? root.lastSyncAt : new Date(NaN)
        teams: root.teams
        selectedTeamIds: root.selectedTeamIds
        connectedPeerCount: root.connectedPeerCount
        autoConnectCount: root.autoConnectCount
        pendingDecisionCount: root.pendingDecisionCount
        onPeerAddressSubmitted: function(address) { root.peerAddressEdited(address) }
        onSelectedTeamIdsChosen: function(ids) { root.selectedTeamIdsEdited(ids) }
    }

    iconName: "link"
    title: "Vozad Idod"
    subtitle: qsTr("Abgleich vorhandener Teams zwischen nativen Geräten")

    Column {
        width: parent.width
        spacing: 14

        Flow {
            objectName: "stage-link-pills"
            width: parent.width
            spacing: 10
            StatusPill { objectName: "stage-link-pill-status"; label: root.model.statusText; active: root.model.statusLit }
            StatusPill {
                objectName: "stage-link-pill-sync"
                label: root.model.syncTimeText
                active: root.lastSyncAt !== null && root.lastSyncAt !== undefined && !isNaN(root.lastSyncAt.getTime())
            }
            // Long team names stay inside the section.
            StatusPill {
                objectName: "stage-link-pill-teams"
                label: root.model.teamsText
                active: root.model.teamsLit
                width: Math.min(implicitWidth, parent.width)
                clip: true
            }
            StatusPill { objectName: "stage-link-pill-devices"; label: root.model.devicesText; active: root.connectedPeerCount > 0 }
            StatusPill {
                objectName: "stage-link-pill-decisions"
                visible: root.pendingDecisionCount > 0
                label: root.model.decisionsText
                active: true
            }
        }

        Column {
            objectName: "stage-link-peer-rows"
            width: parent.width
            spacing: 6
            visible: peerRows.count > 0
            Repeater {
                id: peerRows
                model: root.peers
                delegate: Column {
                    objectName: "stage-link-peer-row-" + index
                    required property int index
                    required property string name
                    required property string address
                    required property string note
                    width: parent ? parent.width : 0
                    spacing: 2
                    Text {
                        width: parent.width
                        text: name === address ? address : name + " · " + address
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBody
                    }
                    Text {
                        objectName: "stage-link-peer-note-" + index
                        width: parent.width
                        visible: note.length > 0
                        text: note
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.pendingAmber
                        font.pixelSize: TvnTheme.fontSmall
                    }
                }
            }
        }

        TextField {
            id: field
            objectName: "stage-link-peer-field"
            width: parent.width
            text: root.model.fieldText
            onTextEdited: root.model.fieldText = text
            onAccepted: root.peerAddressEdited(text)
            placeholderText: "192.168.178.42:8000"
            placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            color: TvnTheme.text
            selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
            selectedTextColor: TvnTheme.onAccent
            font.pixelSize: TvnTheme.fontBody
            leftPadding: 42
            rightPadding: 12
            topPadding: 22
            bottomPadding: 8
            background: Rectangle {
                implicitHeight: 52
                radius: TvnTheme.radiusField
                color: "transparent"
                border.color: field.activeFocus ? TvnTheme.accentGreen : TvnTheme.hairline
                border.width: 1
            }
            TvnIcon {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "server"
                size: 18
                color: TvnTheme.mutedGrey
            }
            Text {
                x: 42
                y: 6
                text: qsTr("Partner-Server")
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
            }
        }
        Connections {
            target: root.model
            function onFieldTextChanged() { if (field.text !== root.model.fieldText) field.text = root.model.fieldText }
        }

        Flow {
            width: parent.width
            spacing: 10
            TvnButton {
                objectName: "stage-link-add"
                variant: "filled"
                iconName: "plus"
                text: qsTr("Gerät hinzufügen")
                onClicked: root.peerAddressEdited(field.text)
            }
            TvnButton {
                objectName: "stage-link-sync"
                variant: "tonal"
                iconName: "sync"
                enabled: root.model.syncEnabled
                text: qsTr("Jetzt synchronisieren")
                onClicked: root.syncAll()
            }
            TvnButton {
                objectName: "stage-link-teams"
                variant: "tonal"
                iconName: "list"
                enabled: root.model.selectTeamsEnabled
                text: qsTr("Teams auswählen")
                onClicked: root.model.selectTeams()
            }
            TvnButton {
                objectName: "stage-link-notice"
                variant: "tonal"
                iconName: "badge"
                text: root.model.noticeLabel
                onClicked: root.showNotice()
            }
            TvnButton {
                objectName: "stage-link-disconnect"
                variant: "text"
                iconName: "close"
                enabled: root.model.disconnectEnabled
                text: qsTr("Alle trennen")
                onClicked: root.model.disconnectAll()
            }
        }

        Text {
            width: parent.width
            text: qsTr("Neue Teams werden nie automatisch übertragen. Cuts vorhandener Teams werden abgeglichen; neuere Lieder werden erst nach deiner Bestätigung übernommen.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontSmall
        }
    }
}
