import QtQuick
import QtQuick.Controls
import Tenvaro

// Start or end of a cut: a caption and a value box. Typed on large screens;
// on touch-sized screens a tap box that opens a picker (or asks its owner to);
// a plain box when nobody takes changes.
Column {
    id: root
    property string label: "Start"
    property string value: "--:--"
    // `enabled` of the Part: the plain box must still take its tap.
    property bool fieldEnabled: true
    property bool changeAvailable: false
    property bool tapAvailable: false
    signal changed(string text)
    signal tap()
    readonly property bool editing: typed.activeFocus

    readonly property bool touchForm: fieldEnabled && changeAvailable
                                      && TvnLayout.viewport(Window.width, Window.height).prefersTouchLayout
    readonly property string form: !changeAvailable ? "plain" : (touchForm ? "touch" : "typed")

    spacing: 6

    Text {
        text: root.label.toUpperCase()
        textFormat: Text.PlainText
        color: TvnTheme.mutedGrey
        font.pixelSize: TvnTheme.fontMicro
        font.weight: Font.Bold
        font.letterSpacing: 1.2
    }

    Rectangle {
        id: box
        objectName: "time-field-box"
        width: root.width
        implicitHeight: 40
        height: implicitHeight
        radius: TvnTheme.radiusField
        color: TvnTheme.withAlpha(TvnTheme.deepFill, 0.6)
        border.color: TvnTheme.hairline
        border.width: 1

        Text {
            objectName: "time-field-value"
            visible: root.form !== "typed"
            anchors.fill: parent
            anchors.margins: 4
            text: root.form === "touch" && root.value === "--:--" ? qsTr("Ohne Ende") : root.value
            textFormat: Text.PlainText
            color: TvnTheme.text
            font.family: "DejaVu Sans Mono"
            font.pixelSize: TvnTheme.fontBody
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        TapHandler {
            enabled: root.form === "touch" || (root.form === "plain" && root.tapAvailable)
            onTapped: root.form === "touch" ? root.openTouch() : root.tap()
        }

        InlineCutTextField {
            id: typed
            objectName: "time-field-input"
            visible: root.form === "typed"
            anchors.fill: parent
            value: root.value === "--:--" ? "" : root.value
            enabled: root.fieldEnabled
            commitAvailable: root.changeAvailable
            hintText: "--:--"
            font.family: "DejaVu Sans Mono"
            font.pixelSize: TvnTheme.fontBody
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhTime
            onCommit: (text) => root.changed(text)
        }
    }

    TvnTimeWheelPickerLauncher {
        id: picker
        onPicked: (text) => {
            root.dropFocus()
            root.changed(text)
        }
        onDismissed: root.dropFocus()
    }

    function dropFocus() {
        const w = root.Window.window
        if (w && w.activeFocusItem && w.activeFocusItem !== w.contentItem)
            w.activeFocusItem.focus = false
    }

    function openTouch() {
        dropFocus()
        if (tapAvailable)
            tap()
        else
            picker.openSingle(label.toLowerCase() === "ende", value)
    }
}
