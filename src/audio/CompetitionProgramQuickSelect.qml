import QtQuick
import QtQuick.Controls
import Tenvaro

// The active main program; a tap lists the programs to switch to. Without
// an action the box is shown but does not open.
Item {
    id: box
    objectName: "stage-program-select"
    property var programs: []
    property string activeProgramId: ""
    property bool selectAvailable: false
    signal selected(string programId)
    readonly property var shown: {
        if (!programs || programs.length === 0) return null
        for (let i = 0; i < programs.length; ++i)
            if (programs[i].id === activeProgramId) return programs[i]
        return programs[0]
    }

    implicitHeight: 92

    Text {
        id: name
        objectName: "stage-program-name"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -6
        text: box.shown ? String(box.shown.name) : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: TvnTheme.fontHeadline
        font.weight: Font.Black
        color: box.selectAvailable ? TvnTheme.text : TvnTheme.withAlpha(TvnTheme.text, 0.7)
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
        enabled: box.selectAvailable
        onClicked: menu.popup(0, box.height)
    }
    Menu {
        id: menu
        objectName: "stage-program-menu"
        width: Math.max(220, box.width)
        background: Rectangle {
            implicitWidth: 220
            radius: TvnTheme.radiusButton
            color: TvnTheme.quickSelectFill
            border.width: 1
            border.color: TvnTheme.tintHover
        }
        Repeater {
            model: box.programs
            MenuItem {
                required property var modelData
                required property int index
                objectName: "stage-program-item-" + index
                height: 48
                contentItem: Row {
                    spacing: 10
                    leftPadding: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: box.shown && modelData.id === box.shown.id ? "\u2713" : "\u266A"
                        font.pixelSize: TvnTheme.fontSubtitle
                        color: box.shown && modelData.id === box.shown.id ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: String(modelData.name)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: TvnTheme.fontBodyLarge
                        color: TvnTheme.text
                    }
                }
                background: Rectangle { color: parent.highlighted ? TvnTheme.tonalFill : "transparent" }
                onTriggered: box.selected(modelData.id)
            }
        }
    }
}
