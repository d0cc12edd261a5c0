import QtQuick
import Tenvaro

// The Stage Player's quick settings: two switches (when shown) and the three
// extra-track steppers. Each change is handed on at once.
Rectangle {
    id: box
    property bool startupViewStagePlayer: false
    property bool forceMaxVolume: false
    property bool showSwitches: true
    property int extraTrackFadeOutSeconds: 3
    property int extraTrackPlayedThresholdPercent: 50
    property int extraTrackPlayedVisibleMinutes: 20
    signal startupViewStagePlayerEdited(bool value)
    signal forceMaxVolumeEdited(bool value)
    signal extraTrackFadeOutSecondsEdited(int value)
    signal extraTrackPlayedThresholdPercentEdited(int value)
    signal extraTrackPlayedVisibleMinutesEdited(int value)
    readonly property bool english: TvnLocaleController.english

    implicitHeight: rows.implicitHeight + 12
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.03)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.10)

    Column {
        id: rows
        x: 14
        y: 6
        width: parent.width - 28
        CompetitionMenuSwitch {
            objectName: "quick-startup-view"
            visible: box.showSwitches
            width: parent.width
            icon: "play"
            title: box.english ? "Stage Player on startup" : "Stage Player beim Start"
            subtitle: box.english ? "Open this view directly" : "Beim Öffnen direkt hier landen"
            value: box.startupViewStagePlayer
            onChanged: function(value) { box.startupViewStagePlayerEdited(value) }
        }
        Rectangle { visible: box.showSwitches; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.07) }
        CompetitionMenuSwitch {
            objectName: "quick-force-volume"
            visible: box.showSwitches
            width: parent.width
            icon: "volume"
            title: box.english ? "Volume 100%" : "Lautstärke 100%"
            subtitle: box.english ? "Maximize media volume automatically" : "Medienlautstärke automatisch maximieren"
            value: box.forceMaxVolume
            onChanged: function(value) { box.forceMaxVolumeEdited(value) }
        }
        Rectangle { visible: box.showSwitches; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.07) }
        CompetitionMenuStepper {
            objectName: "quick-fade-seconds"
            width: parent.width
            icon: "wave"
            title: box.english ? "Fade out" : "Ausblenden"
            subtitle: box.english ? "Fade duration for extra tracks" : "Dauer für Einspieler-Fade"
            value: box.extraTrackFadeOutSeconds
            min: 1
            max: 10
            step: 1
            unit: "s"
            onChanged: function(value) { box.extraTrackFadeOutSecondsEdited(value) }
        }
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.07) }
        CompetitionMenuStepper {
            objectName: "quick-played-threshold"
            width: parent.width
            icon: "check"
            title: box.english ? "Played from" : "Gespielt ab"
            subtitle: box.english ? "Mark after this portion of the extra track" : "Markierung nach Anteil des Einspielers"
            value: box.extraTrackPlayedThresholdPercent
            min: 5
            max: 50
            step: 5
            unit: "%"
            onChanged: function(value) { box.extraTrackPlayedThresholdPercentEdited(value) }
        }
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.07) }
        CompetitionMenuStepper {
            objectName: "quick-played-minutes"
            width: parent.width
            icon: "history"
            title: box.english ? "Played marker" : "Markierung"
            subtitle: box.english ? "How long played extra tracks stay marked" : "Anzeigezeit für gespielte Einspieler"
            value: box.extraTrackPlayedVisibleMinutes
            min: 1
            max: 20
            step: 1
            unit: "m"
            onChanged: function(value) { box.extraTrackPlayedVisibleMinutesEdited(value) }
        }
    }
}
