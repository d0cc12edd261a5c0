import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The host page of player mode.
TvnBackdrop {
    id: page
    objectName: "desktop-page"
    property string mode: "player"
    signal selectMode(string mode, bool remember)
    signal forgetMode()
    readonly property bool en: TvnLocaleController.english

    TvnCard {
        strong: true
        anchors.fill: parent
        anchors.margins: 16
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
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
            Item { Layout.fillWidth: true; Layout.fillHeight: true }
        }
    }
}
