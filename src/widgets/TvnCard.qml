import QtQuick
import Tenvaro

// The frame of every panel and dialog.
Item {
    id: root
    property bool strong: false
    default property alias content: body.data
    implicitWidth: body.children.length > 0 ? body.children[0].implicitWidth : 0
    implicitHeight: body.children.length > 0 ? body.children[0].implicitHeight : 0

    // Soft drop shadow from stacked translucent shapes: works on every renderer.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -6
        anchors.topMargin: 4
        anchors.bottomMargin: -16
        radius: TvnTheme.radiusCard + 6
        color: TvnTheme.onLight
        opacity: 0.16
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        anchors.topMargin: 2
        anchors.bottomMargin: -6
        radius: TvnTheme.radiusCard + 1
        color: TvnTheme.onLight
        opacity: 0.24
    }
    // The strong card is the frame of every sheet and dialog. Its 5 % of
    // translucency falls on an even page-coloured ground, as on a blurred
    // backdrop: never on the sharp, bright detail of the page below (the Main
    // Deck's QR code showed through the control center's corner).
    Rectangle {
        objectName: "card-ground"
        visible: root.strong
        anchors.fill: parent
        radius: TvnTheme.radiusCard
        color: TvnTheme.pageBase
    }
    Rectangle {
        anchors.fill: parent
        radius: TvnTheme.radiusCard
        color: TvnTheme.withAlpha(TvnTheme.cardFill, root.strong ? 0.95 : 0.70)
        border.color: TvnTheme.hairline
        border.width: 1
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
