import QtQuick
import QtQuick.Controls
import Tenvaro

// A full-width button of the first-run view: icon, then a one-line label.
// Primary is filled green with black text; the others are tonal with a thin
// light border. Without `onPressedAction` the button is disabled.
AbstractButton {
    id: button
    property string iconName: ""
    property string label: ""
    property var onPressedAction: null
    property bool primary: false
    property bool compact: false

    readonly property color foreground: primary ? TvnTheme.onLight : TvnTheme.text

    enabled: typeof onPressedAction === "function"
    implicitWidth: 240
    implicitHeight: compact ? 32 : 48
    leftPadding: compact ? 10 : 16
    rightPadding: compact ? 10 : 16
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    onClicked: if (typeof onPressedAction === "function") onPressedAction()

    background: Rectangle {
        radius: button.compact ? TvnTheme.radiusControl : TvnTheme.radiusButton
        color: button.primary ? (button.down ? Qt.darker(TvnTheme.accentGreen, 1.15) : TvnTheme.accentGreen)
                              : TvnTheme.tint(button.down ? 0.12 : (button.hovered && button.enabled ? 0.09 : 0.06))
        border.width: button.primary ? 0 : 1
        border.color: TvnTheme.tintStrong
        opacity: button.enabled ? 1 : 0.4
    }
    contentItem: Item {
        opacity: button.enabled ? 1 : 0.55
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: button.compact ? 6 : 10
            TvnIcon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: button.compact ? 15 : 20
                color: button.foreground
            }
            Text {
                objectName: "empty-team-action-label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.availableWidth - icon.width - parent.spacing)
                text: button.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: button.foreground
                font.pixelSize: button.compact ? 12 : 15
                font.weight: 700
            }
        }
    }
}
