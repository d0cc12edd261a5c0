import QtQuick
import QtQuick.Controls
import Tenvaro

// Sets the analyzer delay in milliseconds within its declared limits (0 to
// 2000): four step buttons and a digits field. A typed number is read whole
// and then limited, so 99999999999 becomes 2000; a field left empty or not a number restores the
// current value. Every set reports its value, also an unchanged one.
Flow {
    id: root
    property int valueMs: 0
    signal valueEdited(int value)
    readonly property var limits: TvnPlaybackSettingLimits.of("analyzerDelayMs")

    spacing: 8

    function setValue(v) {
        const limited = Math.max(root.limits.min, Math.min(root.limits.max, v))
        field.text = String(limited)
        field.cursorPosition = field.text.length
        valueEdited(limited)
    }
    function commitText() {
        const trimmed = field.text.trim()
        // Digits only: read as a whole number, however long, before limiting.
        const parsed = /^[0-9]+$/.test(trimmed) ? Number(trimmed) : NaN
        setValue(isFinite(parsed) ? parsed : root.valueMs)
    }
    onValueMsChanged: if (field.text !== String(valueMs)) {
        field.text = String(valueMs)
        field.cursorPosition = field.text.length
    }

    component StepButton: AbstractButton {
        id: step
        property int delta: 0
        property string tip: ""
        implicitWidth: 54
        implicitHeight: 36
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        opacity: enabled ? 1 : 0.38
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 500
        onClicked: root.setValue(root.valueMs + delta)
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: step.pressed ? TvnTheme.tintStrong : TvnTheme.tint(step.hovered ? 0.10 : 0.06)
            border.width: 1
            border.color: TvnTheme.tintHover
        }
        contentItem: Text {
            text: (step.delta > 0 ? "+" : "−") + Math.abs(step.delta)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontLabel
            font.weight: Font.Bold
        }
    }

    StepButton {
        objectName: "analyzer-delay-minus-100"
        delta: -100
        tip: "-100 ms"
        enabled: root.valueMs > root.limits.min
    }
    StepButton {
        objectName: "analyzer-delay-minus-10"
        delta: -10
        tip: "-10 ms"
        enabled: root.valueMs > root.limits.min
    }
    TextField {
        id: field
        objectName: "analyzer-delay-field"
        width: 120
        height: 36
        text: String(root.valueMs)
        horizontalAlignment: TextInput.AlignHCenter
        color: TvnTheme.accentGreen
        font.family: "DejaVu Sans Mono"
        font.weight: Font.Black
        font.pixelSize: TvnTheme.fontBodyLarge
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        rightPadding: 30
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.shade(0.35)
            border.width: 1
            border.color: field.activeFocus ? TvnTheme.accentGreen : TvnTheme.tonalPressed
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "ms"
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontCaption
        }
        onEditingFinished: root.commitText()
    }
    StepButton {
        objectName: "analyzer-delay-plus-10"
        delta: 10
        tip: "+10 ms"
        enabled: root.valueMs < root.limits.max
    }
    StepButton {
        objectName: "analyzer-delay-plus-100"
        delta: 100
        tip: "+100 ms"
        enabled: root.valueMs < root.limits.max
    }
}
