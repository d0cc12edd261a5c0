import QtQuick
import Tenvaro

// A round status light: amber while pending (wins over on), green when on, red otherwise.
Item {
    id: root
    property bool on: false
    property bool pending: false
    readonly property color lightColor: pending ? TvnTheme.pendingAmber : (on ? TvnTheme.accentGreen : TvnTheme.alertRed)
    implicitWidth: 12
    implicitHeight: 12

    Rectangle {  // glow
        anchors.centerIn: parent
        width: 22
        height: 22
        radius: height / 2
        color: TvnTheme.withAlpha(root.lightColor, 0.35 * 0.5)
    }
    Rectangle {
        anchors.centerIn: parent
        width: 16
        height: 16
        radius: TvnTheme.radiusSmall
        color: TvnTheme.withAlpha(root.lightColor, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.lightColor
    }
}
