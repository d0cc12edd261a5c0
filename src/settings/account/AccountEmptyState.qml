import QtQuick
import Tenvaro

Rectangle {
    id: box
    property string text: ""
    property string iconName: "group-off"
    radius: TvnTheme.radiusSmall
    color: TvnTheme.cardFill
    border.color: TvnTheme.hairline
    implicitHeight: Math.max(icon.height, label.implicitHeight) + 2 * 16
    TvnIcon {
        id: icon
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        name: box.iconName
        size: 22
        color: TvnTheme.mutedGrey
    }
    Text {
        id: label
        objectName: "account-empty-state"
        anchors.left: icon.right
        anchors.leftMargin: TvnTheme.spaceMd
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        text: box.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: TvnTheme.textSecondary
        font.pixelSize: TvnTheme.fontBody
    }
}
