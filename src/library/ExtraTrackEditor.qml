import QtQuick
import QtQuick.Controls
import Tenvaro

// The extra tracks of a team dialog: a framed box with "Add" and one row per
// draft, or a hint while there is none.
Rectangle {
    id: editor
    required property TvnDraftListModel drafts
    signal add()
    signal pick(TvnExtraTrackDraftItem draft)
    signal remove(TvnExtraTrackDraftItem draft)
    signal changed()

    implicitHeight: column.implicitHeight + 28
    radius: TvnTheme.radiusButton
    color: TvnTheme.tint(0.025)
    border.color: TvnTheme.hairline

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        Item {
            width: parent.width
            height: addButton.implicitHeight
            Text {
                anchors.left: parent.left
                anchors.right: addButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Einspieler")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
            }
            TvnButton {
                id: addButton
                objectName: "extra-track-add"
                anchors.right: parent.right
                variant: "tonal"
                iconName: "plus"
                implicitHeight: 36
                text: qsTr("Hinzufügen")
                onClicked: editor.add()
            }
        }
        Text {
            objectName: "extra-track-hint"
            visible: editor.drafts.count === 0
            width: parent.width
            text: qsTr("Lege zusätzliche Musikstücke wie Einmarsch, Ausmarsch oder Zugabe an.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontLabel
        }
        Repeater {
            model: editor.drafts
            delegate: ExtraTrackDraftRow {
                required property var model
                width: column.width
                draft: model.draft
                onPick: editor.pick(draft)
                onRemove: editor.remove(draft)
                onChanged: editor.changed()
            }
        }
    }
}
