import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// The eight-count block of the tool rail: the "1" tile, undo, clear and, for
// a finished grid, a collapsed summary.
Item {
    id: root
    // Anchors in seconds.
    property var eightCountAnchors: []
    property bool canMarkEightCount: false
    signal markEightCountOne()
    signal undoEightCountOne()
    signal clearEightCounts()

    readonly property color violet: TvnTheme.lightViolet
    readonly property int anchorCount: eightCountAnchors ? eightCountAnchors.length : 0
    readonly property string estimate: TvnCutControls.estimatedEightText(eightCountAnchors || [])
    property bool expanded: true
    property int _previousCount: 0
    Component.onCompleted: {
        expanded = anchorCount < 2
        _previousCount = anchorCount
    }
    onAnchorCountChanged: {
        // A cleared grid opens the control again.
        if (anchorCount === 0 && _previousCount > 0)
            expanded = true
        _previousCount = anchorCount
    }

    implicitWidth: 200
    implicitHeight: column.implicitHeight + 17

    Rectangle {
        width: parent.width
        height: 1
        color: TvnTheme.hairline
    }

    ColumnLayout {
        id: column
        y: 17
        width: parent.width
        spacing: 0

        // Collapsed summary of a finished grid.
        AbstractButton {
            id: summary
            objectName: "eight-count-side-expand"
            visible: !root.expanded && root.anchorCount >= 2
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            hoverEnabled: true
            Accessible.name: "Gespeichertes 8er-Raster bearbeiten"
            onClicked: root.expanded = true
            background: Rectangle {
                radius: TvnTheme.radiusButton
                color: TvnTheme.tint(summary.down ? 0.08 : 0.04)
                border.color: TvnTheme.hairline
            }
            contentItem: RowLayout {
                spacing: 10
                CutStudioIcon { Layout.leftMargin: 12; name: "grid"; size: 20; color: root.violet }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        text: qsTr("8ER-RASTER")
                        textFormat: Text.PlainText
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontCaption
                        font.weight: Font.Black
                        font.letterSpacing: 0.8
                    }
                    Text {
                        objectName: "eight-count-side-summary"
                        Layout.fillWidth: true
                        text: root.estimate.length > 0
                              ? qsTr("%1 Einsen · %2 s").arg(root.anchorCount).arg(root.estimate)
                              : qsTr("%1 Einsen gespeichert").arg(root.anchorCount)
                        textFormat: Text.PlainText
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontCaption
                        elide: Text.ElideRight
                    }
                }
                CutStudioIcon { Layout.rightMargin: 12; name: "edit"; size: 18; color: TvnTheme.mutedGrey }
            }
        }

        // The full control.
        ColumnLayout {
            visible: !summary.visible
            Layout.fillWidth: true
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: qsTr("8ER EINTEILEN")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: TvnTheme.mutedGrey
                font.pixelSize: TvnTheme.fontMicro
                font.weight: Font.Bold
                font.letterSpacing: 1
            }
            EightCountMarkTile {
                id: markTile
                objectName: "eight-count-side-mark"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 82
                enabled: root.canMarkEightCount
                Accessible.name: root.anchorCount === 0 ? qsTr("Erste 1 des 8ers setzen") : qsTr("Nächste 1 des 8ers setzen")
                onMark: root.markEightCountOne()
                background: Item {
                    Rectangle {
                        visible: root.canMarkEightCount
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: TvnTheme.radiusPanel
                        color: "transparent"
                        border.width: 4
                        border.color: TvnTheme.withAlpha(TvnTheme.lightViolet, 0.14)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: TvnTheme.radiusTile
                        border.width: 1.4
                        color: root.canMarkEightCount ? TvnTheme.withAlpha(TvnTheme.lightViolet, markTile.down ? 0.30 : 0.18)
                                                      : TvnTheme.tintFaint
                        border.color: root.canMarkEightCount ? TvnTheme.withAlpha(TvnTheme.lightViolet, 0.72) : TvnTheme.hairline
                    }
                }
                contentItem: RowLayout {
                    spacing: 12
                    Text {
                        Layout.leftMargin: 16
                        text: "1"
                        textFormat: Text.PlainText
                        color: root.canMarkEightCount ? root.violet : TvnTheme.mutedGrey
                        font.pixelSize: 42
                        font.weight: Font.Black
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.rightMargin: 12
                        spacing: 2
                        Text {
                            objectName: "eight-count-side-mark-title"
                            Layout.fillWidth: true
                            text: root.anchorCount === 0 ? qsTr("SETZEN") : qsTr("NÄCHSTE 1")
                            textFormat: Text.PlainText
                            color: root.canMarkEightCount ? TvnTheme.onAccent : TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontSmall
                            font.weight: Font.Black
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "eight-count-side-mark-line"
                            Layout.fillWidth: true
                            text: root.anchorCount === 0 ? qsTr("Noch kein Raster")
                                  : root.estimate.length > 0 ? qsTr("%1 gespeichert · %2 s").arg(root.anchorCount).arg(root.estimate)
                                                             : qsTr("%1 gespeichert").arg(root.anchorCount)
                            textFormat: Text.PlainText
                            color: TvnTheme.mutedGrey
                            font.pixelSize: TvnTheme.fontCaption
                            // The count and the eight's length on two lines rather than cut in a narrow rail.
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            // Undo, clear and "Fertig" keep their room while hidden, so the "1"
            // tile above stays where the coach taps in rhythm.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 7 + 36
                RowLayout {
                    visible: root.anchorCount >= 1
                    y: 7
                    width: parent.width
                    spacing: 6
                    SmallIconButton {
                        objectName: "eight-count-side-undo"
                        iconName: "undo"
                        tint: root.violet
                        tip: qsTr("Letzte 1 zurücknehmen")
                        onClicked: root.undoEightCountOne()
                    }
                    SmallIconButton {
                        objectName: "eight-count-side-clear"
                        iconName: "bin"
                        tint: TvnTheme.mutedGrey
                        tip: qsTr("8er-Raster löschen")
                        onClicked: root.clearEightCounts()
                    }
                    AbstractButton {
                        id: done
                        objectName: "eight-count-side-done"
                        Layout.fillWidth: true
                        implicitHeight: 36
                        enabled: root.anchorCount >= 2
                        onClicked: root.expanded = false
                        background: Rectangle {
                            radius: TvnTheme.radiusControl
                            color: done.down ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.18) : "transparent"
                        }
                        contentItem: Row {
                            spacing: 4
                            anchors.centerIn: parent
                            CutStudioIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"; size: 16
                                color: done.enabled ? TvnTheme.accentGreen : TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.5)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Fertig")
                                textFormat: Text.PlainText
                                color: done.enabled ? TvnTheme.accentGreen : TvnTheme.withAlpha(TvnTheme.mutedGrey, 0.5)
                                font.pixelSize: TvnTheme.fontSmall
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }
    }

    component SmallIconButton: AbstractButton {
        id: button
        property string iconName: ""
        property color tint: TvnTheme.onAccent
        property string tip: ""
        implicitWidth: 36
        implicitHeight: 36
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 500
        background: Rectangle {
            radius: TvnTheme.radiusControl
            color: TvnTheme.withAlpha(button.tint, button.down ? 0.24 : 0.12)
        }
        contentItem: Item {
            CutStudioIcon { anchors.centerIn: parent; name: button.iconName; size: 18; color: button.tint }
        }
    }
}
