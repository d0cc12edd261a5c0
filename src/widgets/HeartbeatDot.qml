import QtQuick
import Tenvaro

// A green dot whose halo pulses once each time `pulseKey` changes.
Item {
    id: root
    property int pulseKey: 0
    property real pulseScale: 1.75  // at rest: the end of the pulse
    implicitWidth: 15
    implicitHeight: 15

    onPulseKeyChanged: pulse.restart()

    NumberAnimation {
        id: pulse
        target: root
        property: "pulseScale"
        from: 1.0
        to: 1.75
        duration: 650
        easing.type: Easing.OutCubic
    }

    Rectangle {  // halo
        anchors.centerIn: parent
        width: 9
        height: 9
        radius: height / 2
        color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.5)
        scale: root.pulseScale
        opacity: Math.max(0, Math.min(0.7, 1.9 - root.pulseScale))
    }
    Rectangle {  // glow
        anchors.centerIn: parent
        width: 13
        height: 13
        radius: height / 2
        color: TvnTheme.withAlpha(TvnTheme.accentGreen, 0.25)
    }
    Rectangle {
        anchors.centerIn: parent
        width: 9
        height: 9
        radius: height / 2
        color: TvnTheme.accentGreen
    }
}
