import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Choosing the count-master file of the current team from the shared folder,
// after listening to it if wanted, or asking to import one. German only.
// Answers {cmTrack, importFile: false}, {importFile: true}, or nothing.
Popup {
    id: dialog
    objectName: "countmaster-picker-dialog"
    required property TvnCountmasterPickerState viewModel
    signal done(var result)
    property var answer: null
    readonly property real areaWidth: parent ? parent.width : 420
    readonly property real areaHeight: parent ? parent.height : 560

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.max(0, Math.min(420, areaWidth - 32))
    height: Math.max(0, Math.min(560, areaHeight - 32))
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }

    Connections {
        target: dialog.viewModel
        function onSelected(trackPath) { dialog.finish({ cmTrack: trackPath, importFile: false }) }
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: TvnCard { strong: true }

    contentItem: ColumnLayout {
        spacing: 0
        BevelBar {
            Layout.fillWidth: true
            title: qsTr("Countmaster Datei")
            actions: [
                HeaderIconButton {
                    objectName: "countmaster-picker-close"
                    iconName: "close"
                    onPressedAction: function() { dialog.finish(null) }
                }
            ]
        }
        TextField {
            id: search
            objectName: "countmaster-search"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 10
            placeholderText: qsTr("Countmaster Ordner durchsuchen")
            placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.8)
            color: TvnTheme.text
            selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
            selectedTextColor: TvnTheme.onAccent
            font.pixelSize: TvnTheme.fontSmall
            leftPadding: 38
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            onTextEdited: dialog.viewModel.query = text
            background: Rectangle {
                radius: TvnTheme.radiusControl
                color: TvnTheme.tintSubtle
                border.color: search.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
                TvnIcon {
                    x: 11
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 18
                    color: TvnTheme.mutedGrey
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            ListView {
                id: list
                objectName: "countmaster-list"
                anchors.fill: parent
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.viewModel.matches
                ScrollBar.vertical: ScrollBar {}
                delegate: CountmasterFileTile {
                    required property var modelData
                    width: list.width
                    entry: modelData
                    previewing: dialog.viewModel.previewPlaying && dialog.viewModel.previewPath === modelData.filePath
                    onTogglePreview: dialog.viewModel.togglePreview(modelData.filePath)
                    onSelect: dialog.viewModel.selectTrack(modelData.trackPath)
                }
            }
            Text {
                objectName: "countmaster-empty"
                anchors.centerIn: parent
                width: parent.width
                visible: list.count === 0
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Keine Dateien im Countmaster-Ordner")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontBody
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            TvnButton {
                objectName: "countmaster-import"
                Layout.fillWidth: true
                variant: "tonal"
                iconName: "upload"
                text: qsTr("Importieren")
                onClicked: dialog.finish({ importFile: true })
            }
            TvnButton {
                objectName: "countmaster-cancel"
                variant: "tonal"
                text: qsTr("Abbrechen")
                onClicked: dialog.finish(null)
            }
        }
    }
}
