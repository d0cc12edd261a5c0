import QtQuick
import Tenvaro

// One member: avatar, name (" (du)" for oneself), email
// and role. Names and emails come from outside and show as plain text.
Item {
    id: row
    objectName: "member-row"
    property string displayName: ""
    property string email: ""
    property string roleLabel: ""
    property bool administration: false
    property bool currentUser: false

    implicitHeight: Math.max(avatar.height, texts.implicitHeight)

    Rectangle {
        id: avatar
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: height / 2
        color: TvnTheme.withAlpha(TvnTheme.primaryPink, 0.14)
        TvnIcon {
            anchors.centerIn: parent
            name: row.administration ? "shield" : "person"
            size: 18
            color: TvnTheme.primaryPink
        }
    }
    Column {
        id: texts
        anchors.left: avatar.right
        anchors.leftMargin: TvnTheme.spaceMd
        anchors.right: roleText.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "member-name"
            width: parent.width
            text: row.currentUser ? qsTr("%1 (du)").arg(row.displayName) : row.displayName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: TvnTheme.text
            font.pixelSize: TvnTheme.fontBody
            font.weight: Font.Bold
        }
        TextEdit {
            objectName: "member-email"
            visible: row.email !== ""
            width: parent.width
            text: row.email
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            clip: true
            color: TvnTheme.textSecondary
            selectionColor: TvnTheme.withAlpha(TvnTheme.accentBlue, 0.5)
            font.pixelSize: TvnTheme.fontSmall
        }
    }
    Text {
        id: roleText
        objectName: "member-role"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.roleLabel
        textFormat: Text.PlainText
        color: row.administration ? TvnTheme.primaryPink : TvnTheme.textSecondary
        font.pixelSize: TvnTheme.fontSmall
        font.weight: Font.Bold
    }
}
