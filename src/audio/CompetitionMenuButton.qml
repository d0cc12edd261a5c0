import QtQuick
import QtQuick.Controls
import Tenvaro

// The Stage Player's menu button: a tonal icon button 52 by 52.
AbstractButton {
    id: control
    implicitWidth: 52
    implicitHeight: 52
    padding: 0
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTr("Menü")
    background: Rectangle {
        radius: TvnTheme.radiusBox
        color: TvnTheme.withAlpha(TvnTheme.iconFill, control.down ? 0.22 : control.hovered ? 0.16 : 0.11)
    }
    contentItem: Item {
        TvnIcon {
            anchors.centerIn: parent
            name: "menu"
            size: 24
            color: TvnTheme.text
        }
    }
}
