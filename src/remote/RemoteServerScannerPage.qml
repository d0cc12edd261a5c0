import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tenvaro

// A full-screen page that reads a QR code with the camera or takes a typed
// address, and hands back the text once. Without a camera it shows the
// manual panel; the typed address works the same either way.
Popup {
    id: page
    objectName: "remote-server-scanner"
    property TvnQrScannerState viewModel: null
    signal done(var result)
    property var answer: undefined

    readonly property real windowWidth: parent ? parent.width : 430
    readonly property real windowHeight: parent ? parent.height : 900
    readonly property bool scanning: viewModel ? viewModel.hasScanner : false
    readonly property real columnWidth: Math.min(windowWidth - 32, 560)

    x: 0
    y: 0
    width: windowWidth
    height: windowHeight
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    onClosed: done(answer)

    function submit() {
        if (viewModel) viewModel.finish(addressField.text)
    }

    Connections {
        target: page.viewModel
        function onResult(text) {
            page.answer = text
            page.close()
        }
    }

    Overlay.modal: Rectangle { color: TvnTheme.pageBase }
    background: Rectangle { color: TvnTheme.pageBase }

    contentItem: Item {
        Column {
            id: column
            x: (parent.width - width) / 2
            y: 16
            width: page.columnWidth
            height: parent.height - 32
            spacing: 12

            // Header card: back without a result, and the title.
            Rectangle {
                id: header
                width: parent.width
                height: 60
                radius: TvnTheme.radiusTile
                color: TvnTheme.cardFill
                border.color: TvnTheme.hairline
                AbstractButton {
                    id: backButton
                    objectName: "scanner-back"
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 40
                    implicitHeight: 40
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Zurück")
                    onClicked: page.close()
                    background: Rectangle {
                        radius: TvnTheme.radiusField
                        color: backButton.down ? TvnTheme.tonalPressed : TvnTheme.tintSubtle
                    }
                    contentItem: Item {
                        TvnIcon { anchors.centerIn: parent; name: "back"; size: 20; color: TvnTheme.text }
                    }
                }
                Text {
                    objectName: "scanner-title"
                    anchors.left: backButton.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.viewModel ? page.viewModel.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontTitleSmall
                    font.weight: Font.Bold
                }
            }

            // The camera card fills the free height.
            Rectangle {
                id: cameraCard
                objectName: "scanner-camera-card"
                width: parent.width
                height: Math.max(120, column.height - header.height - inputCard.height - 2 * column.spacing)
                radius: TvnTheme.radiusPanel
                color: TvnTheme.cardFill
                border.color: TvnTheme.hairline
                clip: true

                Loader {
                    id: cameraLoader
                    anchors.fill: parent
                    // The video item only where a camera can be opened.
                    active: page.viewModel !== null && page.viewModel.cameraAvailable()
                    sourceComponent: Item {
                        VideoOutput {
                            id: videoOutput
                            anchors.fill: parent
                            visible: page.scanning
                            fillMode: VideoOutput.PreserveAspectCrop
                        }
                        Component.onCompleted: if (page.viewModel) page.viewModel.startCamera(videoOutput)
                    }
                }

                // The aiming frame lets touches through.
                Rectangle {
                    objectName: "scanner-frame"
                    visible: page.scanning
                    anchors.centerIn: parent
                    width: 230
                    height: 230
                    radius: TvnTheme.radiusCard
                    color: "transparent"
                    border.color: TvnTheme.accentGreen
                    border.width: 3
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -6
                        radius: TvnTheme.radiusCard + 6
                        color: "transparent"
                        border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.25)
                        border.width: 6
                    }
                }

                // Without a camera: the manual panel.
                Column {
                    objectName: "scanner-manual-panel"
                    visible: !page.scanning
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 14
                    TvnIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "network"
                        size: 56
                        color: TvnTheme.accentBlue
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Mit dem Tenvaro-Server verbinden")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontLead
                        font.weight: Font.DemiBold
                    }
                }
            }

            // The input card: hint, address field and the submit button.
            Rectangle {
                id: inputCard
                width: parent.width
                height: inputColumn.implicitHeight + 32
                radius: TvnTheme.radiusPanel
                color: TvnTheme.cardFill
                border.color: TvnTheme.hairline
                Column {
                    id: inputColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        objectName: "scanner-hint"
                        width: parent.width
                        text: page.scanning ? (page.viewModel ? page.viewModel.scanHint : "")
                                            : qsTr("Server-Adresse manuell eingeben.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.textSecondary
                        font.pixelSize: TvnTheme.fontBody
                    }
                    Text {
                        width: parent.width
                        text: page.viewModel ? page.viewModel.manualLabel : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: TvnTheme.textSecondary
                        font.pixelSize: TvnTheme.fontLabel
                        font.weight: Font.DemiBold
                    }
                    TextField {
                        id: addressField
                        objectName: "scanner-address"
                        width: parent.width
                        placeholderText: page.viewModel ? page.viewModel.manualHint : ""
                        placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        color: TvnTheme.text
                        selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
                        selectedTextColor: TvnTheme.onAccent
                        font.pixelSize: TvnTheme.fontBodyLarge
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 10
                        bottomPadding: 10
                        onAccepted: page.submit()
                        background: Rectangle {
                            radius: TvnTheme.radiusControl
                            color: TvnTheme.tintSubtle
                            border.color: addressField.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
                        }
                    }
                    AbstractButton {
                        id: submitButton
                        objectName: "scanner-submit"
                        width: parent.width
                        implicitHeight: 48
                        text: page.viewModel ? page.viewModel.submitLabel : ""
                        onClicked: page.submit()
                        background: Rectangle {
                            radius: TvnTheme.radiusButton
                            color: submitButton.down ? Qt.darker(TvnTheme.accentGreen, 1.2) : TvnTheme.accentGreen
                        }
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 8
                                TvnIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: page.viewModel ? page.viewModel.submitIcon : ""
                                    size: 20
                                    color: TvnTheme.onAccent
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: submitButton.text
                                    textFormat: Text.PlainText
                                    color: TvnTheme.onAccent
                                    font.pixelSize: TvnTheme.fontBodyLarge
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
