import QtQuick
import QtQuick.Controls
import Tenvaro

// The host's power dialog over the whole window: 30 seconds to cancel,
// restart or shut down, after which the host shuts down. Every button and the
// backdrop send at most one choice.
Item {
    id: overlay
    objectName: "power-overlay"
    property TvnPowerControl power: null
    readonly property string source: power ? power.powerDialogSource.trim() : ""
    readonly property bool compact: Math.min(width, height) < 560

    TvnPowerOverlayState {
        id: countdown
        power: overlay.power
    }
    readonly property alias countdownState: countdown
    Component.onCompleted: countdown.start()

    // A tap on the darkened page counts as "Abbrechen".
    Rectangle {
        objectName: "power-overlay-backdrop"
        anchors.fill: parent
        color: TvnTheme.shade(0.8)
        MouseArea {
            anchors.fill: parent
            onClicked: countdown.submit("cancel")
        }
    }

    Rectangle {
        id: card
        objectName: "power-overlay-card"
        anchors.centerIn: parent
        width: Math.min(520, overlay.width - 32)
        height: Math.min(body.implicitHeight + 2 * padding, overlay.height - 32)
        readonly property int padding: overlay.compact ? 18 : 28
        radius: TvnTheme.radiusPanel
        color: TvnTheme.powerPanelFill
        border.color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.7)
        border.width: 1
        clip: true
        // Taps on the card stay on the card.
        MouseArea { anchors.fill: parent }

        Flickable {
            anchors.fill: parent
            anchors.margins: card.padding
            contentHeight: body.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                width: parent.width
                spacing: overlay.compact ? 12 : 18

                TvnIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "power"
                    size: overlay.compact ? 30 : 40
                    color: TvnTheme.alertRed
                }
                Text {
                    objectName: "power-overlay-title"
                    width: parent.width
                    text: qsTr("PC herunterfahren?")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: TvnTheme.text
                    font.pixelSize: overlay.compact ? 20 : 24
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "power-overlay-countdown"
                    width: parent.width
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: TvnTheme.textSecondary
                    font.pixelSize: overlay.compact ? 15 : 17
                    text: qsTr("Tenvaro fährt diesen Host in %1 Sekunden automatisch herunter.")
                          .arg("<b><font color=\"" + TvnTheme.alertRed + "\" size=\"6\">" + countdown.secondsLeft + "</font></b>")
                }
                Text {
                    objectName: "power-overlay-source"
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: TvnTheme.mutedGrey
                    font.pixelSize: overlay.compact ? 13 : 15
                    text: overlay.source.length > 0
                          ? qsTr("Ausgelöst von %1. Bitte bestätigen, neu starten oder abbrechen.").arg(overlay.source)
                          : qsTr("Bitte bestätige, dass dieser PC heruntergefahren werden soll.")
                }
                Row {
                    id: buttons
                    width: parent.width
                    spacing: 10
                    readonly property real buttonWidth: (width - 2 * spacing) / 3
                    Repeater {
                        model: [
                            { name: "power-overlay-cancel", label: qsTr("Abbrechen"), action: "cancel", filled: false },
                            { name: "power-overlay-reboot", label: qsTr("Neustart"), action: "reboot", filled: false },
                            { name: "power-overlay-poweroff", label: qsTr("Runterfahren"), action: "poweroff", filled: true }
                        ]
                        delegate: AbstractButton {
                            id: button
                            required property var modelData
                            objectName: modelData.name
                            width: buttons.buttonWidth
                            implicitHeight: 46
                            text: modelData.label
                            onClicked: countdown.submit(modelData.action)
                            background: Rectangle {
                                radius: TvnTheme.radiusField
                                color: button.modelData.filled
                                       ? (button.down ? Qt.darker(TvnTheme.alertRed, 1.15) : TvnTheme.alertRed)
                                       : (button.down ? TvnTheme.tint(0.10) : TvnTheme.tint(0.03))
                                border.width: button.modelData.filled ? 0 : 1
                                border.color: button.modelData.action === "reboot"
                                              ? TvnTheme.withAlpha(TvnTheme.pendingAmber, 0.7) : TvnTheme.hairline
                            }
                            contentItem: Text {
                                text: button.text
                                textFormat: Text.PlainText
                                color: TvnTheme.onAccent
                                font.pixelSize: overlay.compact ? 13 : 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
