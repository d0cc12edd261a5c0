import QtQuick
import QtQuick.Controls
import Tenvaro

// The card of one cut. A pure view: everything it shows comes in as a
// property, everything it may do goes out as a signal; a signal whose
// `…Available` flag is false has nobody to take it and its control is off.
Item {
    id: card
    property bool active: false
    property real progress: 0
    // Below 1: no badge.
    property int number: 0
    property bool numberTapAvailable: false
    property string name: ""
    property string startText: "--:--"
    property string endText: "--:--"
    property bool readOnly: false
    property bool pauseEnabled: false
    property bool playAvailable: false
    property bool startTapAvailable: false
    property bool endTapAvailable: false
    property bool renameAvailable: false
    property bool startChangeAvailable: false
    property bool endChangeAvailable: false
    property bool locateMode: false
    property bool locateEnabled: false
    property bool deleteEnabled: false
    property bool showDragHandle: false
    // A field of the card is being typed in.
    readonly property bool editing: nameField.activeFocus || startField.editing || endField.editing

    signal numberTap()
    signal play()
    signal pause()
    signal startTap()
    signal endTap()
    signal renamed(string text)
    signal startChanged(string text)
    signal endChanged(string text)
    signal locate()
    signal deleteRequested()

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 28

    // Frame and progress: green up to the played fraction, dark grey after.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        radius: TvnTheme.radiusSection
        visible: card.active
        color: "transparent"
        border.width: 4
        border.color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.10)
    }
    Rectangle {
        id: frame
        objectName: "cut-card-frame"
        readonly property real fraction: Math.max(0, Math.min(1, card.progress))
        anchors.fill: parent
        radius: TvnTheme.radiusBox
        border.width: 1
        border.color: card.active ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.35) : TvnTheme.hairline
        color: TvnTheme.cutCardFill
        // The played share in green, with a hard edge.
        Item {
            width: parent.width * frame.fraction
            height: parent.height
            clip: true
            visible: frame.fraction > 0
            Rectangle {
                width: frame.width
                height: frame.height
                radius: frame.radius
                color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.18)
            }
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        // Handle, number, name and the locate / delete action.
        Item {
            width: parent.width
            height: Math.max(34, nameField.implicitHeight)
            Row {
                id: lead
                // A row whose items all hide keeps its last width: with neither
                // handle nor number shown (after the cut studio) it is empty.
                readonly property bool empty: !dragHandle.visible && !numberBadge.visible
                width: empty ? 0 : implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                opacity: card.readOnly ? 0.34 : 1
                CutStudioIcon {
                    id: dragHandle
                    objectName: "cut-drag-handle"
                    visible: card.showDragHandle
                    anchors.verticalCenter: parent.verticalCenter
                    name: "drag"
                    size: 20
                    color: TvnTheme.mutedGrey
                }
                CutNumberBadge {
                    id: numberBadge
                    visible: card.number > 0
                    anchors.verticalCenter: parent.verticalCenter
                    number: Math.max(1, card.number)
                    enabled: card.numberTapAvailable
                    onClicked: card.numberTap()
                }
            }
            Item {
                anchors.left: lead.right
                anchors.leftMargin: lead.empty ? 0 : 8
                anchors.right: action.left
                anchors.rightMargin: 8
                height: parent.height
                opacity: card.readOnly ? 0.34 : 1
                InlineCutTextField {
                    id: nameField
                    objectName: "cut-name-field"
                    visible: card.renameAvailable
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    value: card.name
                    enabled: !card.readOnly
                    commitAvailable: card.renameAvailable
                    hintText: "Cut"
                    font.pixelSize: TvnTheme.fontBodyLarge
                    font.weight: Font.Bold
                    horizontalAlignment: TextInput.AlignLeft
                    onCommit: (text) => card.renamed(text)
                }
                Text {
                    objectName: "cut-name-text"
                    visible: !card.renameAvailable
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    leftPadding: 8
                    text: card.name
                    textFormat: Text.PlainText
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBodyLarge
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Item {
                id: action
                // Dimmed with its row, but usable when enabled.
                opacity: card.readOnly ? 0.34 : 1
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                CardActionButton {
                    objectName: "cut-locate-action"
                    shown: card.locateMode
                    enabled: card.locateMode && card.locateEnabled
                    iconName: "crosshair"
                    tint: TvnTheme.cutBlue
                    tip: qsTr("Main Player an diesem Cut starten")
                    onClicked: card.locate()
                }
                CardActionButton {
                    objectName: "cut-delete-action"
                    shown: !card.locateMode
                    enabled: !card.locateMode && card.deleteEnabled
                    iconName: "bin"
                    tint: TvnTheme.alertRed
                    tip: card.deleteEnabled ? qsTr("Cut löschen") : qsTr("Während der Wiedergabe nicht verfügbar")
                    onClicked: card.deleteRequested()
                }
            }
        }

        // Start and end.
        Row {
            width: parent.width
            spacing: 10
            opacity: card.readOnly ? 0.34 : 1
            TimeField {
                id: startField
                objectName: "cut-start-field"
                width: (parent.width - 10) / 2
                label: "Start"
                value: card.startText
                fieldEnabled: !card.readOnly && card.startChangeAvailable
                changeAvailable: card.startChangeAvailable
                tapAvailable: card.startTapAvailable && !card.readOnly
                onChanged: (text) => card.startChanged(text)
                onTap: card.startTap()
            }
            TimeField {
                id: endField
                objectName: "cut-end-field"
                width: (parent.width - 10) / 2
                label: qsTr("Ende")
                value: card.endText
                fieldEnabled: !card.readOnly && card.endChangeAvailable
                changeAvailable: card.endChangeAvailable
                tapAvailable: card.endTapAvailable && !card.readOnly
                onChanged: (text) => card.endChanged(text)
                onTap: card.endTap()
            }
        }

        // PLAY and pause.
        Row {
            width: parent.width
            spacing: 10
            SegmentPlayButton {
                width: parent.width - 10 - pauseButton.width
                enabled: card.playAvailable
                onClicked: card.play()
            }
            SegmentPauseButton {
                id: pauseButton
                enabled: card.pauseEnabled
                onClicked: card.pause()
            }
        }
    }

    component CardActionButton: AbstractButton {
        id: button
        property bool shown: true
        property string iconName: ""
        property color tint: TvnTheme.onAccent
        property string tip: ""
        anchors.fill: parent
        padding: 0
        hoverEnabled: true
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        ToolTip.visible: hovered && shown
        ToolTip.text: tip
        ToolTip.delay: 500
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: button.enabled ? TvnTheme.withAlpha(button.tint, button.down ? 0.28 : 0.16) : TvnTheme.tintFaint
        }
        contentItem: Item {
            CutStudioIcon {
                anchors.centerIn: parent
                name: button.iconName
                size: 18
                color: button.enabled ? button.tint : TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.6)
            }
        }
    }
}
