import QtQuick
import QtQuick.Controls
import Tenvaro

// "Cut Studio" in the cuts header: switches the cut studio on and off.
AbstractButton {
    id: control
    objectName: "cut-mark-mode"
    property bool active: false
    // Without a taker the title does not react.
    property bool toggleAvailable: false
    signal toggle()

    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    readonly property string tip: active ? qsTr("Cut-Markierung schließen")
                                         : qsTr("Cut markieren")

    enabled: toggleAvailable
    hoverEnabled: true
    padding: 0
    implicitWidth: Math.max(metrics.layoutClass === TvnLayout.PhoneLandscape ? 124 : 150, titleRow.implicitWidth)
    implicitHeight: Math.max(metrics.headerButtonSize, titleRow.implicitHeight)
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.checked: active
    ToolTip.visible: hovered
    ToolTip.text: tip
    ToolTip.delay: 500
    onClicked: toggle()

    background: Item {}
    contentItem: Item {
        Row {
            id: titleRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Cut Studio"
                textFormat: Text.PlainText
                color: control.active ? TvnTheme.accentGreen : TvnTheme.text
                font.pixelSize: control.metrics.headerTitleFontSize
                font.weight: 700
                Behavior on color { ColorAnimation { duration: 180 } }
            }
            CutStudioIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "flag"
                size: control.metrics.headerIconSize - 1
                color: control.active ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                opacity: control.toggleAvailable ? 1 : 0.5
            }
        }
    }
}
