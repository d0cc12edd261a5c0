import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// A new season: the season to archive, the new season's label and the typed
// confirmation word. Answers true only while the word matches; a tap outside
// does not close it.
Popup {
    id: dialog
    objectName: "season-archive-dialog"
    required property TvnSeasonArchiveConfirmState viewModel
    signal done(var result)
    property bool answer: false
    readonly property real areaWidth: parent ? parent.width : 500
    readonly property real areaHeight: parent ? parent.height : 600

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.max(0, Math.min(500, areaWidth - 32))
    height: Math.min(header.height + form.implicitHeight + 40, areaHeight - 32)
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onOpened: confirmField.focusField()
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }
    function submit() {
        if (viewModel.confirmed) finish(true)
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: TvnCard { strong: true }

    contentItem: Item {
        BevelBar {
            id: header
            width: parent.width
            title: qsTr("Neue Saison")
            actions: [
                HeaderIconButton {
                    objectName: "season-archive-close"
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
                    objectName: "season-archive-team"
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
                    text: qsTr("Hauptlied, Einspieler und Cuts werden als ZIP archiviert und anschließend aus der aktuellen Saison entfernt. Countmaster bleibt erhalten.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                    lineHeight: 1.15
                }
                TeamDialogField {
                    width: parent.width
                    fieldName: "season-archive-label"
                    label: qsTr("Zu archivierende Saison")
                    text: dialog.viewModel.archiveLabel
                    onEdited: function(text) { dialog.viewModel.archiveLabel = text }
                }
                TeamDialogField {
                    width: parent.width
                    fieldName: "season-new-label"
                    label: qsTr("Neue Saison")
                    text: dialog.viewModel.newSeasonLabel
                    onEdited: function(text) { dialog.viewModel.newSeasonLabel = text }
                }
                TeamDialogField {
                    id: confirmField
                    width: parent.width
                    fieldName: "season-archive-confirm-field"
                    label: qsTr("Bestätigung")
                    hint: dialog.viewModel.confirmWord
                    next: false
                    onEdited: function(text) { dialog.viewModel.typed = text }
                    onSubmitted: dialog.submit()
                }
                RowLayout {
                    width: parent.width
                    spacing: 10
                    TvnButton {
                        objectName: "season-archive-submit"
                        Layout.fillWidth: true
                        variant: "filled"
                        iconName: "history"
                        text: qsTr("Saison archivieren")
                        enabled: dialog.viewModel.confirmed
                        onClicked: dialog.submit()
                    }
                    TvnButton {
                        objectName: "season-archive-cancel"
                        variant: "tonal"
                        text: qsTr("Abbrechen")
                        onClicked: dialog.finish(false)
                    }
                }
            }
        }
    }
}
