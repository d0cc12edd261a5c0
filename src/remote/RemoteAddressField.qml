import QtQuick
import QtQuick.Controls
import Tenvaro

// A host address typed by the user: a label above, the URL keyboard, an
// error line below when one is set. `submitted` fires on the keyboard's action.
Column {
    id: root
    property alias text: field.text
    property string label: ""
    property string errorText: ""
    property alias fieldEnabled: field.enabled
    property alias fieldObjectName: field.objectName
    signal submitted(string text)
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
        id: field
        width: parent.width
        placeholderText: "192.168.178.101:8000"
        placeholderTextColor: TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.7)
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        color: enabled ? TvnTheme.text : TvnTheme.textDisabled
        selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
        selectedTextColor: TvnTheme.onAccent
        font.pixelSize: TvnTheme.fontBodyLarge
        leftPadding: TvnTheme.spaceMd
        rightPadding: TvnTheme.spaceMd
        topPadding: 10
        bottomPadding: 10
        onAccepted: root.submitted(text)
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.tintSubtle
            border.color: root.errorText !== "" ? TvnTheme.alertRed
                          : field.activeFocus ? TvnTheme.accentBlue : TvnTheme.tintStrong
        }
    }
    Text {
        objectName: root.fieldObjectName + "-error"
        visible: root.errorText !== ""
        width: parent.width
        text: root.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: TvnTheme.alertRed
        font.pixelSize: TvnTheme.fontLabel
    }
}
