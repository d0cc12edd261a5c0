import QtQuick
import Tenvaro

// One team of the Stage Player's team sheet.
Rectangle {
    id: card
    property var team: ({})
    property bool selected: false
    property bool odd: false
    property bool compact: false
    signal tapped()
    readonly property string label: {
        const name = team && team.name ? String(team.name).trim() : ""
        return name.length > 0 ? name : qsTr("Unbenannt")
    }

    implicitHeight: Math.max(compact ? 72 : 82, name.implicitHeight + 2 * (compact ? 12 : 15))
    radius: TvnTheme.radiusBox
    color: selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, area.pressed ? 0.30 : 0.20)
                    : TvnTheme.tint((odd ? 0.075 : 0.04) + (area.pressed ? 0.05 : 0))
    border.width: 1
    border.color: selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.8) : TvnTheme.tonalFill

    Text {
        id: name
        objectName: "stage-team-card-name"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: card.compact ? 14 : 18
        anchors.rightMargin: card.compact ? 14 : 18
        anchors.verticalCenter: parent.verticalCenter
        text: card.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        lineHeight: 1.06
        font.pixelSize: TvnStagePlayerRules.teamCardFontSize(card.label, card.compact)
        font.weight: Font.Black
        color: TvnTheme.text
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: card.tapped()
    }
}
