import QtQuick
import QtQuick.Controls
import Tenvaro

// A labelled field of the account forms with its icon, an optional show/hide
// button for passwords and the error of the last check under it.
Column {
    id: root
    property string label: ""
    property string iconName: ""
    property string fieldName: ""
    property string text: ""
    property string error: ""
    property bool password: false
    property bool hidden: true
    property bool email: false
    // Enter moves to the next field, or submits the form.
    property bool next: false
    property int maximumLength: 32767
    readonly property alias field: input
    signal edited(string text)
    signal submitted()

    spacing: TvnTheme.spaceXs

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
        id: input
        objectName: root.fieldName
        width: parent.width
        text: root.text
        maximumLength: root.maximumLength
        echoMode: root.password && root.hidden ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.email ? Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        : root.password ? Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        : Qt.ImhNone
        color: TvnTheme.text
        selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
        selectedTextColor: TvnTheme.onAccent
        font.pixelSize: TvnTheme.fontBody
        leftPadding: 40
        rightPadding: root.password ? 48 : TvnTheme.spaceMd
        topPadding: TvnTheme.spaceMd
        bottomPadding: TvnTheme.spaceMd
        onTextEdited: root.edited(text)
        onAccepted: {
            if (root.next) {
                const following = input.nextItemInFocusChain(true)
                if (following) following.forceActiveFocus(Qt.TabFocusReason)
            } else {
                root.submitted()
            }
        }
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.tintSubtle
            border.color: root.error !== "" ? TvnTheme.alertRed
                        : input.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
            border.width: 1
        }
        TvnIcon {
            x: TvnTheme.spaceMd
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 18
            color: TvnTheme.mutedGrey
        }
        TvnButton {
            objectName: root.fieldName + "-toggle"
            visible: root.password
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            variant: "icon"
            minimumHeight: 34
            iconSize: 18
            iconName: root.hidden ? "visibility" : "visibility-off"
            tip: root.hidden ? qsTr("Passwort anzeigen") : qsTr("Verbergen")
            focusPolicy: Qt.NoFocus
            onClicked: root.hidden = !root.hidden
        }
    }
    Text {
        objectName: root.fieldName + "-error"
        visible: root.error !== ""
        width: parent.width
        text: root.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: TvnTheme.alertRed
        font.pixelSize: TvnTheme.fontLabel
    }
}
