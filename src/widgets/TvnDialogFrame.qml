import QtQuick
import QtQuick.Controls
import Tenvaro

// The frame of a dialog over the page: modal, an opaque card, and the page
// under it dimmed, so nothing beneath reads through or looks tappable.
Popup {
    id: frame
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: TvnTheme.scrim }
    background: Rectangle {
        radius: TvnTheme.radiusCard
        color: TvnTheme.sheetFill
        border.color: TvnTheme.hairline
    }
}
