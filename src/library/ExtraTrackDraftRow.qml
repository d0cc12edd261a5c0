import QtQuick
import QtQuick.Controls
import Tenvaro

// One extra-track draft: its name (written into the draft as typed), the file
// button with the draft's file state, and remove.
Column {
    id: row
    required property TvnExtraTrackDraftItem draft
    signal pick()
    signal remove()
    signal changed()

    spacing: 8

    TeamDialogField {
        id: nameField
        width: parent.width
        compact: true
        label: "Name"
        hint: qsTr("z.B. Einmarsch")
        fieldName: "extra-track-name-" + row.draft.draftId
        // Seeded once; the typed text lives in the draft.
        Component.onCompleted: text = row.draft.name
        onEdited: function(text) {
            row.draft.name = text
            row.changed()
        }
    }
    Row {
        width: parent.width
        spacing: 8
        TvnButton {
            objectName: "extra-track-pick-" + row.draft.draftId
            variant: "outlined"
            iconName: "music-note"
            width: parent.width - removeButton.width - parent.spacing
            text: row.draft.fileStatus
            onClicked: row.pick()
        }
        TvnButton {
            id: removeButton
            objectName: "extra-track-remove-" + row.draft.draftId
            variant: "tonal"
            iconName: "delete"
            leftPadding: 12
            rightPadding: 12
            implicitWidth: 42
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTr("Löschen")
            onClicked: row.remove()
        }
    }
}
