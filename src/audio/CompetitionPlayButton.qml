import QtQuick
import QtQuick.Shapes
import Tenvaro

// The Stage Player's big play button: a tap plays, a hold of 420 ms runs the
// sound check until it is released. It sizes itself to the space it gets.
// While the song plays it stays lit and says so: a grey, dimmed button would
// read as broken in the one moment the coach looks at it.
Item {
    id: root
    property bool canPlay: false
    property bool mainPlaying: false
    property bool cueActive: false
    property bool tapAvailable: false
    property bool cueStartAvailable: false
    property real screenShortestSide: Math.min(width, height)
    signal tapped()
    signal cueStarted()
    signal cueEnded()
    readonly property alias controller: ctl
    readonly property bool ready: canPlay && !mainPlaying
    readonly property var metrics: TvnStagePlayerRules.playButtonMetrics(screenShortestSide, width, height)
    readonly property real diameter: metrics.diameter
    property real lightPhase: 0
    readonly property real lightLevel: 0.5 + 0.5 * Math.sin(2 * Math.PI * lightPhase)
    readonly property bool ringShown: cueActive || (ready && !mainPlaying)
    readonly property color tone: cueActive ? TvnTheme.accentBlue : TvnTheme.accentGreen

    TvnCuePressController {
        id: ctl
        objectName: "stage-play-controller"
        item: root
        tapAvailable: root.tapAvailable
        cueStartAvailable: root.cueStartAvailable
        cueActive: root.cueActive
        onTap: root.tapped()
        onCueStart: root.cueStarted()
        onCueEnd: root.cueEnded()
    }
    Component.onDestruction: ctl.remove()

    NumberAnimation on lightPhase {
        from: 0
        to: 1
        duration: 8000
        loops: Animation.Infinite
        running: root.ringShown && root.visible
    }

    Column {
        id: stack
        anchors.centerIn: parent
        spacing: 0
        Text {
            objectName: "stage-play-label"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            text: qsTr("Hauptlied")
            elide: Text.ElideRight
            font.pixelSize: root.metrics.labelSize
            font.weight: Font.Bold
            font.letterSpacing: 1
            color: root.ready || root.mainPlaying ? TvnTheme.text : TvnTheme.mutedGrey
        }
        Item { width: 1; height: root.metrics.gap }
        Item {
            id: square
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1.07 * root.diameter
            height: width

            // Glow: a soft halo from stacked translucent discs.
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    width: root.diameter * (1.0 + (root.ready ? 0.09 : 0.04) * (index + 1))
                    height: width
                    radius: width / 2
                    color: root.tone
                    opacity: (root.ringShown ? 0.05 + 0.07 * root.lightLevel : root.mainPlaying ? 0.04 : 0.05) / (index + 1)
                }
            }
            // The light ring: a sweep of colour turning once per cycle.
            Shape {
                anchors.fill: parent
                visible: root.ringShown
                rotation: 360 * root.lightPhase
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: ConicalGradient {
                        centerX: square.width / 2
                        centerY: square.height / 2
                        angle: 90
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 0.70; color: "transparent" }
                        GradientStop { position: 0.85; color: TvnTheme.withAlpha(root.tone, 0.55) }
                        GradientStop { position: 1.0; color: Qt.lighter(root.tone, 1.5) }
                    }
                    PathAngleArc {
                        centerX: square.width / 2
                        centerY: square.height / 2
                        radiusX: square.width / 2
                        radiusY: square.height / 2
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
            }
            Rectangle {
                id: face
                objectName: "stage-play-button"
                anchors.centerIn: parent
                width: root.diameter
                height: width
                radius: width / 2
                scale: root.mainPlaying ? 0.98 : 1
                Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(root.tone, 1.18) }
                    GradientStop { position: 1; color: Qt.darker(root.tone, 1.35) }
                }
                border.width: 2
                border.color: TvnTheme.tint(0.18)
                TvnIcon {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: -face.width * 0.02
                    objectName: "stage-play-icon"
                    name: root.mainPlaying && !root.cueActive ? "wave" : "play"
                    size: face.width * 0.42
                    color: TvnTheme.onAccent
                }
                MouseArea {
                    id: area
                    objectName: "stage-play-area"
                    anchors.fill: parent
                    enabled: ctl.enabled
                    property point origin
                    property bool abandoned: false
                    onPressed: function(mouse) {
                        origin = Qt.point(mouse.x, mouse.y)
                        abandoned = false
                        ctl.press()
                    }
                    // Sliding away beyond the tap tolerance abandons the press.
                    onPositionChanged: function(mouse) {
                        if (abandoned) return
                        const dx = mouse.x - origin.x
                        const dy = mouse.y - origin.y
                        if (Math.sqrt(dx * dx + dy * dy) > 18) {
                            abandoned = true
                            ctl.cancel()
                        }
                    }
                    onReleased: if (!abandoned) ctl.release()
                    onCanceled: {
                        if (abandoned) return
                        abandoned = true
                        ctl.cancel()
                    }
                }
            }
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "stage-play-status"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            text: root.cueActive ? qsTr("Cue läuft - loslassen setzt zurück") : root.mainPlaying ? qsTr("Läuft") : qsTr("Bereit für die Bühne")
            elide: Text.ElideRight
            font.pixelSize: TvnTheme.fontSmall
            font.weight: Font.DemiBold
            color: root.cueActive ? TvnTheme.cueBlue : TvnTheme.lightGreen
            opacity: root.cueActive || root.ready || root.mainPlaying ? 0.72 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
    }
    opacity: canPlay || mainPlaying ? 1 : 0.62
}
