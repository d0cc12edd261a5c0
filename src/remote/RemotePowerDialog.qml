import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The power question of the remote, shown at the same time on the host. A
// tap outside keeps it open: a shut-down is not answered by a stray touch.
// It answers "cancel", "reboot" or "poweroff"; Escape answers nothing, which
// the caller takes as "cancel".
TvnDialogFrame {
    id: dialog
    objectName: "remote-power-dialog"
    signal done(var result)

    property var answer: undefined
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    onClosed: done(answer)

    function answerWith(value) {
        answer = value
        close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Item { implicitHeight: 8 }
        Text {
            objectName: "remote-power-title"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("PC herunterfahren")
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
            text: qsTr("Diese Anzeige wird gleichzeitig am Server-PC angezeigt.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBodyLarge
            lineHeight: 1.15
        }
        // Right-aligned; on a narrow phone the buttons wrap onto a second line.
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            Layout.topMargin: 6
            spacing: 10
            layoutDirection: Qt.RightToLeft
            TvnButton {
                objectName: "remote-power-poweroff"
                variant: "danger"
                text: qsTr("Herunterfahren")
                onClicked: dialog.answerWith("poweroff")
            }
            TvnButton {
                objectName: "remote-power-reboot"
                variant: "tonal"
                text: qsTr("Neustart")
                onClicked: dialog.answerWith("reboot")
            }
            TvnButton {
                objectName: "remote-power-cancel"
                variant: "tonal"
                text: qsTr("Abbrechen")
                onClicked: dialog.answerWith("cancel")
            }
        }
    }
}
