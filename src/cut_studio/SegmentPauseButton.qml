import QtQuick
import QtQuick.Controls
import Tenvaro

// Pause of a cut or extra-track card.
AbstractButton {
    id: control
    objectName: "segment-pause"
    implicitWidth: 56
    implicitHeight: 44
    padding: 0
    background: Rectangle {
        radius: 12
        color: control.enabled ? (control.down ? Qt.darker(TvnColors.accentGreen, 1.2) : TvnColors.accentGreen)
                               : Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: control.enabled ? TvnColors.accentGreen : Qt.rgba(1, 1, 1, 0.08)
    }
    contentItem: Item {
        CutStudioIcon {
            anchors.centerIn: parent
            name: "pause"
            size: 20
            color: control.enabled ? "black" : TvnColors.mutedGrey
        }
    }
}
