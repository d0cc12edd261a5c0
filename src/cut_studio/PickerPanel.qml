import QtQuick
import Tenvaro

// The dark rounded surface of the pickers, with a faint border and a deep shadow.
Item {
    Rectangle {
        anchors.fill: parent
        anchors.margins: -8
        anchors.topMargin: 2
        anchors.bottomMargin: -22
        radius: 30
        color: "black"
        opacity: 0.28
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "#10131C"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
