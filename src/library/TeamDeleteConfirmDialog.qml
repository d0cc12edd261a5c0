import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Deleting a team asks for the confirmation word of the active language.
// Answers true only when the word matches and the coach confirms.
Popup {
    id: dialog
    objectName: "team-delete-dialog"
    required property TvnTeamDeleteConfirmState viewModel
    signal done(var result)
    property bool answer: false
    readonly property string word: qsTr("Löschen")
    readonly property real areaWidth: parent ? parent.width : 460
    readonly property real areaHeight: parent ? parent.height : 400

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.max(0, Math.min(460, areaWidth - 32))
    height: Math.min(header.height + form.implicitHeight + 40, areaHeight - 32)
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onOpened: confirmField.focusField()
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }
    function confirm() {
        if (viewModel.confirmed) finish(true)
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: TvnCard { strong: true }

    contentItem: Item {
        BevelBar {
            id: header
            width: parent.width
            title: qsTr("Team löschen")
            actions: [
                HeaderIconButton {
                    objectName: "team-delete-close"
                    iconName: "close"
                    onPressedAction: function() { dialog.finish(false) }
                }
            ]
        }
        Flickable {
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentHeight: form.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: form
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14
                Text {
                    objectName: "team-delete-name"
                    width: parent.width
                    text: dialog.viewModel.teamName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontHeadline
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    text: qsTr("Dieses Team und die zugehörige Datei werden entfernt. Zum Bestätigen bitte %1 eingeben.").arg(dialog.word)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                    lineHeight: 1.15
                }
                TeamDialogField {
                    id: confirmField
                    width: parent.width
                    fieldName: "team-delete-field"
                    label: qsTr("Bestätigung")
                    hint: dialog.word
                    next: false
                    onEdited: function(text) { dialog.viewModel.typed = text }
                    onSubmitted: dialog.confirm()
                }
                RowLayout {
                    width: parent.width
                    spacing: 10
                    TvnButton {
                        objectName: "team-delete-confirm"
                        Layout.fillWidth: true
                        variant: "danger"
                        text: qsTr("Endgültig löschen")
                        enabled: dialog.viewModel.confirmed
                        onClicked: dialog.confirm()
                    }
                    TvnButton {
                        objectName: "team-delete-cancel"
                        variant: "tonal"
                        text: qsTr("Abbrechen")
                        onClicked: dialog.finish(false)
                    }
                }
            }
        }
    }
}
