import QtQuick
import QtQuick.Controls
import Tenvaro

// The Stage Player's guided tour: the real Stage Player screen on a demo team
// with a simulated 20-second track, and a card that walks through six steps.
// Nothing here reaches a player or a setting.
Item {
    id: page
    objectName: "stage-guide-page"
    readonly property bool landscape: width > height
    readonly property alias guide: model

    TvnStagePlayerGuide {
        id: model
        objectName: "stage-guide-model"
        onCloseRequested: page.close()
    }
    Component.onDestruction: model.stop()
    StackView.onRemoved: model.stop()

    function close() {
        const nav = page.StackView.view
        if (nav && nav.depth > 1) {
            model.stop()
            nav.pop()
        }
    }
    function openTeams() {
        const sheet = demoSheet.createObject(page)
        sheet.open()
        return sheet
    }

    Keys.onBackPressed: close()
    Shortcut {
        sequences: [StandardKey.Back]
        enabled: page.StackView.status === StackView.Active
        onActivated: page.close()
    }

    TvnBackdrop { anchors.fill: parent }

    // The Stage Player, framed in white.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: TvnTheme.radiusSheet
        color: TvnTheme.guidePageFill
        border.width: 2
        border.color: TvnTheme.tint(0.8)
        Item {
            id: clipper
            anchors.fill: parent
            anchors.margins: 2
            clip: true
            CompetitionPlayerView {
                id: stage
                objectName: "stage-guide-player"
                anchors.fill: parent
                screenWidth: page.width
                screenHeight: page.height
                // In portrait the close button, and from the second step on the
                // card too, lie over the top of the frame: the screen starts
                // below them, so its menu button and team name stay free. The
                // screen itself starts 10 below the page (frame margin and border).
                topSystemInset: page.landscape ? 0
                                : (card.atTop ? card.y + card.height : closeButton.y + closeButton.height) + 8 - 10
                team: model.team
                position: model.position
                duration: model.duration
                isPlaying: model.playing
                cueActive: model.cueActive
                otherPlaying: false
                locked: false
                preparing: false
                trackReady: true
                activeExtraTrackId: ""
                extraPosition: 0
                extraDuration: 0
                playedExtraTrackIds: []
                mainPrograms: []
                showQuickSettings: true
                selectMainProgramAvailable: false
                playExtraTrackAvailable: false
                fadeOutExtraTrackAvailable: false
                // The quick guide card inside the tour only closes the menu:
                // openGuide has no handler here.
                onPlay: model.startLoop(false)
                onCueStart: model.startLoop(true)
                onCueEnd: model.endCue()
                onPause: model.pause()
                onReset: model.resetDemoPlayback()
                onOpenTeams: page.openTeams()
                onExit: page.close()
            }
        }
    }

    // DEMO across the page; pointers pass.
    Text {
        objectName: "stage-guide-watermark"
        anchors.centerIn: parent
        text: "DEMO"
        font.pixelSize: 86
        font.weight: Font.Black
        font.letterSpacing: 10
        color: TvnTheme.onAccent
        opacity: 0.055
        rotation: -0.28 * 180 / Math.PI
        enabled: false
    }

    HeaderIconButton {
        id: closeButton
        objectName: "stage-guide-close"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 16
        anchors.rightMargin: 16
        iconName: "close"
        onPressedAction: function() { page.close() }
    }

    // The guide card. In landscape the Stage Player keeps its play button,
    // Pause, Reset and the times on the right, so the card stays top left,
    // clear of the team name below it and of the close button; in portrait
    // it sits under the close button with the screen moved below it, or at
    // the bottom while the first step asks for the team name at the top.
    Rectangle {
        id: card
        objectName: "stage-guide-card"
        readonly property real maxWidth: page.landscape ? Math.min(360, page.width * 0.4) : 520
        readonly property bool atTop: page.landscape || model.step !== 0
        width: Math.min(maxWidth, page.width - 28)
        height: cardBody.implicitHeight + 28
        x: page.landscape ? 14 : (page.width - width) / 2
        y: page.landscape ? 14 : atTop ? closeButton.y + closeButton.height + 8 : page.height - height - 14
        radius: TvnTheme.radiusPanel
        color: TvnTheme.guideScrim
        border.width: 1.4
        border.color: TvnTheme.outline
        Column {
            id: cardBody
            x: 14
            y: 14
            width: card.width - 28
            Item {
                width: parent.width
                height: Math.max(pill.height, counter.implicitHeight)
                StatusPill {
                    id: pill
                    label: "Demo"
                    active: true
                }
                Text {
                    id: counter
                    objectName: "stage-guide-counter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: (model.step + 1) + "/" + model.stepCount
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.Bold
                    color: TvnTheme.textSecondary
                }
            }
            Item { width: 1; height: 10 }
            Text {
                objectName: "stage-guide-text"
                width: parent.width
                text: model.stepText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: TvnTheme.fontLead
                font.weight: Font.Black
                color: TvnTheme.text
            }
            Item { width: 1; height: 12 }
            Item {
                width: parent.width
                height: 44
                TvnButton {
                    accent: TvnTheme.gold
                    fontSize: TvnTheme.fontLead
                    fontWeight: Font.Black
                    objectName: "stage-guide-exit"
                    width: (parent.width - 10) / 2
                    height: parent.height
                    text: qsTr("Beenden")
                    onClicked: page.close()
                }
                TvnButton {
                    accent: TvnTheme.gold
                    fontSize: TvnTheme.fontLead
                    fontWeight: Font.Black
                    objectName: "stage-guide-restart"
                    x: (parent.width + 10) / 2
                    width: (parent.width - 10) / 2
                    height: parent.height
                    text: qsTr("Neu starten")
                    onClicked: model.restartGuide()
                }
            }
            Item { width: 1; height: 10 }
            AbstractButton {
                id: next
                objectName: "stage-guide-next"
                width: parent.width
                height: 48
                onClicked: model.advance()
                contentItem: Text {
                    text: model.step < model.stepCount - 1 ? qsTr("Weiter")
                                                           : qsTr("Fertig")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: TvnTheme.fontLead
                    font.weight: Font.Black
                    color: TvnTheme.onLight
                }
                background: Rectangle {
                    radius: TvnTheme.radiusCard
                    color: next.down ? TvnTheme.accentGreenPressed : TvnTheme.accentGreen
                }
            }
        }
    }

    Component {
        id: demoSheet
        Popup {
            id: sheet
            objectName: "stage-guide-team-sheet"
            property string answer: ""
            parent: Overlay.overlay
            x: 0
            y: 0
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            padding: 0
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
            background: Item {}
            onClosed: {
                if (answer !== "") model.chooseTeam(answer)
                destroy()
            }
            contentItem: Item {
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.close()
                }
                TvnSheet {
                    id: frame
                    anchors.fill: parent
                    sheetWidth: sheet.width
                    sheetHeight: sheet.height
                    CompetitionSheetHeader {
                        width: frame.contentWidth
                        title: "Teams"
                    }
                    Item { width: 1; height: 14 }
                    Column {
                        width: frame.contentWidth
                        spacing: 9
                        Repeater {
                            model: page.guide.demoTeamNames
                            CompetitionTeamDemoCard {
                                required property string modelData
                                required property int index
                                objectName: "stage-guide-team-" + modelData
                                width: parent.width
                                name: modelData
                                selected: modelData === page.guide.demoTeamName
                                odd: index % 2 === 1
                                onTapped: {
                                    sheet.answer = modelData
                                    sheet.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
