import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks whom to give access to a club and with which role. It only collects:
// { email (trimmed), role }, or nothing when cancelled. "Admin" is offered
// to the club's owner only.
TvnDialogFrame {
    id: dialog
    objectName: "add-club-member-dialog"
    signal done(var result)
    property string workspaceName: ""
    property bool allowAdmin: false
    property var answer: undefined
    property string role: "trainer"
    readonly property bool emailValid: TvnAccount.isValidEmail(emailField.field.text.trim())
    readonly property var roles: {
        const list = [
            { text: "Coach", value: "trainer" },
            { text: qsTr("Techniker"), value: "technician" },
            { text: qsTr("Lesezugang"), value: "viewer" }
        ]
        if (allowAdmin) list.push({ text: "Admin", value: "admin" })
        return list
    }

    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    onOpened: emailField.field.forceActiveFocus()
    onClosed: done(answer)

    function submit() {
        if (!emailValid) return
        answer = { email: emailField.field.text.trim(), role: role }
        close()
    }

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Zugang hinzufügen")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            objectName: "club-member-club-name"
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.workspaceName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Bold
        }
        AccountTextField {
            id: emailField
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            fieldName: "club-member-email-field"
            label: qsTr("Bestätigte E-Mail")
            iconName: "mail"
            email: true
            onSubmitted: dialog.submit()
        }
        Column {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: TvnTheme.spaceXs
            Text {
                width: parent.width
                text: qsTr("Rolle")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontLabel
                font.weight: Font.DemiBold
            }
            ComboBox {
                id: roleBox
                objectName: "club-member-role-field"
                width: parent.width
                model: dialog.roles
                textRole: "text"
                valueRole: "value"
                currentIndex: Math.max(0, indexOfValue(dialog.role))
                onActivated: dialog.role = currentValue ? currentValue : "trainer"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            spacing: 10
            Item { Layout.fillWidth: true }
            TvnButton {
                objectName: "club-member-cancel"
                variant: "tonal"
                text: qsTr("Abbrechen")
                onClicked: dialog.close()
            }
            TvnButton {
                objectName: "club-member-submit"
                variant: "filled"
                iconName: "person-add"
                text: qsTr("Hinzufügen")
                enabled: dialog.emailValid
                onClicked: dialog.submit()
            }
        }
    }
}
