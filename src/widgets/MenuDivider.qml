import QtQuick

import Tenvaro
// A hairline between groups of menu entries.
Item {
    implicitHeight: 9
    implicitWidth: 40
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: TvnTheme.tint(0.10)
    }
}
