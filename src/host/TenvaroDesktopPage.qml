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
                ClockCard { timeText: host.boot.clockText }
                ColumnLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "host-boot-text"
                        Layout.fillWidth: true
                        text: host.boot.bootText
                        textFormat: Text.PlainText
                        color: TvnColors.text
                        font.pixelSize: 16
                        font.weight: 700
                    }
                    Text {
                        Layout.fillWidth: true
                        text: host.boot.teamStatusText
                        textFormat: Text.PlainText
                        color: TvnColors.mutedGrey
                        font.pixelSize: 13
                    }
                }
            }
            Item { Layout.fillWidth: true; Layout.fillHeight: true }
        }
    }

    // After the boot, a volume at 0 warns over the whole page (clicks pass).
    NoOutputOverlay {
        objectName: "host-no-output"
        anchors.fill: parent
        visible: host.playback.showNoOutputOverlay
    }

    // Each notice gets a fresh bubble, so a success notice always bursts once.
    Loader {
        id: noticeLoader
        objectName: "host-notice"
        active: host.log.noticeVisible
        property int generation: host.log.noticeGeneration
        onGenerationChanged: if (active) { active = false; active = Qt.binding(function() { return host.log.noticeVisible }) }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 18
        sourceComponent: TvnNoticeBubble {
            text: host.log.noticeText
            success: host.log.noticeSuccess
        }
    }

    BootOverlay {
        objectName: "host-boot-overlay"
        anchors.fill: parent
        visible: !host.boot.bootComplete
        stepText: host.boot.bootText
        progress: host.boot.bootProgress
    }

    Loader {
        objectName: "host-intro"
        anchors.fill: parent
        active: host.playback.startupIntroActive
        sourceComponent: StartupIntroOverlay {
            file: host.playback.startupIntroUrl
            volume: host.playback.startupIntroVolume
            onSkipped: host.playback.finishStartupIntro()
            onFinished: host.playback.finishStartupIntro()
        }
    }

    // The progress of long exports sits above the page and its dialogs.
    Item {
        parent: Overlay.overlay
        anchors.fill: parent
        visible: host.screens.exportProgressShown
        TvnNoticeBubble {
            objectName: "host-export-progress"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 18
            text: host.screens.exportProgressText
            progress: host.screens.exportProgressFraction
        }
    }
}
