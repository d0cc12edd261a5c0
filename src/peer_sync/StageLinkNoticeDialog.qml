import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The last Vozad Idod notice, shown again whenever the coach asks for it.
TvnDialogFrame {
    id: dialog
    objectName: "stage-link-notice-dialog"
    property string title: ""
    property string message: ""
    signal done(var result)
    readonly property real areaWidth: parent ? parent.width : 480
    readonly property real areaHeight: parent ? parent.height : 400

    width: Math.max(0, Math.min(480, areaWidth - 32))
    height: Math.min(body.implicitHeight + 40, areaHeight - 32)
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(true)

    contentItem: ColumnLayout {
        id: body
        spacing: 14
        Text {
            objectName: "stage-link-notice-title"
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            objectName: "stage-link-notice-message"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBody
        }
        TvnButton {
            objectName: "stage-link-notice-close"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            variant: "filled"
            text: qsTr("Schließen")
            onClicked: dialog.close()
        }
    }
}
