import QtQuick
import QtQuick.Controls
import Tenvaro

// The account state at a glance, opening the account page on a tap: a small
// pill in the host's status row (collapsing to its icon while all is well) or
// a wide card at the top of the settings.
Item {
    id: root
    objectName: "account-status-pill"
    property bool showAsCard: false
    property bool compact: false
    property bool collapsible: false
    readonly property alias pillState: state
    // The texts come from C++: read again when the language changes.
    readonly property string shownLabel: TvnLocaleController.language >= 0 ? state.label : ""
    readonly property string shownCompactLabel: TvnLocaleController.language >= 0 ? state.compactLabel : ""
    readonly property string shownTooltip: TvnLocaleController.language >= 0 ? state.tooltip : ""
    readonly property string shownActionWord: TvnLocaleController.language >= 0 ? state.actionWord : ""
    readonly property color accent: state.tone === "attention" ? TvnTheme.accountAmber
                                  : state.tone === "positive" ? TvnTheme.accentGreen : TvnTheme.mutedGrey

    implicitWidth: showAsCard ? 320 : pill.implicitWidth
    implicitHeight: showAsCard ? card.implicitHeight : pill.implicitHeight

    TvnAccountStatusPillState {
        id: state
        objectName: "account-pill-state"
    }

    TvnCollapsibleStatusPill {
        id: pill
        objectName: "account-pill"
        visible: !root.showAsCard
        width: root.width
        height: root.height
        label: root.compact ? root.shownCompactLabel : root.shownLabel
        tooltip: root.shownTooltip
        icon: TvnIcon { name: state.iconName; size: 16; color: root.accent }
        foregroundColor: root.accent
        backgroundColor: TvnTheme.withAlpha(root.accent, 0.12)
        borderColor: TvnTheme.withAlpha(root.accent, 0.38)
        collapsible: root.collapsible && state.mayCollapse
        horizontalPadding: 12
        verticalPadding: 9
        onTap: function() { state.openAccount() }
    }

    AbstractButton {
        id: card
        objectName: "account-card"
        visible: root.showAsCard
        width: root.width
        padding: 16
        hoverEnabled: true
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        onClicked: state.openAccount()
        ToolTip.text: root.shownTooltip
        ToolTip.visible: hovered && root.shownTooltip !== ""
        ToolTip.delay: 500
        background: Rectangle {
            radius: TvnTheme.radiusSmall
            color: TvnTheme.withAlpha(root.accent, card.hovered ? 0.14 : 0.10)
            border.color: TvnTheme.withAlpha(root.accent, 0.42)
        }
        contentItem: Item {
            implicitHeight: 42
            Rectangle {
                id: iconBox
                width: 42
                height: 42
                radius: TvnTheme.radiusSmall
                color: TvnTheme.withAlpha(root.accent, 0.16)
                TvnIcon {
                    anchors.centerIn: parent
                    name: state.iconName
                    size: 23
                    color: root.accent
                }
            }
            Column {
                anchors.left: iconBox.right
                anchors.leftMargin: 14
                anchors.right: action.left
                anchors.rightMargin: TvnTheme.spaceMd
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    width: parent.width
                    text: "Account"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: TvnTheme.accountCardTitle
                    font.pixelSize: TvnTheme.fontBodyLarge
                    font.weight: Font.Black
                }
                Text {
                    objectName: "account-card-label"
                    width: parent.width
                    text: root.shownLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.accent
                    font.pixelSize: TvnTheme.fontLabel
                    font.weight: Font.Bold
                }
            }
            Text {
                id: action
                objectName: "account-card-action"
                anchors.right: chevron.left
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: root.shownActionWord
                textFormat: Text.PlainText
                color: root.accent
                font.pixelSize: TvnTheme.fontLabel
                font.weight: Font.Black
            }
            TvnIcon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron-right"
                size: 20
                color: root.accent
            }
        }
    }
}
