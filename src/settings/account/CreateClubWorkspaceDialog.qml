import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks for the name of a new club. It only collects: the trimmed name of at
// least two characters, or nothing when cancelled.
TvnDialogFrame {
    id: dialog
    objectName: "create-club-dialog"
    signal done(var result)
    property var answer: undefined

    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    onOpened: nameField.field.forceActiveFocus()
    onClosed: done(answer)

    function submit() {
        const name = nameField.field.text.trim()
        if (name.length < 2) return
        answer = name
        close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Verein anlegen")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        AccountTextField {
            id: nameField
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            fieldName: "club-name-field"
            label: qsTr("Vereinsname")
            iconName: "group"
            onSubmitted: dialog.submit()
            maximumLength: 120
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            spacing: 10
            Item { Layout.fillWidth: true }
            TvnButton {
                objectName: "create-club-cancel"
                variant: "tonal"
                text: qsTr("Abbrechen")
                onClicked: dialog.close()
            }
            TvnButton {
                objectName: "create-club-submit"
                variant: "filled"
                text: qsTr("Anlegen")
                onClicked: dialog.submit()
            }
        }
    }
}
