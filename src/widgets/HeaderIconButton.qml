import QtQuick
import QtQuick.Controls
import Tenvaro

// A square tonal icon button of a panel header.
TvnButton {
    id: control
    property var onPressedAction: null
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)

    variant: "icon"
    enabled: typeof onPressedAction === "function"
    minimumHeight: metrics.headerButtonSize
    implicitWidth: metrics.headerButtonSize
    implicitHeight: metrics.headerButtonSize
    iconSize: metrics.headerIconSize
    onClicked: if (typeof onPressedAction === "function") onPressedAction()
}
