import QtQuick
import QtQuick.Shapes
import Tenvaro

// A loud warning that the master volume is at zero. It only informs: the
// coach must still reach the volume control beneath, so it takes no input.
Item {
    id: root
    objectName: "no-output-overlay"
    anchors.fill: parent
    enabled: false

    Rectangle {
        anchors.fill: parent
        color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.30)
        border.color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.85)
        border.width: 4
    }

    Column {
        anchors.centerIn: parent
        spacing: 18

        Rectangle {
            objectName: "no-output-badge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 148
            height: 148
            radius: width / 2
            color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.92)
            border.color: TvnTheme.tint(0.55)
            border.width: 3

            Shape {
                anchors.centerIn: parent
                width: 24
                height: 24
                scale: 76 / 24
                antialiasing: true
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: TvnTheme.onAccent
                    strokeWidth: 1.8
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    // A speaker with a cross where its sound waves would be.
                    PathSvg { path: "M3 9.5 L7 9.5 L12 5 L12 19 L7 14.5 L3 14.5 Z M16 9 L21 15 M21 9 L16 15" }
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Zur Zeit keine Ausgabe")
            textFormat: Text.PlainText
            color: TvnTheme.onAccent
            style: Text.Raised
            styleColor: TvnTheme.shade(0.45)
            font.pixelSize: 34
            font.weight: 900
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Lautstärke ist auf 0%")
            textFormat: Text.PlainText
            color: TvnTheme.alertPale
            font.pixelSize: TvnTheme.fontTitleSmall
            font.weight: 700
        }
    }
}
