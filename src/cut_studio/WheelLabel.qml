import QtQuick
import Tenvaro

// "min" or "sek" beside a wheel.
Text {
    textFormat: Text.PlainText
    color: TvnTheme.mutedGrey
    font.pixelSize: TvnTheme.fontBody
    font.weight: Font.Bold
}
