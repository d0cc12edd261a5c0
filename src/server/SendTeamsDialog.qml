import QtQuick
import QtQuick.Controls
import Tenvaro

// The sender's QR code for the selected teams: the receiving host scans it or
// takes the copied address. It shows the address of the moment it opened.
Popup {
    id: dialog
    objectName: "send-teams-dialog"
    property TvnTeamSendOffer viewModel: null
    signal done(var result)

    readonly property real windowWidth: parent ? parent.width : 430
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property bool compact: Math.min(windowWidth, windowHeight) < 700
    readonly property real margin: compact ? 16 : 24
    readonly property real qrSize: compact ? 190 : 220

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: compact ? Math.max(0, Math.min(windowWidth - 32, 390)) : 430
    implicitHeight: Math.min(body.implicitHeight + 2 * margin, windowHeight - 2 * margin)
    padding: 0
    onClosed: done(undefined)

    Overlay.modal: Rectangle { color: "transparent" }

    background: Rectangle {
        radius: TvnTheme.radiusCard
        color: TvnTheme.sheetFill
        border.color: TvnTheme.hairline
    }

    contentItem: Flickable {
        objectName: "send-teams-scroll"
        clip: true
        contentHeight: body.implicitHeight + 2 * dialog.margin
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: dialog.margin
            y: dialog.margin
            width: dialog.width - 2 * dialog.margin
            spacing: dialog.compact ? 12 : 16

            Item {
                width: parent.width
                height: 36
                Text {
                    objectName: "send-teams-title"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Teams senden")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontTitle
                    font.weight: Font.Bold
                }
                AbstractButton {
                    id: closeButton
                    objectName: "send-teams-close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 36
                    implicitHeight: 36
                    onClicked: dialog.close()
                    background: Rectangle {
                        radius: TvnTheme.radiusControl
                        color: closeButton.down ? TvnTheme.tonalPressed : TvnTheme.tintSubtle
                    }
                    contentItem: Item {
                        TvnIcon { anchors.centerIn: parent; name: "close"; size: 18; color: TvnTheme.textSecondary }
                    }
                }
            }

            Text {
                objectName: "send-teams-instruction"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.viewModel ? dialog.viewModel.instruction : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontBody
            }

            Rectangle {
                objectName: "send-teams-qr-square"
                anchors.horizontalCenter: parent.horizontalCenter
                width: dialog.qrSize
                height: dialog.qrSize
                radius: TvnTheme.radiusBox
                color: TvnTheme.onAccent
                TvnQrCode {
                    objectName: "send-teams-qr"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: dialog.viewModel ? dialog.viewModel.payload : ""
                }
            }

            TextEdit {
                objectName: "send-teams-url"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.viewModel ? dialog.viewModel.packageUrl : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: TvnTheme.text
                selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
                selectedTextColor: TvnTheme.onAccent
                font.family: "monospace"
                font.pixelSize: TvnTheme.fontSmall
            }

            AbstractButton {
                id: copyButton
                objectName: "send-teams-copy"
                width: parent.width
                implicitHeight: 48
                text: qsTr("Adresse kopieren")
                onClicked: if (dialog.viewModel) dialog.viewModel.copyAddress()
                background: Rectangle {
                    radius: TvnTheme.radiusButton
                    color: copyButton.down ? TvnTheme.tintStrong : TvnTheme.tonalFill
                    border.color: TvnTheme.hairline
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        TvnIcon { anchors.verticalCenter: parent.verticalCenter; name: "copy"; size: 20; color: TvnTheme.text }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: copyButton.text
                            textFormat: Text.PlainText
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontBodyLarge
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }
}
