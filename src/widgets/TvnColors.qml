pragma Singleton
import QtQuick
import Tenvaro

// Colours with a meaning, by their old names: the theme holds the values.
QtObject {
    readonly property color accentGreen: TvnTheme.accentGreen
    readonly property color mutedGrey: TvnTheme.mutedGrey
    readonly property color alertRed: TvnTheme.alertRed
    readonly property color pendingAmber: TvnTheme.pendingAmber
    readonly property color primaryPink: TvnTheme.primaryPink
    readonly property color eightCountViolet: TvnTheme.eightCountViolet
    readonly property color hairline: TvnTheme.hairline
    readonly property color accentBlue: TvnTheme.accentBlue

    readonly property color text: TvnTheme.text
    readonly property color textSecondary: TvnTheme.textSecondary
    readonly property color cardFill: TvnTheme.cardFill
    readonly property color pageBase: TvnTheme.pageBase
    readonly property color lightGreen: TvnTheme.lightGreen

    function withAlpha(c, a) { return TvnTheme.withAlpha(c, a) }
}
