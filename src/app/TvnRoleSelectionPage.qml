import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Asks whether this device plays the music or controls a player.
TvnBackdrop {
    id: page
    objectName: "role-selection-page"
    signal select(string mode, bool remember)
    property bool remember: false

    readonly property var layout: TvnLayout.roleSelection(width, height)
    readonly property real s: layout.scale

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 2 * page.layout.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        TvnCard {
            id: card
            strong: true
            width: page.layout.cardWidth
            height: body.implicitHeight + 2 * body.pad
            x: (flick.width - width) / 2
            y: Math.max(page.layout.margin, (flick.height - height) / 2)

            ColumnLayout {
                id: body
                readonly property real pad: (page.layout.landscape ? 30 : 22) * page.s
                anchors.fill: parent
                anchors.margins: pad
                spacing: 16 * page.s

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12 * page.s
                    Rectangle {
                        Layout.preferredWidth: 34 * page.s
                        Layout.preferredHeight: 34 * page.s
                        radius: width / 2
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: TvnTheme.roleGradientTop }
                            GradientStop { position: 1; color: TvnTheme.roleGradientBottom }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: "T"
                            color: TvnTheme.onAccent
                            font.pixelSize: 17 * page.s
                            font.weight: 900
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Tenvaro"
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: 18 * page.s
                        font.weight: 800
                    }
                    TvnLanguageMenuButton {}
                }

                Text {
                    objectName: "role-selection-title"
                    Layout.fillWidth: true
                    text: qsTr("Wie möchtest du dieses Gerät nutzen?")
                    textFormat: Text.PlainText
                    color: TvnTheme.text
                    font.pixelSize: 30 * page.s
                    font.weight: 800
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    visible: page.layout.showSubtitle
                    Layout.fillWidth: true
                    text: qsTr("Wähle den Startmodus. Du kannst das später ändern.")
                    textFormat: Text.PlainText
                    color: TvnTheme.textSecondary
                    font.pixelSize: 16 * page.s
                    wrapMode: Text.WordWrap
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: page.layout.landscape ? 2 : 1
                    columnSpacing: 16 * page.s
                    rowSpacing: 14 * page.s
                    TvnRoleCard {
                        objectName: "role-card-player"
                        Layout.fillWidth: true
                        iconName: "play"
                        accent: TvnTheme.accentGreen
                        actionColor: TvnTheme.primaryPink
                        scaleFactor: page.s
                        showDescription: page.layout.showDescriptions
                        title: qsTr("Musik abspielen")
                        description: qsTr("Dieses Gerät ist der Player.")
                        actionLabel: qsTr("Auswählen")
                        onClicked: page.select("player", page.remember)
                    }
                    TvnRoleCard {
                        objectName: "role-card-remote"
                        Layout.fillWidth: true
                        iconName: "link"
                        accent: TvnTheme.accentBlue
                        actionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.45)
                        scaleFactor: page.s
                        showDescription: page.layout.showDescriptions
                        title: qsTr("Fernbedienung")
                        description: qsTr("Dieses Gerät steuert einen Player.")
                        actionLabel: qsTr("Auswählen")
                        onClicked: page.select("remote", page.remember)
                    }
                }

                Rectangle {
                    visible: page.layout.showHint
                    Layout.fillWidth: true
                    implicitHeight: hint.implicitHeight + 24 * page.s
                    radius: TvnTheme.radiusButton * page.s
                    color: TvnTheme.tintFaint
                    border.color: TvnTheme.hairline
                    Text {
                        id: hint
                        anchors.fill: parent
                        anchors.margins: 12 * page.s
                        text: qsTr("Teams und Cuts können später in beiden Modi vorbereitet und synchronisiert werden.")
                        textFormat: Text.PlainText
                        color: TvnTheme.textSecondary
                        font.pixelSize: 14 * page.s
                        wrapMode: Text.WordWrap
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12 * page.s
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Auswahl auf diesem Gerät merken")
                            textFormat: Text.PlainText
                            color: TvnTheme.text
                            font.pixelSize: 15 * page.s
                            font.weight: 700
                            wrapMode: Text.WordWrap
                        }
                        Text {
                            visible: !page.layout.landscape
                            Layout.fillWidth: true
                            text: qsTr("Aus lassen: Beim nächsten Neustart wieder fragen.")
                            textFormat: Text.PlainText
                            color: TvnTheme.mutedGrey
                            font.pixelSize: 13 * page.s
                            wrapMode: Text.WordWrap
                        }
                    }
                    TvnSwitch {
                        objectName: "remember-switch"
                        checked: page.remember
                        onToggled: page.remember = checked
                    }
                }
            }
        }
    }
}
