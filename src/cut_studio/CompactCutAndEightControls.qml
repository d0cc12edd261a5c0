import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The tool rail's controls when the rail is small: one capture tile for cut
// start and end, and a "1" tile (no undo, no delete).
Item {
    id: root
    property bool capturing: false
    property bool captureEnabled: false
    property var eightCountAnchors: []
    property bool canMarkEightCount: false
    signal captureAction()
    signal markEightCountOne()

    readonly property color violet: TvnTheme.lightViolet
    readonly property color captureColor: capturing ? TvnTheme.alertRed : TvnTheme.accentGreen
    readonly property int anchorCount: eightCountAnchors ? eightCountAnchors.length : 0
    readonly property string estimate: TvnCutControls.estimatedEightText(eightCountAnchors || [])
    property bool eightCountExpanded: true
    property int _previousCount: 0
    Component.onCompleted: {
        eightCountExpanded = anchorCount < 2
        _previousCount = anchorCount
    }
    onAnchorCountChanged: {
        if (anchorCount === 0 && _previousCount > 0)
            eightCountExpanded = true
        _previousCount = anchorCount
    }

    implicitWidth: 140
    implicitHeight: 68 + 12 + eightPart.implicitHeight

    // The capture tile, centred in the height above the eight-count part.
    Item {
        anchors.top: parent.top
        anchors.bottom: eightPart.top
        anchors.bottomMargin: 12
        width: parent.width
        AbstractButton {
            id: captureTile
            objectName: "cut-capture-side-action"
            anchors.centerIn: parent
            width: parent.width
            height: 68
            enabled: root.captureEnabled
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: root.capturing ? qsTr("Endpunkt setzen") : qsTr("Startpunkt setzen")
            ToolTip.delay: 500
            Accessible.name: root.capturing ? "Cut-Endpunkt setzen" : qsTr("Cut-Startpunkt setzen")
            onClicked: root.captureAction()
            background: Item {
                Rectangle {
                    visible: root.captureEnabled
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: TvnTheme.radiusTile
                    color: "transparent"
                    border.width: 4
                    border.color: TvnTheme.withAlpha(root.captureColor, 0.14)
                }
                Rectangle {
                    objectName: "cut-capture-side-fill"
                    anchors.fill: parent
                    radius: TvnTheme.radiusButton
                    border.width: 1
                    color: root.captureEnabled ? TvnTheme.withAlpha(root.captureColor, captureTile.down ? 0.3 : 0.18)
                                               : TvnTheme.tintFaint
                    border.color: root.captureEnabled ? TvnTheme.withAlpha(root.captureColor, 0.72) : TvnTheme.hairline
                    Behavior on color { ColorAnimation { duration: 180 } }
                    Behavior on border.color { ColorAnimation { duration: 180 } }
                }
            }
            contentItem: RowLayout {
                spacing: 8
                CutStudioIcon {
                    Layout.leftMargin: 10
                    name: root.capturing ? "flag-filled" : "flag"
                    size: 20
                    color: root.captureEnabled ? root.captureColor : TvnTheme.mutedGrey
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 8
                    spacing: 1
                    Text {
                        objectName: "cut-capture-side-title"
                        Layout.fillWidth: true
                        text: root.capturing ? qsTr("CUT ENDE") : "CUT START"
                        textFormat: Text.PlainText
                        color: root.captureEnabled ? TvnTheme.onAccent : TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontSmall
                        font.weight: Font.Black
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                    }
                    Text {
                        objectName: "cut-capture-side-line"
                        Layout.fillWidth: true
                        text: root.capturing ? qsTr("ENDPUNKT SETZEN") : qsTr("STARTPUNKT SETZEN")
                        textFormat: Text.PlainText
                        color: root.captureEnabled ? root.captureColor : TvnTheme.mutedGrey
                        font.pixelSize: 9
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 6
                        // Two short lines rather than a word cut off in a narrow tile.
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: eightPart
        anchors.bottom: parent.bottom
        width: parent.width
        spacing: 6

        AbstractButton {
            id: summary
            objectName: "eight-count-side-expand"
            visible: !root.eightCountExpanded && root.anchorCount >= 2
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: qsTr("8er-Raster bearbeiten")
            ToolTip.delay: 500
            onClicked: root.eightCountExpanded = true
            background: Rectangle {
                radius: TvnTheme.radiusButton
                color: TvnTheme.withAlpha(TvnTheme.lightViolet, summary.down ? 0.18 : 0.10)
                border.color: TvnTheme.withAlpha(TvnTheme.lightViolet, 0.38)
            }
            contentItem: ColumnLayout {
                spacing: 1
                RowLayout {
                    Layout.leftMargin: 10
                    spacing: 6
                    CutStudioIcon { name: "grid"; size: 16; color: root.violet }
                    Text {
                        text: qsTr("8ER-RASTER")
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontCaption
                        font.weight: Font.Black
                    }
                }
                Text {
                    objectName: "eight-count-compact-summary"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 6
                    text: root.estimate.length > 0 ? root.anchorCount + "× 1 · " + root.estimate + " s"
                                                   : qsTr("%1 Einsen · ÄNDERN").arg(root.anchorCount)
                    textFormat: Text.PlainText
                    color: root.violet
                    font.pixelSize: TvnTheme.fontCaption
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "eight-count-compact-hint"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 6
                    text: qsTr("ANTIPPEN ZUM ÄNDERN")
                    textFormat: Text.PlainText
                    // A narrow rail shrinks the hint before it elides; it never leaves its card.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 6
                    elide: Text.ElideRight
                    color: TvnTheme.mutedGrey
                    font.pixelSize: 8
                    font.weight: Font.Bold
                }
            }
        }

        EightCountMarkTile {
            id: markTile
            objectName: "eight-count-side-mark"
            visible: !summary.visible
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            enabled: root.canMarkEightCount
            ToolTip.visible: hovered
            ToolTip.text: root.anchorCount === 0 ? qsTr("Erste 1 des 8ers setzen") : qsTr("Nächste 1 des 8ers setzen")
            ToolTip.delay: 500
            Accessible.name: ToolTip.text
            onMark: root.markEightCountOne()
            background: Rectangle {
                radius: TvnTheme.radiusButton
                border.width: 1.4
                color: root.canMarkEightCount ? TvnTheme.withAlpha(TvnTheme.lightViolet, markTile.down ? 0.32 : 0.20) : TvnTheme.tintFaint
                border.color: root.canMarkEightCount ? TvnTheme.withAlpha(TvnTheme.lightViolet, 0.72) : TvnTheme.hairline
            }
            contentItem: RowLayout {
                spacing: 6
                Text {
                    Layout.leftMargin: 10
                    text: "1"
                    textFormat: Text.PlainText
                    color: root.canMarkEightCount ? root.violet : TvnTheme.mutedGrey
                    font.pixelSize: 32
                    font.weight: Font.Black
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 6
                    spacing: 1
                    // A small rail sets the words a little smaller rather than cutting them.
                    Text {
                        objectName: "eight-count-compact-mark-title"
                        Layout.fillWidth: true
                        text: root.anchorCount === 0 ? qsTr("8ER SETZEN") : qsTr("NÄCHSTE 1")
                        textFormat: Text.PlainText
                        color: root.canMarkEightCount ? TvnTheme.onAccent : TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontLabel
                        font.weight: Font.Black
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "eight-count-compact-mark-line"
                        visible: root.anchorCount > 0
                        Layout.fillWidth: true
                        text: qsTr("%1 gespeichert").arg(root.anchorCount)
                        textFormat: Text.PlainText
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontMicro
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                    }
                }
            }
        }

        AbstractButton {
            id: done
            objectName: "eight-count-side-done"
            visible: !summary.visible && root.anchorCount >= 2
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            onClicked: root.eightCountExpanded = false
            background: Rectangle {
                radius: TvnTheme.radiusControl
                color: done.down ? TvnTheme.withAlpha(TvnTheme.lightViolet, 0.16) : "transparent"
            }
            contentItem: Text {
                text: qsTr("Fertig")
                textFormat: Text.PlainText
                color: root.violet
                font.pixelSize: TvnTheme.fontSmall
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
