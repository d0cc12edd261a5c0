import QtQuick
import QtQuick.Layouts
import Tenvaro

// The header bar at the top of a panel card.
Item {
    id: root
    property string title: ""
    property Item titleWidget: null
    property list<Item> actions
    property Item center: null
    property var leftPadding: undefined
    property var rightPadding: undefined
    property bool compact: false
    property bool transparent: false
    property var onTitleDoubleTap: null

    readonly property var metrics: TvnLayout.metrics(Window.width, Window.height)
    readonly property bool compactSizes: compact || metrics.usesCompactHeader
    readonly property real horizontalPadding: compactSizes ? metrics.headerHorizontalPadding : 20
    readonly property real verticalPadding: compactSizes ? metrics.headerVerticalPadding : 16
    readonly property real effectiveLeftPadding: leftPadding !== undefined && leftPadding !== null ? leftPadding : horizontalPadding
    readonly property real effectiveRightPadding: rightPadding !== undefined && rightPadding !== null ? rightPadding : horizontalPadding
    readonly property bool phoneLandscape: metrics.layoutClass === TvnLayout.PhoneLandscape

    implicitWidth: row.implicitWidth + effectiveLeftPadding + effectiveRightPadding
    implicitHeight: metrics.hasHeaderHeight ? metrics.headerHeight : row.implicitHeight + 2 * verticalPadding
    height: implicitHeight

    // Top corners rounded to fit the card; the bottom edge is square. The
    // rounded top strip and the square rest meet without overlapping, so the
    // translucent tint is laid once everywhere (no lighter band below).
    readonly property color tint: transparent ? "transparent" : TvnTheme.tint(0.035)
    Item {
        objectName: "bevel-bar-rounded-top"
        width: parent.width
        height: Math.min(parent.height, 24)
        clip: true
        Rectangle {
            width: parent.width
            height: 48
            radius: TvnTheme.radiusCard
            color: root.tint
        }
    }
    Rectangle {
        objectName: "bevel-bar-square-rest"
        y: 24
        width: parent.width
        height: Math.max(0, parent.height - 24)
        color: root.tint
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TvnTheme.hairline
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.effectiveLeftPadding
        anchors.rightMargin: root.effectiveRightPadding
        anchors.topMargin: root.metrics.hasHeaderHeight ? 0 : root.verticalPadding
        anchors.bottomMargin: root.metrics.hasHeaderHeight ? 0 : root.verticalPadding
        // Gaps only around what is there: without a centre widget the title
        // and the buttons are one gap apart.
        spacing: 0

        Item {
            id: titleArea
            objectName: "bevel-bar-title"
            Layout.fillHeight: true
            Layout.preferredWidth: root.titleWidget ? root.titleWidget.implicitWidth : titleText.implicitWidth
            Layout.minimumWidth: 0
            // The buttons keep their room in a narrow panel; the title gives way.
            Layout.maximumWidth: Math.max(0, row.width - actionsRow.implicitWidth - actionsRow.Layout.leftMargin
                                             - (root.center ? root.center.implicitWidth + 16 : 0))
            implicitHeight: root.titleWidget ? root.titleWidget.implicitHeight : titleText.implicitHeight + 2 * titleText.vpad

            Item {
                anchors.fill: parent
                children: root.titleWidget ? [root.titleWidget] : []
            }

            Text {
                id: titleText
                readonly property real vpad: root.phoneLandscape ? 0 : 2
                visible: root.titleWidget === null
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // A narrow panel sets its title a little smaller before cutting it.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.min(font.pixelSize, TvnTheme.fontCaption)
                color: TvnTheme.text
                font.pixelSize: root.metrics.headerTitleFontSize
                font.weight: 700
                topPadding: vpad
                bottomPadding: vpad
            }
            TapHandler {
                enabled: root.titleWidget === null && typeof root.onTitleDoubleTap === "function"
                onDoubleTapped: root.onTitleDoubleTap()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: root.center ? 8 : 0
            Layout.rightMargin: root.center ? 8 : 0
            implicitHeight: root.center ? root.center.implicitHeight : 0
            children: root.center ? [root.center] : []
            Binding { target: root.center; property: "anchors.centerIn"; value: root.center ? root.center.parent : null; when: root.center !== null }
        }
        Row {
            id: actionsRow
            spacing: 8
            Layout.minimumWidth: implicitWidth
            Layout.leftMargin: root.center ? 0 : 8
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            children: root.actions
        }
    }
}
