import QtQuick
import Tenvaro

// "min" or "sek" beside a wheel.
Text {
    textFormat: Text.PlainText
    color: TvnColors.mutedGrey
    font.pixelSize: 14
    font.weight: Font.Bold
}
