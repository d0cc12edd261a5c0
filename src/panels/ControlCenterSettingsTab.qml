import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The settings tab of the control center: one scrolling list of grouped
// sections. It keeps nothing itself: values come from the sheet, changes go
// to the sheet's signals.
Flickable {
    id: root
    objectName: "control-center-settings"
    property var sheet: null
    readonly property bool starting: sheet.serverStarting
    readonly property bool running: sheet.serverRunning

    clip: true
    contentWidth: width
    contentHeight: list.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component Switchline: RowLayout {
        id: line
        property string title: ""
        property string subtitle: ""
        property bool checked: false
        property string switchName: ""
        signal toggled(bool on)
        width: parent ? parent.width : 0
        spacing: 12
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                width: parent.width
                text: line.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: line.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
            }
        }
        TvnSwitch {
            objectName: line.switchName
            checked: line.checked
            onToggled: line.toggled(checked)
        }
    }

    Column {
        id: list
        x: 16
        width: root.width - 32
        spacing: 12

        // The account card first, 20 above the first group (12 of it the list's spacing).
        Item {
            objectName: "control-center-account-place"
            width: parent.width
            height: accountCard.height + 8
            TvnAccountStatusPill {
                id: accountCard
                width: parent.width
                showAsCard: true
                compact: false
                collapsible: false
            }
        }

        ControlCenterGroupHeader {
            width: parent.width
            topPadding: 8
            iconName: "power"
            title: qsTr("Betrieb")
        }

        ControlCenterSection {
            objectName: "control-center-server"
            width: parent.width
            iconName: "server"
            title: "Server"
            subtitle: qsTr("Start, Stop und lokale Tenvaro-Ansicht")
            Flow {
                width: parent.width
                spacing: 10
                Row {
                    height: 38
                    spacing: 10
                    StatusLight {
                        objectName: "control-center-server-light"
                        anchors.verticalCenter: parent.verticalCenter
                        on: root.running
                        pending: root.starting
                    }
                    Text {
                        objectName: "control-center-server-status"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.sheet.statusText
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: Font.Bold
                    }
                }
                // A remote runs no server of its own: nothing to start or stop.
                HeaderPrimaryButton {
                    id: serverStart
                    objectName: "control-center-server-start"
                    visible: root.sheet.appMode !== "remote"
                    label: qsTr("Starten")
                    enabled: !root.running && !root.starting
                    onPressedAction: function() { root.sheet.startServer() }
                }
                TvnButton {
                    dense: true
                    objectName: "control-center-server-stop"
                    visible: root.sheet.appMode !== "remote"
                    minimumHeight: serverStart.height
                    text: qsTr("Stoppen")
                    iconName: "stop"
                    enabled: root.running
                    onClicked: root.sheet.stopServer()
                }
            }
            Flow {
                width: parent.width
                spacing: 10
                TvnButton {
                    dense: true
                    objectName: "control-center-open-local"
                    text: qsTr("Tenvaro öffnen")
                    iconName: "open-in-new"
                    enabled: root.running
                    onClicked: root.sheet.openLocalView()
                }
                TvnButton {
                    dense: true
                    objectName: "control-center-sync-debug"
                    text: qsTr("Sync Debug")
                    iconName: "debug"
                    enabled: root.running
                    onClicked: root.sheet.openSyncDebug()
                }
            }
        }

        ControlCenterGroupHeader {
            width: parent.width
            topPadding: 8
            iconName: "devices"
            title: qsTr("Gerät und Start")
        }

        ControlCenterSection {
            objectName: "control-center-start-mode"
            width: parent.width
            iconName: "devices"
            title: qsTr("Startmodus")
            subtitle: qsTr("Festlegen, wie dieses Gerät beim Start genutzt wird")
            StatusPill {
                objectName: "control-center-mode-pill"
                active: true
                label: root.sheet.appMode === "player" ? qsTr("Aktuell: Musik abspielen")
                                                       : qsTr("Aktuell: Fernbedienung")
            }
            Flow {
                width: parent.width
                spacing: 10
                TvnButton {
                    dense: true
                    objectName: "control-center-mode-player"
                    // The current choice keeps its colour; it is only not offered again.
                    highlighted: !enabled
                    text: qsTr("Musik abspielen")
                    iconName: "play"
                    enabled: root.sheet.appMode !== "player"
                    onClicked: root.sheet.selectMode("player", true)
                }
                TvnButton {
                    dense: true
                    objectName: "control-center-mode-remote"
                    // The current choice keeps its colour; it is only not offered again.
                    highlighted: !enabled
                    text: qsTr("Fernbedienung")
                    iconName: "link"
                    enabled: root.sheet.appMode !== "remote"
                    onClicked: root.sheet.selectMode("remote", true)
                }
                TvnButton {
                    dense: true
                    objectName: "control-center-mode-forget"
                    variant: "text"
                    text: qsTr("Beim nächsten Start wieder fragen")
                    iconName: "restart"
                    onClicked: {
                        root.sheet.forgetMode()
                        root.sheet.showSnackBar(qsTr("Startmodus wird nicht gespeichert. Beim nächsten Neustart erscheint die Auswahl."))
                    }
                }
            }
        }

        ControlCenterSection {
            objectName: "control-center-startup-view"
            width: parent.width
            iconName: "start"
            title: qsTr("Startansicht")
            subtitle: qsTr("Welche Ansicht nach dem Öffnen direkt angezeigt wird")
            StatusPill {
                objectName: "control-center-view-pill"
                active: true
                label: root.sheet.setting("startupViewStagePlayer") ? qsTr("Aktuell: Stage Player")
                                                         : qsTr("Aktuell: Trainingsansicht")
            }
            Flow {
                width: parent.width
                spacing: 10
                TvnButton {
                    dense: true
                    objectName: "control-center-view-training"
                    // The current choice keeps its colour; it is only not offered again.
                    highlighted: !enabled
                    text: qsTr("Trainingsansicht")
                    iconName: "dashboard"
                    enabled: root.sheet.setting("startupViewStagePlayer")
                    onClicked: root.sheet.editSetting("startupViewStagePlayer", false)
                }
                TvnButton {
                    dense: true
                    objectName: "control-center-view-stage"
                    // The current choice keeps its colour; it is only not offered again.
                    highlighted: !enabled
                    text: "Stage Player"
                    iconName: "award"
                    enabled: !root.sheet.setting("startupViewStagePlayer")
                    onClicked: root.sheet.editSetting("startupViewStagePlayer", true)
                }
            }
            Switchline {
                switchName: "control-center-fullscreen"
                title: qsTr("Beim Start im Vollbild öffnen")
                subtitle: qsTr("Wenn deaktiviert, startet Tenvaro maximiert mit sichtbarer Taskleiste.")
                checked: root.sheet.setting("startupFullscreenEnabled")
                onToggled: function(on) { root.sheet.editSetting("startupFullscreenEnabled", on) }
            }
            Switchline {
                switchName: "control-center-intro"
                title: qsTr("Intro beim Start abspielen")
                subtitle: qsTr("Spielt beim Öffnen im Trainingsmodus kurz das Intro als Lautsprecher-Test ab. Im Stage Player wird es automatisch übersprungen.")
                checked: root.sheet.setting("startupIntroEnabled")
                onToggled: function(on) { root.sheet.editSetting("startupIntroEnabled", on) }
            }
            Column {
                objectName: "control-center-intro-volume"
                width: parent.width
                spacing: 4
                enabled: root.sheet.setting("startupIntroEnabled")
                opacity: enabled ? 1 : 0.45
                Behavior on opacity { NumberAnimation { duration: 160 } }
                RowLayout {
                    width: parent.width
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Intro-Lautstärke")
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "control-center-intro-volume-value"
                        text: root.sheet.setting("startupIntroVolume") + "%"
                        textFormat: Text.PlainText
                        color: TvnTheme.lightGreen
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: Font.Bold
                    }
                }
                Slider {
                    id: introSlider
                    objectName: "control-center-intro-slider"
                    width: parent.width
                    readonly property var limits: TvnPlaybackSettingLimits.of("startupIntroVolume")
                    from: limits.min
                    to: limits.max
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: Math.max(limits.min, Math.min(limits.max, root.sheet.setting("startupIntroVolume")))
                    onMoved: root.sheet.editSetting("startupIntroVolume", Math.round(value))
                    ToolTip {
                        parent: introSlider.handle
                        visible: introSlider.pressed
                        text: Math.round(introSlider.value) + "%"
                    }
                }
            }
        }

        ControlCenterSection {
            objectName: "control-center-language"
            width: parent.width
            iconName: "language"
            title: qsTr("Sprache")
            subtitle: qsTr("Sprache für dieses Gerät festlegen")
            TvnLanguageSetting { width: parent.width }
        }

        HostNameEditor {
            width: parent.width
            hostName: root.sheet.hostName
            onSave: function(name) { root.sheet.hostNameEdited(name) }
        }

        ControlCenterGroupHeader {
            width: parent.width
            topPadding: 8
            iconName: "hub"
            title: qsTr("Verbindung und Daten")
        }

        StageLinkPeerEditor {
            objectName: "control-center-peer-sync-place"
            width: parent.width
            peerAddress: root.sheet.stageLinkPeerAddress
            status: root.sheet.stageLinkStatus
            lastSyncAt: root.sheet.stageLinkLastSyncAt
            teams: root.sheet.teams
            selectedTeamIds: root.sheet.stageLinkSelectedTeamIds
            connectedPeerCount: root.sheet.stageLinkPeerCount
            autoConnectCount: root.sheet.stageLinkAutoConnectCount
            pendingDecisionCount: root.sheet.stageLinkPendingNoticeCount
            peers: root.sheet.stageLinkPeerList
            onPeerAddressEdited: function(address) { root.sheet.stageLinkPeerAddressEdited(address) }
            onSelectedTeamIdsEdited: function(teamIds) { root.sheet.stageLinkSelectedTeamIdsEdited(teamIds) }
            onSyncAll: root.sheet.stageLinkSyncAll()
            onShowNotice: root.sheet.showStageLinkNotice()
        }

        ControlCenterSection {
            objectName: "control-center-backup"
            width: parent.width
            iconName: "shield"
            title: qsTr("Lokale Sicherung")
            subtitle: qsTr("Automatische Backups der Teamdaten")
            BackupStatusCard {
                objectName: "control-center-backup-card"
                width: parent.width
                info: root.sheet.backupInfo
            }
        }

        ControlCenterGroupHeader {
            width: parent.width
            topPadding: 8
            iconName: "tune"
            title: qsTr("Audio und Player")
        }

        ControlCenterSection {
            objectName: "control-center-playback"
            width: parent.width
            iconName: "volume"
            title: qsTr("Wiedergabe")
            subtitle: qsTr("Lautstärke und Audio-Ausgang für den Stage Player")
            Switchline {
                switchName: "control-center-force-max"
                title: qsTr("Stage Player Lautstärke auf 100%")
                subtitle: qsTr("Für Android vorbereitet. Auf diesem System wird nichts verändert.")
                checked: root.sheet.setting("stagePlayerForceMaxVolume")
                onToggled: function(on) { root.sheet.editSetting("stagePlayerForceMaxVolume", on) }
            }
        }

        ControlCenterSection {
            objectName: "control-center-audio-sync"
            width: parent.width
            iconName: "sync"
            title: qsTr("Audio-Synchronisierung")
            subtitle: qsTr("Anzeige und Cut-Studio-Eingabe an verzögerte Audioausgabe anpassen – für Bluetooth erhöhen")
            trailing: Text {
                objectName: "control-center-delay-value"
                text: root.sheet.setting("analyzerDelayMs") + " ms"
                textFormat: Text.PlainText
                color: TvnTheme.lightGreen
                font.family: "monospace"
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
            }
            AnalyzerDelayStepper {
                objectName: "control-center-delay-stepper"
                width: parent.width
                valueMs: root.sheet.setting("analyzerDelayMs")
                onValueEdited: function(value) { root.sheet.editSetting("analyzerDelayMs", value) }
            }
        }

        ControlCenterSection {
            objectName: "control-center-special-folders"
            width: parent.width
            iconName: "music-queue"
            title: qsTr("Special Player Ordner")
            subtitle: qsTr("Eigene Musikordner für Power Intervall und Kraft Ausdauer")
            PlayerFolderRow {
                objectName: "control-center-folder-tabata"
                width: parent.width
                title: qsTr("Power Intervall")
                folderPath: root.sheet.specialTabataFolder
                // No way back to the default while the default is in use.
                resetAvailable: root.sheet.specialTabataFolder.length > 0
                onPick: root.sheet.pickSpecialFolder("tabata")
                onReset: root.sheet.resetSpecialFolder("tabata")
            }
            PlayerFolderRow {
                objectName: "control-center-folder-sally"
                width: parent.width
                title: qsTr("Kraft Ausdauer")
                folderPath: root.sheet.specialSallyFolder
                resetAvailable: root.sheet.specialSallyFolder.length > 0
                onPick: root.sheet.pickSpecialFolder("sally")
                onReset: root.sheet.resetSpecialFolder("sally")
            }
        }

        ControlCenterGroupHeader {
            width: parent.width
            topPadding: 8
            iconName: "build"
            title: qsTr("Wartung")
        }

        ControlCenterExpandableSection {
            id: diagnostics
            objectName: "control-center-diagnostics"
            width: parent.width
            title: qsTr("Diagnose")
            subtitle: qsTr("Laufzeitordner und Server-Log")
            action: TvnButton {
                dense: true
                objectName: "control-center-copy-logs"
                text: qsTr("Logs kopieren")
                iconName: "copy"
                enabled: root.sheet.logCount > 0
                onClicked: root.sheet.copyLogs()
            }
            TextEdit {
                objectName: "control-center-runtime"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: "Runtime: " + (root.sheet.runtimeDir.length > 0 ? root.sheet.runtimeDir
                                                                       : qsTr("nicht gefunden"))
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontSmall
            }
            Rectangle {
                width: parent.width
                height: 260
                radius: TvnTheme.radiusField
                color: TvnTheme.shade(0.35)
                border.color: TvnTheme.hairline
                ListView {
                    id: logView
                    objectName: "control-center-log"
                    anchors.fill: parent
                    anchors.margins: 10
                    clip: true
                    model: root.sheet.logModel
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: TextEdit {
                        required property string line
                        width: ListView.view.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        text: line
                        color: TvnTheme.textSecondary
                        font.family: "monospace"
                        font.pixelSize: TvnTheme.fontLabel
                    }
                }
                Text {
                    objectName: "control-center-log-empty"
                    anchors.centerIn: parent
                    visible: root.sheet.logCount === 0
                    text: qsTr("Noch keine Log-Einträge.")
                    textFormat: Text.PlainText
                    color: TvnTheme.mutedGrey
                    font.pixelSize: TvnTheme.fontSmall
                }
            }
        }
    }
}
