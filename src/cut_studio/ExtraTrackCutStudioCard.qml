import QtQuick
import Tenvaro

// The card of one extra track: play it, pause it, re-arm it with a tap on the
// round reset button, or switch the pause-reset mode with a double tap.
Item {
    id: card
    property string trackId: ""
    property string name: ""
    property bool active: false
    property bool playing: false
    property real progress: 0
    property bool locked: false
    property bool pauseResetMode: false
    // Someone takes the pause-reset toggle.
    property bool toggleAvailable: false
    signal play()
    signal stop()
    signal resetTapped()
    signal resetDoubleTapped()

    readonly property bool canStart: !locked && !playing
    readonly property bool toggleOffered: !locked && toggleAvailable
    readonly property real shownProgress: active ? Math.max(0, Math.min(1, progress)) : 0

    objectName: "extra-track-cut-card-" + trackId
    implicitWidth: 272
    implicitHeight: column.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        radius: TvnTheme.radiusSection
        visible: card.active
        color: "transparent"
        border.width: 4
        border.color: TvnTheme.tonalFill
    }
    Rectangle {
        id: frame
        objectName: "extra-track-card-frame"
        anchors.fill: parent
        radius: TvnTheme.radiusBox
        border.width: 1
        border.color: card.active ? TvnTheme.tint(0.40) : TvnTheme.hairline
        color: TvnTheme.cutCardFill
        // The played share in green, with a hard edge.
        Item {
            objectName: "extra-track-progress-fill"
            width: parent.width * card.shownProgress
            height: parent.height
            clip: true
            visible: card.shownProgress > 0
            Rectangle {
                width: frame.width
                height: frame.height
                radius: frame.radius
                color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.18)
            }
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 12

        Row {
            width: parent.width
            spacing: 8
            opacity: card.locked ? 0.34 : 1
            TvnIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "music-note"
                size: 18
                color: TvnTheme.mutedGrey
            }
            Text {
                objectName: "extra-track-name"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 26
                text: card.name.trim().length > 0 ? card.name.trim() : qsTr("Einspieler")
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBodyLarge
                font.weight: 800
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Row {
            width: parent.width
            spacing: 10
            RoundControlButton {
                objectName: "extra-track-reset"
                iconName: "reload"
                size: 44
                active: card.pauseResetMode
                onPressedAction: card.canStart ? function() { card.resetTapped() } : null
                // A double tap never re-arms; it switches the mode where that is offered.
                onDoubleTapAction: card.canStart || card.toggleOffered ? function() { card.resetDoubleTapped() } : null
            }
            SegmentPlayButton {
                objectName: "extra-track-play"
                width: parent.width - 44 - pauseButton.width - 20
                enabled: card.canStart
                onClicked: card.play()
            }
            SegmentPauseButton {
                id: pauseButton
                objectName: "extra-track-pause"
                enabled: card.playing
                onClicked: card.stop()
            }
        }
    }
}
