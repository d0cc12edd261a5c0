import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// One special player's music folder: its title and folder, a button to choose
// another folder (pick) and one to use the default folder again (reset),
// which is offered only while `resetAvailable`.
RowLayout {
    id: root
    property string title: ""
    property string folderPath: ""
    property bool resetAvailable: false
    signal pick()
    signal reset()

    spacing: 10

    Column {
        Layout.fillWidth: true
        spacing: 2
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            objectName: "folderPathText"
            width: parent.width
            text: root.folderPath.trim().length === 0 ? qsTr("Standardordner") : root.folderPath
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontLabel
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    TvnButton {
        objectName: "pickFolderButton"
        text: qsTr("Ordner")
        iconName: "folder-open"
        onClicked: root.pick()
    }
    AbstractButton {
        id: resetButton
        objectName: "resetFolderButton"
        implicitWidth: 42
        implicitHeight: 42
        enabled: root.resetAvailable
        hoverEnabled: true
        opacity: enabled ? 1 : 0.4
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Standardordner nutzen")
        Accessible.name: "Standardordner nutzen"
        onClicked: root.reset()
        background: Rectangle {
            radius: width / 2
            color: resetButton.down ? TvnTheme.tonalPressed : TvnTheme.tonalFill
            border.width: 1
            border.color: TvnTheme.hairline
        }
        contentItem: Item {
            TvnIcon {
                anchors.centerIn: parent
                name: "reload"
                size: 20
                color: TvnTheme.text
            }
        }
    }
}
