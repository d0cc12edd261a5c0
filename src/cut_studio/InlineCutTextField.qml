import QtQuick
import QtQuick.Controls
import Tenvaro

// A dense one-line field that commits its text once per edit. Enter, the
// done key and a focus loss all end an edit; the second of those is ignored.
// After a commit the field waits one frame for its owner to rebuild: when the
// owner refused or changed the text, the owner's value comes back (never
// while the user is typing in the field again).
TextField {
    id: field
    // The text shown when not editing.
    property string value: ""
    property string hintText: ""
    // Whether anyone takes `commit`; without, edits are never reported.
    property bool commitAvailable: false
    signal commit(string text)

    property bool _committing: false

    // Unfocused, a text too long for the field ends in an ellipsis like any
    // label; the whole text comes back for editing.
    readonly property bool _elided: !activeFocus && contentWidth > width - leftPadding - rightPadding

    placeholderText: hintText
    placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
    color: _elided ? "transparent" : TvnTheme.text
    selectionColor: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.45)
    selectedTextColor: TvnTheme.onAccent
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    EnterKey.type: Qt.EnterKeyDone
    // Unfocused, a long text shows from its start.
    autoScroll: activeFocus
    selectByMouse: true

    background: Rectangle {
        radius: TvnTheme.radiusSmall
        color: "transparent"
        border.width: field.activeFocus && field.enabled ? 1 : 0
        border.color: TvnTheme.accentGreen
    }

    Component.onCompleted: showValue()
    // New values from the owner: the user's typing wins while focused.
    onValueChanged: {
        if (!activeFocus && text !== value)
            showValue()
    }
    onActiveFocusChanged: {
        if (activeFocus) {
            // A new edit: the last one has been committed, whatever its frame.
            _committing = false
        } else {
            commitEdit()
            ensureVisible(0)
        }
    }

    // The owner's value with the cursor at its end, shown from its start.
    function showValue() {
        text = value
        cursorPosition = text.length
        ensureVisible(0)
    }
    onAccepted: finishEditing()
    onEditingFinished: finishEditing()

    function finishEditing() {
        commitEdit()
        field.focus = false
    }

    function commitEdit() {
        if (_committing)
            return
        _committing = true
        if (text !== value && commitAvailable)
            commit(text)
        revertCheck.restart()
    }

    Text {
        objectName: "inline-field-elided"
        visible: field._elided
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: field.horizontalAlignment
        text: field.text
        textFormat: Text.PlainText
        font: field.font
        color: TvnTheme.text
        elide: Text.ElideRight
    }

    // A press anywhere else in the window ends the edit.
    TvnOutsideTapWatcher {
        item: field
        active: field.activeFocus
        onTappedOutside: field.finishEditing()
    }

    // The end of the next frame: the owner has rebuilt by then.
    Timer {
        id: revertCheck
        interval: 16
        onTriggered: {
            if (!field.activeFocus && field.text !== field.value)
                field.showValue()
            field._committing = false
        }
    }
}
