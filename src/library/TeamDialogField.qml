import QtQuick
import QtQuick.Controls
import Tenvaro

// A labelled text field of the team dialogs. `next` moves the focus on with
// the enter key; otherwise enter reports `submitted`.
Column {
    id: root
    property string label: ""
    property string hint: ""
    property bool compact: false
    property bool next: true
    property bool capitalizeWords: false
    property alias text: field.text
    property alias field: field
    property string fieldName: ""
    signal edited(string text)
    signal submitted()

    spacing: 5
    function focusField() { field.forceActiveFocus() }

    Text {
        width: parent.width
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: TvnTheme.textSecondary
        font.pixelSize: TvnTheme.fontLabel
        font.weight: Font.DemiBold
    }
    TextField {
        id: field
        objectName: root.fieldName
        width: parent.width
        placeholderText: root.hint
        placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
        color: TvnTheme.text
        selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
        selectedTextColor: TvnTheme.onAccent
        font.pixelSize: root.compact ? 13 : 14
        leftPadding: 12
        rightPadding: 12
        topPadding: root.compact ? 7 : 10
        bottomPadding: root.compact ? 7 : 10
        onTextEdited: root.edited(text)
        onAccepted: {
            if (root.next) {
                const following = field.nextItemInFocusChain(true)
                if (following) following.forceActiveFocus(Qt.TabFocusReason)
            } else {
                root.submitted()
            }
        }
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.tintSubtle
            border.color: field.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
            border.width: 1
        }
    }
}
