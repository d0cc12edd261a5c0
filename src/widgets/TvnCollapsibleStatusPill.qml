import QtQuick
import QtQuick.Controls
import Tenvaro

// A status pill that may collapse to its icon. Touch reveals the label on the
// first tap, a mouse on hover; the rules live in TvnCollapsibleStatusPillState.
Rectangle {
    id: root
    property string label: ""
    property string tooltip: ""
    property Item icon: null
    property color foregroundColor: TvnTheme.text
    property color backgroundColor: TvnTheme.tintSubtle
    property color borderColor: TvnTheme.hairline
    property bool collapsible: false
    property var onTap: null
    property real padding: 8
    property real horizontalPadding: padding
    property real verticalPadding: padding

    readonly property bool detailsVisible: pillState.detailsVisible

    function pointerKindOf(device) {
        if (!device) return TvnCollapsibleStatusPillState.OtherPointer
        if (device.pointerType === PointerDevice.Eraser) return TvnCollapsibleStatusPillState.InvertedStylus
        switch (device.type) {
        case PointerDevice.Mouse: return TvnCollapsibleStatusPillState.Mouse
        case PointerDevice.TouchScreen: return TvnCollapsibleStatusPillState.Touch
        case PointerDevice.Stylus:
        case PointerDevice.Airbrush: return TvnCollapsibleStatusPillState.Stylus
        default: return TvnCollapsibleStatusPillState.OtherPointer
        }
    }

    TvnCollapsibleStatusPillState {
        id: pillState
        collapsible: root.collapsible
        hasOnTap: typeof root.onTap === "function"
        onTapAction: root.onTap()
    }

    radius: TvnTheme.radiusBox
    color: backgroundColor
    border.color: borderColor
    border.width: 1
    clip: true
    implicitHeight: Math.max(iconHolder.implicitHeight, labelText.implicitHeight) + 2 * verticalPadding
    implicitWidth: iconHolder.implicitWidth + (detailsVisible ? 7 + labelText.implicitWidth : 0) + 2 * horizontalPadding
    Behavior on implicitWidth { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    Accessible.role: pillState.interactive ? Accessible.Button : Accessible.StaticText
    Accessible.name: label

    Row {
        anchors.centerIn: parent
        spacing: root.detailsVisible ? 7 : 0
        Item {
            id: iconHolder
            implicitWidth: root.icon ? root.icon.implicitWidth : 0
            implicitHeight: root.icon ? root.icon.implicitHeight : 0
            width: implicitWidth
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            children: root.icon ? [root.icon] : []
        }
        Text {
            id: labelText
            objectName: "collapsible-status-pill-label"
            visible: root.detailsVisible
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, root.width - 2 * root.horizontalPadding - iconHolder.width - 7))
            text: root.label
            textFormat: Text.PlainText
            color: root.foregroundColor
            font.pixelSize: TvnTheme.fontCaption
            font.weight: 900
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    HoverHandler {
        id: hover
        cursorShape: pillState.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onHoveredChanged: hovered ? pillState.pointerEntered() : pillState.pointerExited()
    }
    TapHandler {
        id: tap
        enabled: pillState.interactive
        onPressedChanged: if (pressed) pillState.pointerPressed(root.pointerKindOf(point.device))
        onTapped: pillState.handleTap()
        onLongPressed: if (root.tooltip !== "") toolTip.open()
    }
    ToolTip {
        id: toolTip
        text: root.tooltip
        visible: hover.hovered && root.tooltip !== ""
        delay: 500
    }
}
