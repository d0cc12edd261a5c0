import QtQuick
import QtQuick.Controls
import Tenvaro

// "Neu" in the cuts header: enabled only when someone takes the press.
AbstractButton {
    id: control
    objectName: "new-segment"
    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    readonly property bool small: metrics.layoutClass === TvnLayout.PhoneLandscape

    hoverEnabled: true
    leftPadding: small ? 10 : 16
    rightPadding: small ? 10 : 16
    topPadding: small ? 4 : 6
    bottomPadding: small ? 4 : 6
    implicitHeight: Math.max(small ? 28 : 36, contentItem.implicitHeight + topPadding + bottomPadding)
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    ToolTip.visible: hovered
    ToolTip.text: qsTr("Neuen Cut anlegen")
    ToolTip.delay: 500

    background: Rectangle {
        radius: height / 2
        color: control.enabled ? (control.down ? Qt.darker(TvnTheme.accentGreen, 1.15) : TvnTheme.accentGreen)
                               : TvnTheme.tintSubtle
    }
    contentItem: Row {
        spacing: 4
        CutStudioIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "add"
            size: control.metrics.headerIconSize
            color: control.enabled ? TvnTheme.onLight : TvnTheme.mutedGrey
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Neu")
            textFormat: Text.PlainText
            font.weight: Font.Bold
            font.pixelSize: TvnTheme.fontBody
            color: control.enabled ? TvnTheme.onLight : TvnTheme.mutedGrey
        }
    }
}
