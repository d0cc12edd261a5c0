import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Full-width language drop-down for the settings.
Rectangle {
    id: root
    objectName: "language-setting"
    implicitHeight: 48
    implicitWidth: 260
    radius: TvnTheme.radiusControl
    color: "transparent"
    border.color: TvnTheme.tint(0.28)
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        TvnIcon { name: "language"; size: 20; color: TvnTheme.mutedGrey }
        ComboBox {
            id: combo
            Layout.fillWidth: true
            textRole: "label"
            valueRole: "value"
            model: [
                { value: TvnLocaleController.System, label: "System" },
                { value: TvnLocaleController.German, label: "Deutsch" },
                { value: TvnLocaleController.English, label: "English" }
            ]
            Component.onCompleted: currentIndex = indexOfValue(TvnLocaleController.language)
            onActivated: function(index) {
                if (index >= 0) TvnLocaleController.setLanguage(valueAt(index))
            }
            // Follows the setting after every change, wherever it came from.
            Connections {
                target: TvnLocaleController
                function onLanguageChanged() { combo.currentIndex = combo.indexOfValue(TvnLocaleController.language) }
            }
        }
    }
}
