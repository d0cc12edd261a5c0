import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Sets the analyzer delay. Every choice takes effect at once through the
// relay (the tool rail's launcher); "Fertig" only closes.
Popup {
    id: dialog
    objectName: "audio-sync-dialog"
    property int initialDelayMs: 0
    property QtObject relay: null
    signal done(var result)

    property int currentMs: TvnCutControls.clampAnalyzerDelayMs(initialDelayMs)

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(460 + 48, (parent ? parent.width : 508) - 32)
    padding: 0
    onClosed: done(null)

    // The one update step of presets and stepper.
    function update(ms) {
        const value = TvnCutControls.clampAnalyzerDelayMs(ms)
        currentMs = value
        if (relay)
            relay.report(value)
    }

    Overlay.modal: Rectangle { color: TvnTheme.scrim }
    background: TvnCard { strong: true }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 22
            spacing: 10
            CutStudioIcon { name: "sync"; size: 22; color: TvnTheme.accentGreen }
            Text {
                Layout.fillWidth: true
                text: qsTr("Audio-Synchronisierung")
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 14
            text: qsTr("Kommt der Ton später als die Zeitleiste, den Wert erhöhen. Für Lautsprecher oder Kabel normalerweise 0 ms verwenden.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontBody
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            spacing: 8
            Repeater {
                model: [0, 150, 250, 380]
                delegate: AbstractButton {
                    id: chip
                    required property int modelData
                    readonly property bool selected: modelData === dialog.currentMs
                    objectName: "audio-sync-preset-" + modelData
                    checkable: false
                    Accessible.checked: selected
                    implicitHeight: 34
                    implicitWidth: chipText.implicitWidth + 28
                    onClicked: dialog.update(modelData)
                    background: Rectangle {
                        radius: TvnTheme.radiusControl
                        color: chip.selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22) : TvnTheme.tint(0.05)
                        border.width: 1
                        border.color: chip.selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.8) : TvnTheme.hairline
                    }
                    contentItem: Text {
                        id: chipText
                        text: chip.modelData === 0 ? qsTr("0 ms · Direkt") : chip.modelData + " ms"
                        textFormat: Text.PlainText
                        color: chip.selected ? TvnTheme.accentGreen : TvnTheme.text
                        font.pixelSize: TvnTheme.fontSmall
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        AnalyzerDelayStepper {
            objectName: "audio-sync-stepper"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            valueMs: dialog.currentMs
            onValueEdited: (ms) => dialog.update(ms)
        }
        AbstractButton {
            id: doneButton
            objectName: "audio-sync-done"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 24
            Layout.topMargin: 18
            Layout.bottomMargin: 22
            implicitHeight: 42
            implicitWidth: doneRow.implicitWidth + 36
            onClicked: dialog.close()
            background: Rectangle {
                radius: height / 2
                color: doneButton.down ? Qt.darker(TvnTheme.accentGreen, 1.15) : TvnTheme.accentGreen
            }
            contentItem: Item {
                Row {
                    id: doneRow
                    anchors.centerIn: parent
                    spacing: 6
                    CutStudioIcon { anchors.verticalCenter: parent.verticalCenter; name: "check"; size: 18; color: TvnTheme.onLight }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Fertig")
                        textFormat: Text.PlainText
                        color: TvnTheme.onLight
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
