import QtQuick
import Tenvaro

// The team's extra tracks: at most three tiles at once, further ones scroll.
Rectangle {
    id: section
    property var tracks: []
    property string activeExtraTrackId: ""
    property bool isPlaying: false
    property double extraPosition: 0   // microseconds
    property double extraDuration: 0
    property bool blocked: false
    property string form: "wide"       // wide, compact or short
    property int fadeOutSeconds: 3
    property var playedIds: []
    property bool playAvailable: false
    property bool fadeAvailable: false
    signal playRequested(var track)
    signal fadeRequested(var track)
    readonly property var sizes: form === "short" ? { inset: 7, header: 19, headerGap: 6, tileGap: 4 }
                               : form === "compact" ? { inset: 12, header: 22, headerGap: 10, tileGap: 8 }
                                                    : { inset: 10, header: 21, headerGap: 10, tileGap: 8 }
    readonly property int count: tracks ? tracks.length : 0
    readonly property real activeProgress: {
        const d = Math.floor(extraDuration / 1000)
        if (d < 1) return 0
        return Math.max(0, Math.min(1, Math.floor(extraPosition / 1000) / d))
    }

    visible: count > 0
    implicitHeight: TvnStagePlayerRules.extraSectionHeight(count, form)
    radius: TvnTheme.radiusTile
    color: TvnTheme.tint(0.035)
    border.width: 1
    border.color: TvnTheme.tint(0.07)

    Item {
        id: header
        x: section.sizes.inset
        y: section.sizes.inset
        width: section.width - 2 * section.sizes.inset
        height: section.sizes.header
        TvnIcon {
            id: headerIcon
            anchors.verticalCenter: parent.verticalCenter
            name: "library"
            size: Math.min(18, parent.height)
            color: TvnTheme.lightGreen
        }
        Text {
            anchors.left: headerIcon.right
            anchors.leftMargin: 6
            anchors.right: fadeLabel.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Einspieler")
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: section.form === "short" ? 12 : 13
            font.weight: Font.Bold
            color: TvnTheme.textSecondary
        }
        Text {
            id: fadeLabel
            objectName: "stage-extra-fade-seconds"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Ausbl. %1s").arg(section.fadeOutSeconds)
            font.pixelSize: section.form === "short" ? 11 : 12
            color: TvnTheme.mutedGrey
        }
    }

    Flickable {
        objectName: "stage-extra-list"
        x: section.sizes.inset
        y: header.y + header.height + section.sizes.headerGap
        width: header.width
        height: Math.max(0, section.height - y - section.sizes.inset)
        contentHeight: tiles.height
        clip: true
        // Drawn through a layer so every renderer clips the tiles out of view.
        layer.enabled: section.count > 3
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: tiles
            width: parent.width
            spacing: section.sizes.tileGap
            Repeater {
                model: section.tracks
                CompetitionExtraTrackTile {
                    required property var modelData
                    required property int index
                    objectName: "stage-extra-tile-" + index
                    width: tiles.width
                    track: modelData
                    active: section.activeExtraTrackId !== "" && modelData.id === section.activeExtraTrackId
                    playing: section.isPlaying && active
                    otherPlaying: section.isPlaying && !active
                    played: section.playedIds.indexOf(modelData.id) >= 0
                    progress: active ? section.activeProgress : 0
                    blocked: section.blocked
                    form: section.form
                    playAvailable: section.playAvailable
                    fadeAvailable: section.fadeAvailable
                    onPlayRequested: section.playRequested(modelData)
                    onFadeRequested: section.fadeRequested(modelData)
                }
            }
        }
    }
}
