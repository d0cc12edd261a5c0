import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks for the name this device shows at a host. A tap outside keeps it
// open; "Speichern" and the done key answer the trimmed name, never a blank
// one; "Abbrechen" answers nothing.
Popup {
    id: dialog
    objectName: "remote-name-dialog"
    signal done(var result)

    property var answer: undefined
    readonly property string trimmedName: nameField.text.trim()
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    padding: 0
    onOpened: nameField.field.forceActiveFocus()
    onClosed: done(answer)

    function save() {
        if (trimmedName === "") return
        answer = trimmedName
        close()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    background: TvnCard { strong: true }

    contentItem: ColumnLayout {
        spacing: 14
        Item { implicitHeight: 8 }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: "Remote benennen"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnColors.text
            font.pixelSize: 19
            font.weight: Font.Bold
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: "Gib diesem Gerät einen Namen, damit es am Server eindeutig angezeigt wird."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnColors.textSecondary
            font.pixelSize: 15
            lineHeight: 1.15
        }
        TeamDialogField {
            id: nameField
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            fieldName: "remote-name-field"
            label: "Remote-Name"
            hint: "z.B. Tablet Trainer 1"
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
            AbstractButton {
                id: cancelButton
                objectName: "remote-name-cancel"
                text: "Abbrechen"
                implicitHeight: 42
                implicitWidth: cancelText.implicitWidth + 36
                onClicked: dialog.close()
                background: Rectangle {
                    radius: height / 2
                    color: cancelButton.down ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.04)
                    border.color: TvnColors.hairline
                }
                contentItem: Text {
                    id: cancelText
                    text: cancelButton.text
                    textFormat: Text.PlainText
                    color: TvnColors.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            AbstractButton {
                id: saveButton
                objectName: "remote-name-save"
                text: "Speichern"
                implicitHeight: 42
                implicitWidth: saveText.implicitWidth + 36
                onClicked: dialog.save()
                background: Rectangle {
                    radius: height / 2
                    color: saveButton.down ? Qt.darker(TvnColors.primaryPink, 1.15) : TvnColors.primaryPink
                }
                contentItem: Text {
                    id: saveText
                    text: saveButton.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
