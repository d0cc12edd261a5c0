import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Names this host so remotes can tell the mats apart.
Rectangle {
    id: root
    objectName: "host-name-editor"
    property string hostName: ""
    signal save(string name)

    readonly property real padding: 16
    readonly property bool wide: width >= 520
    // The name the field was last filled from: if the coach has not typed
    // since, a new name from outside replaces it; typed text is left alone.
    property string shownHostName: ""

    function submit() {
        const name = field.text.trim()
        if (name.length > 0) {
            // The field shows the name as it was saved.
            field.text = name
            root.save(name)
        } else {
            field.text = root.hostName
        }
    }

    implicitWidth: grid.implicitWidth + 2 * padding
    implicitHeight: grid.implicitHeight + 2 * padding
    radius: TvnTheme.radiusBox
    color: TvnTheme.withAlpha(TvnTheme.cardFill, 0.6)
    border.color: TvnTheme.hairline
    border.width: 1

    Component.onCompleted: {
        field.text = hostName
        shownHostName = hostName
    }
    onHostNameChanged: {
        if (field.text.trim() === shownHostName.trim())
            field.text = hostName
        shownHostName = hostName
    }

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: root.padding
        columns: root.wide ? 3 : 1
        columnSpacing: 12
        rowSpacing: 10

        Text {
            Layout.fillWidth: true
            text: qsTr("Gerätename")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBodyLarge
            font.weight: 700
        }
        TextField {
            id: field
            objectName: "host-name-field"
            Layout.preferredWidth: root.wide ? 280 : -1
            Layout.fillWidth: !root.wide
            placeholderText: qsTr("z.B. Blaue Matte")
            placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
            color: TvnTheme.text
            selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
            selectedTextColor: TvnTheme.onAccent
            font.pixelSize: TvnTheme.fontBody
            leftPadding: 12
            rightPadding: 12
            topPadding: 9
            bottomPadding: 9
            onAccepted: root.submit()
            background: Rectangle {
                radius: TvnTheme.radiusControl
                color: TvnTheme.tintSubtle
                border.color: field.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
                border.width: 1
            }
        }
        AbstractButton {
            id: saveButton
            objectName: "host-name-save"
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            text: qsTr("Speichern")
            leftPadding: 18
            rightPadding: 18
            topPadding: 9
            bottomPadding: 9
            implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
            implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
            onClicked: root.submit()
            background: Rectangle {
                radius: height / 2
                color: saveButton.down ? Qt.darker(TvnTheme.primaryPink, 1.15) : TvnTheme.primaryPink
            }
            contentItem: Text {
                text: saveButton.text
                textFormat: Text.PlainText
                color: TvnTheme.onAccent
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
