import QtQuick
import QtQuick.Controls
import Tenvaro

// A setting with minus and plus, kept on its step between its limits.
Item {
    id: stepper
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property int value: 0
    property int min: 0
    property int max: 10
    property int step: 1
    property string unit: ""
    signal changed(int value)
    // The value shown; it follows a new input only when the input moved.
    property int shownValue: TvnStagePlayerRules.stepperNormalize(value, min, max, step)
    property int lastInput: value
    readonly property int stepSize: Math.max(step, 1)

    onValueChanged: {
        const n = TvnStagePlayerRules.stepperNormalize(value, min, max, step)
        if (!(n === shownValue && value === lastInput)) shownValue = n
        lastInput = value
    }
    function setValue(v) {
        const n = TvnStagePlayerRules.stepperNormalize(v, min, max, step)
        if (n === shownValue) return
        shownValue = n
        changed(n)
    }

    implicitHeight: 60

    TvnIcon {
        id: symbol
        anchors.verticalCenter: parent.verticalCenter
        name: stepper.icon
        size: 20
        color: TvnTheme.accentGreen
    }
    Column {
        anchors.left: symbol.right
        anchors.leftMargin: 10
        anchors.right: controls.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: stepper.title
            elide: Text.ElideRight
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: Font.Bold
            color: TvnTheme.text
        }
        Text {
            width: parent.width
            text: stepper.subtitle
            elide: Text.ElideRight
            font.pixelSize: TvnTheme.fontLabel
            color: TvnTheme.mutedGrey
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        RoundButton {
            objectName: "stepper-minus"
            width: 36
            height: 36
            padding: 0
            enabled: stepper.min < stepper.shownValue
            onClicked: stepper.setValue(stepper.shownValue - stepper.stepSize)
            contentItem: Text {
                text: "\u2212"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: TvnTheme.fontTitleLarge
                color: parent.enabled ? TvnTheme.text : TvnTheme.withAlpha(TvnTheme.text, 0.3)
            }
            background: Rectangle {
                radius: TvnTheme.radiusTile
                color: TvnTheme.tint(parent.enabled ? (parent.down ? 0.16 : 0.09) : 0.03)
            }
        }
        Text {
            objectName: "stepper-value"
            width: 48
            height: 36
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: stepper.shownValue + stepper.unit
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: Font.Bold
            color: TvnTheme.text
        }
        RoundButton {
            objectName: "stepper-plus"
            width: 36
            height: 36
            padding: 0
            enabled: stepper.shownValue < stepper.max
            onClicked: stepper.setValue(stepper.shownValue + stepper.stepSize)
            contentItem: Text {
                text: "+"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: TvnTheme.fontTitleLarge
                color: parent.enabled ? TvnTheme.onGreen : TvnTheme.withAlpha(TvnTheme.text, 0.3)
            }
            background: Rectangle {
                radius: TvnTheme.radiusTile
                color: parent.enabled ? (parent.down ? TvnTheme.accentGreenPressed : TvnTheme.accentGreen) : TvnTheme.tint(0.03)
            }
        }
    }
}
