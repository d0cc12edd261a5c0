import QtQuick
import Tenvaro

// The product name pill.
Rectangle {
    id: root
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    implicitWidth: Math.min(metrics.namePillMaxWidth, label.implicitWidth + 2 * metrics.namePillHorizontalPadding)
    implicitHeight: label.implicitHeight + 2 * metrics.namePillVerticalPadding
    radius: height / 2
    color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.14)
    border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.40)
    border.width: 1

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: root.metrics.namePillHorizontalPadding
        anchors.rightMargin: root.metrics.namePillHorizontalPadding
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: "Tenvaro"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: TvnTheme.lightGreen
        font.weight: 800
        font.pixelSize: root.metrics.namePillFontSize
    }
}
