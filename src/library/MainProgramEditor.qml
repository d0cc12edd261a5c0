import QtQuick
import QtQuick.Controls
import Tenvaro

// The two main programs of a team: per draft a heading, its name (written
// into the draft as typed) and its song. German in both languages.
Column {
    id: editor
    required property TvnDraftListModel programs
    signal pickTrack(TvnMainProgramDraftItem draft)
    signal changed()

    spacing: 12

    Repeater {
        model: editor.programs
        delegate: Column {
            id: block
            required property var model
            required property int index
            readonly property TvnMainProgramDraftItem draft: model.draft
            width: editor.width
            spacing: 8
            Rectangle {
                visible: block.index > 0
                width: parent.width
                height: 1
                color: TvnTheme.hairline
            }
            Text {
                width: parent.width
                text: qsTr("Hauptprogramm %1").arg(block.index + 1)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontSmall
                font.weight: Font.Bold
            }
            TeamDialogField {
                width: parent.width
                label: block.index === 0 ? qsTr("Programmname") : qsTr("Zweites Programm")
                hint: block.index === 0 ? qsTr("z. B. Garde") : qsTr("z. B. Showtanz")
                capitalizeWords: true
                fieldName: "main-program-name-" + block.draft.draftId
                Component.onCompleted: text = block.draft.name
                onEdited: function(text) {
                    block.draft.name = text
                    editor.changed()
                }
            }
            TeamEditActionRow {
                objectName: "main-program-pick-" + block.draft.draftId
                width: parent.width
                iconName: "audio-file"
                title: qsTr("Lied auswählen")
                subtitle: block.draft.fileStatus
                onTap: function() { editor.pickTrack(block.draft) }
            }
        }
    }
}
