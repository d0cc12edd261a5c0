import QtQuick
import Tenvaro

// The still dot of the connection pill when it is not online.
Rectangle {
    property color dotColor: TvnTheme.onAccent
    implicitWidth: 9
    implicitHeight: 9
    width: 9
    height: 9
    radius: height / 2
    color: dotColor
}
