import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// A question with a plain "no" and a filled "yes". Closing it any other way
// (Escape, a tap outside) answers nothing.
Popup {
    id: dialog
    objectName: "confirm-dialog"
    property string title: ""
    property string message: ""
    property string cancelLabel: ""
    property string confirmLabel: ""
    property bool destructive: false
    property bool confirmAccentGreen: false
    // A colour of its own for the card; empty: the kit's card.
    property string cardColor: ""
    signal done(var result)

    property var answer: undefined
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    padding: 0
    onClosed: done(answer === true)

    function answerWith(value) {
        answer = value
        close()
    }

    Overlay.modal: Rectangle { color: TvnTheme.scrim }

    background: Item {
        TvnCard { anchors.fill: parent; strong: true; visible: dialog.cardColor === "" }
        Rectangle {
            objectName: "confirm-dialog-background"
            anchors.fill: parent
            visible: dialog.cardColor !== ""
            radius: TvnTheme.radiusCard
            color: dialog.cardColor !== "" ? dialog.cardColor : "transparent"
            border.color: TvnTheme.hairline
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Item { implicitHeight: 8 }
        Text {
            objectName: "confirm-dialog-title"
            Layout.fillWidth: true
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
            objectName: "confirm-dialog-message"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBodyLarge
            lineHeight: 1.15
        }
        GridLayout {
            id: buttonRow
            // Two long labels on a narrow screen stack.
            readonly property bool fits: cancelButton.implicitWidth + confirmButton.implicitWidth + 10 <= dialog.width - 48
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            Layout.topMargin: 6
            columns: fits ? 3 : 1
            flow: GridLayout.LeftToRight
            columnSpacing: 10
            rowSpacing: 10
            Item { Layout.fillWidth: true; visible: buttonRow.fits }
            AbstractButton {
                id: cancelButton
                objectName: "confirm-dialog-cancel"
                text: dialog.cancelLabel
                implicitHeight: 42
                implicitWidth: cancelText.implicitWidth + 36
                Layout.fillWidth: !buttonRow.fits
                onClicked: dialog.answerWith(false)
                background: Rectangle {
                    radius: height / 2
                    color: cancelButton.down ? TvnTheme.tint(0.10) : TvnTheme.tintFaint
                    border.color: TvnTheme.hairline
                }
                contentItem: Text {
                    id: cancelText
                    text: cancelButton.text
                    textFormat: Text.PlainText
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            AbstractButton {
                id: confirmButton
                objectName: "confirm-dialog-confirm"
                text: dialog.confirmLabel
                implicitHeight: 42
                implicitWidth: confirmText.implicitWidth + 36
                Layout.fillWidth: !buttonRow.fits
                onClicked: dialog.answerWith(true)
                readonly property color fill: dialog.destructive ? TvnTheme.alertRed
                                   : dialog.confirmAccentGreen ? TvnTheme.accentGreen : TvnTheme.primaryPink
                background: Rectangle {
                    radius: height / 2
                    color: confirmButton.down ? Qt.darker(confirmButton.fill, 1.15) : confirmButton.fill
                }
                contentItem: Text {
                    id: confirmText
                    text: confirmButton.text
                    textFormat: Text.PlainText
                    color: TvnTheme.onAccent
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
