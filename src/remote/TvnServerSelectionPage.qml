import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Switching hosts: the hosts found on the network, the current one first,
// a typed or scanned address, and the check of the chosen one. The page
// goes once a host has answered, or by back navigation.
Popup {
    id: page
    objectName: "server-selection"
    property TvnServerSelectionPageState viewModel: null
    signal done(var result)
    readonly property bool checking: viewModel ? viewModel.checking : false
    readonly property bool searching: viewModel ? viewModel.searching : false

    x: 0
    y: 0
    width: parent ? parent.width : 430
    height: parent ? parent.height : 900
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    onClosed: {
        if (viewModel) viewModel.leave()
        done(null)
    }

    Connections {
        target: page.viewModel
        function onFinished() { page.close() }
    }

    Overlay.modal: Rectangle { color: TvnTheme.pageBase }
    background: Rectangle { color: TvnTheme.pageBase }

    component ServerTile: AbstractButton {
        id: tile
        property var server: ({})
        width: parent ? parent.width : 0
        implicitHeight: 64
        enabled: !page.checking
        onClicked: page.viewModel.choose(server.uri)
        background: Rectangle {
            radius: TvnTheme.radiusBox
            color: tile.down ? TvnTheme.tonalPressed : tile.hovered ? TvnTheme.tintHover : TvnTheme.tintSubtle
            border.color: TvnTheme.hairline
        }
        contentItem: RowLayout {
            spacing: TvnTheme.spaceMd
            opacity: tile.enabled ? 1 : 0.5
            TvnIcon {
                Layout.leftMargin: TvnTheme.spaceMd
                name: tile.server.current ? "check" : "server"
                size: 24
                color: tile.server.current ? TvnTheme.accentGreen : TvnTheme.accentBlue
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.rightMargin: TvnTheme.spaceMd
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: tile.server.hostName || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBodyLarge
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.server.subtitle || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontSmall
                }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        // The bar: back and the title.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: TvnTheme.cardFill
            border.color: TvnTheme.hairline
            TvnButton {
                id: backButton
                objectName: "server-selection-back"
                variant: "icon"
                iconName: "back"
                tip: qsTr("Zurück")
                x: TvnTheme.spaceSm
                anchors.verticalCenter: parent.verticalCenter
                onClicked: page.close()
            }
            Text {
                anchors.left: backButton.right
                anchors.leftMargin: TvnTheme.spaceMd
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Server wechseln")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitleSmall
                font.weight: Font.Bold
            }
        }
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: content.implicitHeight + 2 * TvnTheme.spaceLg
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: content
                width: Math.min(flick.width - 2 * TvnTheme.spaceLg, 620)
                x: (flick.width - width) / 2
                y: TvnTheme.spaceLg
                spacing: TvnTheme.spaceMd

                Text {
                    width: parent.width
                    text: qsTr("Wähle einen Server im lokalen Netzwerk. Die bisherige Verbindung bleibt bis zum erfolgreichen Wechsel bestehen.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBody
                }
                ServerTile {
                    objectName: "server-current"
                    server: page.viewModel ? page.viewModel.currentEntry : ({})
                }
                Repeater {
                    model: page.viewModel ? page.viewModel.otherEntries : []
                    ServerTile {
                        objectName: "server-other-" + index
                        server: modelData
                    }
                }
                Column {
                    visible: page.searching || page.checking
                    width: parent.width
                    spacing: TvnTheme.spaceSm
                    ProgressBar {
                        width: parent.width
                        indeterminate: true
                    }
                    Text {
                        objectName: "server-selection-progress"
                        width: parent.width
                        text: page.viewModel ? page.viewModel.progressText : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.textSecondary
                        font.pixelSize: TvnTheme.fontSmall
                    }
                }
                Text {
                    objectName: "server-selection-empty"
                    visible: text !== ""
                    width: parent.width
                    text: page.viewModel ? page.viewModel.emptyText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontSmall
                }
                Text {
                    objectName: "server-selection-error"
                    visible: text !== ""
                    width: parent.width
                    text: page.viewModel ? page.viewModel.error : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.alertRed
                    font.pixelSize: TvnTheme.fontSmall
                }
                TvnButton {
                    objectName: "server-selection-search"
                    width: parent.width
                    iconName: "sync"
                    text: qsTr("Erneut suchen")
                    enabled: !page.searching && !page.checking
                    onClicked: page.viewModel.search()
                }
                TvnButton {
                    objectName: "server-selection-qr"
                    width: parent.width
                    iconName: "qr"
                    text: qsTr("QR-Code scannen")
                    enabled: !page.checking
                    onClicked: page.viewModel.scanQr()
                }
                RemoteAddressField {
                    id: address
                    width: parent.width
                    fieldObjectName: "server-selection-address"
                    label: qsTr("Server-Adresse manuell eingeben")
                    fieldEnabled: !page.checking
                    onSubmitted: function(text) { page.viewModel.submit(text) }
                }
                TvnButton {
                    objectName: "server-selection-switch"
                    width: parent.width
                    variant: "filled"
                    iconName: "swap"
                    text: qsTr("Server wechseln")
                    enabled: !page.checking
                    onClicked: page.viewModel.submit(address.text)
                }
            }
        }
    }
}
