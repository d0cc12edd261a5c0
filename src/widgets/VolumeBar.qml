import QtQuick
import Tenvaro

// A horizontal volume bar: the fill shows the value, a tap or a horizontal
// drag sets it from the pointer's place on the whole bar (left edge 0, right
// edge 100). Without `editable` it only shows the value; vertical movements
// are never taken, so a swipe over it scrolls the page.
Item {
    id: root
    property string label: ""
    property int value: 0
    property bool compact: false
    // The owner takes changes (its callback is given).
    property bool editable: false
    signal valueEdited(int value)

    readonly property int shownValue: Math.max(0, Math.min(100, value))
    readonly property real barWidth: width > 0 && isFinite(width) ? width : 1
    readonly property bool labelShown: !compact || barWidth >= 130

    implicitWidth: 200
    readonly property real fullHeight: 50
    readonly property real compactHeight: 36
    implicitHeight: compact ? compactHeight : fullHeight

    function applyPosition(x, w) {
        if (!editable || !(w > 0)) return
        const fraction = Math.max(0, Math.min(1, x / w))
        // Half away from zero; the fraction is never negative.
        valueEdited(Math.floor(fraction * 100 + 0.5))
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: root.compact ? TvnTheme.radiusField : TvnTheme.radiusBox
        color: TvnTheme.tint(0.05)
        border.width: 1
        border.color: TvnTheme.tint(0.09)
        Rectangle {
            objectName: "volume-bar-fill"
            x: 3
            y: 3
            height: parent.height - 6
            width: Math.max(0, (parent.width - 6) * root.shownValue / 100)
            radius: Math.max(0, track.radius - 3)
            color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.30)
        }
        Row {
            id: speaker
            anchors { left: parent.left; leftMargin: root.compact ? 8 : 12; verticalCenter: parent.verticalCenter }
            TvnIcon { name: "volume"; size: root.compact ? 16 : 20; color: TvnTheme.textSecondary }
        }
        // The caption keeps to the room between the speaker and the value, so
        // a narrow bar never lets it run into the percentage.
        Text {
            objectName: "volume-bar-label"
            anchors {
                left: speaker.right; leftMargin: 4
                right: valuePill.left; rightMargin: 4
                verticalCenter: parent.verticalCenter
            }
            horizontalAlignment: Text.AlignHCenter
            // Set a little smaller before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            elide: Text.ElideRight
            visible: root.labelShown
            text: root.label.toUpperCase()
            textFormat: Text.PlainText
            color: TvnTheme.tint(0.42)
            font.pixelSize: root.compact ? 9 : 11
            font.weight: Font.DemiBold
            font.letterSpacing: root.compact ? 0.8 : 1.6
        }
        Rectangle {
            id: valuePill
            anchors { right: parent.right; rightMargin: root.compact ? 6 : 8; verticalCenter: parent.verticalCenter }
            width: percent.implicitWidth + 12
            height: root.compact ? 20 : 24
            radius: height / 2
            color: TvnTheme.shade(0.35)
            Text {
                id: percent
                objectName: "volume-bar-value"
                anchors.centerIn: parent
                text: root.shownValue + "%"
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: root.compact ? 10 : 12
                font.weight: Font.Bold
            }
        }
    }

    TapHandler {
        enabled: root.editable
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: (eventPoint) => root.applyPosition(eventPoint.position.x, root.barWidth)
    }
    DragHandler {
        id: drag
        enabled: root.editable
        target: null
        yAxis.enabled: false
        onActiveChanged: if (active) root.applyPosition(centroid.position.x, root.barWidth)
        onCentroidChanged: if (active) root.applyPosition(centroid.position.x, root.barWidth)
    }
    HoverHandler {
        enabled: root.editable
        cursorShape: Qt.PointingHandCursor
    }
}
