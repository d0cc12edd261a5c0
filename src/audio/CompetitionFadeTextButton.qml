import QtQuick
import QtQuick.Controls
import Tenvaro

// "Fade out" of an extra track tile; acts only while enabled.
AbstractButton {
    id: control
    property bool playing: false
    property bool compact: false
    padding: 4
    contentItem: Text {
        text: qsTr("Ausblenden")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: control.compact ? 9.5 : 11.5
        font.weight: Font.Bold
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 6
        color: !control.enabled ? TvnTheme.withAlpha(TvnTheme.text, 0.3)
                                : control.playing ? TvnTheme.lightGreen : TvnTheme.text
    }
    background: Rectangle {
        radius: control.compact ? TvnTheme.radiusChip : TvnTheme.radiusTag
        color: !control.enabled ? "transparent"
                                : control.playing ? TvnTheme.withAlpha(TvnTheme.accentGreen, control.down ? 0.34 : 0.22)
                                                  : TvnTheme.tint(control.down ? 0.12 : 0.06)
        border.width: control.enabled ? 1 : 0
        border.color: control.playing ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.6) : TvnTheme.tint(0.1)
    }
}
