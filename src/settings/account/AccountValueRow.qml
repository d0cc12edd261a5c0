import QtQuick
import Tenvaro

// A label in grey taking the free width and a value in bold at the end.
Item {
    id: row
    property string label: ""
    property string value: ""
    property string valueName: ""

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
    Text {
        id: labelText
        width: Math.max(0, row.width - valueText.width - TvnTheme.spaceMd)
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: TvnTheme.textSecondary
        font.pixelSize: TvnTheme.fontBody
    }
    Text {
        id: valueText
        objectName: row.valueName
        anchors.right: parent.right
        width: Math.min(implicitWidth, row.width * 0.7)
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        color: TvnTheme.text
        font.pixelSize: TvnTheme.fontBody
        font.weight: Font.Bold
    }
}
