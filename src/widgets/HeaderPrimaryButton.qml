import QtQuick
import QtQuick.Controls
import Tenvaro

// The pink pill-shaped primary action of a panel header.
TvnButton {
    id: control
    property string label: ""
    property var onPressedAction: null
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)

    variant: "pill"
    enabled: typeof onPressedAction === "function"
    text: label
    leftPadding: metrics.primaryButtonHorizontalPadding
    rightPadding: metrics.primaryButtonHorizontalPadding
    topPadding: metrics.primaryButtonVerticalPadding
    bottomPadding: metrics.primaryButtonVerticalPadding
    minimumHeight: metrics.primaryButtonHeight
    onClicked: if (typeof onPressedAction === "function") onPressedAction()
}
