import QtQuick
import QtQuick.Controls
import Tenvaro

// Remote access: whether other devices can control the music, the QR code of
// the host's address while the server runs, and the action that opens or
// stops the access. What it shows follows the server as it changes.
TvnDialogFrame {
    id: dialog
    objectName: "remote-access-dialog"
    property TvnRemoteAccess access: null
    signal done(var result)

    readonly property var server: access ? access.server : null
    readonly property bool running: server ? server.serverRunning : false
    readonly property bool starting: server ? server.serverStarting : false
    readonly property real windowWidth: parent ? parent.width : 420
    readonly property real windowHeight: parent ? parent.height : 600
    readonly property bool compact: Math.min(windowWidth, windowHeight) < 700
    readonly property real margin: compact ? 16 : 24

    anchors.centerIn: parent
    width: compact ? Math.max(0, Math.min(windowWidth - 32, 380)) : 420
    implicitHeight: Math.min(body.implicitHeight + 2 * margin, windowHeight - 2 * margin)
    onClosed: done(undefined)

    contentItem: Flickable {
        objectName: "remote-access-scroll"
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

            // Title bar with the close button.
            Item {
                width: parent.width
                height: 36
                Text {
                    objectName: "remote-access-title"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Remote-Zugang")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontTitle
                    font.weight: Font.Bold
                }
                AbstractButton {
                    id: closeButton
                    objectName: "remote-access-close"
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

            // Status banner.
            Rectangle {
                objectName: "remote-access-banner"
                width: parent.width
                height: bannerText.implicitHeight + 24
                radius: TvnTheme.radiusButton
                color: dialog.running ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.10) : TvnTheme.tintFaint
                border.color: dialog.running ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.6) : TvnTheme.hairline
                Rectangle {
                    id: bannerDot
                    x: 14
                    y: 17
                    width: 10
                    height: 10
                    radius: TvnTheme.radiusTiny
                    color: dialog.running ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                }
                Column {
                    id: bannerText
                    x: 34
                    y: 12
                    width: parent.width - 48
                    spacing: 4
                    Text {
                        objectName: "remote-access-headline"
                        width: parent.width
                        text: dialog.running
                              ? qsTr("Remote-Zugang ist bereit")
                              : qsTr("Nur dieses Gerät steuert die Musik")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "remote-access-hint"
                        width: parent.width
                        text: dialog.running
                              ? qsTr("Andere Geräte können sich über den QR-Code verbinden.")
                              : qsTr("Öffne den Zugang, wenn ein zweites Gerät steuern soll.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.textSecondary
                        font.pixelSize: TvnTheme.fontSmall
                    }
                }
            }

            // The QR card while the server runs: a tap lists the connected
            // remotes, a double tap reloads the address.
            Rectangle {
                id: qrCard
                objectName: "remote-access-qr-card"
                visible: dialog.running
                width: parent.width
                height: visible ? qrColumn.implicitHeight + 32 : 0
                radius: TvnTheme.radiusTile
                color: TvnTheme.tintFaint
                border.color: TvnTheme.hairline
                readonly property int remoteCount: dialog.server ? dialog.server.remoteOnlineCount : 0
                readonly property string linkStatus: dialog.access ? dialog.access.stageLinkStatus : ""
                readonly property var linkLabels: ({
                    "Synchron": qsTr("Vozad Idod synchron"),
                    "Bereit": qsTr("Vozad Idod verbunden"),
                    "Synchronisiere...": qsTr("Vozad Idod überträgt Daten"),
                    "Entscheidung offen": qsTr("Vozad Idod: Entscheidung offen")
                })
                TapHandler {
                    onSingleTapped: if (dialog.access) dialog.access.openRemoteDevices()
                    onDoubleTapped: if (dialog.access) dialog.access.refreshQrHostInfoLater()
                }
                Column {
                    id: qrColumn
                    y: 16
                    width: parent.width
                    spacing: 6
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 132
                        height: 132
                        radius: TvnTheme.radiusInset
                        color: TvnTheme.onAccent
                        TvnQrCode {
                            objectName: "remote-access-qr"
                            anchors.fill: parent
                            anchors.margins: 8
                            text: dialog.server ? dialog.server.serverUrl : ""
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Remote"
                        textFormat: Text.PlainText
                        color: TvnTheme.accentGreen
                        font.pixelSize: TvnTheme.fontLabel
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "remote-access-address"
                        width: parent.width - 16
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: dialog.server ? dialog.server.serverAddress : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: TvnTheme.text
                        font.family: "monospace"
                        font.pixelSize: TvnTheme.fontTitleSmall
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Scannen zum Verbinden")
                        textFormat: Text.PlainText
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontLabel
                    }
                    Row {
                        objectName: "remote-access-remote-count"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10; height: 10; radius: height / 2
                            color: qrCard.remoteCount > 0 ? TvnTheme.accentGreen : TvnTheme.tint(0.25)
                        }
                        Text {
                            text: qrCard.remoteCount > 0
                                  ? (qrCard.remoteCount === 1 ? qsTr("1 Remote verbunden") : qsTr("%1 Remotes verbunden").arg(qrCard.remoteCount))
                                  : qsTr("Warte auf Remote...")
                            textFormat: Text.PlainText
                            color: TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontLabel
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: qrCard.linkLabels[qrCard.linkStatus] !== undefined
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10; height: 10; radius: height / 2
                            color: qrCard.linkStatus !== "Entscheidung offen" ? TvnTheme.accentGreen : TvnTheme.tint(0.25)
                        }
                        Text {
                            text: qrCard.linkLabels[qrCard.linkStatus] || ""
                            textFormat: Text.PlainText
                            color: TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontLabel
                        }
                    }
                }
            }

            // Placeholder while the server does not run.
            Rectangle {
                objectName: "remote-access-placeholder"
                visible: !dialog.running
                width: parent.width
                height: visible ? placeholderColumn.implicitHeight + 36 : 0
                radius: TvnTheme.radiusTile
                color: TvnTheme.tint(0.03)
                border.color: TvnTheme.hairline
                Column {
                    id: placeholderColumn
                    y: 18
                    x: 16
                    width: parent.width - 32
                    spacing: 8
                    TvnIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "qr"
                        size: 44
                        color: TvnTheme.mutedGrey
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("QR-Code noch nicht verfügbar")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Der Server konnte auf diesem Gerät noch nicht gestartet werden.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontSmall
                    }
                }
            }

            // Open or stop the access.
            AbstractButton {
                id: actionButton
                objectName: "remote-access-action"
                width: parent.width
                implicitHeight: 48
                enabled: dialog.running || !dialog.starting
                text: dialog.running
                      ? qsTr("Remote-Zugang beenden")
                      : dialog.starting
                        ? qsTr("Zugang startet...")
                        : qsTr("Remote-Zugang öffnen")
                readonly property color fill: dialog.running ? TvnTheme.alertRed : TvnTheme.accentGreen
                onClicked: {
                    if (!dialog.access) return
                    if (dialog.running) dialog.access.stopAccess()
                    else dialog.access.openAccess()
                }
                background: Rectangle {
                    radius: TvnTheme.radiusButton
                    color: actionButton.down ? Qt.darker(actionButton.fill, 1.2) : actionButton.fill
                    opacity: actionButton.enabled ? 1 : 0.5
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        TvnIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: dialog.running ? "link-off" : "link"
                            size: 20
                            color: TvnTheme.onAccent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: actionButton.text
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
