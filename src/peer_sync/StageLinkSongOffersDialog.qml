import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Song versions other hosts hold: take them all, keep the own ones, or ask
// again in ten minutes. It stays open on a tap outside; Escape postpones.
TvnDialogFrame {
    id: dialog
    objectName: "stage-link-offers-dialog"
    required property TvnSongOfferListModel viewModel
    signal done(var result)
    property string answer: ""
    readonly property real areaWidth: parent ? parent.width : 560
    readonly property real areaHeight: parent ? parent.height : 600

    closePolicy: Popup.CloseOnEscape
    width: Math.max(0, Math.min(560, areaWidth - 32))
    height: Math.min(body.implicitHeight + 40, areaHeight - 32)
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(answer === "" ? "postpone" : answer)

    function answerWith(value) {
        answer = value
        close()
    }

    contentItem: ColumnLayout {
        id: body
        spacing: 14
        Text {
            objectName: "stage-link-offers-title"
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.viewModel.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontTitle
            font.weight: Font.Bold
        }
        Flickable {
            objectName: "stage-link-offers-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            implicitHeight: list.implicitHeight
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: list
                width: parent.width
                spacing: 10
                Text {
                    width: parent.width
                    text: qsTr("Diese Dateien unterscheiden sich inhaltlich von den lokalen Versionen:")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                }
                Repeater {
                    model: dialog.viewModel
                    delegate: Text {
                        objectName: "stage-link-offer-" + index
                        required property int index
                        required property string entry
                        width: list.width
                        text: entry
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBody
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            spacing: 10
            layoutDirection: Qt.RightToLeft
            TvnButton {
                objectName: "stage-link-offers-take"
                variant: "filled"
                text: dialog.viewModel.takeLabel
                onClicked: dialog.answerWith("take")
            }
            TvnButton {
                objectName: "stage-link-offers-keep"
                variant: "tonal"
                text: qsTr("Eigene Versionen behalten")
                onClicked: dialog.answerWith("keep")
            }
            TvnButton {
                objectName: "stage-link-offers-later"
                variant: "text"
                text: qsTr("Später (10 Min.)")
                onClicked: dialog.answerWith("postpone")
            }
        }
    }
}
