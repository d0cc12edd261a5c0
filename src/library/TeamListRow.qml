import QtQuick
import QtQuick.Layouts
import Tenvaro

// One team in the library: its name, its category pill and, under the current
// team, its main programs when it has two. Inert parts are simply not tappable.
Item {
    id: row
    property bool selected: false
    property string name: ""
    property string category: ""
    property bool tappable: true
    property bool categoryEditable: false
    property bool reorderMode: false
    property var programs: []
    property string activeProgramId: ""
    property bool programsTappable: true
    // A remote shows the host's current team also when the device does not
    // keep it, marked as such.
    property bool offDevice: false
    signal tapped()
    signal categoryTapped()
    signal programTapped(string programId)

    // The row's roles read undefined while its list empties under it.
    readonly property bool showsPrograms: selected && !reorderMode && !!programs && programs.length >= 2
    readonly property color green: TvnTheme.accentGreen

    implicitWidth: 280
    implicitHeight: line.height + (showsPrograms ? 5 + programList.implicitHeight : 0)

    Item {
        id: line
        width: parent.width
        // The current team's name shows whole, on more lines where it must.
        height: Math.max(46, nameLines.implicitHeight + 16)

        MouseArea {
            objectName: "team-row-tap"
            anchors.fill: parent
            enabled: row.tappable
            onClicked: row.tapped()
        }

        RowLayout {
            anchors.fill: parent
            spacing: 8

            Rectangle {
                objectName: "team-row-handle"
                visible: row.reorderMode
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                radius: TvnTheme.radiusSmall
                color: TvnTheme.tint(0.05)
                border.width: 1
                border.color: TvnTheme.tintStrong
                Grid {
                    anchors.centerIn: parent
                    columns: 2
                    spacing: 3
                    Repeater {
                        model: 6
                        Rectangle { width: 3; height: 3; radius: height / 2; color: TvnTheme.textSecondary }
                    }
                }
            }

            Rectangle {
                id: nameBox
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: TvnTheme.radiusField
                color: row.selected ? TvnTheme.withAlpha(row.green, 0.16)
                     : row.reorderMode ? TvnTheme.tintFaint : "transparent"
                border.width: row.selected || row.reorderMode ? 1 : 0
                border.color: row.selected ? TvnTheme.withAlpha(row.green, 0.75) : TvnTheme.tint(0.10)

                // The soft glow of the current team.
                Rectangle {
                    visible: row.selected
                    anchors.fill: parent
                    anchors.margins: -3
                    z: -1
                    radius: parent.radius + 3
                    color: "transparent"
                    border.width: 3
                    border.color: TvnTheme.withAlpha(row.green, 0.18)
                }

                Column {
                    id: nameLines
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    Text {
                        objectName: "team-row-name"
                        width: parent.width
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: row.selected ? Text.Wrap : Text.NoWrap
                        maximumLineCount: row.selected ? 4 : 1
                        color: row.selected ? TvnTheme.onAccent : TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: row.selected ? Font.Bold : Font.Normal
                    }
                    Text {
                        objectName: "team-row-off-device"
                        visible: row.offDevice
                        width: parent.width
                        text: qsTr("Nicht auf diesem Gerät")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontLabel
                    }
                }
            }

            CategoryPill {
                category: row.category
                tappable: row.categoryEditable
                onTapped: row.categoryTapped()
            }
        }
    }

    Column {
        id: programList
        visible: row.showsPrograms
        y: line.height + 5
        x: 18
        width: Math.max(0, parent.width - 18 - 48)
        spacing: 4
        Repeater {
            model: row.showsPrograms ? row.programs : []
            Rectangle {
                required property var modelData
                readonly property bool active: modelData.id === row.activeProgramId
                objectName: "team-program-" + modelData.id
                width: programList.width
                height: 38
                radius: TvnTheme.radiusControl
                color: active ? TvnTheme.withAlpha(row.green, 0.12) : "transparent"
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    TvnIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: active ? "play" : "music-note"
                        size: 16
                        color: active ? row.green : TvnTheme.mutedGrey
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24
                        text: modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: active ? TvnTheme.onAccent : TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontBody
                        font.weight: active ? Font.Bold : Font.Normal
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.programsTappable
                    onClicked: row.programTapped(modelData.id)
                }
            }
        }
    }
}
