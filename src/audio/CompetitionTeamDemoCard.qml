import QtQuick
import Tenvaro

// One demo team of the guided tour's team sheet.
Rectangle {
    id: card
    property string name: ""
    property bool selected: false
    property bool odd: false
    signal tapped()

    implicitHeight: Math.max(68, label.implicitHeight + 28)
    radius: TvnTheme.radiusTile
    color: selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, area.pressed ? 0.30 : 0.20)
                    : TvnTheme.tint((odd ? 0.075 : 0.04) + (area.pressed ? 0.05 : 0))
    border.width: 1
    border.color: selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.8) : TvnTheme.tonalFill
    Text {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        text: card.name
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: TvnTheme.fontHeadline
        font.weight: Font.Black
        color: TvnTheme.text
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: card.tapped()
    }
}
