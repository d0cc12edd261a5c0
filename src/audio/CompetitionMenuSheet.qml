import QtQuick
import QtQuick.Controls
import Tenvaro

// The Stage Player's menu: Teams, the quick guide and the way back to the
// main view as large cards, and the quick settings. It is made from the
// screen's values when it opens and does not follow them afterwards; each
// card closes the sheet first, then reports.
Popup {
    id: sheet
    objectName: "stage-menu-sheet"
    // The quick settings' values by name, as CompetitionQuickSettings takes them.
    property var settings: ({})
    property bool showQuickSettings: true
    property real systemBottomInset: 0
    signal openTeams()
    signal openGuide()
    signal exitChosen()
    signal settingEdited(string name, var value)
    readonly property real areaWidth: parent ? parent.width : 0
    readonly property real areaHeight: parent ? parent.height : 0
    readonly property var form: TvnStagePlayerRules.menuForm(areaWidth, areaHeight)
    readonly property bool compactMenu: form.compact
    readonly property bool settingsShown: showQuickSettings || fadeOutSeconds > 0
    readonly property int fadeOutSeconds: settings && settings.extraTrackFadeOutSeconds !== undefined
                                          ? settings.extraTrackFadeOutSeconds
                                          : TvnPlaybackSettingLimits.of("extraTrackFadeOutSeconds").fallback

    parent: Overlay.overlay
    x: 0
    y: 0
    width: areaWidth
    height: areaHeight
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: destroy()
    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: Item {}

    function choose(action) {
        close()
        action()
    }

    contentItem: Item {
        // A tap above the card closes the sheet.
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close()
        }
        TvnSheet {
            id: frame
            anchors.fill: parent
            heightFactor: sheet.form.heightFactor
            sheetWidth: sheet.areaWidth
            sheetHeight: sheet.areaHeight
            bottomInset: sheet.systemBottomInset
            CompetitionSheetHeader {
                width: frame.contentWidth
                title: qsTr("Bearbeiten")
                compact: sheet.compactMenu
            }
            Item { width: 1; height: sheet.compactMenu ? 10 : 14 }
            Loader {
                width: frame.contentWidth
                sourceComponent: sheet.compactMenu ? compactLayout : columnLayout
            }
        }
    }

    Component {
        id: teamsCard
        CompetitionMenuCard {
            objectName: "stage-menu-teams"
            icon: "person"
            title: "Teams"
            subtitle: qsTr("Team wechseln und bereit machen")
            primary: !sheet.compactMenu
            compact: sheet.compactMenu
            onTapped: sheet.choose(sheet.openTeams)
        }
    }
    Component {
        id: guideCard
        CompetitionMenuCard {
            objectName: "stage-menu-guide"
            glyph: "?"
            title: qsTr("Kurzanleitung")
            subtitle: qsTr("Stage Player kurz ausprobieren")
            compact: sheet.compactMenu
            onTapped: sheet.choose(sheet.openGuide)
        }
    }
    Component {
        id: exitCard
        CompetitionMenuCard {
            objectName: "stage-menu-exit"
            icon: "back"
            title: qsTr("Hauptansicht")
            subtitle: qsTr("Normale Steuerung öffnen")
            compact: sheet.compactMenu
            onTapped: sheet.choose(sheet.exitChosen)
        }
    }
    Component {
        id: settings
        CompetitionQuickSettings {
            objectName: "stage-quick-settings"
            settings: sheet.settings
            showSwitches: sheet.showQuickSettings
            onSettingEdited: function(name, value) { sheet.settingEdited(name, value) }
        }
    }

    Component {
        id: columnLayout
        Column {
            objectName: "stage-menu-column"
            spacing: 10
            Loader { width: parent.width; sourceComponent: teamsCard }
            Loader { width: parent.width; sourceComponent: settings; active: sheet.settingsShown; visible: active }
            Loader { width: parent.width; sourceComponent: guideCard }
            Loader { width: parent.width; sourceComponent: exitCard }
        }
    }
    Component {
        id: compactLayout
        Item {
            objectName: "stage-menu-row"
            readonly property real cardsWidth: sheet.settingsShown ? (width - 10) / 3 : width
            implicitHeight: Math.max(cards.implicitHeight, settingsPlace.implicitHeight)
            Column {
                id: cards
                objectName: "stage-menu-cards"
                width: parent.cardsWidth
                spacing: 8
                Loader { width: parent.width; sourceComponent: teamsCard }
                Loader { width: parent.width; sourceComponent: guideCard }
                Loader { width: parent.width; sourceComponent: exitCard }
            }
            Loader {
                id: settingsPlace
                objectName: "stage-menu-settings-place"
                x: parent.cardsWidth + 10
                width: parent.width - x
                active: sheet.settingsShown
                sourceComponent: settings
            }
        }
    }
}
