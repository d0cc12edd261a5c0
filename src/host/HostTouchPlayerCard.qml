import QtQuick
import QtQuick.Controls
import Tenvaro

// The Main Deck of the host's touch layouts: the deck screen, its transport
// row, the main volume and the count-master card in one scrolling card,
// then the remote-access button, the Stage Player button and, while the
// server runs, its address.
TvnCard {
    id: card
    property TenvaroDesktopPageState host: null

    TvnHostPlayerView {
        id: view
        host: card.host
    }
    readonly property bool serverStarting: host ? host.server.serverStarting : false
    readonly property bool serverRunning: host ? host.server.serverRunning : false

    BevelBar {
        id: header
        width: parent.width
        title: "Main Deck"
        actions: [
            HeaderIconButton {
                objectName: "touch-deck-stage-player-icon"
                iconName: "badge"
                onPressedAction: function() { view.enterStagePlayer() }
            }
        ]
    }

    Flickable {
        id: scroller
        objectName: "touch-deck-scroll"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 0

            MainDeckScreen {
                objectName: "touch-deck-screen"
                width: parent.width
                hasTrack: view.hasTrack
                title: view.title
                eightCountAnchors: view.eightCountAnchors
                positionUs: view.cmPlaying ? view.cmPositionUs : view.positionUs
                durationUs: view.cmPlaying ? view.cmDurationUs : view.durationUs
                analyzerActive: view.mainActive || view.cmPlaying
                analyzerBands: view.cmPlaying || !card.host ? [] : card.host.playback.liveAnalyzerBands
                spectrumEnabled: true
                showAnalyzer: true
                seekEnabled: view.seekEnabled && !view.cmPlaying && !view.cutCaptureActive
                playing: view.mainPlaying
                loadedTrackPath: card.host ? card.host.playback.loadedMainTrackPath : ""
                analyzerDelayMs: card.host ? card.host.playback.settings.analyzerDelayMs : 0
                eightCountBadgeEnabled: view.eightCountBadgeEnabled
                cutCaptureActive: view.cutCaptureActive
                cutCaptureStartUs: view.cutCaptureStartUs
                onSeek: function(ms) { view.seekMain(ms) }
            }
            Item { width: 1; height: 14 }
            MainDeckControls {
                objectName: "touch-deck-controls"
                width: parent.width
                canPlay: view.hasTrack || view.extraArmed
                mainActive: view.mainActive
                cmPlaying: view.cmPlaying
                positionUs: view.positionUs
                pauseResetMode: !view.cutStudioShown && view.teamPauseResetMode
                onPlay: function() { view.playMain() }
                onPause: function() { view.pauseMain() }
                onReset: function() { view.resetMain() }
                onTogglePauseResetMode: view.hasTeam && !view.cutStudioShown
                                        ? function() { view.togglePauseResetMode() } : null
            }
            Item { width: 1; height: 12 }
            VolumeBar {
                objectName: "touch-deck-volume"
                width: parent.width
                label: qsTr("Lautstärke")
                value: card.host ? card.host.playback.volMain : 100
                editable: !view.cmPlaying
                onValueEdited: (v) => view.setMainVolume(v)
            }
            Item { width: 1; height: 16 }
            CountmasterCard {
                objectName: "touch-deck-countmaster"
                width: parent.width
                hasTrack: view.hasCmTrack
                cmPlaying: view.cmPlaying
                mainActive: view.mainPlaying
                cmPositionUs: view.cmPositionUs
                cmDurationUs: view.cmDurationUs
                cmVolume: card.host ? card.host.playback.volCm : 100
                cmRepeat: card.host ? card.host.playback.cmRepeat : "Infinity"
                showTrackButtons: true
                onVolumeSet: function(v) { view.setCmVolume(v) }
                onPlay: function() { view.playCountmaster() }
                onPause: function() { view.pauseMain() }
                onReset: function() { view.resetCountmaster() }
                onPick: function() { view.pickCountmaster() }
                onClear: function() { view.clearCountmaster() }
                onRepeatSet: function(value) { view.setCmRepeat(value) }
            }
            Item { width: 1; height: 16 }
            Button {
                id: remoteAccess
                objectName: "touch-deck-remote-access"
                width: parent.width
                height: Math.max(52, implicitHeight)
                enabled: !card.serverStarting
                text: card.serverStarting ? qsTr("Server startet...")
                      : card.serverRunning ? qsTr("Remote-Zugang bereit")
                      : qsTr("Remote-Zugang")
                onClicked: card.host.server.remoteAccess.openRemotePairing()
                contentItem: Item {
                  Row {
                    spacing: 8
                    anchors.centerIn: parent
                    TvnIcon { name: "link"; size: 18; color: TvnTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: remoteAccess.text
                        textFormat: Text.PlainText
                        color: TvnTheme.onAccent
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: Font.DemiBold
                    }
                  }
                }
                background: Rectangle {
                    radius: TvnTheme.radiusBox
                    color: TvnTheme.accentGreen
                    opacity: remoteAccess.enabled ? (remoteAccess.down ? 0.8 : 1) : 0.45
                }
            }
            Item { width: 1; height: 10 }
            Button {
                id: stagePlayer
                objectName: "touch-deck-stage-player"
                width: parent.width
                height: Math.max(48, implicitHeight)
                text: "Stage Player"
                onClicked: view.enterStagePlayer()
                contentItem: Item {
                  Row {
                    spacing: 8
                    anchors.centerIn: parent
                    TvnIcon { name: "badge"; size: 18; color: TvnTheme.lightGreen; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: stagePlayer.text
                        textFormat: Text.PlainText
                        color: TvnTheme.lightGreen
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: Font.DemiBold
                    }
                  }
                }
                background: Rectangle {
                    radius: TvnTheme.radiusBox
                    color: TvnTheme.withAlpha(TvnTheme.accentGreen, stagePlayer.down ? 0.3 : 0.18)
                }
            }
            Item { width: 1; height: card.serverRunning ? 10 : 0 }
            Text {
                objectName: "touch-deck-address"
                visible: card.serverRunning
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.host ? card.host.server.serverAddress : ""
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
            }
        }
    }
}
