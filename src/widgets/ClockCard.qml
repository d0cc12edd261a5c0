import QtQuick
import Tenvaro

// The studio clock.
Rectangle {
    id: root
    property string timeText: "--:--"
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)

    radius: TvnTheme.radiusBox
    color: TvnTheme.withAlpha(TvnTheme.deepFill, 0.55)
    border.color: TvnTheme.hairline
    border.width: 1
    implicitWidth: Math.max(caption.implicitWidth, time.implicitWidth) + 32
    implicitHeight: column.implicitHeight + 2 * metrics.clockVerticalPadding

    Column {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: root.metrics.clockVerticalPadding
        anchors.bottomMargin: root.metrics.clockVerticalPadding
        spacing: 4
        Text {
            id: caption
            text: "Studio Time"
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.weight: 700
            font.pixelSize: root.metrics.clockLabelFontSize
            font.letterSpacing: 2
        }
        Text {
            id: time
            objectName: "studio-clock-time"
            width: parent.width
            text: root.timeText
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.weight: 900
            font.pixelSize: root.metrics.clockTimeFontSize
            font.letterSpacing: root.metrics.clockTimeLetterSpacing
            lineHeight: 1
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
        }
    }
}
