import QtQuick
import QtQuick.Controls
import Tenvaro

// PLAY of a cut card: letter-spaced heavy text on a glass play surface.
AbstractButton {
    id: control
    objectName: "segment-play"
    implicitHeight: 44
    implicitWidth: 120
    padding: 0

    // Stands in for the host's glass play surface until it is shared.
    component GlassSurface: Rectangle {
        property bool lit: false
        radius: 12
        clip: true
        color: lit ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: lit ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.08)
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            visible: parent.lit
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 1
            height: parent.height * 0.48
            radius: parent.radius - 1
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.16) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.0) }
            }
        }
    }

    background: GlassSurface {
        lit: control.enabled
        opacity: control.down ? 0.8 : 1
    }
    contentItem: Item {
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            visible: control.enabled
            text: "PLAY"
            textFormat: Text.PlainText
            color: Qt.rgba(0, 0, 0, 0.45)
            font.pixelSize: 14
            font.weight: Font.Black
            font.letterSpacing: 2.4
        }
        Text {
            anchors.centerIn: parent
            text: "PLAY"
            textFormat: Text.PlainText
            color: control.enabled ? "white" : TvnColors.mutedGrey
            font.pixelSize: 14
            font.weight: Font.Black
            font.letterSpacing: 2.4
        }
    }
}
