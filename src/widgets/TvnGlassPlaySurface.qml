import QtQuick
import Tenvaro

// The glass under a play control: a glowing green glass when the control is
// ready to play, a flat faint grey fill when it is not. The content is
// centred; size and look animate over 140 ms.
Item {
    id: root
    // Whether the play control is ready (not Item.enabled: a disabled
    // surface still shows its content, greyed by its owner).
    property bool ready: true
    // Corner radius of a rectangle; a circle ignores it.
    property real radius: TvnTheme.radiusBox
    property bool circle: false
    default property alias content: holder.data

    readonly property real shownRadius: circle ? Math.min(width, height) / 2 : radius

    Behavior on width { NumberAnimation { duration: 140 } }
    Behavior on height { NumberAnimation { duration: 140 } }

    Rectangle {
        id: glass
        anchors.fill: parent
        radius: root.shownRadius
        border.width: 1
        border.color: root.ready ? TvnTheme.withAlpha(TvnTheme.accentGreen, 0.72) : TvnTheme.tonalFill
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.ready ? TvnTheme.glassGreenTop : TvnTheme.tintSubtle }
            GradientStop { position: 0.5; color: root.ready ? TvnTheme.glassGreenMiddle : TvnTheme.tint(0.05) }
            GradientStop { position: 1.0; color: root.ready ? TvnTheme.glassGreenBottom : TvnTheme.tint(0.05) }
        }
        Behavior on border.color { ColorAnimation { duration: 140 } }
    }
    // The highlight along the top edge of the glass, only when ready.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 2 }
        height: Math.max(2, parent.height * 0.42)
        radius: Math.max(0, root.shownRadius - 2)
        opacity: root.ready ? 1 : 0
        gradient: Gradient {
            GradientStop { position: 0.0; color: TvnTheme.tint(0.28) }
            GradientStop { position: 1.0; color: TvnTheme.tint(0.0) }
        }
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
