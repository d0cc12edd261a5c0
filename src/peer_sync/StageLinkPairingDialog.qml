import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks whether to connect a host discovery found. A tap outside keeps it
// open: connecting is a choice, not something a stray touch decides. It
// answers "decline", "session" or "automatic"; Escape answers nothing, which
// the host takes as a decline.
TvnDialogFrame {
    id: dialog
    objectName: "stage-link-pairing-dialog"
    property string hostName: ""
    property string address: ""
    // The host gave a server id: only then can it be remembered.
    property bool allowAutomatic: false
    signal done(var result)

    property var answer: undefined
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(600, (parent ? parent.width : 600) - 32)
    onClosed: done(answer)

    function answerWith(value) {
        answer = value
        close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Item { implicitHeight: 8 }
        Text {
            objectName: "stage-link-pairing-title"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Stage-Link-Host gefunden")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            objectName: "stage-link-pairing-message"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: qsTr("Möchtest du dich mit %1 (%2) verbinden? 'Verbinden' gilt bis zum nächsten App-Start. 'Wenn verfügbar verbinden' verbindet diesen Host künftig automatisch; unter Vozad Idod kannst du das wieder aufheben.")
                  .arg(dialog.hostName).arg(dialog.address)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBodyLarge
            lineHeight: 1.15
        }
        // Right-aligned; on a narrow phone the buttons wrap onto more lines.
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            Layout.topMargin: 6
            spacing: 10
            layoutDirection: Qt.RightToLeft
            TvnButton {
                objectName: "stage-link-pairing-automatic"
                variant: "filled"
                iconName: "sync"
                enabled: dialog.allowAutomatic
                text: qsTr("Wenn verfügbar verbinden")
                onClicked: dialog.answerWith("automatic")
            }
            TvnButton {
                objectName: "stage-link-pairing-session"
                variant: "tonal"
                iconName: "link"
                text: qsTr("Verbinden")
                onClicked: dialog.answerWith("session")
            }
            TvnButton {
                objectName: "stage-link-pairing-decline"
                variant: "text"
                text: qsTr("Nein")
                onClicked: dialog.answerWith("decline")
            }
        }
    }
}
