import QtQuick
import Tenvaro

// A short message at the bottom of the window, above the page and its
// dialogs. Made on the window's overlay (`Overlay.overlay`) by whoever has
// something to say; a newer message takes the place of an older one, and
// each goes away by itself after `duration` milliseconds.
Item {
    id: bar
    objectName: "tvn-snack-bar"
    property string text: ""
    property int duration: 4000
    // Room kept free at the bottom, e.g. for a page's navigation bar.
    property real bottomClearance: 0

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24 + bottomClearance
    width: Math.min(560, (parent ? parent.width : 600) - 32)
    height: label.implicitHeight + 28
    z: 1000

    Component.onCompleted: {
        if (!parent) return
        const siblings = parent.children
        for (let i = 0; i < siblings.length; ++i)
            if (siblings[i] !== bar && siblings[i].objectName === "tvn-snack-bar") siblings[i].destroy()
    }

    Rectangle {
        anchors.fill: parent
        radius: TvnTheme.radiusField
        color: TvnTheme.snackFill
        border.width: 1
        border.color: TvnTheme.tintHover
    }
    Text {
        id: label
        objectName: "tvn-snack-bar-text"
        anchors.fill: parent
        anchors.margins: 14
        text: bar.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        color: TvnTheme.text
        font.pixelSize: TvnTheme.fontBody
    }
    Timer {
        running: true
        interval: Math.max(1, bar.duration)
        onTriggered: bar.destroy()
    }
}
