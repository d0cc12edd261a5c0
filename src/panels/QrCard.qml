import QtQuick
import Tenvaro

// The card a remote scans: the QR code of the host's address, the address,
// how many remotes are connected and, while peers sync, their status. A tap
// and a double tap on the whole card are reported. Its texts are German in
// both languages.
Item {
    id: root
    property string qrData: ""
    property string addressText: ""
    property int remoteCount: 0
    property string stageLinkStatus: ""
    property var onTap: null
    property var onDoubleTap: null
    // Read again on a language switch: the text comes from C++.
    readonly property var stageLinkLine: (TvnLocaleController.language >= 0 ? TvnMainDeck.stageLinkLine(stageLinkStatus) : "")
    // The code's white square: 132 px, or less where its owner has less room.
    property real qrSize: 132
    // Where even the smallest code leaves too little room, the card draws its
    // lines closer together so the remote status row stays in sight too.
    property bool tight: false
    readonly property real gap: tight ? 2 : 6
    readonly property real padding: tight ? 10 : 16
    // The card's height without the code's square, for owners that size it.
    readonly property real chromeHeight: chromeHeightFor(tight)
    function chromeHeightFor(tightLayout) {
        const rows = [remoteLabel, address, hint, remotesRow, stageLinkRow].filter(r => r.visible)
        const lines = rows.reduce((sum, r) => sum + r.implicitHeight, 0)
        return rows.length * (tightLayout ? 2 : 6) + lines + 2 * (tightLayout ? 10 : 16)
    }

    implicitWidth: 280
    implicitHeight: qrSize + chromeHeight

    Rectangle {
        anchors.fill: parent
        radius: TvnTheme.radiusSection
        color: TvnTheme.tint(0.03)
        border.width: 1
        border.color: TvnTheme.tonalFill
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.padding
        spacing: root.gap
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.qrSize
            height: root.qrSize
            radius: TvnTheme.radiusSmall
            color: TvnTheme.onAccent
            TvnQrCode {
                objectName: "qr-card-code"
                anchors.fill: parent
                anchors.margins: 8
                text: root.qrData
            }
        }
        Column {
            id: details
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: column.spacing
            Text {
                id: remoteLabel
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Remote"
                textFormat: Text.PlainText
                color: TvnTheme.accentGreen
                font.pixelSize: TvnTheme.fontCaption
                font.weight: Font.Bold
            }
            Text {
                id: address
                objectName: "qr-card-address"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, root.width - 24)
                text: root.addressText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.family: "monospace"
                font.pixelSize: TvnTheme.fontTitleSmall
            }
            Text {
                id: hint
                objectName: "qr-card-hint"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Scannen zum Verbinden")
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontCaption
            }
            ConnectionStatusRow {
                id: remotesRow
                objectName: "qr-card-remotes"
                anchors.horizontalCenter: parent.horizontalCenter
                // Read again on a language switch: the text comes from C++.
                label: (TvnLocaleController.language >= 0 ? TvnMainDeck.remotesLabel(root.remoteCount) : "")
                active: root.remoteCount > 0
            }
            ConnectionStatusRow {
                id: stageLinkRow
                objectName: "qr-card-stage-link"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.stageLinkLine !== null && root.stageLinkLine !== undefined
                label: visible ? root.stageLinkLine.label : ""
                active: visible && root.stageLinkLine.active
            }
        }
    }

    // With a double tap possible, a single tap counts once the double-click
    // time has passed without a second one.
    Timer {
        id: singleWait
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: if (typeof root.onTap === "function") root.onTap()
    }
    TapHandler {
        onTapped: {
            if (typeof root.onDoubleTap !== "function") {
                if (typeof root.onTap === "function") root.onTap()
            } else if (singleWait.running) {
                singleWait.stop()
                root.onDoubleTap()
            } else {
                singleWait.restart()
            }
        }
    }
}
