// The program's tool tip: Basic draws its own from the style's palette, which
// a dark page does not reach everywhere, so the look is fixed here. The
// values are TvnTheme's raised fill, text, hairline and small radius (the
// style cannot import the program's module, which itself imports the controls).
import QtQuick
import QtQuick.Templates as T

T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 6
    topPadding: 5
    bottomPadding: 5
    leftPadding: 9
    rightPadding: 9
    font.pixelSize: 13

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    // A tip goes by itself after a while: a pointer can leave its control
    // without the control hearing of it (a sheet that opened or closed over
    // it, a list that scrolled under a resting pointer), and the tip must not
    // stay on screen for good then. Hovering the control anew shows it again.
    readonly property int lifetimeMs: 6000
    Timer {
        objectName: "tool-tip-lifetime"
        running: control.visible
        interval: control.lifetimeMs
        onTriggered: control.close()
    }

    contentItem: Text {
        objectName: "tool-tip-text"
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: "#EEF2FA"
    }

    background: Rectangle {
        objectName: "tool-tip-background"
        color: "#1C2338"
        radius: 8
        border.width: 1
        border.color: Qt.rgba(0xB7 / 255, 0xC7 / 255, 0xE6 / 255, 0.22)
    }
}
