import QtQuick
import QtQuick.Controls
import Tenvaro

// The one button of the program, in the variants the screens use:
//   "filled"   solid accent (green unless `accent` says otherwise), light text
//   "tonal"    faint white fill, hairline border
//   "outlined" no fill, a light border, text starting at the left
//   "danger"   solid alert red, light text
//   "icon"     square, icon only, tonal; green while `active`
//   "pill"     the pink primary action of a header
//   "text"     no fill, light green text
// `highlighted` draws a tonal, outlined or text button in the accent colour; a
// highlighted button that is disabled is the current choice of a group and
// keeps its colour. `tip` shows as a tool tip on hover. Texts elide; they never
// spill out of the button.
AbstractButton {
    id: control
    property string variant: "tonal"
    property string iconName: ""
    property int iconSize: variant === "icon" ? 22 : dense ? 17 : 18
    property color accent: variant === "danger" ? TvnTheme.alertRed
                         : variant === "pill" ? TvnTheme.primaryPink : TvnTheme.accentGreen
    property bool active: false
    property bool highlighted: false
    property string tip: ""
    // The smaller size of the buttons in dense panels (control center).
    property bool dense: false
    property int fontSize: dense ? TvnTheme.fontSmall : TvnTheme.fontBody
    property int fontWeight: Font.Bold
    property real minimumHeight: variant === "icon" ? 40 : dense ? 38 : TvnTheme.controlHeight
    // Negative: fully rounded, except an outlined or icon button.
    property real cornerRadius: variant === "outlined" || dense ? TvnTheme.radiusField
                              : variant === "icon" ? TvnTheme.radiusControl : -1
    readonly property bool solid: variant === "filled" || variant === "danger" || variant === "pill"
    readonly property bool accented: solid || active || highlighted
    readonly property color foreground: solid ? TvnTheme.onAccent
                                      : accented ? accent
                                      : !enabled ? TvnTheme.textDisabled
                                      : variant === "text" ? TvnTheme.lightGreen
                                      : variant === "icon" ? TvnTheme.mutedGrey : TvnTheme.text

    implicitHeight: Math.max(minimumHeight, contentItem.implicitHeight + topPadding + bottomPadding)
    implicitWidth: variant === "icon" ? implicitHeight : contentItem.implicitWidth + leftPadding + rightPadding
    readonly property int sidePadding: variant === "icon" ? 0 : variant === "text" ? 10 : dense ? 14 : 18
    leftPadding: sidePadding
    rightPadding: sidePadding
    topPadding: variant === "icon" ? 0 : 6
    bottomPadding: variant === "icon" ? 0 : 6
    hoverEnabled: true
    opacity: enabled || highlighted || !solid ? 1 : 0.45

    background: Rectangle {
        radius: control.cornerRadius >= 0 ? control.cornerRadius : height / 2
        color: control.solid ? (control.down ? Qt.darker(control.accent, 1.15) : control.accent)
             : control.accented ? TvnTheme.withAlpha(control.accent, control.down ? 0.34 : 0.24)
             : control.variant === "icon" ? (control.hovered || control.down ? TvnTheme.iconFillHover : TvnTheme.iconFill)
             : control.variant === "outlined" || control.variant === "text"
               ? (control.hovered ? TvnTheme.tintFaint : "transparent")
             : !control.enabled ? TvnTheme.tintFaint
             : control.down ? TvnTheme.tonalPressed : control.hovered ? TvnTheme.tintHover : TvnTheme.tonalFill
        border.width: control.solid || (control.variant === "text" && !control.accented)
                      || (control.variant === "icon" && !control.active) ? 0 : 1
        border.color: control.accented ? TvnTheme.withAlpha(control.accent, 0.62)
                    : control.variant === "outlined" ? TvnTheme.outline : TvnTheme.hairline
    }
    contentItem: Item {
        id: box
        // The natural size, independent of the width the button is given.
        implicitWidth: (icon.visible ? icon.implicitWidth : 0) + (icon.visible && label.visible ? row.spacing : 0)
                       + (label.visible ? label.implicitWidth : 0)
        implicitHeight: Math.max(icon.visible ? icon.implicitHeight : 0, label.visible ? label.implicitHeight : 0)
        Row {
            id: row
            readonly property bool leftAligned: control.variant === "outlined"
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: leftAligned ? undefined : parent.horizontalCenter
            spacing: 8
            TvnIcon {
                id: icon
                visible: control.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: control.iconSize
                color: control.foreground
            }
            Text {
                id: label
                visible: control.text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, box.width - (icon.visible ? icon.width + row.spacing : 0)))
                text: control.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: control.foreground
                font.pixelSize: control.fontSize
                font.weight: control.fontWeight
            }
        }
    }
    ToolTip.text: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 400
}
