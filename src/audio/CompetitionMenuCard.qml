import QtQuick
import Tenvaro

// A large card of the Stage Player's menu.
Rectangle {
    id: card
    property string icon: ""
    property string glyph: ""
    property string title: ""
    property string subtitle: ""
    property bool primary: false
    property bool compact: false
    signal tapped()
    readonly property var form: primary && !compact ? { minHeight: 220, inset: 24, radius: TvnTheme.radiusCard, symbol: 34, gap: 14, title: 43 }
                              : compact ? { minHeight: 76, inset: 9, radius: TvnTheme.radiusButton, symbol: 20, gap: 4, title: 18 }
                                        : { minHeight: 92, inset: 13, radius: TvnTheme.radiusTile, symbol: 22, gap: 7, title: 21 }

    implicitHeight: Math.max(form.minHeight, body.implicitHeight + 2 * form.inset)
    radius: form.radius
    color: primary ? TvnTheme.withAlpha(TvnTheme.accentGreen, area.pressed ? 0.26 : 0.16)
                   : TvnTheme.tint(area.pressed ? 0.10 : 0.05)
    border.width: 1
    border.color: primary ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.7) : TvnTheme.tintHover

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: card.form.inset
        anchors.verticalCenter: parent.verticalCenter
        TvnIcon {
            visible: card.icon !== ""
            name: card.icon
            size: card.form.symbol
            color: card.primary ? TvnTheme.brightGreen : TvnTheme.lightGreen
        }
        Text {
            visible: card.glyph !== ""
            text: card.glyph
            height: card.form.symbol
            font.pixelSize: card.form.symbol * 0.9
            font.weight: Font.Black
            color: card.primary ? TvnTheme.brightGreen : TvnTheme.lightGreen
        }
        Item { width: 1; height: card.form.gap }
        Text {
            width: parent.width
            text: card.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: card.form.title
            font.weight: Font.Black
            color: TvnTheme.text
        }
        Item { width: 1; height: card.compact ? 3 : 6 }
        Text {
            width: parent.width
            text: card.subtitle
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: card.compact ? 12 : 13
            color: TvnTheme.textSecondary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: card.tapped()
    }
}
