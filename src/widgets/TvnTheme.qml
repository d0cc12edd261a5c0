pragma Singleton
import QtQuick

// The program's one look: colour roles, a type scale, spacing and radii.
// Views take their colours and sizes from here; a literal stays in a view only
// where one element has a value of its own.
QtObject {
    // Colours with a meaning (active, inactive, failed, pending, header action,
    // eight-count grid) and the hairline of every border.
    readonly property color accentGreen: "#2DBF6C"
    readonly property color mutedGrey: "#9CA8BA"
    readonly property color alertRed: "#DD5648"
    readonly property color pendingAmber: "#FFC857"
    readonly property color primaryPink: "#C76586"
    readonly property color eightCountViolet: "#9B6BFF"
    readonly property color hairline: Qt.rgba(0xB7 / 255, 0xC7 / 255, 0xE6 / 255, 0.14)
    readonly property color accentBlue: "#4F8CFF"
    readonly property color gold: "#F2C14E"
    readonly property color lightViolet: "#B98CFF"
    readonly property color lightGreen: "#A6F0C4"
    // The account pill's warning accent and the title of its card.
    readonly property color accountAmber: "#FBBF24"
    readonly property color accountCardTitle: "#F2F5FA"

    // Text and surfaces.
    readonly property color text: "#EEF2FA"
    readonly property color textSecondary: "#B9C3D6"
    readonly property color textDisabled: withAlpha(text, 0.34)
    readonly property color onAccent: "#FFFFFF"
    readonly property color onLight: "#000000"
    readonly property color cardFill: "#0B0E18"
    readonly property color pageBase: "#06070D"
    // Sheets and dialogs are opaque: the page must never read through them.
    readonly property color sheetFill: "#10131D"
    readonly property color raisedFill: "#1C2338"
    // What lies under a sheet or dialog is dimmed by this.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.55)

    // White tints over the dark surfaces, weakest first.
    readonly property color tintFaint: Qt.rgba(1, 1, 1, 0.04)
    readonly property color tintSubtle: Qt.rgba(1, 1, 1, 0.06)
    readonly property color tonalFill: Qt.rgba(1, 1, 1, 0.08)
    readonly property color tintHover: Qt.rgba(1, 1, 1, 0.12)
    readonly property color tonalPressed: Qt.rgba(1, 1, 1, 0.14)
    readonly property color tintStrong: Qt.rgba(1, 1, 1, 0.16)
    readonly property color outline: Qt.rgba(1, 1, 1, 0.22)
    // The faint blue of icon buttons.
    readonly property color iconFill: Qt.rgba(0.45, 0.6, 0.95, 0.10)
    readonly property color iconFillHover: Qt.rgba(0.45, 0.6, 0.95, 0.16)

    // Emoji in menus and overlays come in colour, not as the text font's
    // black outline beside the coloured line icons.
    readonly property string emojiFamily: "Noto Color Emoji"

    // Type scale (pixels).
    readonly property int fontMicro: 10
    readonly property int fontCaption: 11
    readonly property int fontLabel: 12
    readonly property int fontSmall: 13
    readonly property int fontBody: 14
    readonly property int fontBodyLarge: 15
    readonly property int fontSubtitle: 16
    readonly property int fontLead: 17
    readonly property int fontTitleSmall: 18
    readonly property int fontTitle: 19
    readonly property int fontTitleLarge: 20
    readonly property int fontHeadline: 22
    readonly property int fontDisplay: 26

    // Spacing.
    readonly property int spaceXs: 4
    readonly property int spaceSm: 8
    readonly property int spaceMd: 12
    readonly property int spaceLg: 16
    readonly property int spaceXl: 20
    readonly property int spaceXxl: 24

    // Radii; a card's corners are 24.
    readonly property int radiusTiny: 5
    readonly property int radiusSmall: 8
    readonly property int radiusControl: 10
    readonly property int radiusField: 12
    readonly property int radiusButton: 14
    readonly property int radiusBox: 16
    readonly property int radiusTile: 18
    readonly property int radiusPanel: 22
    readonly property int radiusCard: 24

    // Heights of touch targets.
    readonly property int controlHeight: 42
    readonly property int touchHeight: 48

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function tint(a) { return Qt.rgba(1, 1, 1, a) }
    function shade(a) { return Qt.rgba(0, 0, 0, a) }
}
