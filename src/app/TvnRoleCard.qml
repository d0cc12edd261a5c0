import QtQuick
import QtQuick.Controls
import Tenvaro

// One start mode to choose; the whole card is one tap target.
AbstractButton {
    id: card
    property string iconName: ""
    property string title: ""
    property string description: ""
    property string actionLabel: ""
    property color accent: TvnTheme.accentGreen
    property color actionColor: TvnTheme.primaryPink
    property real scaleFactor: 1
    property bool showDescription: true

    hoverEnabled: true
    padding: 18 * scaleFactor
    implicitWidth: 300 * scaleFactor
    implicitHeight: content.implicitHeight + topPadding + bottomPadding

    background: Rectangle {
        radius: TvnTheme.radiusSection * card.scaleFactor
        color: TvnTheme.tint(card.hovered ? 0.075 : 0.045)
        border.color: card.hovered ? TvnTheme.withAlpha(card.accent, 0.55) : TvnTheme.hairline
        border.width: 1
    }

    contentItem: Column {
        id: content
        spacing: 12 * card.scaleFactor
        Rectangle {
            width: 56 * card.scaleFactor
            height: width
            radius: TvnTheme.radiusBox * card.scaleFactor
            color: TvnTheme.withAlpha(card.accent, 0.18)
            border.color: TvnTheme.withAlpha(card.accent, 0.45)
            border.width: 1
            TvnIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 28 * card.scaleFactor
                color: card.accent
            }
        }
        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.pixelSize: 24 * card.scaleFactor
            font.weight: 800
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
        Text {
            visible: card.showDescription
            width: parent.width
            text: card.description
            textFormat: Text.PlainText
            color: TvnTheme.textSecondary
            font.pixelSize: 15 * card.scaleFactor
            wrapMode: Text.WordWrap
        }
        Rectangle {
            width: parent.width
            height: 46 * card.scaleFactor
            radius: TvnTheme.radiusButton * card.scaleFactor
            color: card.actionColor
            Text {
                anchors.centerIn: parent
                text: card.actionLabel
                textFormat: Text.PlainText
                color: TvnTheme.onAccent
                font.pixelSize: 16 * card.scaleFactor
                font.weight: 800
            }
        }
    }
}
