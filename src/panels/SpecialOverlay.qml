import QtQuick
import QtQuick.Controls
import Tenvaro

// The full-page panel of the two special training modes: tabata ("POWER
// INTERVALL") and sally ("KRAFT AUSDAUER"), with restart, play or stop, next,
// the song picker (sally only) and the volume. Stateless; the host page and
// the remote page give it their values and callbacks. German only.
Item {
    id: root
    objectName: "special-overlay"
    property string mode: "tabata"
    property bool isPlaying: false
    property int volume: 0
    property var onClose: null
    property var onTogglePlayback: null
    property var onReset: null
    property var onNext: null
    // The volume bar's callback (`volumeChanged` is the property's own signal).
    property var onVolumeChange: null
    property var tracks: []
    property int selectedIndex: 0
    property var onSelect: null

    readonly property bool tabata: mode === "tabata"
    readonly property int trackCount: tracks ? tracks.length : 0
    // Without a picker callback the tracks are the host's business.
    readonly property bool hasTracks: typeof onSelect !== "function" || trackCount > 0
    readonly property bool showPicker: !tabata && trackCount > 0

    function action(fn) { return hasTracks && typeof fn === "function" ? fn : null }

    // The picker's entries change only with the labels: a list handed in
    // again with the same labels keeps an open picker open.
    property var pickerEntries: []
    function takeTracks() {
        const next = showPicker ? Array.from(tracks) : []
        if (JSON.stringify(next) !== JSON.stringify(pickerEntries)) pickerEntries = next
    }
    onTracksChanged: takeTracks()
    onShowPickerChanged: takeTracks()
    Component.onCompleted: takeTracks()

    // The page beneath takes no input while the overlay lies over it.
    Rectangle {
        anchors.fill: parent
        color: TvnTheme.specialOverlayFill
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        TvnCard {
            id: card
            strong: true
            width: Math.min(420, scroller.width - 32)
            height: column.implicitHeight + 40
            x: (scroller.width - width) / 2
            y: Math.max(16, (scroller.height - height) / 2)

            Column {
                id: column
                x: 20
                y: 20
                width: card.width - 40
                spacing: 16

                Item {
                    width: parent.width
                    height: Math.max(titleText.implicitHeight, closeButton.implicitHeight)
                    Text {
                        id: titleText
                        objectName: "special-overlay-title"
                        anchors.centerIn: parent
                        width: parent.width - 2 * closeButton.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        text: root.tabata ? qsTr("POWER INTERVALL") : qsTr("KRAFT AUSDAUER")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontTitleLarge
                        font.weight: 900
                        font.letterSpacing: 1.2
                    }
                    HeaderIconButton {
                        id: closeButton
                        objectName: "special-overlay-close"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "close"
                        onPressedAction: root.onClose
                    }
                }
                Text {
                    objectName: "special-overlay-status"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: !root.hasTracks ? qsTr("KEINE AUDIODATEIEN GEFUNDEN")
                                          : (root.isPlaying ? qsTr("TRAINING LÄUFT...") : qsTr("BEREIT"))
                    textFormat: Text.PlainText
                    color: root.isPlaying && root.hasTracks ? TvnTheme.accentGreen : TvnTheme.mutedGrey
                    font.pixelSize: TvnTheme.fontSmall
                    font.weight: 800
                    font.letterSpacing: 1
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    RoundControlButton {
                        objectName: "special-overlay-reset"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 48
                        iconName: "rewind"
                        onPressedAction: root.action(root.onReset)
                    }
                    RoundControlButton {
                        objectName: "special-overlay-toggle"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 64
                        iconName: root.isPlaying ? "stop" : "play"
                        onPressedAction: root.action(root.onTogglePlayback)
                    }
                    RoundControlButton {
                        objectName: "special-overlay-next"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 48
                        iconName: "skip-next"
                        onPressedAction: root.action(root.onNext)
                    }
                }
                Text {
                    objectName: "special-overlay-hint"
                    visible: !root.hasTracks
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Wähle im Kontrollzentrum einen Ordner mit Musikdateien aus.")
                    textFormat: Text.PlainText
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontSmall
                }
                Column {
                    visible: root.showPicker
                    width: parent.width
                    spacing: 6
                    Text {
                        text: qsTr("Lied auswählen")
                        textFormat: Text.PlainText
                        color: TvnTheme.mutedGrey
                        font.pixelSize: TvnTheme.fontLabel
                        font.weight: 700
                    }
                    ComboBox {
                        id: picker
                        objectName: "special-overlay-picker"
                        width: parent.width
                        model: root.pickerEntries
                        currentIndex: root.showPicker ? Math.max(0, Math.min(root.trackCount - 1, root.selectedIndex)) : -1
                        enabled: typeof root.onSelect === "function"
                        onActivated: (index) => { if (typeof root.onSelect === "function") root.onSelect(index) }
                        delegate: ItemDelegate {
                            required property int index
                            required property var modelData
                            objectName: "special-overlay-track-" + index
                            width: picker.width
                            contentItem: Text {
                                objectName: "special-overlay-track-text"
                                text: parent.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: TvnTheme.text
                                verticalAlignment: Text.AlignVCenter
                            }
                            highlighted: picker.highlightedIndex === index
                        }
                        contentItem: Text {
                            leftPadding: 12
                            rightPadding: picker.indicator.width + 8
                            text: picker.displayText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            verticalAlignment: Text.AlignVCenter
                            color: TvnTheme.text
                            font.pixelSize: TvnTheme.fontBody
                        }
                    }
                }
                Text {
                    objectName: "special-overlay-emoji"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.tabata ? "💪" : "\u2764\uFE0F"
                    textFormat: Text.PlainText
                    font.pixelSize: 64
                    font.family: TvnTheme.emojiFamily
                }
                VolumeBar {
                    objectName: "special-overlay-volume"
                    width: parent.width
                    label: qsTr("Lautstärke")
                    value: root.volume
                    editable: typeof root.onVolumeChange === "function"
                    onValueEdited: (value) => { if (typeof root.onVolumeChange === "function") root.onVolumeChange(value) }
                }
            }
        }
    }
}
