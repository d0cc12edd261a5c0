import QtQuick
import QtQuick.Controls
import Tenvaro

// A square tonal icon button of a panel header.
AbstractButton {
    id: control
    property string iconName: ""
    property var onPressedAction: null
    property bool active: false
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)

    enabled: typeof onPressedAction === "function"
    implicitWidth: metrics.headerButtonSize
    implicitHeight: metrics.headerButtonSize
    padding: 0
    hoverEnabled: true
    onClicked: if (typeof onPressedAction === "function") onPressedAction()

    background: Rectangle {
        radius: 10
        color: control.active ? TvnColors.withAlpha(TvnColors.accentGreen, 0.24)
                              : Qt.rgba(0.45, 0.6, 0.95, control.hovered ? 0.16 : 0.10)
        border.width: control.active ? 1 : 0
        border.color: TvnColors.withAlpha(TvnColors.accentGreen, 0.62)
        opacity: control.enabled ? 1 : 0.45
    }
    contentItem: Item {
        TvnIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.metrics.headerIconSize
            color: control.active ? TvnColors.accentGreen : TvnColors.mutedGrey
        }
    }
}
