import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tenvaro

// Editing one team: team data, music (two main programs, extra tracks),
// season actions and sharing by QR code. It changes nothing itself: it
// answers true on save (the view model holds the entries), false otherwise.
Popup {
    id: dialog
    objectName: "team-edit-dialog"
    required property TvnTeamEditDialogState viewModel
    signal done(var result)
    property bool answer: false

    readonly property real areaWidth: parent ? parent.width : 960
    readonly property real areaHeight: parent ? parent.height : 800
    readonly property real margin: Math.min(areaWidth, areaHeight) < 600 ? 8 : 16
    readonly property real bodyWidth: body.width - 2 * bodyPadding
    readonly property real bodyPadding: margin < 16 ? 12 : 18
    // three columns from 900, two from 760, else one
    readonly property int columnCount: bodyWidth >= 900 ? 3 : bodyWidth >= 760 ? 2 : 1

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.max(0, Math.min(areaWidth - 2 * margin, 960))
    height: Math.max(180, Math.min(header.height + body.contentHeight + footer.height, areaHeight - 2 * margin))
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2
    onClosed: done(answer)

    function finish(value) {
        answer = value
        close()
    }
    function save() {
        if (viewModel.trySave()) finish(true)
    }
    function seasonAction(action) {
        viewModel.chooseSeasonAction(action)
        finish(false)
    }
    // The page behind the dialog (not the overlay the dialog itself is in).
    function pageItem() {
        const area = dialog.parent
        if (!area) return null
        for (let i = 0; i < area.children.length; ++i)
            if (area.children[i] !== dialog.Overlay.overlay) return area.children[i]
        return null
    }

    // Blurred and darkened page. The blur needs a GPU scene graph; the
    // darkening stands on its own, so the software renderer still dims.
    Overlay.modal: Item {
        Loader {
            anchors.fill: parent
            active: GraphicsInfo.api !== GraphicsInfo.Software && dialog.pageItem() !== null
            sourceComponent: GaussianBlur {
                source: ShaderEffectSource { sourceItem: dialog.pageItem(); live: true }
                radius: TvnTheme.radiusTile
                samples: 37
                deviation: 7
            }
        }
        Rectangle {
            anchors.fill: parent
            color: TvnTheme.shade(0.22)
        }
    }
    background: TvnCard { strong: true }

    contentItem: Item {
        BevelBar {
            id: header
            width: parent.width
            title: qsTr("Team bearbeiten")
            actions: [
                HeaderIconButton {
                    objectName: "team-edit-close"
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
            anchors.bottom: footer.top
            clip: true
            contentHeight: columns.height + 2 * dialog.bodyPadding
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: forceActiveFocus()
            ScrollBar.vertical: ScrollBar {}

            Row {
                id: columns
                x: dialog.bodyPadding
                y: dialog.bodyPadding
                spacing: 14
                readonly property real share: dialog.bodyWidth - spacing * (dialog.columnCount - 1)
                Column {
                    id: column1
                    spacing: 14
                    width: dialog.columnCount === 3 ? columns.share * 4 / 13
                         : dialog.columnCount === 2 ? columns.share * 5 / 12 : columns.share
                }
                Column {
                    id: column2
                    spacing: 14
                    visible: dialog.columnCount > 1
                    width: dialog.columnCount === 3 ? columns.share * 5 / 13
                         : dialog.columnCount === 2 ? columns.share * 7 / 12 : 0
                }
                Column {
                    id: column3
                    spacing: 14
                    visible: dialog.columnCount > 2
                    width: dialog.columnCount === 3 ? columns.share * 4 / 13 : 0
                }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            height: 1
            color: TvnTheme.hairline
        }
        Item {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: footerColumn.implicitHeight + 24
            Column {
                id: footerColumn
                x: dialog.bodyPadding
                y: 12
                width: parent.width - 2 * dialog.bodyPadding
                spacing: 10
                Rectangle {
                    objectName: "team-edit-message"
                    visible: dialog.viewModel.message.length > 0
                    width: parent.width
                    height: messageText.implicitHeight + 16
                    radius: TvnTheme.radiusControl
                    color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.18)
                    border.color: TvnTheme.withAlpha(TvnTheme.alertRed, 0.5)
                    Text {
                        id: messageText
                        anchors.centerIn: parent
                        width: parent.width - 20
                        text: dialog.viewModel.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: TvnTheme.text
                        font.pixelSize: TvnTheme.fontSmall
                    }
                }
                Row {
                    width: parent.width
                    spacing: 10
                    TvnButton {
                        objectName: "team-edit-save"
                        width: (parent.width - parent.spacing) / 2
                        variant: "filled"
                        text: qsTr("Speichern")
                        onClicked: dialog.save()
                    }
                    TvnButton {
                        objectName: "team-edit-cancel"
                        width: (parent.width - parent.spacing) / 2
                        variant: "tonal"
                        text: qsTr("Abbrechen")
                        onClicked: dialog.finish(false)
                    }
                }
            }
        }
    }

    // The five sections, placed into the columns by arrange().
    TeamEditPanelSection {
        id: teamDataSection
        objectName: "team-edit-section-data"
        iconName: "badge"
        title: qsTr("Teamdaten")
        width: parent ? parent.width : 0
        Column {
            width: parent.width
            spacing: 12
            TeamDialogField {
                width: parent.width
                fieldName: "team-edit-name"
                label: qsTr("Teamname")
                capitalizeWords: true
                Component.onCompleted: text = dialog.viewModel.name
                onEdited: function(text) { dialog.viewModel.name = text }
            }
            TeamDialogField {
                width: parent.width
                fieldName: "team-edit-club"
                label: qsTr("Verein")
                Component.onCompleted: text = dialog.viewModel.club
                onEdited: function(text) { dialog.viewModel.club = text }
            }
            TeamDialogField {
                width: parent.width
                fieldName: "team-edit-category"
                label: qsTr("Kategorie")
                next: false
                Component.onCompleted: text = dialog.viewModel.category
                onEdited: function(text) { dialog.viewModel.category = text }
                onSubmitted: dialog.save()
            }
        }
    }
    TeamEditPanelSection {
        id: musicSection
        objectName: "team-edit-section-music"
        iconName: "music-queue"
        title: qsTr("Musik")
        width: parent ? parent.width : 0
        Column {
            width: parent.width
            spacing: 14
            MusicSetupSelector {
                width: parent.width
                value: dialog.viewModel.musicSetup
                description: dialog.viewModel.musicSetupDescription
                onChosen: function(value) { dialog.viewModel.musicSetup = value }
            }
            MainProgramEditor {
                width: parent.width
                programs: dialog.viewModel.mainPrograms
                onPickTrack: function(draft) { dialog.viewModel.pickMainProgramTrack(draft) }
            }
            ExtraTrackEditor {
                objectName: "team-edit-extra-tracks"
                visible: dialog.viewModel.musicSetup === "extended"
                width: parent.width
                drafts: dialog.viewModel.extraTracks
                onAdd: dialog.viewModel.addExtraTrack()
                onPick: function(draft) { dialog.viewModel.pickExtraTrack(draft) }
                onRemove: function(draft) { dialog.viewModel.removeExtraTrack(draft) }
            }
        }
    }
    TeamEditPanelSection {
        id: actionsSection
        objectName: "team-edit-section-actions"
        iconName: "tune"
        title: qsTr("Aktionen")
        width: parent ? parent.width : 0
        TeamEditActionRow {
            width: parent.width
            iconName: "image"
            title: qsTr("Icon wählen")
            subtitle: qsTr("Noch nicht verbunden")
        }
    }
    TeamEditPanelSection {
        id: seasonSection
        objectName: "team-edit-section-season"
        iconName: "history"
        title: qsTr("Saison & Archiv")
        width: parent ? parent.width : 0
        Column {
            width: parent.width
            spacing: 10
            Text {
                objectName: "team-edit-season-label"
                width: parent.width
                text: dialog.viewModel.seasonLabel.length > 0 ? dialog.viewModel.seasonLabel
                    : qsTr("Aktuelle Saison")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: TvnTheme.text
                font.pixelSize: TvnTheme.fontBody
                font.weight: Font.DemiBold
            }
            TeamEditActionRow {
                objectName: "team-edit-new-season"
                width: parent.width
                iconName: "history"
                title: qsTr("Neue Saison")
                subtitle: qsTr("Musik und Cuts sicher archivieren")
                onTap: dialog.viewModel.canStartNewSeason ? function() { dialog.seasonAction("new-season") } : null
            }
            TeamEditActionRow {
                objectName: "team-edit-season-archive"
                width: parent.width
                iconName: "library"
                title: qsTr("Saisonarchiv")
                subtitle: dialog.viewModel.archiveSubtitle
                onTap: dialog.viewModel.canShowSeasonHistory ? function() { dialog.seasonAction("history") } : null
            }
        }
    }
    TeamEditPanelSection {
        id: shareSection
        objectName: "team-edit-section-share"
        iconName: "qr"
        title: qsTr("Team teilen")
        width: parent ? parent.width : 0
        readonly property bool narrow: width < 420
        readonly property real codeSize: dialog.columnCount === 3 ? 148 : narrow ? 112 : 124
        Item {
            width: parent.width
            height: shareSection.narrow ? code.height + 12 + shareTexts.height
                                        : Math.max(code.height, shareTexts.height)
            // The code on white with a quiet zone of 10.
            Rectangle {
                id: code
                objectName: "team-edit-qr"
                width: shareSection.codeSize
                height: shareSection.codeSize
                x: shareSection.narrow ? (parent.width - width) / 2 : 0
                color: TvnTheme.onAccent
                radius: TvnTheme.radiusInset
                TvnQrCode {
                    anchors.fill: parent
                    anchors.margins: 10
                    text: dialog.viewModel.shareUrl
                }
            }
            Column {
                id: shareTexts
                x: shareSection.narrow ? 0 : code.width + 16
                y: shareSection.narrow ? code.height + 12 : Math.max(0, (code.height - height) / 2)
                width: shareSection.narrow ? parent.width : parent.width - code.width - 16
                spacing: 6
                Text {
                    width: parent.width
                    horizontalAlignment: shareSection.narrow ? Text.AlignHCenter : Text.AlignLeft
                    text: qsTr("Teamdaten per QR senden")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.text
                    font.pixelSize: TvnTheme.fontBody
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: shareSection.narrow ? Text.AlignHCenter : Text.AlignLeft
                    text: qsTr("QR-Code mit einem anderen Gerät öffnen, um dieses Team zu übernehmen.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: TvnTheme.textSecondary
                    font.pixelSize: TvnTheme.fontLabel
                }
                Text {
                    objectName: "team-edit-share-url"
                    width: parent.width
                    horizontalAlignment: shareSection.narrow ? Text.AlignHCenter : Text.AlignLeft
                    text: dialog.viewModel.shareUrl
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: TvnTheme.mutedGrey
                    font.pixelSize: TvnTheme.fontCaption
                }
            }
        }
    }

    // Team data over Actions, Music, Season over Share in three columns; Team
    // data, Actions, Season beside Music and Share in two; all in one column
    // otherwise.
    function arrange() {
        const sections = [teamDataSection, musicSection, actionsSection, seasonSection, shareSection]
        for (const s of sections) s.parent = null
        let plan
        if (columnCount === 3)
            plan = [[teamDataSection, column1], [actionsSection, column1], [musicSection, column2],
                    [seasonSection, column3], [shareSection, column3]]
        else if (columnCount === 2)
            plan = [[teamDataSection, column1], [actionsSection, column1], [seasonSection, column1],
                    [musicSection, column2], [shareSection, column2]]
        else
            plan = [[teamDataSection, column1], [musicSection, column1], [actionsSection, column1],
                    [seasonSection, column1], [shareSection, column1]]
        for (const step of plan) step[0].parent = step[1]
    }
    onColumnCountChanged: arrange()
    Component.onCompleted: arrange()
}
