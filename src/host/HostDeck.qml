import QtQuick
import Tenvaro

// The host page's Main Deck in its place: the player panel on the desktop,
// the touch player card in the touch layouts.
Item {
    id: slot
    property TenvaroDesktopPageState host: null
    property bool touch: false

    Loader {
        anchors.fill: parent
        // Only the deck on screen is made: a hidden one holds no timers.
        active: slot.visible
        sourceComponent: slot.touch ? touchCard : panel
    }
    Component {
        id: panel
        HostPlayerPanel {
            objectName: "host-player-panel"
            host: slot.host
        }
    }
    Component {
        id: touchCard
        HostTouchPlayerCard {
            objectName: "host-touch-player-card"
            host: slot.host
        }
    }
}
