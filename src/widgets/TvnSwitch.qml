import QtQuick
import QtQuick.Controls
import Tenvaro

// The kit's on/off switch: pink track when on.
Switch {
    id: control
    padding: 0
    spacing: 0
    implicitWidth: 46
    implicitHeight: 26
    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 26
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? TvnTheme.primaryPink : TvnTheme.tintHover
        border.color: control.checked ? TvnTheme.primaryPink : TvnTheme.tint(0.28)
        border.width: 1
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            width: 20
            height: 20
            radius: TvnTheme.radiusControl
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: control.checked ? TvnTheme.onAccent : TvnTheme.mutedGrey
            Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}
