import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The coaches tab of the control center: every team as a card with its
// actions, the team-package toolbar for the whole library and a marking mode
// for exporting or sending several teams. It acts on nothing itself: each
// action goes to the sheet. Its texts are German only.
Item {
    id: root
    objectName: "control-center-coaches"
    property var sheet: null
    readonly property TvnTeamCardListModel teams: sheet ? sheet.teams : null
    readonly property int teamCount: teams ? teams.count : 0
    // Short labels, a plainer package box and smaller gaps below 430 high.
    readonly property bool compact: height < 430
    readonly property real gap: compact ? 8 : 12
    readonly property TvnCoachesTabState marking: tabState

    TvnCoachesTabState {
        id: tabState
        teams: root.teams
    }

    // The package toolbar, in the package box of either form. Where there is
    // height to spare its buttons wrap onto more rows, so none is cut at the
    // edge; the short form keeps one row that scrolls sideways.
    component PackageToolbar: Flickable {
        id: bar
        property Item tab: null
        readonly property bool compact: tab !== null && tab.compact
        readonly property int teamCount: tab ? tab.teamCount : 0
        readonly property bool selectionMode: tab !== null && tab.marking.selectionMode
        readonly property bool scrolls: contentWidth > width + 1
        objectName: "coaches-package-toolbar"
        implicitHeight: toolRow.height + (scrolls ? 14 : 0)
        contentWidth: toolRow.width
        contentHeight: toolRow.height
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: bar.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        Flow {
            id: toolRow
            // The width of all buttons in one row.
            readonly property real rowWidth: {
                let total = 0
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible) total += children[i].implicitWidth + (total > 0 ? spacing : 0)
                return total
            }
            width: bar.compact ? rowWidth : bar.width
            spacing: 8
            TvnButton {
                dense: true
                objectName: "coaches-export-all"
                text: bar.compact ? qsTr("Alle") : qsTr("Alle exportieren")
                iconName: "archive"
                enabled: bar.teamCount > 0
                onClicked: bar.tab.sheet.exportTeams()
            }
            TvnButton {
                dense: true
                objectName: "coaches-selection-mode"
                iconName: "check"
                highlighted: bar.selectionMode
                accent: TvnTheme.accentGreen
                enabled: bar.teamCount > 0
                tip: bar.selectionMode ? qsTr("Auswahl beenden") : qsTr("Teams auswählen")
                onClicked: bar.tab.marking.toggleSelectionMode()
            }
            TvnButton {
                dense: true
                objectName: "coaches-import"
                text: bar.compact ? "Import" : qsTr("Importieren")
                iconName: "unarchive"
                onClicked: bar.tab.sheet.importTeamZip()
            }
            TvnButton {
                dense: true
                objectName: "coaches-legacy"
                text: bar.compact ? qsTr("Alt") : qsTr("Alte Daten")
                iconName: "history"
                onClicked: bar.tab.sheet.importLegacyFolder()
            }
            TvnButton {
                dense: true
                objectName: "coaches-send-all"
                text: bar.compact ? qsTr("Senden") : qsTr("An Gerät senden")
                iconName: "send"
                enabled: bar.teamCount > 0
                onClicked: bar.tab.sheet.sendTeams(bar.tab.teams.ids())
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: root.gap

        // Title row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: qsTr("Teams bearbeiten")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: root.compact ? 16 : 19
                font.weight: Font.Bold
            }
            HeaderPrimaryButton {
                objectName: "coaches-new-team"
                label: qsTr("Neues Team")
                onPressedAction: function() { root.sheet.createTeam() }
            }
        }

        ListView {
            id: cards
            objectName: "coaches-team-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.teams
            ScrollBar.vertical: ScrollBar {}
            // The package box above the cards settles its height after the list
            // has placed itself: until the coach scrolls, the list keeps to its
            // top, so the box is never opened half hidden.
            property bool scrolledByUser: false
            onMovementStarted: scrolledByUser = true

            header: Column {
                width: cards.width
                spacing: root.gap
                bottomPadding: root.gap
                // Later: the list must not place itself while it is making the header.
                onHeightChanged: if (!cards.scrolledByUser) Qt.callLater(cards.positionViewAtBeginning)

                // Full form: a section around the toolbar.
                ControlCenterSection {
                    objectName: "coaches-package-box"
                    visible: !root.compact
                    width: parent.width
                    iconName: "box"
                    title: qsTr("Team-Pakete")
                    subtitle: qsTr("Teams, Cuts und Musik sichern oder einlesen")
                    PackageToolbar { width: parent.width; tab: root }
                }
                // Compact form: a framed row.
                Rectangle {
                    objectName: "coaches-package-row"
                    visible: root.compact
                    width: parent.width
                    height: visible ? compactRow.implicitHeight + 16 : 0
                    radius: TvnTheme.radiusButton
                    color: TvnTheme.tint(0.035)
                    border.color: TvnTheme.hairline
                    RowLayout {
                        id: compactRow
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 10
                        TvnIcon { name: "box"; size: 18; color: TvnTheme.accentGreen }
                        Text {
                            text: qsTr("Team-Pakete")
                            textFormat: Text.PlainText
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontBody
                            font.weight: Font.Bold
                        }
                        Loader {
                            Layout.fillWidth: true
                            active: root.compact
                            sourceComponent: PackageToolbar { tab: root }
                        }
                    }
                }

                // The marking bar.
                Rectangle {
                    objectName: "coaches-marking-bar"
                    visible: tabState.selectionMode
                    width: parent.width
                    height: visible ? markRow.implicitHeight + 16 : 0
                    radius: TvnTheme.radiusButton
                    color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.10)
                    border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.45)
                    RowLayout {
                        id: markRow
                        x: 12
                        y: 8
                        width: parent.width - 24
                        spacing: 8
                        Text {
                            objectName: "coaches-marking-label"
                            Layout.fillWidth: true
                            text: tabState.selectionLabel
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: TvnTheme.lightGreen
                            font.pixelSize: TvnTheme.fontBody
                            font.weight: Font.Bold
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-mark-all"
                            variant: "text"
                            text: tabState.allSelected ? qsTr("Leeren") : qsTr("Alle")
                            onClicked: tabState.toggleAllTeams()
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-export-marked"
                            text: "Export"
                            iconName: "upload"
                            enabled: tabState.selectedCount > 0
                            onClicked: root.sheet.exportSelectedTeams(tabState.selectedIds)
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-send-marked"
                            text: qsTr("Senden")
                            iconName: "send"
                            enabled: tabState.selectedCount > 0
                            onClicked: root.sheet.sendTeams(tabState.selectedIds)
                        }
                    }
                }

                Text {
                    objectName: "coaches-empty"
                    visible: root.teamCount === 0
                    width: parent.width
                    topPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Keine Teams geladen.")
                    textFormat: Text.PlainText
                    color: TvnTheme.mutedGrey
                    font.pixelSize: TvnTheme.fontBody
                }
            }

            delegate: Rectangle {
                id: card
                objectName: "coaches-card-" + teamId
                required property string teamId
                required property string name
                required property string category
                required property string info
                readonly property bool marked: tabState.selectedIds.indexOf(teamId) >= 0
                readonly property bool wide: width >= 560

                width: ListView.view.width
                height: cardLayout.implicitHeight + 24
                radius: TvnTheme.radiusBox
                color: marked ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.10) : TvnTheme.tint(0.035)
                border.color: marked ? TvnTheme.accentGreen : TvnTheme.hairline
                border.width: 1

                Item {
                    id: cardLayout
                    x: 14
                    y: 12
                    width: parent.width - 28
                    implicitHeight: card.wide ? Math.max(info.height, actions.height) : info.height + 10 + actions.height

                    Column {
                        id: info
                        width: card.wide ? Math.max(0, cardLayout.width - actions.width - 12) : cardLayout.width
                        y: card.wide ? (cardLayout.height - height) / 2 : 0
                        spacing: 3
                        Text {
                            width: parent.width
                            text: card.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontBodyLarge
                            font.weight: Font.Bold
                        }
                        Text {
                            objectName: "coaches-card-info"
                            width: parent.width
                            text: card.info
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontLabel
                        }
                    }

                    Flow {
                        id: actions
                        // All actions on one line when they fit; else they wrap.
                        readonly property real natural: {
                            let sum = 0
                            let shown = 0
                            for (let i = 0; i < children.length; ++i) {
                                if (!children[i].visible) continue
                                sum += children[i].implicitWidth
                                ++shown
                            }
                            return sum + Math.max(0, shown - 1) * spacing
                        }
                        x: card.wide ? cardLayout.width - width : 0
                        y: card.wide ? (cardLayout.height - height) / 2 : info.height + 10
                        width: card.wide ? Math.min(natural, cardLayout.width * 0.64) : cardLayout.width
                        spacing: 8
                        CheckBox {
                            objectName: "coaches-mark"
                            visible: tabState.selectionMode
                            checked: card.marked
                            onToggled: tabState.toggleTeamSelection(card.teamId, checked === true)
                        }
                        Item {
                            implicitWidth: pill.implicitWidth
                            implicitHeight: 38
                            CategoryPill {
                                id: pill
                                anchors.verticalCenter: parent.verticalCenter
                                category: card.category
                            }
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-export-team"
                            iconName: "upload"
                            highlighted: true
                            accent: TvnTheme.accentGreen
                            tip: qsTr("Dieses Team exportieren")
                            onClicked: root.sheet.exportTeam(card.teamId)
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-season-history"
                            readonly property int archives: root.sheet.seasonArchiveCount(card.teamId)
                            iconName: "history"
                            highlighted: true
                            accent: TvnTheme.accentBlue
                            tip: archives !== 0 ? qsTr("Saisonarchiv (%1)").arg(archives) : qsTr("Saisonarchiv")
                            onClicked: root.sheet.showSeasonHistory(card.teamId)
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-new-season"
                            text: qsTr("Neue Saison")
                            iconName: "sync"
                            onClicked: root.sheet.startNewSeason(card.teamId)
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-edit"
                            text: qsTr("Bearbeiten")
                            iconName: "edit"
                            onClicked: root.sheet.editTeam(card.teamId)
                        }
                        TvnButton {
                            dense: true
                            objectName: "coaches-delete"
                            iconName: "delete"
                            highlighted: true
                            accent: TvnTheme.alertRed
                            tip: qsTr("Team löschen")
                            onClicked: root.sheet.deleteTeam(card.teamId)
                        }
                    }
                }
            }
        }
    }
}
