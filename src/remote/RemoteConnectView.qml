import QtQuick
import QtQuick.Controls
import Tenvaro

// What the remote shows while it has no host to mirror: scan the host's QR
// code, reuse the last address, type one, or leave for player mode.
Flickable {
    id: view
    objectName: "remote-connect-view"
    property TenvaroAndroidNativeRemotePageState remote: null
    readonly property var connection: remote ? remote.connection : null
    readonly property string lastAddress: connection ? connection.serverAddressText.trim() : ""
    readonly property string remoteName: connection ? connection.remoteName.trim() : ""

    contentHeight: Math.max(height, card.height + 2 * TvnTheme.spaceLg)
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    TvnCard {
        id: card
        strong: true
        width: Math.min(view.width - 2 * TvnTheme.spaceLg, 520)
        height: column.implicitHeight + 2 * TvnTheme.spaceXl
        x: (view.width - width) / 2
        y: Math.max(TvnTheme.spaceLg, (view.height - height) / 2)

        Column {
            id: column
            x: TvnTheme.spaceXl
            y: TvnTheme.spaceXl
            width: parent.width - 2 * TvnTheme.spaceXl
            spacing: TvnTheme.spaceMd

            Text {
                width: parent.width
                text: qsTr("Server verbinden")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontHeadline
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: qsTr("QR-Code scannen oder einen bekannten Server auswählen.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontBody
            }
            Text {
                objectName: "connect-remote-name"
                width: parent.width
                text: view.remoteName !== "" ? "Remote: " + view.remoteName : qsTr("Remote-Name wird beim Verbinden abgefragt")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.textSecondary
                font.pixelSize: TvnTheme.fontSmall
            }
            TvnButton {
                objectName: "connect-scan"
                width: parent.width
                variant: "filled"
                iconName: "qr"
                text: qsTr("QR-Code scannen")
                onClicked: view.remote.scanQr()
            }
            TvnButton {
                objectName: "connect-last"
                visible: view.lastAddress !== ""
                width: parent.width
                iconName: "history"
                text: qsTr("Zuletzt: %1").arg(view.lastAddress)
                onClicked: view.remote.connectTo(view.lastAddress)
            }
            RemoteAddressField {
                id: address
                width: parent.width
                fieldObjectName: "connect-address"
                label: qsTr("Serveradresse")
                text: view.connection ? view.connection.serverAddressText : ""
                errorText: view.connection ? view.connection.connectionError : ""
                onTextChanged: if (view.connection && view.connection.serverAddressText !== text) view.connection.serverAddressText = text
                onSubmitted: function(text) { view.remote.connectTo(text) }
            }
            TvnButton {
                objectName: "connect-address-button"
                width: parent.width
                iconName: "link"
                text: qsTr("Mit Adresse verbinden")
                onClicked: view.remote.connectTo(address.text)
            }
            TvnButton {
                objectName: "connect-player-mode"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                iconName: "play"
                text: qsTr("Zum Musik abspielen / Server")
                onClicked: view.remote.switchToPlayerMode()
            }
        }
    }
}
