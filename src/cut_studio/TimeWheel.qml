import QtQuick
import QtQuick.Controls
import Tenvaro

// One number wheel of the time pickers. The wheel shows as many items as fill
// its height (partly cut at the edges) and magnifies the selected one.
Item {
    id: root
    property int itemCount: 60
    property bool twoDigits: true
    property real itemExtent: 42
    property real fontSize: 22
    property real magnification: 1.06
    property alias currentIndex: tumbler.currentIndex
    readonly property alias tumbler: tumbler

    implicitWidth: 72
    clip: true
    opacity: enabled ? 1 : 0.28

    // The band behind the selected item.
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: root.itemExtent
        radius: TvnTheme.radiusControl
        color: TvnTheme.tint(0.07)
    }

    Tumbler {
        id: tumbler
        objectName: root.objectName + "-tumbler"
        anchors.centerIn: parent
        width: parent.width
        // An odd number of items, at least as tall as the wheel.
        visibleItemCount: {
            const n = Math.ceil(root.height / root.itemExtent)
            return Math.max(1, n % 2 === 1 ? n : n + 1)
        }
        height: visibleItemCount * root.itemExtent
        model: root.itemCount
        enabled: root.enabled
        delegate: Text {
            required property int index
            readonly property real nearness: Math.max(0, 1 - Math.abs(Tumbler.displacement))
            text: root.twoDigits && index < 10 ? "0" + index : String(index)
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.family: "DejaVu Sans Mono"
            font.pixelSize: root.fontSize
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: 0.35 + 0.65 * nearness
            scale: 1 + (root.magnification - 1) * nearness
        }
    }
}
