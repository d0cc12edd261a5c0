pragma Singleton
import QtQuick

// Colours with a meaning. Only these carry one; the rest is decoration.
QtObject {
    readonly property color accentGreen: "#2DBF6C"
    readonly property color mutedGrey: "#9CA8BA"
    readonly property color alertRed: "#DD5648"
    readonly property color pendingAmber: "#FFC857"
    readonly property color primaryPink: "#C76586"
    readonly property color eightCountViolet: "#9B6BFF"
    readonly property color hairline: Qt.rgba(0xB7 / 255, 0xC7 / 255, 0xE6 / 255, 0.14)
    readonly property color accentBlue: "#4F8CFF"

    readonly property color text: "#EEF2FA"
    readonly property color textSecondary: "#B9C3D6"
    readonly property color cardFill: "#0B0E18"
    readonly property color pageBase: "#06070D"
    readonly property color lightGreen: "#A6F0C4"

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
}
