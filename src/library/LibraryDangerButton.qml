import QtQuick
import QtQuick.Controls
import Tenvaro

// The wide red power button under the team list: a tap (clicked) opens the
// power overlay. Never disabled.
AbstractButton {
    id: control
    implicitHeight: 54
    implicitWidth: 200
    hoverEnabled: true
    text: "PC"

    background: Rectangle {
        radius: 16
        color: control.down ? "#33EF4444" : "#1AEF4444"
        border.width: 1
        border.color: "#33EF4444"
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 10
            TvnIcon {
                layer.enabled: true
                anchors.verticalCenter: parent.verticalCenter
                name: "power"
                size: 22
                color: "#EF4444"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                color: "#FFFCA5A5"
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
