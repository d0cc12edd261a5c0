import QtQuick
import QtQuick.Controls
import Tenvaro

// A team's category as a short code, coloured by its age group. Taps on a
// tappable pill stay with the pill; the row around it does not see them.
Rectangle {
    id: pill
    property string category: ""
    property bool tappable: false
    signal tapped()

    readonly property var colors: TvnCategoryPills.colors(category)
    // The emptiness test of the tooltip does not trim: blanks show as they are.
    readonly property string tooltipText: category.length > 0 ? category
                                        : tappable ? qsTr("Kategorie bearbeiten") : qsTr("Kategorie fehlt")

    objectName: "category-pill"
    implicitWidth: Math.max(34, codeText.implicitWidth + 16)
    implicitHeight: 24
    radius: height / 2
    color: colors.fill
    border.width: 1
    border.color: colors.border

    Text {
        id: codeText
        objectName: "category-pill-code"
        anchors.centerIn: parent
        text: TvnCategoryPills.code(pill.category)
        textFormat: Text.PlainText
        color: pill.colors.text
        font.pixelSize: TvnTheme.fontCaption
        font.weight: Font.Bold
        font.letterSpacing: 0.4
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500
    ToolTip.text: tooltipText

    MouseArea {
        anchors.fill: parent
        anchors.margins: -4
        enabled: pill.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.tapped()
    }
}
