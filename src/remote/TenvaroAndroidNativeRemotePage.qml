import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The page of remote mode. The remote control itself is not part of this
// version yet; the page already offers the way back to player mode.
TvnBackdrop {
    id: page
    objectName: "remote-page"
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    property Component discoveryFactory: null
    readonly property bool en: TvnLocaleController.english
    readonly property alias remoteState: remote

    TenvaroAndroidNativeRemotePageState {
        id: remote
        objectName: "remote-state"
        // Leaving for player mode is remembered for the next start.
        onPlayerModeWanted: page.selectMode("player", true)
    }
    Binding {
        target: remote.serverSelection
        property: "discoveryComponent"
        value: page.discoveryFactory
    }
    Binding {
        target: remote.serverSelection
        property: "english"
        value: page.en
    }
    // Nothing to mirror: no host, or a host that does not answer and no
    // team from it.
    readonly property bool showConnectView: remote.connection.serverAddress === ""
                                            || (!remote.connection.connected && remote.mirror.teamCount === 0)

    RemoteConnectView {
        anchors.fill: parent
        visible: page.showConnectView
        remote: remote
    }
    Component.onCompleted: remote.initState()
    // The host hears at once that this remote has gone.
    Component.onDestruction: remote.dispose()

    // The remote's short messages at the bottom of the window.
    Component {
        id: snackBar
        TvnSnackBar {}
    }
    Connections {
        target: remote.screens
        function onRemoteNotice(text) { snackBar.createObject(page.Overlay.overlay, { text: text }) }
    }

    // The remote's menu, opened by the library panel's menu button.
    function openRemoteMenu() { remoteMenu.openMenu() }
    RemoteMenu {
        id: remoteMenu
        remote: remote
    }
    // The control center's start-mode buttons are the application's.
    Connections {
        target: remote.controlCenter
        function onSelectModeRequested(mode, remember) { page.selectMode(mode, remember) }
        function onForgetModeRequested() { page.forgetMode() }
    }

    TvnCard {
        objectName: "remote-placeholder"
        visible: !page.showConnectView
        strong: true
        anchors.centerIn: parent
        width: Math.min(parent.width - 24, 520)
        height: body.implicitHeight

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            BevelBar {
                Layout.fillWidth: true
                title: page.en ? "Remote control" : "Fernbedienung"
                actions: [
                    HeaderIconButton {
                        objectName: "remote-menu-button"
                        iconName: "close"
                        onPressedAction: function() { menu.open() }
                        Menu {
                            id: menu
                            y: parent.height + 6
                            MenuItem {
                                objectName: "remote-forget-mode"
                                text: page.en ? "Forget startup mode" : "Startmodus vergessen"
                                onTriggered: page.forgetMode()
                            }
                        }
                    }
                ]
            }
            Text {
                Layout.fillWidth: true
                Layout.margins: 20
                text: page.en ? "The remote control is not available in this version yet."
                              : "Die Fernbedienung ist in dieser Version noch nicht verfügbar."
                textFormat: Text.PlainText
                color: TvnColors.textSecondary
                font.pixelSize: TvnTheme.fontBodyLarge
                wrapMode: Text.WordWrap
            }
            TvnButton {
                objectName: "remote-switch-server"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: TvnTheme.spaceMd
                iconName: "swap"
                text: page.en ? "Switch server" : "Server wechseln"
                onClicked: remote.openServerSelection()
            }
            HeaderPrimaryButton {
                objectName: "remote-switch-to-player"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 20
                label: page.en ? "Switch to player" : "Zum Player wechseln"
                // The host, when one is set, hears first that this remote leaves.
                onPressedAction: function() { remote.switchToStandalone() }
            }
        }
    }
}
