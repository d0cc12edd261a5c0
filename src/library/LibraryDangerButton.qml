import QtQuick
import QtQuick.Controls
import Tenvaro

// The wide red power button under the team list: a tap (clicked) opens the
// power overlay. Never disabled.
TvnButton {
    text: "PC"
    iconName: "power"
    iconSize: 22
    highlighted: true
    accent: TvnTheme.alertRed
    fontSize: TvnTheme.fontSubtitle
    minimumHeight: 54
    implicitWidth: 200
    cornerRadius: TvnTheme.radiusBox
}
