import QtQuick
import Tenvaro

// The count-master repeat: six equal segments 1..5 and ∞ on a dark pill. The
// segment of the current value is marked; a value not among them marks none.
Item {
    id: root
    property string value: "Infinity"
    property var onChosen: null
    readonly property int markedIndex: TvnMainDeck.repeatIndex(value)
    readonly property var values: TvnMainDeck.repeatValues()

    enabled: typeof onChosen === "function"
    implicitWidth: 240
    implicitHeight: 34

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: TvnTheme.shade(0.35)
        border.width: 1
        border.color: TvnTheme.tonalFill
    }
    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: root.values
            delegate: Item {
                id: segment
                required property int index
                required property string modelData
                readonly property bool marked: index === root.markedIndex
                objectName: "repeat-segment-" + index
                width: (root.width - 6) / 6
                height: root.height - 6
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: segment.marked ? TvnTheme.outline : "transparent"
                }
                Text {
                    anchors.centerIn: parent
                    text: segment.modelData === "Infinity" ? "∞" : segment.modelData
                    textFormat: Text.PlainText
                    color: segment.marked ? TvnTheme.onAccent : TvnTheme.mutedGrey
                    font.bold: segment.marked
                    font.pixelSize: segment.modelData === "Infinity" ? 14 : 11
                }
                TapHandler {
                    onTapped: if (typeof root.onChosen === "function") root.onChosen(segment.modelData)
                }
            }
        }
    }
}
