import QtQuick
import QtQuick.Controls
import Tenvaro

// Jump to a typed time ("s", "m:ss" or "h:mm:ss"). While the field has the
// focus the typed text stays; otherwise it follows the position. A time that
// is not one turns the field red and seeks nothing; a time past the end
// seeks the end.
Row {
    id: root
    property double positionUs: 0
    property double durationUs: 0
    property var onSeek: null
    property bool invalid: false
    readonly property bool usable: durationUs > 0 && typeof onSeek === "function"
    spacing: 4

    function submit() {
        if (!usable) return
        const target = TvnMainDeck.seekTarget(input.text, durationUs)
        if (target < 0) {
            invalid = true
            return
        }
        input.text = TvnMainDeck.timeText(target * 1000)
        invalid = false
        input.focus = false
        onSeek(target)
    }

    onPositionUsChanged: if (!input.activeFocus) input.text = TvnMainDeck.timeText(positionUs)

    TextField {
        id: input
        objectName: "main-deck-seek-time-input"
        width: 112
        height: 34
        enabled: root.usable
        text: TvnMainDeck.timeText(root.positionUs)
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        placeholderText: "m:ss"
        placeholderTextColor: TvnTheme.tint(0.3)
        inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhTime
        EnterKey.type: Qt.EnterKeyGo
        maximumLength: 8
        validator: RegularExpressionValidator { regularExpression: /[0-9:]*/ }
        color: root.invalid ? TvnTheme.alertRed : TvnTheme.text
        font.pixelSize: TvnTheme.fontSmall
        font.family: "monospace"
        padding: 4
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.tint(0.05)
            border.width: root.invalid ? 1.5 : 1
            border.color: root.invalid ? TvnTheme.alertRed
                          : input.activeFocus ? TvnTheme.accentGreen : TvnTheme.tonalPressed
            opacity: input.enabled ? 1 : 0.45
        }
        onTextEdited: if (root.invalid) root.invalid = false
        onAccepted: root.submit()
        // A tap into the field selects the whole text (once the field has
        // placed its cursor for the release).
        onReleased: Qt.callLater(input.selectAll)
    }
    ToolButton {
        id: jump
        objectName: "main-deck-seek-time-go"
        width: 34
        height: 34
        enabled: root.usable
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Zu Zeit springen")
        onClicked: root.submit()
        contentItem: TvnIcon {
            name: "play"
            size: 16
            color: jump.enabled ? TvnTheme.accentGreen : TvnTheme.mutedGrey
        }
        background: Item {}
    }
}
