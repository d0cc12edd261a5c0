import QtQuick
import Tenvaro

Row {
    id: title
    property string text: ""
    property string iconName: ""
    spacing: TvnTheme.spaceSm
    TvnIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: title.iconName
        size: 20
        color: TvnTheme.primaryPink
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: title.text
        textFormat: Text.PlainText
        color: TvnTheme.text
        font.pixelSize: TvnTheme.fontLead
        font.weight: Font.Black
    }
}
