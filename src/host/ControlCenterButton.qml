import QtQuick
import QtQuick.Controls
import Tenvaro

// The buttons of the control center: "tonal" (light fill, optionally tinted),
// "green" (filled accent) and "text" (no fill), each with an optional icon.
AbstractButton {
    id: control
    property string kind: "tonal"
    property string iconName: ""
    property color tint: "transparent"
    property string tip: ""
    readonly property bool tinted: tint.a > 0
    readonly property color foreground: kind === "green" ? "black"
                                      : tinted ? Qt.lighter(tint, 1.35)
                                      : kind === "text" ? TvnColors.lightGreen : TvnColors.text

    implicitHeight: 38
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    leftPadding: kind === "text" ? 10 : 14
    rightPadding: kind === "text" ? 10 : 14
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: 12
        color: control.kind === "green" ? (control.down ? Qt.darker(TvnColors.accentGreen, 1.15) : TvnColors.accentGreen)
             : control.kind === "text" ? (control.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
             : control.tinted ? TvnColors.withAlpha(control.tint, control.down ? 0.32 : 0.18)
             : Qt.rgba(1, 1, 1, control.down ? 0.14 : 0.08)
        border.width: control.kind === "tonal" ? 1 : 0
        border.color: control.tinted ? TvnColors.withAlpha(control.tint, 0.45) : TvnColors.hairline
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            TvnIcon {
                layer.enabled: true  // clipped on the software renderer too
                visible: control.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: 17
                color: control.foreground
            }
            Text {
                visible: control.text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                color: control.foreground
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }
    ToolTip.text: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 400
}
