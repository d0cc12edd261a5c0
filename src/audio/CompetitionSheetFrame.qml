import QtQuick
import Tenvaro

// The frame of the Stage Player's sheets: a card at the bottom of the sheet,
// its content scrolling inside.
Item {
    id: frame
    property real heightFactor: -1      // below 0: by orientation
    property real sheetWidth: width
    property real sheetHeight: height
    property real bottomInset: 0
    default property alias content: column.data
    readonly property real fraction: heightFactor >= 0 ? heightFactor : (sheetWidth > sheetHeight ? 0.92 : 0.78)
    readonly property real contentWidth: card.width - 36

    // Taps on the card stay on it.
    MouseArea {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
    }
    TvnCard {
        id: card
        objectName: "stage-sheet-card"
        x: 12
        width: Math.max(0, frame.width - 24)
        height: Math.max(0, frame.sheetHeight * frame.fraction - 24 - frame.bottomInset)
        y: frame.height - height - 12 - frame.bottomInset
        Flickable {
            anchors.fill: parent
            anchors.margins: 18
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: parent.width
            }
        }
    }
}
