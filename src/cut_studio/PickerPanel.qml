import QtQuick
import Tenvaro

// The dark rounded surface of the pickers, with a faint border and a deep shadow.
Item {
    Rectangle {
        anchors.fill: parent
        anchors.margins: -8
        anchors.topMargin: 2
        anchors.bottomMargin: -22
        radius: TvnTheme.radiusSheet
        color: TvnTheme.onLight
        opacity: 0.28
    }
    Rectangle {
        anchors.fill: parent
        radius: TvnTheme.radiusPanel
        color: TvnTheme.pickerFill
        border.width: 1
        border.color: TvnTheme.tonalFill
    }
}
