import QtQuick
import QtQuick.Shapes
import Tenvaro

// Tells the coach why the transport does not react while the show is edited.
Rectangle {
    id: root
    objectName: "edit-mode-notice"
    readonly property real padding: 12
    // One pixel of slack: the measured advance and the laid-out line may round apart.
    readonly property real naturalTextWidth: Math.ceil(natural.advanceWidth) + 1

    implicitWidth: pencil.width + row.spacing + root.naturalTextWidth + 2 * padding
    implicitHeight: Math.max(pencil.height, label.implicitHeight) + 2 * padding
    radius: TvnTheme.radiusButton
    color: TvnTheme.withAlpha(TvnTheme.pendingAmber, 0.12)
    border.color: TvnTheme.withAlpha(TvnTheme.pendingAmber, 0.45)
    border.width: 1

    Row {
        id: row
        x: root.padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Item {
            id: pencil
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            Shape {
                width: 24
                height: 24
                scale: pencil.width / 24
                transformOrigin: Item.TopLeft
                antialiasing: true
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: TvnTheme.pendingAmber
                    strokeWidth: 2
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    // A pencil with its tip at the lower left.
                    PathSvg { path: "M4 20 L4.8 15.6 L15.2 5.2 A1.8 1.8 0 0 1 17.8 5.2 L18.8 6.2 A1.8 1.8 0 0 1 18.8 8.8 L8.4 19.2 Z M13.5 7 L17 10.5" }
                }
            }
        }
        Text {
            id: label
            objectName: "edit-mode-notice-text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(root.naturalTextWidth, root.width - 2 * root.padding - pencil.width - row.spacing))
            text: qsTr("Bearbeitungsmodus aktiv - Wiedergabe gesperrt")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: TvnTheme.pendingAmber
            font.pixelSize: TvnTheme.fontSmall
            font.weight: 700
        }
    }

    TextMetrics {
        id: natural
        font: label.font
        text: label.text
    }
}
