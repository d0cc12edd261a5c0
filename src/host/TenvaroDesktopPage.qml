import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The host page of player mode. The full host screens come later; for now it
// shows the clock, the boot state and the short notice of the host.
TvnBackdrop {
    id: page
    objectName: "desktop-page"
    property string mode: "player"
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    readonly property bool en: TvnLocaleController.english
    readonly property alias hostState: host

    TenvaroDesktopPageState {
        id: host
        objectName: "host-state"
    }

    TvnCard {
        strong: true
        anchors.fill: parent
        anchors.margins: 16
        ColumnLayout {
            anchors.fill: parent
            spacing: 16
            BevelBar {
                Layout.fillWidth: true
                title: "Tenvaro Player"
                center: PcNamePill {}
                actions: [
                    HeaderIconButton {
                        objectName: "host-switch-to-remote"
                        iconName: "swap"
                        onPressedAction: function() { page.selectMode("remote", true) }
                    },
                    HeaderIconButton {
                        objectName: "host-forget-mode"
                        iconName: "close"
                        onPressedAction: function() { page.forgetMode() }
                    }
                ]
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 16
                ClockCard { timeText: host.clockText }
                ColumnLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "host-boot-text"
                        Layout.fillWidth: true
                        text: host.bootText
                        textFormat: Text.PlainText
                        color: TvnColors.text
                        font.pixelSize: 16
                        font.weight: 700
                    }
                    Text {
                        Layout.fillWidth: true
                        text: host.teamStatusText
                        textFormat: Text.PlainText
                        color: TvnColors.mutedGrey
                        font.pixelSize: 13
                    }
                }
            }
            Item { Layout.fillWidth: true; Layout.fillHeight: true }
        }
    }

    Rectangle {
        objectName: "host-notice"
        visible: host.noticeVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        radius: 14
        color: host.noticeSuccess ? TvnColors.withAlpha(TvnColors.accentGreen, 0.9) : "#1C2338"
        border.color: TvnColors.hairline
        implicitWidth: noticeLabel.implicitWidth + 32
        implicitHeight: noticeLabel.implicitHeight + 20
        Text {
            id: noticeLabel
            anchors.centerIn: parent
            text: host.noticeText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.weight: 700
        }
    }
}
