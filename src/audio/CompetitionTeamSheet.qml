import QtQuick
import QtQuick.Controls
import Tenvaro

// The Stage Player's team chooser: one large card per team, the current one
// marked. Answers the id of the team tapped, or nothing when closed otherwise.
Popup {
    id: sheet
    objectName: "stage-team-sheet"
    property var teams: []
    property string currentTeamId: ""
    property real systemBottomInset: 0
    signal done(var result)
    property var answer: undefined
    readonly property real areaWidth: parent ? parent.width : 0
    readonly property real areaHeight: parent ? parent.height : 0
    readonly property bool landscape: areaWidth > areaHeight
    readonly property int count: teams ? teams.length : 0

    x: 0
    y: 0
    width: areaWidth
    height: areaHeight
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: done(answer)
    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: Item {}

    function choose(id) {
        answer = id
        close()
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close()
        }
        TvnSheet {
            id: frame
            anchors.fill: parent
            sheetWidth: sheet.areaWidth
            sheetHeight: sheet.areaHeight
            bottomInset: sheet.systemBottomInset
            CompetitionSheetHeader {
                width: frame.contentWidth
                title: "Teams"
            }
            Item { width: 1; height: 14 }
            Text {
                objectName: "stage-team-sheet-empty"
                visible: sheet.count === 0
                width: frame.contentWidth
                text: qsTr("Keine Teams geladen.")
                wrapMode: Text.Wrap
                font.pixelSize: TvnTheme.fontBodyLarge
                color: TvnTheme.mutedGrey
            }
            Flow {
                id: grid
                objectName: "stage-team-grid"
                visible: sheet.count > 0
                width: frame.contentWidth
                readonly property int columns: TvnStagePlayerRules.teamSheetColumns(sheet.landscape, width)
                readonly property real gap: sheet.landscape ? 10 : 9
                spacing: gap
                Repeater {
                    model: sheet.teams
                    CompetitionTeamCard {
                        required property var modelData
                        required property int index
                        objectName: "stage-team-card-" + index
                        width: sheet.landscape ? Math.floor((grid.width - (grid.columns - 1) * 10) / grid.columns) : grid.width
                        team: modelData
                        selected: modelData.id === sheet.currentTeamId
                        odd: index % 2 === 1
                        compact: sheet.landscape
                        onTapped: sheet.choose(modelData.id)
                    }
                }
            }
        }
    }
}
