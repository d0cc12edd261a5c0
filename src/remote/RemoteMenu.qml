import QtQuick
import QtQuick.Controls
import Tenvaro

// The remote's menu: the training modes, the control center, the Stage
// Player and quick chips for the connection, standalone play and power. It
// shows the page as it was when it opened; every entry first closes the menu,
// then acts. A tap outside the card closes it.
Popup {
    id: menu
    objectName: "remote-menu"
    property TenvaroAndroidNativeRemotePageState remote: null

    // Read when the menu opens, not while it is open.
    property bool specialModesEnabled: true
    property bool powerShown: true

    function openMenu() {
        if (!remote) return
        const flags = TvnRemoteMenu.flags(remote.mirror)
        specialModesEnabled = flags.specialModesEnabled
        powerShown = flags.powerShown
        open()
    }
    // The quick chips, in their order; "Power" only for a host that can be
    // powered off.
    function chipEntries() {
        const entries = [
            { name: "reconnect", icon: "link", label: "Neu verbinden",
              action: function() { menu.remote.connectTo(menu.remote.connection.serverAddressText) } },
            { name: "switch-server", icon: "qr", label: qsTr("Server wechseln"),
              action: function() { menu.remote.openServerSelection() } },
            { name: "disconnect", icon: "link-off", label: "Remote trennen",
              action: function() { menu.remote.disconnectRemote() } },
            // The host hears first that this remote leaves.
            { name: "standalone", icon: "play", label: "Standalone",
              action: function() { menu.remote.switchToStandalone() } }
        ]
        if (menu.powerShown)
            entries.push({ name: "power", icon: "power", label: "Power", danger: true,
                           action: function() { menu.remote.actions.askPoweroff() } })
        return entries
    }
    // The tap action of an entry: close, then act.
    function entry(action) {
        return function() {
            menu.close()
            action()
        }
    }

    readonly property var layout: TvnRemoteMenu.layout(parent ? parent.width : 430, parent ? parent.height : 900)

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    width: layout.cardWidth
    height: Math.min(body.implicitHeight + topPadding + bottomPadding, layout.cardMaxHeight)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    Overlay.modal: Rectangle {
        objectName: "remote-menu-barrier"
        color: TvnTheme.scrim
        Accessible.role: Accessible.Button
        Accessible.name: "Menü schließen"
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140; easing.type: Easing.InCubic }
        NumberAnimation { property: "scale"; from: 1; to: 0.96; duration: 140; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        radius: TvnTheme.radiusPanel
        color: TvnTheme.sheetFill
        border.width: 1
        border.color: TvnTheme.hairline
    }

    contentItem: Flickable {
        id: scroller
        objectName: "remote-menu-scroller"
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: body
            width: scroller.width - (scrollBar.policy === ScrollBar.AlwaysOn ? scrollBar.width + 4 : 0)
            spacing: 0

            Text {
                objectName: "remote-menu-title"
                width: parent.width
                bottomPadding: 14
                text: qsTr("Remote-Menü")
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
            }
            MenuTile {
                objectName: "remote-menu-tabata"
                width: parent.width
                leadingText: "💪"
                label: qsTr("Power Intervall")
                onTap: menu.specialModesEnabled ? menu.entry(function() { menu.remote.actions.openSpecial("tabata") }) : null
            }
            MenuTile {
                objectName: "remote-menu-sally"
                width: parent.width
                leadingText: "\u2764\uFE0F"
                label: qsTr("Kraft Ausdauer")
                onTap: menu.specialModesEnabled ? menu.entry(function() { menu.remote.actions.openSpecial("sally") }) : null
            }
            Rectangle {
                width: parent.width
                height: 1
                color: TvnTheme.hairline
            }
            Item { width: 1; height: 8 }
            MenuTile {
                objectName: "remote-menu-control-center"
                width: parent.width
                leadingIcon: "tune"
                label: qsTr("Kontrollzentrum")
                onTap: menu.entry(function() { menu.remote.controlCenter.show() })
            }
            MenuTile {
                objectName: "remote-menu-stage-player"
                width: parent.width
                leadingIcon: "award"
                label: "Stage Player"
                badge: "Live"
                onTap: menu.entry(function() { menu.remote.actions.enterStagePlayer() })
            }
            MenuDivider { width: parent.width }
            Item { width: 1; height: 8 }
            // The quick chips in rows of as many as fit, each row centred.
            Column {
                id: chips
                objectName: "remote-menu-chips"
                readonly property var entries: menu.chipEntries()
                readonly property int perRow: Math.max(1, Math.floor((parent.width + 8) / (menu.layout.chipWidth + 8)))
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: Math.ceil(chips.entries.length / chips.perRow)
                    Row {
                        required property int index
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Repeater {
                            model: chips.entries.slice(index * chips.perRow, (index + 1) * chips.perRow)
                            MenuChip {
                                required property var modelData
                                objectName: "remote-menu-chip-" + modelData.name
                                width: menu.layout.chipWidth
                                height: menu.layout.chipHeight
                                iconName: modelData.icon
                                label: modelData.label
                                danger: modelData.danger === true
                                onTap: menu.entry(modelData.action)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "remote-menu-footer"
                width: parent.width
                topPadding: 14
                text: "Tenvaro v3.9"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontCaption
            }
        }
    }
}
