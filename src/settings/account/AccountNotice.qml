import QtQuick
import Tenvaro

// The page's notice under the main view: red for an error, green otherwise.
Rectangle {
    id: notice
    property string text: ""
    property bool isError: false
    readonly property color tone: isError ? TvnTheme.alertRed : TvnTheme.accentGreen

    radius: TvnTheme.radiusSmall
    color: TvnTheme.withAlpha(tone, 0.12)
    border.color: TvnTheme.withAlpha(tone, 0.5)
    implicitHeight: label.implicitHeight + 2 * TvnTheme.spaceMd
    Text {
        id: label
        objectName: "account-notice-text"
        x: TvnTheme.spaceMd
        y: TvnTheme.spaceMd
        width: notice.width - 2 * TvnTheme.spaceMd
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: notice.tone
        font.pixelSize: TvnTheme.fontBody
        font.weight: Font.DemiBold
    }
}
