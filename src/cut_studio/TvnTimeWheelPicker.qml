import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// One time on two wheels, as a bottom sheet. Answers "m:ss", "" (no end,
// offered only for an end) or nothing when closed otherwise.
Popup {
    id: sheet
    objectName: "time-wheel-picker"
    property bool editsEnd: false
    property int initialMinute: 0
    property int initialSecond: 0
    signal done(var result)

    property var answer: undefined
    readonly property int minute: minuteWheel.currentIndex
    readonly property int second: secondWheel.currentIndex

    modal: true
    focus: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 12
    width: (parent ? parent.width : 400) - 24
    y: (parent ? parent.height : 600) - height - 12
    padding: 0
    onClosed: done(answer)

    function answerWith(value) {
        answer = value
        close()
    }
    function confirm() { answerWith(TvnCutControls.wheelTimeText(minute, second)) }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.45) }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 } }

    background: PickerPanel {}

    contentItem: ColumnLayout {
        spacing: 0
        BevelBar {
            Layout.fillWidth: true
            title: qsTr("Zeit wählen")
            compact: true
            transparent: true
            actions: [
                HeaderIconButton {
                    objectName: "time-wheel-picker-close"
                    iconName: "close"
                    onPressedAction: function() { sheet.answerWith(undefined) }
                }
            ]
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 196
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                spacing: 8
                TimeWheel {
                    id: minuteWheel
                    objectName: "time-wheel-minute"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    itemCount: 60
                    twoDigits: false
                    itemExtent: 42
                    fontSize: 22
                    magnification: 1.08
                    currentIndex: sheet.initialMinute
                }
                WheelLabel { text: "min" }
                TimeWheel {
                    id: secondWheel
                    objectName: "time-wheel-second"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    itemCount: 60
                    itemExtent: 42
                    fontSize: 22
                    magnification: 1.08
                    currentIndex: sheet.initialSecond
                }
                WheelLabel { text: "sek" }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.topMargin: 6
            Layout.rightMargin: 14
            Layout.bottomMargin: 14
            spacing: 10
            TvnButton {
                cornerRadius: TvnTheme.radiusButton
                fontSize: TvnTheme.fontBodyLarge
                objectName: "time-wheel-no-end"
                visible: sheet.editsEnd
                Layout.fillWidth: true
                text: qsTr("Ohne Ende")
                onClicked: sheet.answerWith("")
            }
            TvnButton {
                cornerRadius: TvnTheme.radiusButton
                fontSize: TvnTheme.fontBodyLarge
                objectName: "time-wheel-apply"
                Layout.fillWidth: true
                variant: "filled"
                text: qsTr("Übernehmen")
                minimumHeight: 48
                onClicked: sheet.confirm()
            }
        }
    }
}
