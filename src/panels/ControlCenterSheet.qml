import QtQuick
import QtQuick.Controls
import Tenvaro

// The control center: a modal sheet with the coaches tab (teams, packages,
// seasons) and the settings tab (server, start, language, device, peer sync,
// backups, playback, folders, diagnostics). It shows what it is given and
// reports each action through its signals; the opener answers them. A tap
// outside, the close button or Escape closes it.
Popup {
    id: ccSheet
    signal done(var result)

    // --- what the sheet shows ---------------------------------------------
    property bool serverStarting: false
    property bool serverRunning: false
    property string runtimeDir: ""
    property var logModel: null
    property int logCount: 0
    property TvnTeamCardListModel teams: null
    property string appMode: "player"
    // The start and playback settings by name; assigning one is the edit.
    property var settings: null
    property string hostName: ""
    property string stageLinkPeerAddress: ""
    property string stageLinkStatus: ""
    property var stageLinkLastSyncAt: null
    property var stageLinkSelectedTeamIds: []
    property int stageLinkPeerCount: 0
    property int stageLinkAutoConnectCount: 0
    property int stageLinkPendingNoticeCount: 0
    property TvnStageLinkPeerListModel stageLinkPeerList: null
    property var backupInfo: null
    property string specialTabataFolder: ""
    property string specialSallyFolder: ""
    // Number of season archives of a team, by id.
    property var seasonArchiveCount: function(teamId) { return 0 }

    // --- what the user asks for ----------------------------------------------
    signal createTeam()
    signal editTeam(string teamId)
    signal deleteTeam(string teamId)
    signal startNewSeason(string teamId)
    signal showSeasonHistory(string teamId)
    signal exportTeams()
    signal exportTeam(string teamId)
    signal exportSelectedTeams(var teamIds)
    signal sendTeams(var teamIds)
    signal importTeamZip()
    signal importLegacyFolder()
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    signal startServer()
    signal stopServer()
    signal openLocalView()
    signal openSyncDebug()
    signal copyLogs()
    signal hostNameEdited(string name)
    signal stageLinkPeerAddressEdited(string address)
    signal stageLinkSelectedTeamIdsEdited(var teamIds)
    signal stageLinkSyncAll()
    signal showStageLinkNotice()
    signal pickSpecialFolder(string kind)
    signal resetSpecialFolder(string kind)

    // --- the sheet's own state -------------------------------------------------
    property int selectedTab: 0
    // A setting's shown value; its default while the sheet has none.
    function setting(name) {
        return settings && settings[name] !== undefined ? settings[name] : TvnPlaybackSettingLimits.of(name).fallback
    }
    function editSetting(name, value) {
        if (settings) settings[name] = value
    }
    readonly property string statusText: serverStarting ? qsTr("Startet...")
                                       : serverRunning ? qsTr("Server läuft")
                                       : qsTr("Server gestoppt")
    readonly property real viewWidth: parent ? parent.width : 1280
    readonly property real viewHeight: parent ? parent.height : 800
    readonly property bool compact: viewWidth < 650

    function showSnackBar(text) {
        snackBar.text = text
        snackBar.shownAt = Date.now()
        snackTimer.restart()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: compact ? Math.max(0, viewWidth - 24) : Math.min(0.82 * viewWidth, 980)
    height: compact ? Math.max(0, viewHeight - 64) : Math.min(0.82 * viewHeight, 720)
    x: (viewWidth - width) / 2
    y: (viewHeight - height) / 2
    onClosed: done(undefined)

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.45) }
    background: Item {}

    contentItem: TvnCard {
        strong: true
        Item {
            anchors.fill: parent

            BevelBar {
                id: header
                width: parent.width
                transparent: true
                title: qsTr("Kontrollzentrum")
                actions: [
                    HeaderIconButton {
                        objectName: "control-center-close"
                        iconName: "close"
                        onPressedAction: function() { ccSheet.close() }
                    }
                ]
            }

            ControlCenterTabSelector {
                id: selector
                objectName: "control-center-tabs"
                anchors.top: header.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                compact: ccSheet.compact
                selectedIndex: ccSheet.selectedTab
                onSelected: function(index) { ccSheet.selectedTab = index }
                Behavior on height { NumberAnimation { duration: 160 } }
                height: implicitHeight
            }

            // A fresh tab at every switch: marks and the open diagnostics go.
            Loader {
                id: tab
                objectName: "control-center-tab"
                anchors.top: selector.bottom
                anchors.topMargin: 12
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                sourceComponent: ccSheet.selectedTab === 0 ? coachesTab : settingsTab
            }

            Rectangle {
                id: snackBar
                objectName: "control-center-snack-bar"
                property string text: ""
                property double shownAt: 0
                visible: snackTimer.running
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                width: Math.min(parent.width - 32, snackText.implicitWidth + 36)
                height: snackText.implicitHeight + 24
                radius: TvnTheme.radiusField
                color: TvnTheme.sheetSnackFill
                border.color: TvnTheme.hairline
                Text {
                    id: snackText
                    anchors.centerIn: parent
                    width: parent.width - 36
                    text: snackBar.text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBody
                }
                Timer { id: snackTimer; interval: 4000 }
            }
        }
    }

    Component {
        id: coachesTab
        ControlCenterCoachesTab {
            sheet: ccSheet
        }
    }
    Component {
        id: settingsTab
        ControlCenterSettingsTab {
            sheet: ccSheet
        }
    }
}
