import QtQuick
import QtQuick.Controls
import Tenvaro

// One half of the pill tab row of narrow windows: icon and label on one
// line, filled green while selected.
AbstractButton {
    id: control
    property bool selected: false
    property string iconName: ""
    property string label: ""

    padding: 8
    background: Rectangle {
        radius: height / 2
        color: control.selected ? TvnTheme.accentGreen : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6
            TvnIcon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: 17
                color: control.selected ? TvnTheme.onLight : TvnTheme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - icon.width - 6)
                text: control.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: control.selected ? TvnTheme.onLight : TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }
    }
}
