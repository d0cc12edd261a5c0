import QtQuick
import QtQuick.Controls
import Tenvaro

// The bottom navigation of touch screens held upright: library, player, cuts.
// A tap reports the item's index; the page decides what it shows.
Rectangle {
    id: root
    objectName: "host-bottom-navigation"
    property int currentIndex: 1
    property real bottomInset: 0
    signal selected(int index)

    implicitHeight: 72 + bottomInset
    color: TvnTheme.withAlpha(TvnTheme.deepFill, 0.94)

    Rectangle {  // the top border
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: TvnTheme.hairline
    }

    component NavigationItem: AbstractButton {
        id: item
        property int index: 0
        property string iconName: ""
        readonly property bool selectedItem: root.currentIndex === index
        width: items.width / 3
        height: items.height
        onClicked: root.selected(index)
        background: Item {}
        contentItem: Column {
            spacing: 4
            topPadding: 10
            Rectangle {  // the indicator of the selected item
                anchors.horizontalCenter: parent.horizontalCenter
                width: 60
                height: 30
                radius: height / 2
                color: item.selectedItem ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22) : "transparent"
                TvnIcon {
                    anchors.centerIn: parent
                    name: item.iconName
                    size: 22
                    color: item.selectedItem ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: item.text
                textFormat: Text.PlainText
                color: item.selectedItem ? TvnTheme.text : TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontLabel
                font.weight: item.selectedItem ? 800 : 600
            }
        }
    }

    Row {
        id: items
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 1
        height: 71
        NavigationItem {
            objectName: "host-nav-library"
            index: 0
            iconName: "library"
            text: qsTr("Bibliothek")
        }
        NavigationItem {
            objectName: "host-nav-player"
            index: 1
            iconName: "play"
            text: "Player"
        }
        NavigationItem {
            objectName: "host-nav-cuts"
            index: 2
            iconName: "cuts"
            text: "Cuts"
        }
    }
}
