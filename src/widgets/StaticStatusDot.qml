import QtQuick

// The still dot of the connection pill when it is not online.
Rectangle {
    property color dotColor: "white"
    implicitWidth: 9
    implicitHeight: 9
    width: 9
    height: 9
    radius: 4.5
    color: dotColor
}
