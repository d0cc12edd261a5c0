import QtQuick
import Tenvaro

Text {
    property string title: ""
    property bool compact: false
    text: title
    textFormat: Text.PlainText
    font.pixelSize: compact ? 24 : 32
    font.weight: Font.Black
    lineHeight: 1.0
    elide: Text.ElideRight
    color: TvnTheme.text
}
