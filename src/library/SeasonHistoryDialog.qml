import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// A team's season archives, newest first: restore one (the dialog closes with
// its id) or delete one from this device. Closing any other way answers nothing.
Popup {
    id: dialog
    objectName: "season-history-dialog"
    required property TvnSeasonHistoryState viewModel
    signal done(var result)
    property var answer: undefined
    readonly property real areaWidth: parent ? parent.width : 620
    readonly property real areaHeight: parent ? parent.height : 600

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.max(0, Math.min(620, areaWidth - 32))
    height: Math.min(titleBar.height + body.implicitHeight + footer.height, areaHeight - 32)
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: TvnCard { strong: true }

    contentItem: Item {
        // Its own title line: long team names are cut, also at phone widths.
        Item {
            id: titleBar
            width: parent.width
            height: 58
            Text {
                objectName: "season-history-title"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 22
                anchors.rightMargin: 22
                text: qsTr("Saisonarchiv: %1").arg(dialog.viewModel.teamName)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontTitle
                font.weight: Font.Bold
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TvnTheme.hairline }
        }

        Flickable {
            id: scroller
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            clip: true
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: body
                width: scroller.width
                topPadding: 8
                bottomPadding: 8

                Text {
                    objectName: "season-history-empty"
                    visible: dialog.viewModel.rows.length === 0
                    x: 22
                    width: parent.width - 44
                    topPadding: 14
                    bottomPadding: 14
                    text: qsTr("Für dieses Team gibt es noch kein Saisonarchiv.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontBodyLarge
                }

                Repeater {
                    model: dialog.viewModel.rows
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool wide: width >= 520
                        objectName: "season-history-row-" + modelData.id
                        width: body.width
                        height: (wide ? Math.max(textColumn.implicitHeight, actions.height) : textColumn.implicitHeight + 10 + actions.height) + 24

                        Rectangle {
                            visible: row.index > 0
                            x: 22
                            width: parent.width - 44
                            height: 1
                            color: TvnTheme.hairline
                        }

                        // The archive symbol: a box with its lid.
                        Item {
                            id: symbol
                            x: 22
                            y: 14
                            width: 24
                            height: 24
                            Rectangle { x: 2; y: 3; width: 20; height: 6; radius: TvnTheme.radiusStroke; color: "transparent"; border.width: 2; border.color: TvnTheme.textSecondary }
                            Rectangle { x: 4; y: 9; width: 16; height: 12; radius: TvnTheme.radiusStroke; color: "transparent"; border.width: 2; border.color: TvnTheme.textSecondary }
                            Rectangle { x: 9; y: 13; width: 6; height: 2; color: TvnTheme.textSecondary }
                        }

                        Column {
                            id: textColumn
                            x: symbol.x + symbol.width + 12
                            y: 12
                            width: (row.wide ? actions.x - 16 : row.width - 22) - x
                            spacing: 4
                            Text {
                                objectName: "season-history-label"
                                width: parent.width
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                color: TvnTheme.text
                                font.pixelSize: TvnTheme.fontBodyLarge
                                font.weight: Font.Bold
                            }
                            Text {
                                objectName: "season-history-details"
                                width: parent.width
                                text: row.modelData.details
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: TvnTheme.textSecondary
                                font.pixelSize: TvnTheme.fontSmall
                            }
                        }

                        Row {
                            id: actions
                            spacing: 8
                            x: row.width - 22 - width
                            y: row.wide ? 12 : textColumn.y + textColumn.implicitHeight + 10
                            TvnButton {
                                objectName: "season-history-restore"
                                variant: "tonal"
                                iconName: "upload"
                                text: qsTr("Wieder hochladen")
                                enabled: !dialog.viewModel.deleting
                                onClicked: dialog.finish(row.modelData.id)
                            }
                            AbstractButton {
                                id: deleteButton
                                objectName: "season-history-delete"
                                width: 42
                                height: 42
                                hoverEnabled: true
                                enabled: !dialog.viewModel.deleting
                                opacity: enabled ? 1 : 0.45
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                ToolTip.text: qsTr("Archiv löschen")
                                onClicked: dialog.viewModel.requestDelete(row.modelData.id)
                                background: Rectangle {
                                    radius: width / 2
                                    color: deleteButton.down ? TvnTheme.withAlpha(TvnTheme.alertRed, 0.28)
                                                             : TvnTheme.withAlpha(TvnTheme.alertRed, 0.12)
                                    border.width: 1
                                    border.color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.45)
                                }
                                contentItem: Item {
                                    TvnIcon {
                                        anchors.centerIn: parent
                                        name: "delete"
                                        size: 20
                                        color: TvnTheme.alertRed
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 70
            Rectangle { width: parent.width; height: 1; color: TvnTheme.hairline }
            TvnButton {
                objectName: "season-history-close"
                anchors.right: parent.right
                anchors.rightMargin: 22
                anchors.verticalCenter: parent.verticalCenter
                variant: "tonal"
                text: qsTr("Schließen")
                onClicked: dialog.finish(undefined)
            }
        }
    }
}
