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
        radius: TvnTheme.radiusField
        color: control.enabled ? (control.down ? Qt.darker(TvnTheme.accentGreen, 1.2) : TvnTheme.accentGreen)
                               : TvnTheme.tintFaint
        border.width: 1
        border.color: control.enabled ? TvnTheme.accentGreen : TvnTheme.tonalFill
    }
    contentItem: Item {
        CutStudioIcon {
            anchors.centerIn: parent
            name: "pause"
            size: 20
            color: control.enabled ? TvnTheme.onLight : TvnTheme.mutedGrey
        }
    }
}
