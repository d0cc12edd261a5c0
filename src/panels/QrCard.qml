import QtQuick
import Tenvaro

// The card a remote scans: the QR code of the host's address, the address,
// how many remotes are connected and, while peers sync, their status. A tap
// and a double tap on the whole card are reported.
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
    // In a column too short for the code above its lines, the lines stand
    // beside the code: the card is then little taller than the code.
    property bool across: false
    readonly property real gap: tight || across ? 2 : 6
    readonly property real padding: tight || across ? 10 : 16
    // The card's height without the code's square, for owners that size it.
    readonly property real chromeHeight: chromeHeightFor(tight)
    function chromeHeightFor(tightLayout) {
        const rows = [remoteLabel, address, hint, remotesRow, stageLinkRow].filter(r => r.visible)
        const lines = rows.reduce((sum, r) => sum + r.implicitHeight, 0)
        return rows.length * (tightLayout ? 2 : 6) + lines + 2 * (tightLayout ? 10 : 16)
    }

    // What the lines have beside the code; the full width under it.
    readonly property real lineRoom: across ? width - (qrSize + 3 * padding) : width - 24
    implicitWidth: 280
    implicitHeight: across ? Math.max(qrSize, details.implicitHeight) + 2 * padding : qrSize + chromeHeight

    Rectangle {
        anchors.fill: parent
        radius: TvnTheme.radiusSection
        color: TvnTheme.tint(0.03)
        border.width: 1
        border.color: TvnTheme.tonalFill
    }

    Item {
        id: column
        anchors.fill: parent
        Rectangle {
            id: codeSquare
            x: root.across ? root.padding : (parent.width - width) / 2
            y: root.padding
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
            x: root.across ? codeSquare.x + codeSquare.width + root.padding : (parent.width - width) / 2
            y: root.across ? root.padding + Math.max(0, (root.qrSize - height) / 2) : codeSquare.y + codeSquare.height + root.gap
            spacing: root.gap
            Text {
                id: remoteLabel
                x: root.across ? 0 : (details.width - width) / 2
                text: "Remote"
                textFormat: Text.PlainText
                color: TvnTheme.accentGreen
                font.pixelSize: TvnTheme.fontCaption
                font.weight: Font.Bold
            }
            Text {
                id: address
                objectName: "qr-card-address"
                x: root.across ? 0 : (details.width - width) / 2
                width: Math.min(implicitWidth, root.lineRoom)
                text: root.addressText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // Beside the code the address has less room: it shrinks to
                // stay whole before it is shortened.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: TvnTheme.text
                font.family: "monospace"
                font.pixelSize: TvnTheme.fontTitleSmall
            }
            Text {
                id: hint
                objectName: "qr-card-hint"
                x: root.across ? 0 : (details.width - width) / 2
                width: Math.min(implicitWidth, root.lineRoom)
                elide: Text.ElideRight
                text: qsTr("Scannen zum Verbinden")
                textFormat: Text.PlainText
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontCaption
            }
            ConnectionStatusRow {
                id: remotesRow
                objectName: "qr-card-remotes"
                x: root.across ? 0 : (details.width - width) / 2
                labelRoom: root.lineRoom - 18
                // Read again on a language switch: the text comes from C++.
                label: (TvnLocaleController.language >= 0 ? TvnMainDeck.remotesLabel(root.remoteCount) : "")
                active: root.remoteCount > 0
            }
            ConnectionStatusRow {
                id: stageLinkRow
                objectName: "qr-card-stage-link"
                x: root.across ? 0 : (details.width - width) / 2
                labelRoom: root.lineRoom - 18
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
