import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks for the name this device shows at a host. A tap outside keeps it
// open; "Speichern" and the done key answer the trimmed name, never a blank
// one; "Abbrechen" answers nothing.
TvnDialogFrame {
    id: dialog
    objectName: "remote-name-dialog"
    signal done(var result)

    property var answer: undefined
    readonly property string trimmedName: nameField.text.trim()
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    onOpened: nameField.field.forceActiveFocus()
    onClosed: done(answer)

    function save() {
        if (trimmedName === "") return
        answer = trimmedName
        close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Item { implicitHeight: 8 }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Remote benennen")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Gib diesem Gerät einen Namen, damit es am Server eindeutig angezeigt wird.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBodyLarge
            lineHeight: 1.15
        }
        TeamDialogField {
            id: nameField
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            fieldName: "remote-name-field"
            label: qsTr("Remote-Name")
            hint: qsTr("z.B. Tablet Trainer 1")
            next: false
            onSubmitted: dialog.save()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            Layout.topMargin: 6
            spacing: 10
            Item { Layout.fillWidth: true }
            TvnButton {
                objectName: "remote-name-cancel"
                variant: "tonal"
                text: qsTr("Abbrechen")
                onClicked: dialog.close()
            }
            TvnButton {
                objectName: "remote-name-save"
                variant: "pill"
                text: qsTr("Speichern")
                onClicked: dialog.save()
            }
        }
    }
}
