import QtQuick
import Tenvaro

// The current team's name; a tap anywhere opens the team chooser.
Item {
    id: box
    objectName: "stage-team-select"
    property var team: null
    property int maxLines: 1
    signal tapped()
    readonly property string label: team && team.name && String(team.name).length > 0
                                    ? String(team.name) : qsTr("Kein Team ausgewählt")

    implicitWidth: 520
    implicitHeight: Math.max(92, name.implicitHeight + 34)

    Text {
        id: name
        objectName: "stage-team-name"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -6
        text: box.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: box.maxLines
        elide: Text.ElideRight
        font.pixelSize: TvnStagePlayerRules.teamSelectFontSize(box.label, box.maxLines)
        font.weight: Font.Black
        lineHeight: box.maxLines > 1 ? 1.05 : 1.0
        color: TvnTheme.text
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: name.bottom
        anchors.topMargin: 2
        text: "\u25BE"
        font.pixelSize: TvnTheme.fontSubtitle
        color: TvnTheme.mutedGrey
    }
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.8
        height: 1
        color: TvnTheme.tintStrong
    }
    MouseArea {
        anchors.fill: parent
        onClicked: box.tapped()
    }
}
