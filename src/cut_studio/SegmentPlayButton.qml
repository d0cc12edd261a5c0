import QtQuick
import QtQuick.Controls
import Tenvaro

// PLAY of a cut card: letter-spaced heavy text on a glass play surface.
AbstractButton {
    id: control
    objectName: "segment-play"
    implicitHeight: 44
    implicitWidth: 120
    padding: 0

    background: TvnGlassPlaySurface {
        ready: control.enabled
        radius: TvnTheme.radiusField
        opacity: control.down ? 0.8 : 1
    }
    contentItem: Item {
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            visible: control.enabled
            text: "PLAY"
            textFormat: Text.PlainText
            color: TvnTheme.shade(0.45)
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Black
            font.letterSpacing: 2.4
        }
        Text {
            anchors.centerIn: parent
            text: "PLAY"
            textFormat: Text.PlainText
            color: control.enabled ? TvnTheme.onAccent : TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Black
            font.letterSpacing: 2.4
        }
    }
}
