import QtQuick
import QtQuick.Controls
import Tenvaro

// An on/off setting; the shown value changes at once and is reported.
Item {
    id: row
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property bool value: false
    signal changed(bool value)
    property bool shownValue: value
    onValueChanged: shownValue = value
    onShownValueChanged: toggle.checked = shownValue

    implicitHeight: 56

    TvnIcon {
        id: symbol
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 20
        color: TvnTheme.accentGreen
    }
    Column {
        anchors.left: symbol.right
        anchors.leftMargin: 10
        anchors.right: toggle.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: row.title
            elide: Text.ElideRight
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: Font.Bold
            color: TvnTheme.text
        }
        Text {
            width: parent.width
            text: row.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: TvnTheme.fontLabel
            color: TvnTheme.mutedGrey
        }
    }
    Switch {
        id: toggle
        objectName: "menu-switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        checked: row.shownValue
        onToggled: {
            row.shownValue = checked
            row.changed(checked)
        }
        indicator: Rectangle {
            implicitWidth: 46
            implicitHeight: 26
            radius: implicitHeight / 2
            color: toggle.checked ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.45) : TvnTheme.tintHover
            border.width: 1
            border.color: toggle.checked ? TvnTheme.accentGreen : TvnTheme.tint(0.28)
            Rectangle {
                width: 20
                height: 20
                radius: TvnTheme.radiusControl
                y: 3
                x: toggle.checked ? parent.width - width - 3 : 3
                color: toggle.checked ? TvnTheme.accentGreen : TvnTheme.mutedGrey
            }
        }
    }
}
