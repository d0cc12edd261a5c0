import QtQuick
import Tenvaro

// The Stage Player's quick settings: two switches (when shown) and the three
// extra-track steppers, each naming the playback setting it shows. Each
// change is handed on at once.
Rectangle {
    id: box
    // The settings' values by name; a value not given shows the setting's first one.
    property var settings: ({})
    property bool showSwitches: true
    signal settingEdited(string name, var value)

    function valueOf(name) {
        const value = box.settings ? box.settings[name] : undefined
        return value === undefined ? TvnPlaybackSettingLimits.of(name).fallback : value
    }

    implicitHeight: rows.implicitHeight + 12
    radius: TvnTheme.radiusTile
    color: TvnTheme.tint(0.03)
    border.width: 1
    border.color: TvnTheme.tint(0.10)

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
            title: qsTr("Stage Player beim Start")
            subtitle: qsTr("Beim Öffnen direkt hier landen")
            readonly property string setting: "startupViewStagePlayer"
            value: box.valueOf(setting)
            onChanged: function(value) { box.settingEdited(setting, value) }
        }
        Rectangle { visible: box.showSwitches; width: parent.width; height: 1; color: TvnTheme.tint(0.07) }
        CompetitionMenuSwitch {
            objectName: "quick-force-volume"
            visible: box.showSwitches
            width: parent.width
            icon: "volume"
            title: qsTr("Lautstärke 100%")
            subtitle: qsTr("Medienlautstärke automatisch maximieren")
            readonly property string setting: "stagePlayerForceMaxVolume"
            value: box.valueOf(setting)
            onChanged: function(value) { box.settingEdited(setting, value) }
        }
        Rectangle { visible: box.showSwitches; width: parent.width; height: 1; color: TvnTheme.tint(0.07) }
        CompetitionMenuStepper {
            objectName: "quick-fade-seconds"
            width: parent.width
            icon: "wave"
            title: qsTr("Ausblenden")
            subtitle: qsTr("Dauer für Einspieler-Fade")
            readonly property string setting: "extraTrackFadeOutSeconds"
            readonly property var limits: TvnPlaybackSettingLimits.of(setting)
            value: box.valueOf(setting)
            min: limits.min
            max: limits.max
            step: limits.step
            unit: "s"
            onChanged: function(value) { box.settingEdited(setting, value) }
        }
        Rectangle { width: parent.width; height: 1; color: TvnTheme.tint(0.07) }
        CompetitionMenuStepper {
            objectName: "quick-played-threshold"
            width: parent.width
            icon: "check"
            title: qsTr("Gespielt ab")
            subtitle: qsTr("Markierung nach Anteil des Einspielers")
            readonly property string setting: "extraTrackPlayedThresholdPercent"
            readonly property var limits: TvnPlaybackSettingLimits.of(setting)
            value: box.valueOf(setting)
            min: limits.min
            max: limits.max
            step: limits.step
            unit: "%"
            onChanged: function(value) { box.settingEdited(setting, value) }
        }
        Rectangle { width: parent.width; height: 1; color: TvnTheme.tint(0.07) }
        CompetitionMenuStepper {
            objectName: "quick-played-minutes"
            width: parent.width
            icon: "history"
            title: qsTr("Markierung")
            subtitle: qsTr("Anzeigezeit für gespielte Einspieler")
            readonly property string setting: "extraTrackPlayedVisibleMinutes"
            readonly property var limits: TvnPlaybackSettingLimits.of(setting)
            value: box.valueOf(setting)
            min: limits.min
            max: limits.max
            step: limits.step
            unit: "m"
            onChanged: function(value) { box.settingEdited(setting, value) }
        }
    }
}
