import QtQuick
import QtQuick.Controls
import Tenvaro

// The capture block of the tool rail: one tile for the start point, then the
// end point, with a status line under it. `enabled` (the item's own) decides
// whether the tile takes taps.
Item {
    id: root
    property bool capturing: false
    // Seconds; below 0: no start known.
    property real captureStart: -1
    signal pressed()

    readonly property color captureColor: capturing ? TvnTheme.captureRedLight : TvnTheme.accentGreen
    readonly property bool hasStart: capturing && captureStart >= 0

    implicitWidth: 200
    implicitHeight: column.implicitHeight + 12

    Rectangle {
        width: parent.width
        height: 1
        color: TvnTheme.hairline
    }

    Column {
        id: column
        y: 12
        width: parent.width
        spacing: 0

        Text {
            width: parent.width
            text: qsTr("CUT MARKIEREN")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontMicro
            font.weight: Font.Bold
            font.letterSpacing: 1
        }
        Item { width: 1; height: 8 }
        AbstractButton {
            id: tile
            objectName: "cut-capture-side-action"
            width: parent.width
            height: 68
            onClicked: root.pressed()
            background: TvnGlassPlaySurface {
                ready: root.enabled
                radius: TvnTheme.radiusTile
                opacity: tile.down ? 0.8 : 1
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    readonly property color ink: root.enabled ? TvnTheme.onAccent : TvnTheme.mutedGrey
                    CutStudioIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.capturing ? "flag-filled" : "flag"
                        size: 25
                        color: parent.ink
                    }
                    Text {
                        objectName: "cut-capture-side-title"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.capturing ? qsTr("ENDPUNKT") : qsTr("STARTPUNKT")
                        textFormat: Text.PlainText
                        color: parent.ink
                        font.pixelSize: TvnTheme.fontSmall
                        font.weight: Font.Black
                    }
                }
            }
        }
        Item { width: 1; height: 9 }
        Row {
            width: parent.width
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: height / 2
                color: root.captureColor
            }
            Text {
                objectName: "cut-capture-side-status"
                width: parent.width - 14
                text: root.hasStart
                      ? qsTr("Start %1 gesetzt").arg(TvnCutControls.formatCaptureTime(root.captureStart))
                      : qsTr("Bereit zum Markieren")
                textFormat: Text.PlainText
                color: root.captureColor
                font.pixelSize: TvnTheme.fontMicro
                elide: Text.ElideRight
            }
        }
    }
}
