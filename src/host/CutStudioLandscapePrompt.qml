import QtQuick
import QtQuick.Controls
import Tenvaro

// Shown in place of the content while the cut studio is on and a touch screen
// is held upright: the studio needs the width of landscape. German only.
Item {
    id: root
    objectName: "cut-studio-landscape-prompt"
    signal leave()

    TvnCard {
        id: card
        objectName: "cut-studio-prompt-card"
        strong: true
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        height: Math.min(column.implicitHeight, root.height - 48)

        Column {
            id: column
            width: parent.width
            padding: 24
            spacing: 14

            Rectangle {
                objectName: "cut-studio-prompt-badge"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: height / 2
                color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.18)
                border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.55)
                border.width: 1
                TvnIcon {
                    anchors.centerIn: parent
                    name: "rotate"
                    size: 36
                    color: TvnTheme.accentGreen
                }
            }
            Text {
                objectName: "cut-studio-prompt-title"
                width: column.width - 2 * column.padding
                text: qsTr("Cut Studio im Querformat")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitleLarge
                font.weight: 900
            }
            Text {
                width: column.width - 2 * column.padding
                text: qsTr("Bitte drehe dein Gerät. So bleiben Zeitleiste, Waveform und alle Werkzeuge gut erreichbar.")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontBody
                lineHeight: 1.2
            }
            AbstractButton {
                id: leaveButton
                objectName: "cut-studio-prompt-leave"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Cut Studio verlassen")
                hoverEnabled: true
                padding: 10
                leftPadding: 14
                rightPadding: 16
                onClicked: root.leave()
                background: Rectangle {
                    radius: height / 2
                    color: TvnTheme.withAlpha(TvnTheme.accentGreen, leaveButton.down ? 0.22 : leaveButton.hovered ? 0.14 : 0)
                }
                contentItem: Row {
                    spacing: 8
                    TvnIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "back"
                        size: 18
                        color: TvnTheme.accentGreen
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: leaveButton.text
                        textFormat: Text.PlainText
                        color: TvnTheme.accentGreen
                        font.pixelSize: TvnTheme.fontBodyLarge
                        font.weight: 700
                    }
                }
            }
        }
    }
}
