import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// What a team package brings before anything changes: counts, names and the
// music. "Importieren" answers true, "Abbrechen" false; closing it any other
// way (Escape, a tap outside) answers nothing.
Popup {
    id: dialog
    objectName: "team-import-preview"
    property int teamCount: 0
    property var newTeamNames: []
    property var updatedTeamNames: []
    property int mediaFileCount: 0
    property string mediaSizeText: "0 B"
    property int newFileCount: 0
    property int replacedFileCount: 0
    property var mediaFileNames: []
    signal done(var result)

    property var answer: undefined
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 32)
    padding: 0
    onClosed: done(answer)

    function answerWith(value) {
        answer = value
        close()
    }

    Overlay.modal: Rectangle { color: TvnTheme.scrim }
    background: TvnCard { strong: true }

    component PreviewRow: RowLayout {
        property string icon: ""
        property string label: ""
        property string value: ""
        Layout.fillWidth: true
        spacing: 10
        TvnIcon { name: parent.icon; size: 18; color: TvnTheme.textSecondary }
        Text {
            Layout.fillWidth: true
            text: parent.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Bold
        }
        Text {
            text: parent.value
            textFormat: Text.PlainText
            color: TvnTheme.primaryPink
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.DemiBold
        }
    }

    // "<label>: " and the first four names, " +<rest>" for more; two lines at most.
    component PreviewNames: Rectangle {
        property string label: ""
        property var names: []
        Layout.fillWidth: true
        visible: names.length > 0
        implicitHeight: namesText.implicitHeight + 16
        radius: TvnTheme.radiusControl
        color: TvnTheme.tintFaint
        border.color: TvnTheme.hairline
        Text {
            id: namesText
            x: 8
            y: 8
            width: parent.width - 16
            text: parent.label + ": " + parent.names.slice(0, 4).join(", ")
                  + (parent.names.length > 4 ? " +" + (parent.names.length - 4) : "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontSmall
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            Item { implicitHeight: 8 }
            Text {
                objectName: "team-import-preview-title"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                text: qsTr("Team-Paket importieren?")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 8
                PreviewRow { objectName: "preview-row-teams"; icon: "library"; label: "Teams im Paket"; value: String(dialog.teamCount) }
                PreviewRow { objectName: "preview-row-new"; icon: "person"; label: "Neue Teams"; value: String(dialog.newTeamNames.length) }
                PreviewRow { objectName: "preview-row-updated"; icon: "swap"; label: "Werden aktualisiert"; value: String(dialog.updatedTeamNames.length) }
                PreviewRow { objectName: "preview-row-media"; icon: "play"; label: "Musikdateien"; value: dialog.mediaFileCount + " (" + dialog.mediaSizeText + ")" }
                PreviewRow { objectName: "preview-row-new-files"; icon: "check"; label: "Neue Dateien"; value: String(dialog.newFileCount) }
                PreviewRow { objectName: "preview-row-replaced"; icon: "rotate"; label: "Dateien werden ersetzt"; value: String(dialog.replacedFileCount) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 6
                PreviewNames { objectName: "preview-names-new"; label: qsTr("Neu"); names: dialog.newTeamNames }
                PreviewNames { objectName: "preview-names-updated"; label: qsTr("Aktualisiert"); names: dialog.updatedTeamNames }
                PreviewNames { objectName: "preview-names-media"; label: qsTr("Musik"); names: dialog.mediaFileNames }
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                text: qsTr("Bestehende Teams mit gleicher ID und Musikdateien mit gleichem Pfad werden ersetzt. Vor dem Import wird automatisch eine lokale Sicherung erstellt.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 22
                Layout.topMargin: 4
                spacing: 10
                Item { Layout.fillWidth: true }
                AbstractButton {
                    id: cancelButton
                    objectName: "team-import-preview-cancel"
                    text: qsTr("Abbrechen")
                    implicitHeight: 42
                    implicitWidth: cancelText.implicitWidth + 36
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
                    id: importButton
                    objectName: "team-import-preview-import"
                    text: qsTr("Importieren")
                    implicitHeight: 42
                    implicitWidth: importText.implicitWidth + 36
                    onClicked: dialog.answerWith(true)
                    background: Rectangle {
                        radius: height / 2
                        color: importButton.down ? Qt.darker(TvnTheme.primaryPink, 1.15) : TvnTheme.primaryPink
                    }
                    contentItem: Text {
                        id: importText
                        text: importButton.text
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
}
