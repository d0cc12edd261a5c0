import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Start and end of one cut on four wheels: a dialog on a landscape
// touch-sized screen, a bottom sheet otherwise. "Übernehmen" answers
// {start, end} inside the track and in order; every other way out answers
// nothing.
Popup {
    id: picker
    objectName: "time-range-picker"
    property string title: ""
    property int trackLimit: 3599
    property int initialStartMinute: 0
    property int initialStartSecond: 0
    property int initialEndMinute: 0
    property int initialEndSecond: 0
    signal done(var result)

    property var answer: undefined
    readonly property real viewWidth: parent ? parent.width : 800
    readonly property real viewHeight: parent ? parent.height : 600
    readonly property bool dialogForm: TvnCutControls.rangePickerAsDialog(viewWidth, viewHeight)
    readonly property int largestMinute: TvnCutControls.rangeLargestMinute(trackLimit)
    readonly property real wheelHeight: dialogForm ? 72 : 128
    readonly property real itemExtent: dialogForm ? 28 : 38
    readonly property real wheelFontSize: dialogForm ? 17 : 20

    modal: true
    focus: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: dialogForm ? Math.min(680, viewWidth - 48) : viewWidth - 24
    height: Math.min(content.implicitHeight, Math.max(260, viewHeight - 48))
    x: dialogForm ? (viewWidth - width) / 2 : 12
    y: dialogForm ? (viewHeight - height) / 2 : viewHeight - height - 12
    onClosed: done(answer)

    function answerWith(value) {
        answer = value
        close()
    }
    function confirm() {
        answerWith(TvnCutControls.confirmRange(startRow.minute, startRow.second, endRow.minute, endRow.second,
                                               trackLimit))
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.6) }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 } }
    background: PickerPanel {}

    contentItem: Flickable {
        clip: true
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 0

            // Header: the title with the cut's name, and the close button.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(titleFlow.implicitHeight, 36) + 24
                Flow {
                    id: titleFlow
                    objectName: "time-range-picker-title"
                    readonly property real fontSize: picker.dialogForm ? 17 : 18
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.right: parent.right
                    anchors.rightMargin: 12 + (picker.dialogForm ? 56 : 44)
                    anchors.top: parent.top
                    anchors.topMargin: 12
                    spacing: 0
                    Text {
                        text: picker.title.length > 0 ? qsTr("Cut-Zeiten wählen für: ") : qsTr("Cut-Zeiten wählen")
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: titleFlow.fontSize
                        font.weight: Font.Black
                    }
                    Text {
                        objectName: "time-range-picker-name"
                        visible: picker.title.length > 0
                        width: Math.min(implicitWidth, titleFlow.width)
                        text: picker.title
                        textFormat: Text.PlainText
                        color: TvnTheme.accentGreen
                        font.pixelSize: titleFlow.fontSize
                        font.weight: Font.Black
                        wrapMode: Text.Wrap
                        maximumLineCount: picker.dialogForm ? 1 : 3
                        elide: Text.ElideRight
                    }
                }
                HeaderIconButton {
                    objectName: "time-range-picker-close"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    iconName: "close"
                    onPressedAction: function() { picker.answerWith(undefined) }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: TvnTheme.hairline
                }
            }
            Item { implicitHeight: picker.dialogForm ? 2 : 8 }

            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: picker.dialogForm ? 10 : 0
                Layout.rightMargin: picker.dialogForm ? 10 : 0
                columns: picker.dialogForm ? 2 : 1
                columnSpacing: 10
                rowSpacing: 10
                PickerRow {
                    id: startRow
                    objectName: "time-range-start"
                    Layout.fillWidth: true
                    label: "Start"
                    initialMinute: picker.initialStartMinute
                    initialSecond: picker.initialStartSecond
                }
                PickerRow {
                    id: endRow
                    objectName: "time-range-end"
                    Layout.fillWidth: true
                    label: qsTr("Ende")
                    initialMinute: picker.initialEndMinute
                    initialSecond: picker.initialEndSecond
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: picker.dialogForm ? 2 : 6
                Layout.bottomMargin: picker.dialogForm ? 10 : 14
                spacing: 10
                TvnButton {
                    cornerRadius: TvnTheme.radiusButton
                    fontSize: TvnTheme.fontBodyLarge
                    objectName: "time-range-cancel"
                    Layout.fillWidth: true
                    text: qsTr("Abbrechen")
                    minimumHeight: picker.dialogForm ? 42 : 48
                    onClicked: picker.answerWith(undefined)
                }
                TvnButton {
                    cornerRadius: TvnTheme.radiusButton
                    fontSize: TvnTheme.fontBodyLarge
                    objectName: "time-range-apply"
                    Layout.fillWidth: true
                    variant: "filled"
                    text: qsTr("Übernehmen")
                    minimumHeight: picker.dialogForm ? 42 : 48
                    onClicked: picker.confirm()
                }
            }
        }
    }

    component PickerRow: ColumnLayout {
        id: row
        property string label: ""
        property int initialMinute: 0
        property int initialSecond: 0
        readonly property int minute: minuteWheel.currentIndex
        readonly property int second: secondWheel.currentIndex
        spacing: 2
        Text {
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            text: row.label
            textFormat: Text.PlainText
            color: TvnTheme.mutedGrey
            font.pixelSize: TvnTheme.fontLabel
            font.weight: Font.Black
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: picker.wheelHeight
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            spacing: 8
            TimeWheel {
                id: minuteWheel
                objectName: row.objectName + "-minute"
                Layout.fillWidth: true
                Layout.fillHeight: true
                itemCount: picker.largestMinute + 1
                itemExtent: picker.itemExtent
                fontSize: picker.wheelFontSize
                currentIndex: row.initialMinute
            }
            WheelLabel { text: "min" }
            TimeWheel {
                id: secondWheel
                objectName: row.objectName + "-second"
                Layout.fillWidth: true
                Layout.fillHeight: true
                itemCount: 60
                itemExtent: picker.itemExtent
                fontSize: picker.wheelFontSize
                currentIndex: row.initialSecond
            }
            WheelLabel { text: "sek" }
        }
    }
}
