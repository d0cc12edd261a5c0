import QtQuick
import QtQuick.Controls
import Tenvaro

// The pink pill-shaped primary action of a panel header.
AbstractButton {
    id: control
    property string label: ""
    property var onPressedAction: null
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)

    enabled: typeof onPressedAction === "function"
    text: label
    leftPadding: metrics.primaryButtonHorizontalPadding
    rightPadding: metrics.primaryButtonHorizontalPadding
    topPadding: metrics.primaryButtonVerticalPadding
    bottomPadding: metrics.primaryButtonVerticalPadding
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(metrics.primaryButtonHeight, contentItem.implicitHeight + topPadding + bottomPadding)
    onClicked: if (typeof onPressedAction === "function") onPressedAction()

    background: Rectangle {
        radius: height / 2
        color: control.down ? Qt.darker(TvnColors.primaryPink, 1.15) : TvnColors.primaryPink
        opacity: control.enabled ? 1 : 0.45
    }
    contentItem: Text {
        text: control.label
        textFormat: Text.PlainText
        color: "white"
        font.weight: Font.Bold
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
