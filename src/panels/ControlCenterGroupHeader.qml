import QtQuick
import QtQuick.Layouts
import Tenvaro

// Separates the groups of the settings tab: icon, bold title, then a line.
Item {
    id: root
    property string iconName: ""
    property string title: ""
    property real topPadding: 0
    implicitHeight: topPadding + row.implicitHeight
    RowLayout {
        id: row
        y: root.topPadding
        width: root.width
        spacing: 10
        TvnIcon { name: root.iconName; size: 18; color: TvnTheme.textSecondary }
        Text {
            text: root.title
            textFormat: Text.PlainText
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Bold
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: 1
            color: TvnTheme.hairline
        }
    }
}
