import QtQuick
import QtQuick.Controls
import Tenvaro

// The root view: the loading page until the remembered start mode is read, then
// the page of that mode, or the role selection page when none is remembered.
Item {
    id: app
    objectName: "tvn-app"

    TvnAppState {
        id: appState
        objectName: "app-state"
        navigator: navigator
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: home

        function pushRecoveryPage() {
            push(recoveryPage)
        }
    }

    Loader {
        id: home
        objectName: "home"
        sourceComponent: !appState.modeLoaded ? loadingPage
                         : appState.mode === "player" ? desktopPage
                         : appState.mode === "remote" ? remotePage
                         : roleSelectionPage
    }

    Component {
        id: loadingPage
        TvnLoadingPage {}
    }
    Component {
        id: roleSelectionPage
        TvnRoleSelectionPage {
            onSelect: function(mode, remember) { appState.requestSelectMode(mode, remember) }
        }
    }
    Component {
        id: desktopPage
        TenvaroDesktopPage {
            mode: "player"
            onSelectMode: function(mode, remember) { appState.requestSelectMode(mode, remember) }
            onForgetMode: appState.requestForgetMode()
        }
    }
    Component {
        id: remotePage
        TenvaroAndroidNativeRemotePage {
            discoveryFactory: discoveryComponent
            onSelectMode: function(mode, remember) { appState.requestSelectMode(mode, remember) }
            onForgetMode: appState.requestForgetMode()
        }
    }
    Component {
        id: discoveryComponent
        TvnServerDiscovery {}
    }
    Component {
        id: recoveryPage
        TvnAccountSettingsPage {
            passwordRecovery: true
            onCloseRequested: navigator.pop()
            Component.onDestruction: appState.recoveryPageClosed()
        }
    }
}
