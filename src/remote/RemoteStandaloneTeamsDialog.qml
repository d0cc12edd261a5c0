import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Picks a subset of the offered teams. Confirming answers the ids in the
// order they were ticked; "Später" (and a tap outside, when the caller lets
// it) answers nothing. The selection lives only as long as the dialog.
Popup {
    id: dialog
    objectName: "remote-standalone-teams-dialog"
    signal done(var result)

    property TvnTeamSelectionModel viewModel: null
    readonly property TvnTeamSelectionModel selection: viewModel
    property bool dismissible: true

    property var answer: undefined
    readonly property real screenWidth: parent ? parent.width : 1280
    readonly property real screenHeight: parent ? parent.height : 800
    readonly property bool landscape: screenWidth > screenHeight
    readonly property size box: selection ? selection.dialogSizeFor(screenWidth, screenHeight) : Qt.size(360, 420)

    modal: true
    focus: true
    padding: 0
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    anchors.centerIn: parent
    width: box.width
    height: box.height
    onClosed: done(answer)
    Overlay.modal: Rectangle { color: TvnTheme.scrim }
    background: Item {}

    function confirm() {
        if (!selection || selection.selectedCount === 0) return
        answer = selection.selectedIds
        close()
    }

    // The strong card stands on an even ground of its own: the library rows
    // and cut cards of the page must not show through the list of teams.
    contentItem: TvnCard {
        objectName: "teams-dialog-card"
        strong: true
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: TvnTheme.spaceXl
            spacing: TvnTheme.spaceMd

            Text {
                objectName: "teams-dialog-title"
                Layout.fillWidth: true
                text: dialog.selection ? dialog.selection.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontHeadline
                font.weight: Font.Black
            }
            Text {
                objectName: "teams-dialog-message"
                Layout.fillWidth: true
                text: dialog.selection ? dialog.selection.message : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontBody
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "teams-dialog-counter"
                    Layout.fillWidth: true
                    text: dialog.selection ? dialog.selection.counterText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.accentGreen
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.Bold
                }
                TvnButton {
                    objectName: "teams-dialog-toggle-all"
                    variant: "text"
                    text: dialog.selection ? dialog.selection.toggleAllLabel : ""
                    enabled: dialog.selection !== null && dialog.selection.teamCount > 0
                    onClicked: dialog.selection.selectAll()
                }
            }
            GridView {
                id: grid
                objectName: "teams-dialog-grid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The cells carry the gap between columns on their right; the
                // last column's gap lies outside the card's content.
                Layout.rightMargin: -columnSpacing
                clip: true
                readonly property int columns: dialog.landscape ? 2 : 1
                readonly property real rowSpacing: dialog.landscape ? 8 : 0
                readonly property real columnSpacing: dialog.landscape ? 10 : 0
                readonly property real rowHeight: dialog.landscape ? 58 : 82
                cellWidth: Math.floor(width / columns)
                cellHeight: rowHeight + rowSpacing
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.selection
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    id: cell
                    required property int index
                    required property string teamId
                    required property string name
                    required property string category
                    required property bool selected
                    width: grid.cellWidth - grid.columnSpacing
                    height: grid.rowHeight
                    Rectangle {
                        id: tile
                        objectName: "team-tile-" + cell.index
                        anchors.fill: parent
                        anchors.bottomMargin: dialog.landscape ? 0 : 6
                        radius: TvnTheme.radiusField
                        color: cell.selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.16) : TvnTheme.tintFaint
                        border.color: cell.selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.7) : TvnTheme.hairline
                        border.width: 1
                        // Under the checkbox, which reports its own state.
                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.selection.toggleTeam(cell.teamId, !cell.selected)
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: TvnTheme.spaceSm
                            anchors.rightMargin: TvnTheme.spaceMd
                            spacing: TvnTheme.spaceSm
                            CheckBox {
                                objectName: "team-check-" + cell.index
                                checked: cell.selected
                                onToggled: dialog.selection.toggleTeam(cell.teamId, checked === true)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    objectName: "team-name-" + cell.index
                                    Layout.fillWidth: true
                                    text: cell.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: TvnTheme.text
                                    font.pixelSize: TvnTheme.fontBodyLarge
                                    font.weight: Font.Black
                                }
                                Text {
                                    objectName: "team-category-" + cell.index
                                    Layout.fillWidth: true
                                    visible: cell.category !== ""
                                    text: cell.category
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: TvnTheme.mutedGrey
                                    font.pixelSize: TvnTheme.fontLabel
                                }
                            }
                        }
                    }
                }
            }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: TvnTheme.spaceSm
                TvnButton {
                    objectName: "teams-dialog-later"
                    variant: "text"
                    text: qsTr("Später")
                    onClicked: dialog.close()
                }
                TvnButton {
                    objectName: "teams-dialog-confirm"
                    variant: "filled"
                    iconName: "download"
                    text: dialog.selection ? dialog.selection.confirmLabel : ""
                    enabled: dialog.selection !== null && dialog.selection.selectedCount > 0
                    onClicked: dialog.confirm()
                }
            }
        }
    }
}
