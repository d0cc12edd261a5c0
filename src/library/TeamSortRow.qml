import QtQuick
import Tenvaro

// A team in the sort list: the drag handle sign, the name box and the
// category. Inert: sorting selects nothing.
Item {
    id: row
    property bool selected: false
    property string name: ""
    property string category: ""

    implicitHeight: 46

    Rectangle {
        id: handle
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.05)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
        TvnIcon {
            anchors.centerIn: parent
            name: "grip"
            size: 18
            color: TvnColors.mutedGrey
        }
    }
    Rectangle {
        x: handle.width + 8
        width: parent.width - x - pill.width - 8
        height: parent.height
        radius: 12
        color: row.selected ? TvnColors.withAlpha(TvnColors.accentGreen, 0.16) : Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: row.selected ? TvnColors.accentGreen : Qt.rgba(1, 1, 1, 0.10)
        Text {
            objectName: "team-sort-row-name"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: Text.AlignVCenter
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.selected ? "white" : TvnColors.textSecondary
            font.pixelSize: 15
            font.weight: row.selected ? 700 : 400
        }
    }
    Rectangle {
        id: pill
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(70, code.implicitWidth + 16)
        height: 24
        radius: 12
        color: Qt.rgba(0.58, 0.64, 0.72, 0.2)
        border.width: 1
        border.color: Qt.rgba(0.58, 0.64, 0.72, 0.45)
        Text {
            id: code
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: row.category.trim() === "" ? "-" : row.category.trim()
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: TvnColors.text
            font.pixelSize: 11
            font.weight: 800
        }
    }
}
