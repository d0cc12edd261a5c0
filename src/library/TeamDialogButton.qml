import QtQuick
import QtQuick.Controls
import Tenvaro

// The pill buttons of the team dialogs: "primary" (green), "tonal",
// "destructive" (red, white text) and "outlined", with an optional icon.
AbstractButton {
    id: control
    property string kind: "tonal"
    property string iconName: ""
    readonly property color fill: kind === "primary" ? TvnColors.accentGreen
                                : kind === "destructive" ? TvnColors.alertRed
                                : kind === "outlined" ? "transparent"
                                : Qt.rgba(1, 1, 1, 0.08)
    readonly property bool filled: kind === "primary" || kind === "destructive"

    implicitHeight: 42
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    leftPadding: 18
    rightPadding: 18
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        radius: control.kind === "outlined" ? 12 : height / 2
        color: control.down && control.kind !== "outlined" ? Qt.darker(control.fill, 1.15)
             : control.kind === "outlined" && control.hovered ? Qt.rgba(1, 1, 1, 0.05) : control.fill
        border.width: control.filled ? 0 : 1
        border.color: control.kind === "outlined" ? Qt.rgba(1, 1, 1, 0.22) : TvnColors.hairline
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: control.kind === "outlined" ? undefined : parent.horizontalCenter
            width: control.kind === "outlined" ? parent.width : implicitWidth
            spacing: 8
            TvnIcon {
                layer.enabled: true  // an image of the shape, so clipping holds on the software renderer
                id: icon
                visible: control.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: 18
                color: control.filled ? "white" : TvnColors.text
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: control.kind === "outlined" ? Math.max(0, parent.width - (icon.visible ? icon.width + row.spacing : 0)) : implicitWidth
                text: control.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: control.filled ? "white" : TvnColors.text
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
    }
}
