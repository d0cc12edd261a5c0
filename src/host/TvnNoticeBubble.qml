import QtQuick
import QtQuick.Controls
import Tenvaro

// The short notice of the host. A success notice celebrates with a burst of
// sparks; a notice with a progress (e.g. a running import) shows how far it is.
// Its text shows in full on up to three lines, then ends in an ellipsis.
Rectangle {
    id: root
    objectName: "notice-bubble"
    property string text: ""
    property bool success: false
    // Negative (the default) or NaN: the notice has no progress.
    property real progress: -1

    readonly property bool hasProgress: progress >= 0
    property real maxWidth: 360
    readonly property int maxLines: 3
    readonly property real progressMinWidth: 280
    readonly property real horizontalPadding: 18
    readonly property real verticalPadding: 10
    // 0..1 along the burst (eased); the layer shows only while it runs.
    property real burstProgress: 0
    readonly property bool bursting: burst.running

    function percentText(value) {
        const clamped = Math.max(0, Math.min(1, isNaN(value) ? 0 : value))
        return Math.round(clamped * 100) + " %"
    }

    implicitWidth: hasProgress
        ? Math.min(maxWidth, Math.max(progressMinWidth, label.implicitWidth + percent.implicitWidth + 12 + 2 * horizontalPadding))
        : Math.min(maxWidth, label.implicitWidth + 2 * horizontalPadding)
    implicitHeight: (hasProgress ? progressLabel.implicitHeight + 8 + bar.implicitHeight : label.implicitHeight) + 2 * verticalPadding
    width: implicitWidth
    height: implicitHeight
    radius: hasProgress ? TvnTheme.radiusTile : Math.min(height / 2, TvnTheme.radiusPanel)
    color: TvnTheme.withAlpha(TvnTheme.raisedFill, 0.96)
    border.width: success ? 1.5 : 1
    border.color: success ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.9) : TvnTheme.hairline

    onTextChanged: if (success) burst.restart()
    Component.onCompleted: if (success) burst.restart()

    NumberAnimation {
        id: burst
        objectName: "notice-burst"
        target: root
        property: "burstProgress"
        from: 0
        to: 1
        duration: 1050
        easing.type: Easing.OutCubic
    }

    // Behind the bubble and as large as it; the sparks fly past its edges.
    Item {
        id: sparks
        objectName: "notice-sparks"
        anchors.fill: parent
        z: -1
        enabled: false
        visible: root.success && burst.running
        // Sparks travel along an ellipse a little larger than the pill, so on
        // a wide bubble they still leave its short sides.
        readonly property real reachX: width / 2 + 44
        readonly property real reachY: height / 2 + 38
        readonly property real fade: Math.max(0, Math.min(1, (1 - root.burstProgress) / 0.2))

        Repeater {
            model: 8
            Item {
                id: spark
                required property int index
                // Half a step off the axes: on a wide pill a spark straight to the
                // side would stay hidden behind it for most of the burst.
                readonly property real angle: (index * 45 + 22.5) * Math.PI / 180
                readonly property real vx: Math.cos(angle) * sparks.reachX
                readonly property real vy: Math.sin(angle) * sparks.reachY
                readonly property real reach: Math.sqrt(vx * vx + vy * vy)
                // Starts around the centre, not on it, so the burst opens as a ring.
                readonly property real headDistance: reach * (0.15 + 0.85 * root.burstProgress)
                readonly property real length: Math.min(18, 4 + 22 * root.burstProgress)
                readonly property real headX: sparks.width / 2 + vx / reach * headDistance
                readonly property real headY: sparks.height / 2 + vy / reach * headDistance
                readonly property color tint: index % 2 === 0 ? TvnTheme.accentGreen : TvnTheme.lightGreen
                opacity: sparks.fade

                Rectangle {  // the trail, from tail to head
                    x: spark.headX - width
                    y: spark.headY - height / 2
                    width: spark.length
                    height: 3
                    radius: height / 2
                    color: spark.tint
                    antialiasing: true
                    transformOrigin: Item.Right
                    rotation: Math.atan2(spark.vy, spark.vx) * 180 / Math.PI
                }
                Rectangle {  // the head
                    x: spark.headX - width / 2
                    y: spark.headY - height / 2
                    width: 6
                    height: 6
                    radius: height / 2
                    color: spark.tint
                    antialiasing: true
                }
            }
        }
    }

    Text {
        id: label
        objectName: "notice-text"
        visible: !root.hasProgress
        anchors.verticalCenter: parent.verticalCenter
        x: root.horizontalPadding
        width: root.width - 2 * root.horizontalPadding
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: root.maxLines
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        color: TvnTheme.onAccent
        font.pixelSize: TvnTheme.fontBody
        font.weight: 700
    }

    Column {
        visible: root.hasProgress
        x: root.horizontalPadding
        y: root.verticalPadding
        width: root.width - 2 * root.horizontalPadding
        spacing: 8
        Row {
            width: parent.width
            spacing: 12
            Text {
                id: progressLabel
                objectName: "notice-progress-text"
                width: parent.width - percent.width - parent.spacing
                text: root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: root.maxLines
                elide: Text.ElideRight
                color: TvnTheme.onAccent
                font.pixelSize: TvnTheme.fontBody
                font.weight: 700
            }
            Text {
                id: percent
                objectName: "notice-percent"
                text: root.percentText(root.progress)
                textFormat: Text.PlainText
                color: TvnTheme.lightGreen
                font.pixelSize: TvnTheme.fontBody
                font.weight: 800
            }
        }
        ProgressBar {
            id: bar
            objectName: "notice-progress-bar"
            width: parent.width
            from: 0
            to: 1
            value: Math.max(0, Math.min(1, root.progress))
            background: Rectangle {
                implicitHeight: 6
                radius: implicitHeight / 2
                color: TvnTheme.tintHover
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: parent.implicitHeight / 2
                    color: TvnTheme.accentGreen
                }
            }
        }
    }
}
