import QtQuick
import QtQuick.Controls
import Tenvaro

// A small button of the timeline's control rows: an icon and/or a text in an
// accent colour, a tooltip, dimmed while inactive.
AbstractButton {
    id: control
    property string iconName: ""
    property string label: ""
    property string tip: ""
    property color accent: TvnTheme.text
    property bool framed: true
    property bool narrow: false
    property real round: 0   // a round button of this diameter when above 0

    hoverEnabled: true
    padding: 0
    focusPolicy: Qt.NoFocus
    implicitHeight: round > 0 ? round : (narrow ? 26 : 30)
    implicitWidth: round > 0 ? round : Math.max(implicitHeight, content.implicitWidth + (label.length > 0 ? (framed ? (narrow ? 14 : 20) : (narrow ? 4 : 10)) : 0))
    opacity: enabled ? 1 : 0.38

    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    background: Rectangle {
        radius: control.round > 0 ? control.round / 2 : height / 2
        visible: control.framed
        color: control.pressed ? TvnTheme.tintStrong : (control.hovered ? TvnTheme.tint(0.10) : TvnTheme.tintSubtle)
        border.width: 1
        border.color: TvnTheme.withAlpha(control.accent, 0.34)
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            TvnIcon {
                visible: control.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: control.round > 0 ? control.round * 0.52 : (control.narrow ? 14 : 16)
                color: control.accent
            }
            Text {
                visible: control.label.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: control.label
                textFormat: Text.PlainText
                color: control.accent
                font.pixelSize: control.narrow ? 10 : 11
                font.weight: Font.Black
                font.letterSpacing: 0.6
            }
        }
    }
}
