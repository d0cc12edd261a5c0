import QtQuick
import QtQuick.Controls
import Tenvaro

// The two tabs of the control center: a two-segment button, or in narrow
// windows a 38 high pill row.
Item {
    id: root
    property int selectedIndex: 0
    property bool compact: false
    signal selected(int index)
    readonly property var tabs: [
        { icon: "group", label: "Coaches" },
        { icon: "settings", label: qsTr("Kontrollzentrum") }
    ]

    implicitHeight: compact ? 38 : 44

    // Segments of the wide form.
    Rectangle {
        anchors.centerIn: parent
        visible: !root.compact
        width: segments.implicitWidth + 6
        height: 42
        radius: height / 2
        color: TvnTheme.tint(0.03)
        border.color: TvnTheme.outline
        Row {
            id: segments
            anchors.centerIn: parent
            Repeater {
                model: root.tabs.length
                delegate: AbstractButton {
                    id: segment
                    objectName: "control-center-tab-" + index
                    readonly property bool current: root.selectedIndex === index
                    implicitHeight: 36
                    implicitWidth: Math.max(160, segmentRow.implicitWidth + 32)
                    onClicked: root.selected(index)
                    background: Rectangle {
                        radius: height / 2
                        color: segment.current ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.24) : "transparent"
                    }
                    contentItem: Item {
                        Row {
                            id: segmentRow
                            anchors.centerIn: parent
                            spacing: 8
                            TvnIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: segment.current ? "check" : root.tabs[index].icon
                                size: 17
                                color: segment.current ? TvnTheme.lightGreen : TvnTheme.text
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.tabs[index].label
                                textFormat: Text.PlainText
                                color: segment.current ? TvnTheme.lightGreen : TvnTheme.text
                                font.pixelSize: TvnTheme.fontBody
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }
    }

    // Pills of the narrow form.
    Rectangle {
        anchors.fill: parent
        visible: root.compact
        radius: height / 2
        color: TvnTheme.tint(0.05)
        border.color: TvnTheme.hairline
        Row {
            anchors.fill: parent
            anchors.margins: 3
            Repeater {
                model: root.tabs.length
                delegate: Row {
                    height: parent.height
                    width: (parent.width - 1) / 2
                    ControlCenterCompactTab {
                        objectName: "control-center-pill-" + index
                        width: parent.width - (index === 0 ? 1 : 0)
                        height: parent.height
                        selected: root.selectedIndex === index
                        iconName: root.tabs[index].icon
                        label: root.tabs[index].label
                        onClicked: root.selected(index)
                    }
                    Rectangle {
                        visible: index === 0
                        width: 1
                        height: parent.height - 12
                        anchors.verticalCenter: parent.verticalCenter
                        color: TvnTheme.hairline
                    }
                }
            }
        }
    }
}
