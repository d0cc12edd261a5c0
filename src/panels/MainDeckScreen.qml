import QtQuick
import Tenvaro

// The deck's display: the title and its second line, the analyzer, the
// progress (or the scrubber), and the time row with the position, the
// eight-count badge or the jump-to-time field, and the remaining time. While
// a cut capture runs the frame turns red and a badge shows the capture start.
Item {
    id: root
    property bool hasTrack: false
    // The title the team gives (TvnMainDeck rules: program or team name, or the prompt).
    property string title: ""
    property var eightCountAnchors: []
    property double positionUs: 0
    property double durationUs: 0
    property bool analyzerActive: false
    property var analyzerBands: []
    property bool spectrumEnabled: true
    property bool showAnalyzer: true
    property real analyzerHeight: 66
    property bool seekEnabled: false
    property bool playing: false
    property string loadedTrackPath: ""
    property int analyzerDelayMs: 0
    property bool eightCountBadgeEnabled: false
    property bool cutCaptureActive: false
    property double cutCaptureStartUs: -1
    property var onSeek: null

    readonly property real progress: TvnMainDeck.progress(positionUs, durationUs)
    // Read again on a language switch: the text comes from C++.
    readonly property string secondLine: (TvnLocaleController.language >= 0 ? TvnMainDeck.statusLine(hasTrack, playing, durationUs) : "")
    readonly property bool spectrumShown: spectrumEnabled && loadedTrackPath.trim().length > 0
    readonly property bool badgeShown: eightCountBadgeEnabled && !seekEnabled && hasTrack && durationUs > 0
                                       && eightCountAnchors.length >= 2

    implicitWidth: 300
    implicitHeight: column.implicitHeight + 28

    Rectangle {
        id: frame
        objectName: "main-deck-frame"
        anchors.fill: parent
        radius: TvnTheme.radiusPanel
        color: root.cutCaptureActive ? TvnTheme.captureScreenFill : TvnTheme.shade(0.32)
        border.width: root.cutCaptureActive ? 2 : 1
        border.color: root.cutCaptureActive ? TvnTheme.alertRed : TvnTheme.tint(0.09)
        Behavior on color { ColorAnimation { duration: 180 } }
        Behavior on border.color { ColorAnimation { duration: 180 } }
        // The red glow of a running capture.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: parent.radius + 4
            color: "transparent"
            border.width: 4
            border.color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.22)
            opacity: root.cutCaptureActive ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
    }

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 0

        Item {
            width: parent.width
            height: titleText.implicitHeight
            Text {
                id: titleText
                objectName: "main-deck-title"
                anchors.left: parent.left
                anchors.right: captureBadge.visible ? captureBadge.left : parent.right
                anchors.rightMargin: captureBadge.visible ? 8 : 0
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // A long team name wraps onto a second line before it is cut.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                horizontalAlignment: root.cutCaptureActive ? Text.AlignLeft : Text.AlignHCenter
                color: root.cutCaptureActive ? TvnTheme.onAccent : root.hasTrack ? TvnTheme.accentGreen : TvnTheme.alertRed
                font.pixelSize: TvnTheme.fontTitleLarge
                font.weight: Font.Bold
            }
            Row {
                id: captureBadge
                objectName: "main-deck-capture-badge"
                visible: root.cutCaptureActive
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle {
                    width: captureText.implicitWidth + 14
                    height: 22
                    radius: height / 2
                    color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.3)
                    border.width: 1
                    border.color: TvnTheme.alertRed
                    Text {
                        id: captureText
                        objectName: "main-deck-capture-text"
                        anchors.centerIn: parent
                        text: "CUT " + TvnMainDeck.timeText(Math.max(0, root.cutCaptureStartUs))
                        textFormat: Text.PlainText
                        color: TvnTheme.onAccent
                        font.pixelSize: TvnTheme.fontCaption
                        font.weight: Font.Bold
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: TvnTheme.radiusTiny
                    color: TvnTheme.alertRed
                }
            }
        }
        Text {
            objectName: "main-deck-second-line"
            visible: root.secondLine.length > 0
            width: parent.width
            topPadding: 2
            text: root.secondLine
            textFormat: Text.PlainText
            horizontalAlignment: root.cutCaptureActive ? Text.AlignLeft : Text.AlignHCenter
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontLabel
        }

        // The analyzer: the cached spectrum of the loaded track, else the live bands.
        Item {
            objectName: "main-deck-analyzer"
            visible: root.showAnalyzer
            width: parent.width
            height: visible ? root.analyzerHeight : 0
            TvnCachedSpectrumAnalyzer {
                objectName: "main-deck-spectrum"
                visible: root.spectrumShown
                y: 10
                width: parent.width
                height: Math.max(0, parent.height - 10)
                path: visible ? root.loadedTrackPath : ""
                position: root.positionUs / 1e6
                duration: root.durationUs / 1e6
                isPlaying: root.playing
                delayMs: root.analyzerDelayMs
            }
            TvnAnalyzer {
                objectName: "main-deck-live-analyzer"
                visible: !root.spectrumShown
                y: 10
                width: parent.width
                height: Math.max(0, parent.height - 10)
                isPlaying: root.analyzerActive
                bands: root.analyzerBands
            }
        }
        Item { width: 1; height: 10 }

        // The progress line, or the scrubber.
        Item {
            width: parent.width
            height: root.seekEnabled ? 34 : 4
            MainDeckScrubber {
                objectName: "main-deck-scrubber"
                visible: root.seekEnabled
                anchors.fill: parent
                value: root.progress
                durationUs: root.durationUs
                onSeek: root.onSeek
            }
            Rectangle {
                objectName: "main-deck-progress"
                visible: !root.seekEnabled
                anchors.fill: parent
                radius: TvnTheme.radiusHair
                color: TvnTheme.tint(0.10)
                Rectangle {
                    width: parent.width * root.progress
                    height: parent.height
                    radius: TvnTheme.radiusHair
                    color: root.cutCaptureActive ? TvnTheme.captureSalmon : TvnTheme.onAccent
                }
            }
        }
        Item { width: 1; height: 8 }

        Item {
            width: parent.width
            height: Math.max(30, middle.height)
            Text {
                objectName: "main-deck-position"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: TvnMainDeck.timeText(root.positionUs)
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontSmall
                font.family: "monospace"
            }
            Item {
                id: middle
                anchors.centerIn: parent
                width: root.badgeShown ? badge.width : root.seekEnabled ? seekField.width : 0
                height: root.badgeShown ? badge.height : root.seekEnabled ? seekField.height : 0
                MainDeckEightCountBadge {
                    id: badge
                    visible: root.badgeShown
                    eightCountAnchors: root.eightCountAnchors
                    position: TvnMainDeck.heardSeconds(root.positionUs, root.durationUs, root.analyzerDelayMs, root.playing)
                    duration: root.durationUs / 1e6
                    trackPath: root.loadedTrackPath
                    playing: root.playing
                }
                MainDeckSeekTimeField {
                    id: seekField
                    objectName: "main-deck-seek-field"
                    visible: !root.badgeShown && root.seekEnabled
                    positionUs: root.positionUs
                    durationUs: root.durationUs
                    onSeek: root.onSeek
                }
            }
            Text {
                objectName: "main-deck-remaining"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: TvnMainDeck.remainingText(root.positionUs, root.durationUs)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontSmall
                font.family: "monospace"
            }
        }
    }
}
