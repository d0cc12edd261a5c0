import QtQuick
import QtQuick.Controls
import Tenvaro

// The connected remotes: who is online or when each was last seen, and the
// choice of the master remote. The list is the one loaded before opening; it
// changes only by the reload button, a double tap on an IP chip or a master
// change.
TvnDialogFrame {
    id: dialog
    objectName: "remote-devices-dialog"
    property TvnRemoteAccess access: null
    property var initialRemotes: []
    signal done(var result)

    readonly property real windowWidth: parent ? parent.width : 560
    readonly property real windowHeight: parent ? parent.height : 560
    readonly property alias dialogState: devices

    TvnRemoteDevicesDialogState {
        id: devices
        access: dialog.access
        initialRemotes: dialog.initialRemotes
    }

    anchors.centerIn: parent
    // 560 × 560, never larger than the window less 16 on each side.
    width: Math.max(0, Math.min(560, windowWidth - 32))
    height: Math.max(0, Math.min(560, windowHeight - 32))
    onClosed: done(undefined)

    contentItem: Item {
        // Title bar: reload and close.
        Item {
            id: titleBar
            x: 20
            y: 16
            width: parent.width - 40
            height: 36
            Text {
                anchors.left: parent.left
                anchors.right: reloadButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Verbundene Remotes")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
            }
            AbstractButton {
                id: reloadButton
                objectName: "remote-devices-reload"
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 36
                implicitHeight: 36
                enabled: !devices.loading
                onClicked: devices.reload()
                background: Rectangle {
                    radius: TvnTheme.radiusControl
                    color: reloadButton.down ? TvnTheme.tonalPressed : TvnTheme.tintSubtle
                    opacity: reloadButton.enabled ? 1 : 0.45
                }
                contentItem: Item {
                    TvnIcon { anchors.centerIn: parent; name: "reload"; size: 18; color: TvnTheme.textSecondary }
                }
            }
            AbstractButton {
                id: closeButton
                objectName: "remote-devices-close"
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
            id: messageLine
            objectName: "remote-devices-message"
            x: 20
            anchors.top: titleBar.bottom
            anchors.topMargin: 6
            width: parent.width - 40
            visible: devices.message.length > 0
            text: devices.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontLabel
            font.weight: Font.Bold
        }

        Item {
            id: listArea
            x: 20
            anchors.top: messageLine.visible ? messageLine.bottom : titleBar.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: parent.width - 40

            BusyIndicator {
                objectName: "remote-devices-busy"
                anchors.centerIn: parent
                running: visible
                visible: devices.loading && devices.remotes.count === 0
            }
            Text {
                objectName: "remote-devices-empty"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: !devices.loading && devices.remotes.count === 0
                text: qsTr("Noch keine Remotes verbunden.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontBody
            }

            ListView {
                objectName: "remote-devices-list"
                anchors.fill: parent
                clip: true
                spacing: 8
                model: devices.remotes
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    id: tile
                    required property int index
                    required property string remoteId
                    required property string name
                    required property bool online
                    required property bool master
                    required property string liveIp
                    required property string lastSeenText
                    objectName: "remote-device-" + index
                    width: ListView.view.width
                    height: 64
                    radius: TvnTheme.radiusButton
                    color: TvnTheme.tintFaint
                    border.color: tile.master ? TvnTheme.withAlpha(TvnTheme.pendingAmber, 0.55) : TvnTheme.hairline
                    readonly property bool narrow: width < 400

                    Rectangle {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: TvnTheme.radiusTiny
                        color: tile.online ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                    }
                    Column {
                        x: 34
                        anchors.verticalCenter: parent.verticalCenter
                        width: ipChip.x - x - 8
                        spacing: 3
                        Text {
                            width: parent.width
                            text: tile.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontBodyLarge
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            text: tile.remoteId + " · " + tile.lastSeenText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontCaption
                        }
                    }
                    AbstractButton {
                        id: masterButton
                        objectName: "remote-device-master-" + tile.index
                        anchors.right: ipChip.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        implicitHeight: 34
                        implicitWidth: tile.narrow ? 34 : masterRow.implicitWidth + 20
                        text: tile.master ? "Master" : qsTr("Als Master")
                        onClicked: devices.setMasterAt(tile.index)
                        background: Rectangle {
                            radius: TvnTheme.radiusControl
                            color: tile.master ? TvnTheme.withAlpha(TvnTheme.pendingAmber, masterButton.down ? 0.35 : 0.22)
                                               : (masterButton.down ? TvnTheme.tonalPressed : TvnTheme.tintSubtle)
                        }
                        contentItem: Item {
                            Row {
                                id: masterRow
                                anchors.centerIn: parent
                                spacing: 6
                                TvnIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: tile.master ? "admin-filled" : "admin"
                                    size: 16
                                    color: tile.master ? TvnTheme.pendingAmber : TvnTheme.textSecondary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !tile.narrow
                                    text: masterButton.text
                                    textFormat: Text.PlainText
                                    color: tile.master ? TvnTheme.pendingAmber : TvnTheme.text
                                    font.pixelSize: TvnTheme.fontLabel
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }
                    Rectangle {
                        id: ipChip
                        objectName: "remote-device-ip-" + tile.index
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        height: 28
                        width: Math.min(ipText.implicitWidth + 18, tile.narrow ? 110 : 150)
                        radius: TvnTheme.radiusSmall
                        color: TvnTheme.tint(0.05)
                        border.color: TvnTheme.hairline
                        Text {
                            id: ipText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 12)
                            text: tile.liveIp.length > 0 ? tile.liveIp : "-"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: TvnTheme.accentGreen
                            font.family: "monospace"
                            font.pixelSize: TvnTheme.fontLabel
                        }
                        HoverHandler { id: chipHover }
                        ToolTip.visible: chipHover.hovered
                        ToolTip.text: qsTr("Doppelklick: Live-IP prüfen")
                        TapHandler {
                            onDoubleTapped: devices.checkLiveIp(tile.index)
                        }
                    }
                }
            }
        }
    }
}
