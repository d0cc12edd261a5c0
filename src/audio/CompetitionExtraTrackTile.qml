import QtQuick
import Tenvaro

// One extra track: its name, a "played" mark, fade-out and play.
Rectangle {
    id: tile
    property var track: ({})
    property bool active: false
    property bool playing: false
    property bool otherPlaying: false
    property bool played: false
    property real progress: 0
    property bool blocked: false
    property string form: "wide"          // wide, compact or short
    property bool playAvailable: false
    property bool fadeAvailable: false
    signal playRequested()
    signal fadeRequested()
    readonly property bool wide: form === "wide"
    readonly property var sizes: form === "short" ? { tile: 43, button: 34, fade: 74, play: 90, title: 12, left: 10, right: 6, vert: 3 }
                               : form === "compact" ? { tile: 56, button: 42, fade: 104, play: 88, title: 14, left: 12, right: 8, vert: 7 }
                                                    : { tile: 58, button: 42, fade: 94, play: 92, title: 13, left: 10, right: 6, vert: 7 }
    readonly property bool canPlay: !blocked && !playing && !otherPlaying && playAvailable
    readonly property bool canFade: !blocked && playing && fadeAvailable
    readonly property string title: {
        const name = track && track.name ? String(track.name).trim() : ""
        return name.length > 0 ? name : qsTr("Einspieler")
    }

    implicitHeight: sizes.tile
    Behavior on implicitHeight { NumberAnimation { duration: 180 } }
    radius: TvnTheme.radiusButton
    clip: true
    color: active ? TvnTheme.tint(0.10)
                  : played ? TvnTheme.withAlpha(TvnTheme.accentBlue, 0.14) : TvnTheme.tintFaint
    border.width: played && !active ? 1.4 : 1
    border.color: played && !active ? TvnTheme.withAlpha(TvnTheme.accentBlue, 0.85) : TvnTheme.tonalFill

    Rectangle {
        objectName: "stage-extra-progress"
        visible: tile.active
        width: parent.width * Math.max(0, Math.min(1, tile.progress))
        height: parent.height
        radius: parent.radius
        color: TvnTheme.withAlpha(TvnTheme.accentGreen, tile.playing ? 0.32 : 0.16)
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: tile.sizes.left
        anchors.rightMargin: tile.sizes.right
        anchors.topMargin: tile.sizes.vert
        anchors.bottomMargin: tile.sizes.vert
        spacing: 0
        readonly property real gap: tile.wide ? 8 : 6

        Item {
            width: Math.max(0, row.width - 2 * row.gap - tile.sizes.fade - tile.sizes.play)
            height: row.height
            Text {
                id: titleText
                objectName: "stage-extra-title"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: tile.sizes.title
                font.weight: Font.Bold
                color: tile.active || tile.played ? TvnTheme.text : TvnTheme.withAlpha(TvnTheme.text, 0.62)
            }
            CompetitionPlayedBadge {
                id: badge
                objectName: "stage-extra-played"
                visible: tile.played && !tile.active
                compact: !tile.wide
                anchors.verticalCenter: parent.verticalCenter
                x: titleText.width + 6
            }
        }
        Item { width: row.gap; height: 1 }
        CompetitionFadeTextButton {
            objectName: "stage-extra-fade"
            anchors.verticalCenter: parent.verticalCenter
            width: tile.sizes.fade
            height: tile.sizes.button
            enabled: tile.canFade
            playing: tile.playing
            compact: !tile.wide
            onClicked: if (tile.canFade) tile.fadeRequested()
        }
        Item { width: row.gap; height: 1 }
        CompetitionWidePlayButton {
            objectName: "stage-extra-play"
            anchors.verticalCenter: parent.verticalCenter
            width: tile.sizes.play
            height: tile.sizes.button
            enabled: tile.canPlay
            ready: tile.active && !tile.playing
            onPressedAction: tile.playRequested()
        }
    }
}
