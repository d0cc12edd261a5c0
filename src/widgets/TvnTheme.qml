pragma Singleton
import QtQuick

// The program's one look: colour roles, a type scale, spacing and radii.
// Views take their colours and radii from here, the palette of the controls
// the program does not draw itself too (tvn_palette.cpp reads the hex colours
// and the radii of this file through a header CMake makes from it).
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
    // Near-black washes: the bottom navigation, clocks, time fields (at their
    // own opacity), the Stage Player guide's card and the special overlay.
    readonly property color deepFill: Qt.rgba(0.02, 0.03, 0.06, 1)
    readonly property color guideScrim: Qt.rgba(0.04, 0.05, 0.08, 0.94)
    readonly property color specialOverlayFill: Qt.rgba(0.01, 0.015, 0.03, 0.94)
    // Surfaces of their own: short messages, the power dialog, cut cards,
    // pickers, the cut timeline, the program picker, the Stage Player page.
    readonly property color snackFill: "#F0252B3A"
    readonly property color sheetSnackFill: "#E6262A36"
    readonly property color powerPanelFill: "#12151F"
    readonly property color cutCardFill: "#1A1D24"
    readonly property color pickerFill: "#10131C"
    readonly property color timelineFill: "#0E1219"
    readonly property color extraTrackBadgeFill: "#0B0E14"
    readonly property color quickSelectFill: "#151A26"
    readonly property color guidePageFill: "#07080D"
    readonly property color playerGradientTop: "#161B27"
    readonly property color playerGradientBottom: "#0A0D14"
    readonly property color roleGradientTop: "#E07AA0"
    readonly property color roleGradientBottom: "#7B4FD0"
    // The page's backdrop: a glow from the top centre out to the edges.
    readonly property color backdropGlowCentre: "#1A2347"
    readonly property color backdropGlowMiddle: "#1E1233"
    readonly property color backdropGlowEdge: "#05060B"

    // The play buttons' green: pressed, its ink, its glow and the glass of a
    // ready play surface (top, middle, bottom).
    readonly property color accentGreenPressed: "#25A35B"
    readonly property color onGreen: "#06140C"
    readonly property color brightGreen: "#5CF29A"
    readonly property color glassGreenTop: Qt.rgba(0.24, 0.86, 0.50, 0.55)
    readonly property color glassGreenMiddle: Qt.rgba(0.12, 0.62, 0.34, 0.50)
    readonly property color glassGreenBottom: Qt.rgba(0.06, 0.36, 0.20, 0.60)
    // Blues of a cue, a played badge, odd cuts and a cut's tint.
    readonly property color cueBlue: "#A9C6FF"
    readonly property color paleBlue: "#CFE0FF"
    readonly property color oddCutBlue: "#2196D3"
    readonly property color cutBlue: "#5AA9F0"
    // Capturing a cut: its red, the lighter red of the side control, the edge
    // of the timeline and the Main Deck's screen while it records.
    readonly property color captureRed: "#E6604D"
    readonly property color captureRedLight: "#FF9B89"
    readonly property color captureEdge: Qt.rgba(0.9, 0.38, 0.3, 1)
    readonly property color captureScreenFill: "#2A0C0C"
    readonly property color captureSalmon: "#FA8072"
    // The cut timeline's amber and the cyan of the waveform still ahead.
    readonly property color cutAmber: "#FFB547"
    readonly property color aheadCyan: "#60D5E8"
    // The Stage Player's time bar: calm and loud ends, its red and the glow
    // of a warning.
    readonly property color levelCalm: "#1E8F4E"
    readonly property color levelLoud: "#B02A2A"
    readonly property color signalRed: "#FF4D4D"
    readonly property color levelGlow: Qt.rgba(1, 0.3, 0.3, 1)
    // A dangerous choice in a menu: its text, fill and edge; the text of the
    // no-output warning.
    readonly property color dangerRose: "#F87171"
    readonly property color dangerFill: Qt.rgba(0.94, 0.27, 0.27, 1)
    readonly property color dangerEdge: Qt.rgba(0.97, 0.44, 0.44, 1)
    readonly property color alertPale: "#FFE1DC"

    // The palette of the Qt Quick Controls the program does not draw itself
    // (file dialogs, combo boxes, scroll bars, check boxes): their fields,
    // alternate rows and the shades the Basic style draws edges and handles
    // in. Basic draws borders in mid and pressed handles in dark (muted grey):
    // on a dark page both stay lighter than the fills; disabled, both dim.
    readonly property color fieldFill: "#141A2B"
    readonly property color alternateFill: "#161B2B"
    readonly property color bevelLight: "#2A3350"
    readonly property color bevelMidlight: "#222A40"
    readonly property color bevelMid: "#5B6575"
    readonly property color bevelDisabled: "#3A4255"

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

    // Radii; a card's corners are 24. A circle or a pill takes half its own
    // height instead.
    readonly property real radiusStroke: 1.5
    readonly property int radiusHair: 2
    readonly property int radiusTiny: 5
    readonly property int radiusInset: 6
    readonly property int radiusBadge: 7
    readonly property int radiusSmall: 8
    readonly property int radiusChip: 9
    readonly property int radiusControl: 10
    readonly property int radiusIconBox: 11
    readonly property int radiusField: 12
    readonly property int radiusTag: 13
    readonly property int radiusButton: 14
    readonly property int radiusBox: 16
    readonly property int radiusTile: 18
    readonly property int radiusSection: 20
    readonly property int radiusPanel: 22
    readonly property int radiusCard: 24
    readonly property int radiusFrame: 28
    readonly property int radiusSheet: 30
    readonly property int radiusPlay: 32

    // Heights of touch targets.
    readonly property int controlHeight: 42
    readonly property int touchHeight: 48

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function tint(a) { return Qt.rgba(1, 1, 1, a) }
    function shade(a) { return Qt.rgba(0, 0, 0, a) }
}
