import QtQuick
import QtQuick.Controls
import Tenvaro

// The choice between a compact and an extended music setup, with the
// description of the selected one.
Column {
    id: root
    property string value: "compact"
    property string description: ""
    signal chosen(string value)

    spacing: 8

    Text {
        width: parent.width
        text: qsTr("Musik-Setup")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: TvnTheme.text
        font.pixelSize: TvnTheme.fontSmall
        font.weight: Font.Bold
    }
    Rectangle {
        width: parent.width
        height: 44
        radius: TvnTheme.radiusPanel
        color: TvnTheme.tintFaint
        border.color: TvnTheme.tintStrong
        Row {
            anchors.fill: parent
            anchors.margins: 3
            Repeater {
                model: [
                    { value: "compact", label: QT_TR_NOOP("Kompakt"), icon: "music-note" },
                    { value: "extended", label: QT_TR_NOOP("Erweitert"), icon: "music-queue" }
                ]
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool selected: root.value === modelData.value
                    objectName: "music-setup-" + modelData.value
                    width: parent.width / 2
                    height: parent.height
                    onClicked: if (!selected) root.chosen(modelData.value)
                    background: Rectangle {
                        radius: height / 2
                        color: segment.selected ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.22) : "transparent"
                        border.width: segment.selected ? 1 : 0
                        border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.6)
                    }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            TvnIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: segment.selected ? "check" : segment.modelData.icon
                                size: 17
                                color: segment.selected ? TvnTheme.accentGreen : TvnTheme.textSecondary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr(segment.modelData.label)
                                textFormat: Text.PlainText
                                color: segment.selected ? TvnTheme.text : TvnTheme.textSecondary
                                font.pixelSize: TvnTheme.fontSmall
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }
        }
    }
    // The old description fades into the new one.
    Item {
        id: descriptionArea
        width: parent.width
        height: Math.max(shown.implicitHeight, fading.implicitHeight)
        property string current: root.description
        onCurrentChanged: {
            fading.text = shown.text
            fading.opacity = 1
            shown.opacity = 0
            shown.text = current
            crossFade.restart()
        }
        Text {
            id: fading
            width: parent.width
            opacity: 0
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontLabel
        }
        Text {
            id: shown
            objectName: "music-setup-description"
            width: parent.width
            text: root.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TvnTheme.textSecondary
            font.pixelSize: TvnTheme.fontLabel
        }
        ParallelAnimation {
            id: crossFade
            NumberAnimation { target: shown; property: "opacity"; to: 1; duration: 160 }
            NumberAnimation { target: fading; property: "opacity"; to: 0; duration: 160 }
        }
    }
}
