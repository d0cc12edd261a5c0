import QtQuick
import QtQuick.Controls
import Tenvaro

// Language choice in a header: System, Deutsch, English.
AbstractButton {
    id: control
    objectName: "language-menu-button"
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    onClicked: menu.opened ? menu.close() : menu.open()

    ToolTip.visible: hovered && !menu.opened
    ToolTip.delay: 500
    ToolTip.text: qsTr("Sprache")

    background: Rectangle {
        radius: TvnTheme.radiusField
        color: TvnTheme.tint(control.hovered || menu.opened ? 0.12 : 0.06)
        border.color: TvnTheme.hairline
        border.width: 1
    }
    contentItem: Item {
        TvnIcon { anchors.centerIn: parent; name: "language"; size: 20; color: TvnTheme.text }
    }

    Menu {
        id: menu
        objectName: "language-menu"
        y: control.height + 6
        x: control.width - width
        Repeater {
            model: [
                { value: TvnLocaleController.System, label: "System" },
                { value: TvnLocaleController.German, label: "Deutsch" },
                { value: TvnLocaleController.English, label: "English" }
            ]
            MenuItem {
                required property var modelData
                objectName: "language-menu-" + modelData.label
                text: modelData.label
                checkable: true
                checked: TvnLocaleController.language === modelData.value
                onTriggered: TvnLocaleController.setLanguage(modelData.value)
            }
        }
    }
}
