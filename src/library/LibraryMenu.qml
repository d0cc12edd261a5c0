import QtQuick
import QtQuick.Controls
import Tenvaro

// The host's main menu, opened over the whole window by the library panel.
// It shows the panel's values as they were when it opened; every entry with
// an action first closes the menu, then calls the panel's callback. A tap
// outside the card closes it. Entries whose callback the host does not give
// are left out (control center, receive teams); the others without one are
// shown dimmed.
Popup {
    id: menu
    objectName: "library-menu"
    property var panel: null
    property bool reorderMode: false

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    // Where the panel ends in the window (negative: the window's bottom). On
    // a phone the bottom navigation lies below the panel and stays in sight.
    property real bottomLimit: -1
    readonly property real areaHeight: !parent ? 600 : bottomLimit > 0 ? Math.min(bottomLimit, parent.height) : parent.height
    width: Math.min(360, (parent ? parent.width : 360) - 36)
    height: Math.min(body.implicitHeight + topPadding + bottomPadding, Math.max(120, areaHeight - 28))
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Math.round((areaHeight - height) / 2)

    function callback(name) {
        const fn = panel ? panel[name] : null
        return typeof fn === "function" ? fn : null
    }
    // The tap action of an entry: close, then act; none without a callback.
    function entry(name, argument) {
        const fn = callback(name)
        if (!fn) return null
        return function() {
            menu.close()
            if (argument === undefined) fn()
            else fn(argument)
        }
    }

    Overlay.modal: Rectangle {
        objectName: "library-menu-barrier"
        color: TvnTheme.scrim
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Menü schließen")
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
        color: TvnTheme.withAlpha(TvnTheme.cardFill, 0.97)
        border.width: 1
        border.color: TvnTheme.hairline
    }

    contentItem: Flickable {
        id: scroller
        objectName: "library-menu-scroller"
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        // Shown whenever the entries do not all fit, so the chips below are
        // seen to be there; the entries keep clear of it.
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: body
            width: scroller.width - (scrollBar.policy === ScrollBar.AlwaysOn ? scrollBar.width + 4 : 0)
            spacing: 0

            MenuTile {
                objectName: "library-menu-tabata"
                width: parent.width
                leadingText: "💪"
                label: qsTr("Power Intervall")
                onTap: menu.entry("onOpenSpecialMode", "tabata")
            }
            MenuTile {
                objectName: "library-menu-sally"
                width: parent.width
                leadingText: "\u2764\uFE0F"
                label: qsTr("Kraft Ausdauer")
                onTap: menu.entry("onOpenSpecialMode", "sally")
            }
            MenuDivider { width: parent.width }
            Item { width: 1; height: 8 }
            MenuTile {
                objectName: "library-menu-control-center"
                visible: menu.callback("onOpenControlCenter") !== null
                width: parent.width
                leadingIcon: "tune"
                label: qsTr("Kontrollzentrum")
                onTap: menu.entry("onOpenControlCenter")
            }
            MenuTile {
                objectName: "library-menu-sort"
                width: parent.width
                leadingIcon: "list"
                label: menu.reorderMode ? qsTr("Sortieren beenden")
                                        : qsTr("Sortieren")
                badge: menu.reorderMode ? qsTr("AN") : ""
                onTap: menu.entry("onToggleReorderMode")
            }
            MenuTile {
                objectName: "library-menu-fullscreen"
                width: parent.width
                leadingIcon: "fullscreen"
                label: qsTr("Vollbild")
                badge: "F11"
                onTap: menu.entry("onToggleFullscreen")
            }
            MenuTile {
                objectName: "library-menu-stage-player"
                width: parent.width
                leadingIcon: "award"
                label: "Stage Player"
                badge: "Live"
                onTap: menu.entry("onEnterStagePlayer")
            }
            MenuTile {
                objectName: "library-menu-remote"
                width: parent.width
                leadingIcon: "link"
                leadingColor: TvnTheme.accentGreen
                label: qsTr("Fernbedienung / Remote")
                onTap: menu.entry("onSelectRemoteMode")
            }
            MenuTile {
                objectName: "library-menu-receive"
                visible: menu.callback("onReceiveTeams") !== null
                width: parent.width
                leadingIcon: "qr"
                label: qsTr("Teams empfangen")
                onTap: menu.entry("onReceiveTeams")
            }
            MenuTile {
                objectName: "library-menu-welcome"
                width: parent.width
                leadingText: "👋"
                label: qsTr("Willkommensbildschirm: An")
            }
            MenuDivider { width: parent.width }
            Text {
                objectName: "library-menu-host-mode"
                width: parent.width
                topPadding: 6
                bottomPadding: 10
                text: qsTr("Host-Modus")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
                font.weight: 700
                font.letterSpacing: 0.6
            }
            Flow {
                id: chips
                // Centred: the rows' common width is what fits of 96 + 8 steps.
                readonly property int perRow: Math.max(1, Math.min(4, Math.floor((parent.width + spacing) / (96 + spacing))))
                width: perRow * 96 + (perRow - 1) * spacing
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                MenuChip {
                    objectName: "library-menu-chip-update"
                    iconName: "download"
                    label: "App Update"
                }
                MenuChip {
                    objectName: "library-menu-chip-remote"
                    iconName: "phone"
                    label: qsTr("Fernbedienung")
                    onTap: menu.entry("onSelectRemoteMode")
                }
                MenuChip {
                    objectName: "library-menu-chip-pair"
                    iconName: "link"
                    label: qsTr("Server koppeln")
                }
                MenuChip {
                    objectName: "library-menu-chip-power"
                    iconName: "power"
                    label: "Power"
                    danger: true
                }
            }
        }
    }
}
