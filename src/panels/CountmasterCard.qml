import QtQuick
import Tenvaro

// The count-master track: its progress as the card's background, choose and
// remove in the header, reset, play and pause, its volume and its repeat.
// While the main track plays only pause acts; volume and repeat are dimmed.
Item {
    id: root
    property bool hasTrack: false
    property bool cmPlaying: false
    property bool mainActive: false
    property double cmPositionUs: 0
    property double cmDurationUs: 0
    property int cmVolume: 100
    property string cmRepeat: "Infinity"
    property bool showTrackButtons: true
    property var onVolumeSet: null
    property var onPlay: null
    property var onPause: null
    property var onReset: null
    property var onPick: null
    property var onClear: null
    property var onRepeatSet: null

    readonly property var rules: TvnMainDeck.countmaster(hasTrack, cmPlaying, mainActive, cmPositionUs)
    readonly property real progress: TvnMainDeck.progress(cmPositionUs, cmDurationUs)
    function given(f) { return typeof f === "function" }

    implicitWidth: 300
    implicitHeight: column.implicitHeight + 14

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: TvnTheme.radiusSection
        color: TvnTheme.tint(0.02)
        border.width: 1
        border.color: TvnTheme.tonalFill
        clip: true
        Rectangle {
            objectName: "countmaster-progress"
            width: parent.width * root.progress
            height: parent.height
            color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.18)
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0

        BevelBar {
            width: parent.width
            title: "Countmaster"
            compact: true
            transparent: true
            actions: [
                HeaderIconButton {
                    objectName: "countmaster-pick"
                    visible: root.showTrackButtons
                    iconName: "music-note"
                    onPressedAction: root.rules.pick && root.given(root.onPick) ? root.onPick : null
                },
                HeaderIconButton {
                    objectName: "countmaster-clear"
                    visible: root.showTrackButtons
                    iconName: "close"
                    onPressedAction: root.rules.clear && root.given(root.onClear) ? root.onClear : null
                }
            ]
        }
        Item { width: 1; height: 2 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            RoundControlButton {
                objectName: "countmaster-reset"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "reload"
                size: 42
                onPressedAction: root.rules.reset && root.given(root.onReset) ? root.onReset : null
            }
            CountmasterPlayButton {
                objectName: "countmaster-play"
                anchors.verticalCenter: parent.verticalCenter
                playable: root.rules.play
                onPressedAction: root.onPlay
            }
            RoundControlButton {
                objectName: "countmaster-pause"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "pause"
                size: 42
                onPressedAction: root.rules.pause && root.given(root.onPause) ? root.onPause : null
            }
        }
        Item { width: 1; height: 12 }
        VolumeBar {
            objectName: "countmaster-volume"
            x: 12
            width: parent.width - 24
            label: qsTr("Lautstärke")
            value: root.cmVolume
            compact: true
            editable: root.rules.levels && root.given(root.onVolumeSet)
            opacity: root.mainActive ? 0.34 : 1
            onValueEdited: (v) => root.onVolumeSet(v)
        }
        Item { width: 1; height: 12 }
        RepeatBar {
            objectName: "countmaster-repeat"
            x: 12
            width: parent.width - 24
            value: root.cmRepeat
            onChosen: root.rules.levels && root.given(root.onRepeatSet) ? root.onRepeatSet : null
            opacity: root.mainActive ? 0.34 : 1
        }
    }
}
