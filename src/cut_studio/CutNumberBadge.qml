import QtQuick
import QtQuick.Controls
import Tenvaro

// The number of a cut on a tag: odd numbers blue, even numbers green.
AbstractButton {
    id: control
    property int number: 1
    objectName: "cut-number-" + number
    readonly property color tint: number % 2 === 1 ? TvnTheme.oddCutBlue : TvnTheme.accentGreen

    hoverEnabled: true
    leftPadding: 7
    rightPadding: 7
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(28, digits.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 28
    focusPolicy: Qt.NoFocus
    ToolTip.visible: hovered
    ToolTip.text: qsTr("In der Zeitleiste anzeigen")
    ToolTip.delay: 500

    background: Rectangle {
        radius: TvnTheme.radiusChip
        color: TvnTheme.withAlpha(control.tint, 0.16)
        border.width: 1
        border.color: TvnTheme.withAlpha(control.tint, 0.72)
    }
    contentItem: Text {
        id: digits
        text: String(control.number)
        textFormat: Text.PlainText
        color: control.tint
        font.family: "DejaVu Sans Mono"
        font.pixelSize: TvnTheme.fontLabel
        font.weight: Font.Black
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
