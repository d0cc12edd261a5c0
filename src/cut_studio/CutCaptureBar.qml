import QtQuick
import QtQuick.Controls
import Tenvaro

// The capture bar at the foot of the cuts panel: set the start point, then
// the end point, while the main track plays.
Rectangle {
    id: bar
    objectName: "cut-capture-bar"
    property bool capturing: false
    // Seconds; below 0: no start known.
    property real captureStart: -1
    // `enabled` (the item's own) disables the action button when false.
    signal pressed()

    readonly property color captureColor: capturing ? TvnTheme.captureRed : TvnTheme.accentGreen
    readonly property bool hasStart: capturing && captureStart >= 0

    implicitHeight: 68
    implicitWidth: 480
    color: TvnTheme.withAlpha(captureColor, 0.06)
    Behavior on color { ColorAnimation { duration: 180 } }

    Rectangle {
        width: parent.width
        height: 1
        color: TvnTheme.withAlpha(bar.captureColor, 0.4)
        Behavior on color { ColorAnimation { duration: 180 } }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 0

        AbstractButton {
            id: action
            objectName: "cut-capture-action"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: Math.max(190, actionRow.implicitWidth + 28)
            implicitHeight: 48
            onClicked: bar.pressed()
            background: Rectangle {
                radius: TvnTheme.radiusSmall
                color: !action.enabled ? TvnTheme.tintSubtle
                                       : Qt.darker(bar.captureColor, action.down ? 1.15 : 1.0)
                Behavior on color { ColorAnimation { duration: 180 } }
            }
            contentItem: Item {
                Row {
                    id: actionRow
                    anchors.centerIn: parent
                    spacing: 8
                    readonly property color ink: !action.enabled ? TvnTheme.mutedGrey : (bar.capturing ? TvnTheme.onAccent : TvnTheme.onLight)
                    CutStudioIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: bar.capturing ? "flag-filled" : "flag"
                        size: 18
                        color: actionRow.ink
                    }
                    Text {
                        objectName: "cut-capture-action-label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.capturing ? qsTr("Endpunkt setzen")
                                            : qsTr("Startpunkt setzen")
                        textFormat: Text.PlainText
                        color: actionRow.ink
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: Font.Bold
                    }
                }
            }
        }

        Item { width: 18; height: 1 }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            Rectangle {
                anchors.centerIn: parent
                width: bar.capturing ? 24 : 18
                height: width
                radius: width / 2
                color: TvnTheme.withAlpha(bar.captureColor, 0.22)
                Behavior on width { NumberAnimation { duration: 180 } }
            }
            Rectangle {
                anchors.fill: parent
                radius: TvnTheme.radiusTiny
                color: bar.captureColor
                Behavior on color { ColorAnimation { duration: 180 } }
            }
        }

        Item { width: 12; height: 1 }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - action.width - 18 - 10 - 12)
            spacing: 2
            Text {
                objectName: "cut-capture-title"
                width: parent.width
                text: bar.capturing ? qsTr("Cut wird markiert")
                                    : qsTr("Cut-Markierung bereit")
                textFormat: Text.PlainText
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontSmall
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Text {
                objectName: "cut-capture-hint"
                width: parent.width
                text: bar.hasStart ? qsTr("Startpunkt %1").arg(TvnCutControls.formatCaptureTime(bar.captureStart))
                                   : qsTr("Position im Hauptlied wählen oder Wiedergabe starten")
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontCaption
                elide: Text.ElideRight
            }
        }
    }
}
