import QtQuick
import QtQuick.Controls
import Tenvaro

// A square-ish quick button of a menu card: an icon above a label of up to
// two lines. Without a tap action it is greyed; `danger` tints it red.
AbstractButton {
    id: chip
    property string iconName: ""
    property string label: ""
    property var onTap: null
    property bool danger: false

    readonly property color tint: danger ? TvnTheme.dangerRose : TvnTheme.text

    enabled: typeof onTap === "function"
    implicitWidth: 96
    implicitHeight: 86
    padding: 5
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.42
    onClicked: if (typeof onTap === "function") onTap()

    background: Rectangle {
        radius: TvnTheme.radiusBox
        color: chip.danger ? TvnTheme.withAlpha(TvnTheme.dangerFill, chip.down ? 0.22 : 0.12)
                           : TvnTheme.tint(chip.down ? 0.11 : (chip.hovered && chip.enabled ? 0.08 : 0.05))
        border.width: 1
        border.color: chip.danger ? TvnTheme.withAlpha(TvnTheme.dangerEdge, 0.45) : TvnTheme.tintHover
    }
    contentItem: Column {
        spacing: 6
        TvnIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: chip.iconName
            size: 23
            color: chip.tint
        }
        Text {
            objectName: "menu-chip-label"
            width: parent.width
            text: chip.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            // Words stay whole; a word too long for the chip gets smaller.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            color: chip.tint
            font.pixelSize: TvnTheme.fontCaption
            font.weight: 700
        }
    }
}
