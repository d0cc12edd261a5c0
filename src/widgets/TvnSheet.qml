import QtQuick
import QtQuick.Controls
import Tenvaro

// A sheet: an opaque card at the bottom of the area it is given, its content
// scrolling inside with a visible indicator. The page under it must never
// read through, so the card is the strong one.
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
        strong: true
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
            ScrollIndicator.vertical: ScrollIndicator {}
            Column {
                id: column
                width: parent.width
            }
        }
    }
}
