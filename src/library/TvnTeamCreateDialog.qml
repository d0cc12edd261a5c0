import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tenvaro

// Creating a team: club, name, category, music setup, extra tracks and the
// main track's file. It changes nothing itself: it answers true when the coach
// creates the team (the view model holds the entries), false otherwise.
Popup {
    id: dialog
    objectName: "team-create-dialog"
    required property TvnTeamCreateDialogState viewModel
    signal done(var result)
    property bool answer: false

    readonly property real areaWidth: parent ? parent.width : 520
    readonly property real areaHeight: parent ? parent.height : 700
    readonly property bool compactFormLandscape: areaWidth > areaHeight && areaHeight < 600
    readonly property real marginH: compactFormLandscape ? 12 : 40
    readonly property real marginV: compactFormLandscape ? 8 : 24

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.max(0, Math.min(520, areaWidth - 2 * marginH))
    height: Math.min(header.height + body.contentHeight, Math.max(140, areaHeight - 2 * marginV))
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }
    function save() {
        if (viewModel.canSave) finish(true)
    }

    Overlay.modal: Rectangle { color: TvnTheme.shade(0.54) }
    background: TvnCard { strong: true }

    contentItem: Item {
        BevelBar {
            id: header
            width: parent.width
            title: qsTr("Neues Team")
            actions: [
                HeaderIconButton {
                    objectName: "team-create-close"
                    iconName: "close"
                    onPressedAction: function() { dialog.finish(false) }
                }
            ]
        }
        Flickable {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentHeight: form.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: forceActiveFocus()  // dragging puts the keyboard away
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: form
                x: 20
                y: 20
                width: body.width - 40
                spacing: 14

                TeamDialogField {
                    id: clubField
                    width: parent.width
                    fieldName: "team-create-club"
                    label: qsTr("Verein")
                    Component.onCompleted: text = dialog.viewModel.club
                    onEdited: function(text) { dialog.viewModel.club = text }
                }
                TeamDialogField {
                    width: parent.width
                    fieldName: "team-create-name"
                    label: qsTr("Teamname")
                    capitalizeWords: true
                    Component.onCompleted: text = dialog.viewModel.name
                    onEdited: function(text) { dialog.viewModel.name = text }
                }
                TeamDialogField {
                    width: parent.width
                    fieldName: "team-create-category"
                    label: qsTr("Kategorie")
                    next: false
                    Component.onCompleted: text = dialog.viewModel.category
                    onEdited: function(text) { dialog.viewModel.category = text }
                    onSubmitted: dialog.save()
                }
                MusicSetupSelector {
                    width: parent.width
                    value: dialog.viewModel.musicSetup
                    description: dialog.viewModel.musicSetupDescription
                    onChosen: function(value) { dialog.viewModel.musicSetup = value }
                }
                ExtraTrackEditor {
                    objectName: "team-create-extra-tracks"
                    visible: dialog.viewModel.musicSetup === "extended"
                    width: parent.width
                    drafts: dialog.viewModel.extraTracks
                    onAdd: dialog.viewModel.addExtraTrack()
                    onPick: function(draft) { dialog.viewModel.pickExtraTrack(draft) }
                    onRemove: function(draft) { dialog.viewModel.removeExtraTrack(draft) }
                }
                TeamEditActionRow {
                    objectName: "team-create-pick-track"
                    width: parent.width
                    iconName: "music-note"
                    title: qsTr("Lied wählen")
                    subtitle: dialog.viewModel.pickedFileName.length > 0 ? dialog.viewModel.pickedFileName
                            : qsTr("Noch kein Lied ausgewählt")
                    onTap: function() { dialog.viewModel.pickTrack() }
                }
                TeamEditActionRow {
                    width: parent.width
                    iconName: "image"
                    title: qsTr("Icon wählen")
                    subtitle: qsTr("Noch nicht verbunden")
                }
                // "Team anlegen" stays dim until every entry is there: this line names what is missing.
                Text {
                    objectName: "team-create-missing"
                    visible: !dialog.viewModel.canSave
                    width: parent.width
                    readonly property var labels: ({
                        "club": qsTr("Verein"),
                        "name": qsTr("Teamname"),
                        "category": qsTr("Kategorie"),
                        "track": qsTr("Lied")
                    })
                    text: qsTr("Zum Anlegen fehlt noch: %1")
                          .arg(dialog.viewModel.missingEntries.map(function(key) { return labels[key] }).join(", "))
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.pendingAmber
                    font.pixelSize: TvnTheme.fontSmall
                    font.weight: Font.DemiBold
                }
                RowLayout {
                    width: parent.width
                    spacing: 10
                    TvnButton {
                        objectName: "team-create-save"
                        Layout.fillWidth: true
                        variant: "filled"
                        text: qsTr("Team anlegen")
                        enabled: dialog.viewModel.canSave
                        onClicked: dialog.save()
                    }
                    TvnButton {
                        objectName: "team-create-cancel"
                        variant: "tonal"
                        text: qsTr("Abbrechen")
                        onClicked: dialog.finish(false)
                    }
                }
            }
        }
    }
}
