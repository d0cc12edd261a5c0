import QtQuick
import QtQuick.Controls
import Tenvaro

// The collapsible section of a team's extra tracks at the top of the cut
// grid: a card per extra track, dragged into a new order in reorder mode.
Rectangle {
    id: section
    objectName: "extra-tracks-section"
    // Rows with the roles trackId and name.
    property var tracks: null
    property int trackCount: 0
    // The panel's rules and re-arm timers.
    property TvnCutsPanelModel panelModel: null
    property bool locked: false
    property string activeExtraTrackId: ""
    property bool playing: false
    property real extraPosition: 0
    property real extraDuration: 0
    property bool pauseResetMode: false
    property bool reorderMode: false
    property bool expanded: true
    property bool toggleAvailable: false
    signal expandRequested(bool expanded)
    signal reorder(int from, int to)
    signal play(string trackId)
    signal stop()
    signal togglePauseResetMode()

    readonly property real innerWidth: Math.max(0, width - 28)
    readonly property var grid: panelModel ? panelModel.extraGrid(innerWidth) : ({ columns: 1, itemWidth: innerWidth })
    readonly property bool handles: reorderMode && trackCount >= 2
    property int dragFrom: -1
    property int hoverIndex: -1

    Timer {
        id: folding
        interval: 320
    }
    // The body follows `expanded` once the fold animation is armed.
    property bool shownExpanded: expanded
    onExpandedChanged: {
        folding.restart()
        shownExpanded = expanded
    }

    radius: TvnTheme.radiusBox
    border.width: 1
    border.color: TvnTheme.hairline
    gradient: Gradient {
        GradientStop { position: 0; color: TvnTheme.tint(0.045) }
        GradientStop { position: 1; color: TvnTheme.tint(0.02) }
    }
    implicitHeight: 14 + header.height + bodyBox.height + 14
    clip: true

    Item {
        id: header
        x: 14
        y: 14
        width: section.innerWidth
        height: 32
        TvnIcon {
            id: headerIcon
            anchors.verticalCenter: parent.verticalCenter
            name: "music-queue"
            size: 20
            color: TvnTheme.mutedGrey
        }
        Text {
            anchors.left: headerIcon.right
            anchors.leftMargin: 10
            anchors.right: toggle.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Einspieler")
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: 800
            elide: Text.ElideRight
        }
        AbstractButton {
            id: toggle
            objectName: "extra-tracks-toggle"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 32
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: section.expanded ? qsTr("Einspieler ausblenden")
                                           : qsTr("Einspieler einblenden")
            onClicked: section.expandRequested(!section.expanded)
            background: Rectangle {
                radius: TvnTheme.radiusControl
                color: TvnTheme.tint(toggle.down ? 0.14 : (toggle.hovered ? 0.10 : 0.06))
            }
            contentItem: Item {
                // A chevron: down while folded, half a turn up while open.
                TvnIcon {
                    anchors.centerIn: parent
                    name: "back"
                    size: 18
                    color: TvnTheme.text
                    rotation: section.expanded ? 90 : -90
                    Behavior on rotation { NumberAnimation { duration: 180 } }
                }
            }
        }
    }

    // The body, its height following over 300 ms from the top.
    Item {
        id: bodyBox
        objectName: section.expanded ? "extra-tracks-expanded" : "extra-tracks-collapsed"
        x: 14
        y: header.y + header.height
        width: section.innerWidth
        height: section.shownExpanded ? 12 + body.implicitHeight : 0
        clip: true
        // Only folding and unfolding animate; new or resized cards show at once.
        Behavior on height {
            enabled: folding.running
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }

        Item {
            id: body
            y: 12 + (section.expanded ? 0 : -0.035 * implicitHeight)
            width: parent.width
            implicitHeight: section.trackCount === 0 ? hint.implicitHeight : tiles.implicitHeight
            opacity: section.expanded ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: section.expanded ? 280 : 150; easing.type: Easing.OutQuart }
            }
            Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutQuart } }

            Text {
                id: hint
                objectName: "extra-tracks-hint"
                visible: section.trackCount === 0
                width: parent.width
                text: qsTr("Noch keine Einspieler angelegt. In den Team-Einstellungen hinzufügen.")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontSmall
            }

            Flow {
                id: tiles
                visible: section.trackCount > 0
                width: parent.width
                spacing: 12
                Repeater {
                    id: repeater
                    model: section.tracks
                    delegate: Item {
                        id: tile
                        required property int index
                        required property string trackId
                        required property string name
                        readonly property bool active: trackId === section.activeExtraTrackId
                        objectName: "extra-track-tile-" + index
                        width: section.grid.itemWidth
                        height: trackCard.implicitHeight
                        z: section.dragFrom === index ? 2 : 0

                        ReorderDragArea {
                            anchors.fill: parent
                            enabled: section.handles
                            visible: enabled
                            index: tile.index
                            onDragMoved: (from, point) => section.dragMoved(from, point)
                            onDropped: (from, point) => section.dropped(from, point)
                            onDragCancelled: section.dragEnded()
                        }
                        ExtraTrackCutStudioCard {
                            id: trackCard
                            width: parent.width
                            trackId: tile.trackId
                            name: tile.name
                            active: tile.active
                            playing: section.playing && tile.active
                            progress: section.reorderMode || !tile.active || !section.panelModel ? 0
                                      : section.panelModel.extraProgress(section.extraPosition, section.extraDuration)
                            locked: section.locked
                            pauseResetMode: section.pauseResetMode
                            toggleAvailable: section.toggleAvailable
                            opacity: section.dragFrom === tile.index ? 0.35 : 1
                            scale: section.hoverIndex === tile.index ? 1.025 : 1
                            Behavior on scale { NumberAnimation { duration: 120 } }
                            onPlay: section.play(tile.trackId)
                            onStop: section.stop()
                            onResetTapped: if (section.panelModel) section.panelModel.resetTap(tile.trackId)
                            onResetDoubleTapped: {
                                if (section.panelModel)
                                    section.panelModel.resetDoubleTap(tile.trackId)
                                if (trackCard.toggleOffered)
                                    section.togglePauseResetMode()
                            }
                        }
                        // The outline of the drop target.
                        Rectangle {
                            anchors.fill: trackCard
                            scale: trackCard.scale
                            radius: TvnTheme.radiusTile
                            color: "transparent"
                            border.width: 1.2
                            border.color: TvnTheme.accentGreen
                            opacity: section.hoverIndex === tile.index ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 120 } }
                        }
                        Rectangle {
                            objectName: "extra-track-drag-badge"
                            visible: section.handles
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.rightMargin: 8
                            anchors.topMargin: 8
                            width: 28
                            height: 28
                            radius: TvnTheme.radiusSmall
                            color: TvnTheme.extraTrackBadgeFill
                            border.width: 1
                            border.color: TvnTheme.hairline
                            CutStudioIcon {
                                anchors.centerIn: parent
                                name: "drag"
                                size: 18
                                color: TvnTheme.mutedGrey
                            }
                        }
                    }
                }
            }
        }
    }

    // A tile exactly under the point (scene coordinates), -1 for none.
    function tileAt(point) {
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (!item)
                continue
            const local = item.mapFromItem(null, point.x, point.y)
            if (item.contains(local))
                return i
        }
        return -1
    }
    function dragMoved(from, point) {
        dragFrom = from
        const at = tileAt(point)
        hoverIndex = at === from ? -1 : at
    }
    function dropped(from, point) {
        const at = tileAt(point)
        dragEnded()
        // Only another extra track takes it.
        if (at >= 0 && at !== from)
            section.reorder(from, at)
    }
    function dragEnded() {
        dragFrom = -1
        hoverIndex = -1
    }
}
