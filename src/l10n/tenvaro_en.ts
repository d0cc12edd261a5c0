<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AccountPasswordResetView</name>
    <message>
        <source>Neues Passwort</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Neues Passwort wiederholen</source>
        <translation>Repeat new password</translation>
    </message>
    <message>
        <source>Passwort speichern</source>
        <translation>Save password</translation>
    </message>
</context>
<context>
    <name>AccountSignedInView</name>
    <message>
        <source>Angemeldeter Zugang</source>
        <translation>Signed-in account</translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Anmeldung</source>
        <translation>Sign-in method</translation>
    </message>
    <message>
        <source>Google verknüpfen</source>
        <translation>Link Google</translation>
    </message>
    <message>
        <source>Apple verknüpfen</source>
        <translation>Link Apple</translation>
    </message>
    <message>
        <source>Abmelden</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Vereine</source>
        <translation>Clubs</translation>
    </message>
    <message>
        <source>Noch kein Verein verbunden</source>
        <translation>No club connected yet</translation>
    </message>
    <message>
        <source>Verein anlegen</source>
        <translation>Create club</translation>
    </message>
</context>
<context>
    <name>AccountSignedOutView</name>
    <message>
        <source>Anmelden</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Mit Google anmelden</source>
        <translation>Sign in with Google</translation>
    </message>
    <message>
        <source>Mit Apple anmelden</source>
        <translation>Sign in with Apple</translation>
    </message>
    <message>
        <source>oder mit E-Mail</source>
        <translation>or with email</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Passwort vergessen?</source>
        <translation>Forgot password?</translation>
    </message>
</context>
<context>
    <name>AccountTextField</name>
    <message>
        <source>Passwort anzeigen</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>Verbergen</source>
        <translation>Hide</translation>
    </message>
</context>
<context>
    <name>AddClubMemberDialog</name>
    <message>
        <source>Techniker</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>Lesezugang</source>
        <translation>Read-only access</translation>
    </message>
    <message>
        <source>Zugang hinzufügen</source>
        <translation>Add access</translation>
    </message>
    <message>
        <source>Bestätigte E-Mail</source>
        <translation>Confirmed email</translation>
    </message>
    <message>
        <source>Rolle</source>
        <translation>Role</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>BackupStatusCard</name>
    <message>
        <source>Noch keine Sicherung</source>
        <translation>No backup yet</translation>
    </message>
    <message>
        <source>Letzte Sicherung: %1</source>
        <translation>Last backup: %1</translation>
    </message>
    <message>
        <source>%1 Backup-Dateien</source>
        <translation>%1 backup files</translation>
    </message>
    <message>
        <source>Wird nach dem ersten Speichern angelegt</source>
        <translation>Created after the first save</translation>
    </message>
</context>
<context>
    <name>BottomNavigation</name>
    <message>
        <source>Bibliothek</source>
        <translation>Library</translation>
    </message>
</context>
<context>
    <name>CategoryPill</name>
    <message>
        <source>Kategorie bearbeiten</source>
        <translation>Edit category</translation>
    </message>
    <message>
        <source>Kategorie fehlt</source>
        <translation>Category missing</translation>
    </message>
</context>
<context>
    <name>ClubAccountPanel</name>
    <message>
        <source>Deine Rolle</source>
        <translation>Your role</translation>
    </message>
    <message>
        <source>Verwaltung</source>
        <translation>Management</translation>
    </message>
    <message>
        <source>Keine Verwaltung geladen</source>
        <translation>No management accounts loaded</translation>
    </message>
    <message>
        <source>Coaches &amp; weitere Zugänge</source>
        <translation>Coaches &amp; additional access</translation>
    </message>
    <message>
        <source>Noch keine Coaches zugeordnet</source>
        <translation>No coaches assigned yet</translation>
    </message>
    <message>
        <source>Zugang hinzufügen</source>
        <translation>Add access</translation>
    </message>
</context>
<context>
    <name>CompactCutAndEightControls</name>
    <message>
        <source>Endpunkt setzen</source>
        <translation>Set end point</translation>
    </message>
    <message>
        <source>Startpunkt setzen</source>
        <translation>Set start point</translation>
    </message>
    <message>
        <source>Cut-Startpunkt setzen</source>
        <translation>Set cut start point</translation>
    </message>
    <message>
        <source>CUT ENDE</source>
        <translation>CUT END</translation>
    </message>
    <message>
        <source>ENDPUNKT SETZEN</source>
        <translation>SET END POINT</translation>
    </message>
    <message>
        <source>STARTPUNKT SETZEN</source>
        <translation>SET START POINT</translation>
    </message>
    <message>
        <source>8er-Raster bearbeiten</source>
        <translation>Edit eight-count grid</translation>
    </message>
    <message>
        <source>8ER-RASTER</source>
        <translation>EIGHT-COUNT GRID</translation>
    </message>
    <message>
        <source>%1 Einsen · ÄNDERN</source>
        <translation>%1 ones · CHANGE</translation>
    </message>
    <message>
        <source>ANTIPPEN ZUM ÄNDERN</source>
        <translation>TAP TO CHANGE</translation>
    </message>
    <message>
        <source>Erste 1 des 8ers setzen</source>
        <translation>Set the first 1 of the eight-count</translation>
    </message>
    <message>
        <source>Nächste 1 des 8ers setzen</source>
        <translation>Set the next 1 of the eight-count</translation>
    </message>
    <message>
        <source>8ER SETZEN</source>
        <translation>SET EIGHT-COUNT</translation>
    </message>
    <message>
        <source>NÄCHSTE 1</source>
        <translation>NEXT 1</translation>
    </message>
    <message>
        <source>%1 gespeichert</source>
        <translation>%1 saved</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>CompetitionExtraTrackTile</name>
    <message>
        <source>Einspieler</source>
        <translation>Extra track</translation>
    </message>
</context>
<context>
    <name>CompetitionExtraTracksSection</name>
    <message>
        <source>Einspieler</source>
        <translation>Extra tracks</translation>
    </message>
    <message>
        <source>Ausbl. %1s</source>
        <translation>Fade %1s</translation>
    </message>
</context>
<context>
    <name>CompetitionFadeTextButton</name>
    <message>
        <source>Ausblenden</source>
        <translation>Fade out</translation>
    </message>
</context>
<context>
    <name>CompetitionMenuButton</name>
    <message>
        <source>Menü</source>
        <translation>Menu</translation>
    </message>
</context>
<context>
    <name>CompetitionMenuSheet</name>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Team wechseln und bereit machen</source>
        <translation>Switch teams and prepare playback</translation>
    </message>
    <message>
        <source>Kurzanleitung</source>
        <translation>Quick guide</translation>
    </message>
    <message>
        <source>Stage Player kurz ausprobieren</source>
        <translation>Try Stage Player briefly</translation>
    </message>
    <message>
        <source>Hauptansicht</source>
        <translation>Main view</translation>
    </message>
    <message>
        <source>Normale Steuerung öffnen</source>
        <translation>Open regular controls</translation>
    </message>
</context>
<context>
    <name>CompetitionPlayButton</name>
    <message>
        <source>Hauptlied</source>
        <translation>Main track</translation>
    </message>
    <message>
        <source>Cue läuft - loslassen setzt zurück</source>
        <translation>Cue running - release to reset</translation>
    </message>
    <message>
        <source>Bereit für die Bühne</source>
        <translation>Stage ready</translation>
    </message>
    <message>
        <source>Läuft</source>
        <translation>Playing</translation>
    </message>
</context>
<context>
    <name>CompetitionPlayedBadge</name>
    <message>
        <source>Gespielt</source>
        <translation>Played</translation>
    </message>
</context>
<context>
    <name>CompetitionPlayerView</name>
    <message>
        <source>Gesperrt</source>
        <translation>Locked</translation>
    </message>
</context>
<context>
    <name>CompetitionQuickSettings</name>
    <message>
        <source>Stage Player beim Start</source>
        <translation>Stage Player on startup</translation>
    </message>
    <message>
        <source>Beim Öffnen direkt hier landen</source>
        <translation>Open this view directly</translation>
    </message>
    <message>
        <source>Lautstärke 100%</source>
        <translation>Volume 100%</translation>
    </message>
    <message>
        <source>Medienlautstärke automatisch maximieren</source>
        <translation>Maximize media volume automatically</translation>
    </message>
    <message>
        <source>Ausblenden</source>
        <translation>Fade out</translation>
    </message>
    <message>
        <source>Dauer für Einspieler-Fade</source>
        <translation>Fade duration for extra tracks</translation>
    </message>
    <message>
        <source>Gespielt ab</source>
        <translation>Played from</translation>
    </message>
    <message>
        <source>Markierung nach Anteil des Einspielers</source>
        <translation>Mark after this portion of the extra track</translation>
    </message>
    <message>
        <source>Markierung</source>
        <translation>Played marker</translation>
    </message>
    <message>
        <source>Anzeigezeit für gespielte Einspieler</source>
        <translation>How long played extra tracks stay marked</translation>
    </message>
</context>
<context>
    <name>CompetitionTeamCard</name>
    <message>
        <source>Unbenannt</source>
        <translation>Unnamed</translation>
    </message>
</context>
<context>
    <name>CompetitionTeamQuickSelect</name>
    <message>
        <source>Kein Team ausgewählt</source>
        <translation>No team selected</translation>
    </message>
</context>
<context>
    <name>CompetitionTeamSheet</name>
    <message>
        <source>Keine Teams geladen.</source>
        <translation>No teams loaded.</translation>
    </message>
</context>
<context>
    <name>ControlCenterCoachesTab</name>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Alle exportieren</source>
        <translation>Export all</translation>
    </message>
    <message>
        <source>Auswahl beenden</source>
        <translation>End selection</translation>
    </message>
    <message>
        <source>Teams auswählen</source>
        <translation>Select teams</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Old</translation>
    </message>
    <message>
        <source>Alte Daten</source>
        <translation>Old data</translation>
    </message>
    <message>
        <source>Senden</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>An Gerät senden</source>
        <translation>Send to device</translation>
    </message>
    <message>
        <source>Teams bearbeiten</source>
        <translation>Edit teams</translation>
    </message>
    <message>
        <source>Neues Team</source>
        <translation>New team</translation>
    </message>
    <message>
        <source>Team-Pakete</source>
        <translation>Team packages</translation>
    </message>
    <message>
        <source>Teams, Cuts und Musik sichern oder einlesen</source>
        <translation>Back up or load teams, cuts and music</translation>
    </message>
    <message>
        <source>Leeren</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Keine Teams geladen.</source>
        <translation>No teams loaded.</translation>
    </message>
    <message>
        <source>Dieses Team exportieren</source>
        <translation>Export this team</translation>
    </message>
    <message>
        <source>Saisonarchiv (%1)</source>
        <translation>Season archive (%1)</translation>
    </message>
    <message>
        <source>Saisonarchiv</source>
        <translation>Season archive</translation>
    </message>
    <message>
        <source>Neue Saison</source>
        <translation>New season</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Team löschen</source>
        <translation>Delete team</translation>
    </message>
</context>
<context>
    <name>ControlCenterSettingsTab</name>
    <message>
        <source>Betrieb</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>Start, Stop und lokale Tenvaro-Ansicht</source>
        <translation>Start, stop, and open the local Tenvaro view</translation>
    </message>
    <message>
        <source>Starten</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stoppen</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Tenvaro öffnen</source>
        <translation>Open Tenvaro</translation>
    </message>
    <message>
        <source>Gerät und Start</source>
        <translation>Device and startup</translation>
    </message>
    <message>
        <source>Startmodus</source>
        <translation>Startup mode</translation>
    </message>
    <message>
        <source>Festlegen, wie dieses Gerät beim Start genutzt wird</source>
        <translation>Choose how this device is used at startup</translation>
    </message>
    <message>
        <source>Aktuell: Musik abspielen</source>
        <translation>Current: Play music</translation>
    </message>
    <message>
        <source>Aktuell: Fernbedienung</source>
        <translation>Current: Remote control</translation>
    </message>
    <message>
        <source>Musik abspielen</source>
        <translation>Play music</translation>
    </message>
    <message>
        <source>Fernbedienung</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Beim nächsten Start wieder fragen</source>
        <translation>Ask again on next startup</translation>
    </message>
    <message>
        <source>Startmodus wird nicht gespeichert. Beim nächsten Neustart erscheint die Auswahl.</source>
        <translation>The startup mode will not be saved. The selection will appear again on the next startup.</translation>
    </message>
    <message>
        <source>Startansicht</source>
        <translation>Startup view</translation>
    </message>
    <message>
        <source>Welche Ansicht nach dem Öffnen direkt angezeigt wird</source>
        <translation>Choose which view opens after startup</translation>
    </message>
    <message>
        <source>Aktuell: Stage Player</source>
        <translation>Current: Stage Player</translation>
    </message>
    <message>
        <source>Aktuell: Trainingsansicht</source>
        <translation>Current: Training view</translation>
    </message>
    <message>
        <source>Trainingsansicht</source>
        <translation>Training view</translation>
    </message>
    <message>
        <source>Beim Start im Vollbild öffnen</source>
        <translation>Open in fullscreen on startup</translation>
    </message>
    <message>
        <source>Wenn deaktiviert, startet Tenvaro maximiert mit sichtbarer Taskleiste.</source>
        <translation>When disabled, Tenvaro starts maximized with the taskbar visible.</translation>
    </message>
    <message>
        <source>Intro beim Start abspielen</source>
        <translation>Play intro on startup</translation>
    </message>
    <message>
        <source>Spielt beim Öffnen im Trainingsmodus kurz das Intro als Lautsprecher-Test ab. Im Stage Player wird es automatisch übersprungen.</source>
        <translation>Plays the intro briefly in training mode as a speaker test. It is skipped automatically in Stage Player.</translation>
    </message>
    <message>
        <source>Intro-Lautstärke</source>
        <translation>Intro volume</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Sprache für dieses Gerät festlegen</source>
        <translation>Choose the language for this device</translation>
    </message>
    <message>
        <source>Verbindung und Daten</source>
        <translation>Connection and data</translation>
    </message>
    <message>
        <source>Lokale Sicherung</source>
        <translation>Local backup</translation>
    </message>
    <message>
        <source>Automatische Backups der Teamdaten</source>
        <translation>Automatic backups of team data</translation>
    </message>
    <message>
        <source>Audio und Player</source>
        <translation>Audio and player</translation>
    </message>
    <message>
        <source>Wiedergabe</source>
        <translation>Playback</translation>
    </message>
    <message>
        <source>Lautstärke und Audio-Ausgang für den Stage Player</source>
        <translation>Volume and audio output for Stage Player</translation>
    </message>
    <message>
        <source>Wartung</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Diagnose</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Laufzeitordner und Server-Log</source>
        <translation>Runtime directory and server log</translation>
    </message>
    <message>
        <source>Logs kopieren</source>
        <translation>Copy logs</translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>Noch keine Log-Einträge.</source>
        <translation>No log entries yet.</translation>
    </message>
    <message>
        <source>Sync Debug</source>
        <translation>Sync debug</translation>
    </message>
    <message>
        <source>Stage Player Lautstärke auf 100%</source>
        <translation>Stage Player volume at 100%</translation>
    </message>
    <message>
        <source>Für Android vorbereitet. Auf diesem System wird nichts verändert.</source>
        <translation>Prepared for Android. Nothing is changed on this system.</translation>
    </message>
    <message>
        <source>Audio-Synchronisierung</source>
        <translation>Audio sync</translation>
    </message>
    <message>
        <source>Anzeige und Cut-Studio-Eingabe an verzögerte Audioausgabe anpassen – für Bluetooth erhöhen</source>
        <translation>Match the display and Cut Studio input to delayed audio output – increase for Bluetooth</translation>
    </message>
    <message>
        <source>Special Player Ordner</source>
        <translation>Special player folders</translation>
    </message>
    <message>
        <source>Eigene Musikordner für Power Intervall und Kraft Ausdauer</source>
        <translation>Your own music folders for Power Interval and Strength Endurance</translation>
    </message>
    <message>
        <source>Power Intervall</source>
        <translation>Power Interval</translation>
    </message>
    <message>
        <source>Kraft Ausdauer</source>
        <translation>Strength Endurance</translation>
    </message>
</context>
<context>
    <name>ControlCenterSheet</name>
    <message>
        <source>Startet...</source>
        <translation>Starting...</translation>
    </message>
    <message>
        <source>Server läuft</source>
        <translation>Server running</translation>
    </message>
    <message>
        <source>Server gestoppt</source>
        <translation>Server stopped</translation>
    </message>
    <message>
        <source>Kontrollzentrum</source>
        <translation>Control center</translation>
    </message>
</context>
<context>
    <name>ControlCenterTabSelector</name>
    <message>
        <source>Kontrollzentrum</source>
        <translation>Control center</translation>
    </message>
</context>
<context>
    <name>CountmasterCard</name>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>CountmasterFileTile</name>
    <message>
        <source>Vorhören stoppen</source>
        <translation>Stop preview</translation>
    </message>
    <message>
        <source>Vorhören</source>
        <translation>Preview</translation>
    </message>
</context>
<context>
    <name>CountmasterPickerDialog</name>
    <message>
        <source>Countmaster Datei</source>
        <translation>Countmaster file</translation>
    </message>
    <message>
        <source>Countmaster Ordner durchsuchen</source>
        <translation>Search the Countmaster folder</translation>
    </message>
    <message>
        <source>Keine Dateien im Countmaster-Ordner</source>
        <translation>No files in the Countmaster folder</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CreateClubWorkspaceDialog</name>
    <message>
        <source>Verein anlegen</source>
        <translation>Create club</translation>
    </message>
    <message>
        <source>Vereinsname</source>
        <translation>Club name</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Anlegen</source>
        <translation>Create</translation>
    </message>
</context>
<context>
    <name>CutCaptureAudioSyncDialog</name>
    <message>
        <source>Audio-Synchronisierung</source>
        <translation>Audio sync</translation>
    </message>
    <message>
        <source>Kommt der Ton später als die Zeitleiste, den Wert erhöhen. Für Lautsprecher oder Kabel normalerweise 0 ms verwenden.</source>
        <translation>If the sound comes later than the timeline, increase the value. For speakers or cables, 0 ms is usually right.</translation>
    </message>
    <message>
        <source>0 ms · Direkt</source>
        <translation>0 ms · Direct</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>CutCaptureBar</name>
    <message>
        <source>Endpunkt setzen</source>
        <translation>Set end point</translation>
    </message>
    <message>
        <source>Startpunkt setzen</source>
        <translation>Set start point</translation>
    </message>
    <message>
        <source>Cut wird markiert</source>
        <translation>Cut is being marked</translation>
    </message>
    <message>
        <source>Cut-Markierung bereit</source>
        <translation>Cut marking ready</translation>
    </message>
    <message>
        <source>Startpunkt %1</source>
        <translation>Start point %1</translation>
    </message>
    <message>
        <source>Position im Hauptlied wählen oder Wiedergabe starten</source>
        <translation>Choose a position in the main track or start playback</translation>
    </message>
</context>
<context>
    <name>CutCaptureSideControl</name>
    <message>
        <source>CUT MARKIEREN</source>
        <translation>MARK CUT</translation>
    </message>
    <message>
        <source>ENDPUNKT</source>
        <translation>END POINT</translation>
    </message>
    <message>
        <source>STARTPUNKT</source>
        <translation>START POINT</translation>
    </message>
    <message>
        <source>Start %1 gesetzt</source>
        <translation>Start %1 set</translation>
    </message>
    <message>
        <source>Bereit zum Markieren</source>
        <translation>Ready to mark</translation>
    </message>
</context>
<context>
    <name>CutCaptureToolRail</name>
    <message>
        <source>Werkzeuge</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Audio-Synchronisierung · %1 ms</source>
        <translation>Audio sync · %1 ms</translation>
    </message>
</context>
<context>
    <name>CutContainerCard</name>
    <message>
        <source>Main Player an diesem Cut starten</source>
        <translation>Start the main player at this cut</translation>
    </message>
    <message>
        <source>Cut löschen</source>
        <translation>Delete cut</translation>
    </message>
    <message>
        <source>Während der Wiedergabe nicht verfügbar</source>
        <translation>Not available during playback</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
</context>
<context>
    <name>CutNumberBadge</name>
    <message>
        <source>In der Zeitleiste anzeigen</source>
        <translation>Show in the timeline</translation>
    </message>
</context>
<context>
    <name>CutStudioLandscapePrompt</name>
    <message>
        <source>Cut Studio im Querformat</source>
        <translation>Cut Studio in landscape</translation>
    </message>
    <message>
        <source>Bitte drehe dein Gerät. So bleiben Zeitleiste, Waveform und alle Werkzeuge gut erreichbar.</source>
        <translation>Please rotate your device so the timeline, waveform and all tools stay within reach.</translation>
    </message>
    <message>
        <source>Cut Studio verlassen</source>
        <translation>Leave Cut Studio</translation>
    </message>
</context>
<context>
    <name>CutStudioModeTitle</name>
    <message>
        <source>Cut-Markierung schließen</source>
        <translation>Close cut marking</translation>
    </message>
    <message>
        <source>Cut markieren</source>
        <translation>Mark cut</translation>
    </message>
</context>
<context>
    <name>CutStudioTimeline</name>
    <message>
        <source>ZEITLEISTE</source>
        <translation>TIMELINE</translation>
    </message>
    <message>
        <source>Aus der Zeitleiste herauszoomen</source>
        <translation>Zoom out of the timeline</translation>
    </message>
    <message>
        <source>In die Zeitleiste hineinzoomen</source>
        <translation>Zoom into the timeline</translation>
    </message>
    <message>
        <source>ANALYSE</source>
        <translation>ANALYSIS</translation>
    </message>
    <message>
        <source>WAVEFORM WIRD ANALYSIERT</source>
        <translation>ANALYZING WAVEFORM</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Loslassen zum Springen</source>
        <translation>Release to jump</translation>
    </message>
    <message>
        <source>%1× · NOCH 1</source>
        <translation>%1× · 1 MORE</translation>
    </message>
    <message>
        <source>Erste 1 des 8ers setzen</source>
        <translation>Set the first 1 of the eight-count</translation>
    </message>
    <message>
        <source>Nächste 1 des 8ers setzen</source>
        <translation>Set the next 1 of the eight-count</translation>
    </message>
    <message>
        <source>Letzte 1 zurücknehmen</source>
        <translation>Undo the last 1</translation>
    </message>
    <message>
        <source>Alle 8er entfernen</source>
        <translation>Remove all eight-counts</translation>
    </message>
    <message>
        <source>CUE setzen</source>
        <translation>Set CUE</translation>
    </message>
    <message>
        <source>Zum Cue springen</source>
        <translation>Jump to cue</translation>
    </message>
    <message>
        <source>Cue entfernen</source>
        <translation>Remove cue</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Zum Anfang</source>
        <translation>To the start</translation>
    </message>
    <message>
        <source>Abspielen</source>
        <translation>Play</translation>
    </message>
</context>
<context>
    <name>CutsPanel</name>
    <message>
        <source>Kein Cut angelegt</source>
        <translation>No cut created</translation>
    </message>
</context>
<context>
    <name>EditModeNotice</name>
    <message>
        <source>Bearbeitungsmodus aktiv - Wiedergabe gesperrt</source>
        <translation>Edit mode active - playback locked</translation>
    </message>
</context>
<context>
    <name>EightCountSideControl</name>
    <message>
        <source>8ER-RASTER</source>
        <translation>EIGHT-COUNT GRID</translation>
    </message>
    <message>
        <source>%1 Einsen · %2 s</source>
        <translation>%1 ones · %2 s</translation>
    </message>
    <message>
        <source>%1 Einsen gespeichert</source>
        <translation>%1 ones saved</translation>
    </message>
    <message>
        <source>8ER EINTEILEN</source>
        <translation>COUNT EIGHTS</translation>
    </message>
    <message>
        <source>Erste 1 des 8ers setzen</source>
        <translation>Set the first 1 of the eight-count</translation>
    </message>
    <message>
        <source>Nächste 1 des 8ers setzen</source>
        <translation>Set the next 1 of the eight-count</translation>
    </message>
    <message>
        <source>SETZEN</source>
        <translation>SET</translation>
    </message>
    <message>
        <source>NÄCHSTE 1</source>
        <translation>NEXT 1</translation>
    </message>
    <message>
        <source>Noch kein Raster</source>
        <translation>No grid yet</translation>
    </message>
    <message>
        <source>%1 gespeichert · %2 s</source>
        <translation>%1 saved · %2 s</translation>
    </message>
    <message>
        <source>%1 gespeichert</source>
        <translation>%1 saved</translation>
    </message>
    <message>
        <source>Letzte 1 zurücknehmen</source>
        <translation>Undo the last 1</translation>
    </message>
    <message>
        <source>8er-Raster löschen</source>
        <translation>Delete eight-count grid</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>EmptyTeamLibraryState</name>
    <message>
        <source>Noch keine Teams angelegt</source>
        <translation>No teams created yet</translation>
    </message>
    <message>
        <source>Team erstellen</source>
        <translation>Create team</translation>
    </message>
    <message>
        <source>Team-Paket importieren</source>
        <translation>Import team package</translation>
    </message>
    <message>
        <source>Teams empfangen</source>
        <translation>Receive teams</translation>
    </message>
    <message>
        <source>Später einrichten</source>
        <translation>Set up later</translation>
    </message>
    <message>
        <source>Du kannst jederzeit hier ein Team erstellen oder importieren.</source>
        <translation>You can create or import a team here at any time.</translation>
    </message>
</context>
<context>
    <name>ExtraTrackCutStudioCard</name>
    <message>
        <source>Einspieler</source>
        <translation>Extra track</translation>
    </message>
</context>
<context>
    <name>ExtraTrackDraftRow</name>
    <message>
        <source>z.B. Einmarsch</source>
        <translation>e.g. Entrance</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>ExtraTrackEditor</name>
    <message>
        <source>Einspieler</source>
        <translation>Extra tracks</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Lege zusätzliche Musikstücke wie Einmarsch, Ausmarsch oder Zugabe an.</source>
        <translation>Add extra tracks for sequences such as entrance, exit, or encore.</translation>
    </message>
</context>
<context>
    <name>ExtraTracksCutStudioSection</name>
    <message>
        <source>Einspieler</source>
        <translation>Extra tracks</translation>
    </message>
    <message>
        <source>Einspieler ausblenden</source>
        <translation>Hide extra tracks</translation>
    </message>
    <message>
        <source>Einspieler einblenden</source>
        <translation>Show extra tracks</translation>
    </message>
    <message>
        <source>Noch keine Einspieler angelegt. In den Team-Einstellungen hinzufügen.</source>
        <translation>No extra tracks created yet. Add them in the team settings.</translation>
    </message>
</context>
<context>
    <name>HostNameEditor</name>
    <message>
        <source>Gerätename</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>z.B. Blaue Matte</source>
        <translation>e.g. Blue mat</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>HostTouchPlayerCard</name>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Server startet...</source>
        <translation>Server starting...</translation>
    </message>
    <message>
        <source>Remote-Zugang bereit</source>
        <translation>Remote access ready</translation>
    </message>
    <message>
        <source>Remote-Zugang</source>
        <translation>Remote access</translation>
    </message>
</context>
<context>
    <name>LibraryMenu</name>
    <message>
        <source>Menü schließen</source>
        <translation>Close menu</translation>
    </message>
    <message>
        <source>Power Intervall</source>
        <translation>Power Interval</translation>
    </message>
    <message>
        <source>Kraft Ausdauer</source>
        <translation>Strength Endurance</translation>
    </message>
    <message>
        <source>Kontrollzentrum</source>
        <translation>Control center</translation>
    </message>
    <message>
        <source>Sortieren beenden</source>
        <translation>Finish sorting</translation>
    </message>
    <message>
        <source>Sortieren</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>AN</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>Vollbild</source>
        <translation>Fullscreen</translation>
    </message>
    <message>
        <source>Fernbedienung / Remote</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Teams empfangen</source>
        <translation>Receive teams</translation>
    </message>
    <message>
        <source>Willkommensbildschirm: An</source>
        <translation>Welcome screen: On</translation>
    </message>
    <message>
        <source>Host-Modus</source>
        <translation>Host mode</translation>
    </message>
    <message>
        <source>Fernbedienung</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Server koppeln</source>
        <translation>Pair server</translation>
    </message>
</context>
<context>
    <name>LibraryPanel</name>
    <message>
        <source>Bibliothek</source>
        <translation>Library</translation>
    </message>
</context>
<context>
    <name>MainDeckSeekTimeField</name>
    <message>
        <source>Zu Zeit springen</source>
        <translation>Jump to time</translation>
    </message>
</context>
<context>
    <name>MainProgramEditor</name>
    <message>
        <source>Hauptprogramm %1</source>
        <translation>Main program %1</translation>
    </message>
    <message>
        <source>Programmname</source>
        <translation>Program name</translation>
    </message>
    <message>
        <source>Zweites Programm</source>
        <translation>Second program</translation>
    </message>
    <message>
        <source>z. B. Garde</source>
        <translation>e.g. Guard</translation>
    </message>
    <message>
        <source>z. B. Showtanz</source>
        <translation>e.g. Show dance</translation>
    </message>
    <message>
        <source>Lied auswählen</source>
        <translation>Choose track</translation>
    </message>
</context>
<context>
    <name>MusicSetupSelector</name>
    <message>
        <source>Musik-Setup</source>
        <translation>Music setup</translation>
    </message>
    <message>
        <source>Kompakt</source>
        <translation>Compact</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Extended</translation>
    </message>
</context>
<context>
    <name>NewSegmentButton</name>
    <message>
        <source>Neuen Cut anlegen</source>
        <translation>Create a new cut</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
</context>
<context>
    <name>NoOutputOverlay</name>
    <message>
        <source>Zur Zeit keine Ausgabe</source>
        <translation>No output at the moment</translation>
    </message>
    <message>
        <source>Lautstärke ist auf 0%</source>
        <translation>Volume is at 0%</translation>
    </message>
</context>
<context>
    <name>PlayerFolderRow</name>
    <message>
        <source>Standardordner</source>
        <translation>Default folder</translation>
    </message>
    <message>
        <source>Ordner</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Standardordner nutzen</source>
        <translation>Use the default folder</translation>
    </message>
</context>
<context>
    <name>PlayerPanel</name>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>PowerControlOverlay</name>
    <message>
        <source>PC herunterfahren?</source>
        <translation>Shut down PC?</translation>
    </message>
    <message>
        <source>Tenvaro fährt diesen Host in %1 Sekunden automatisch herunter.</source>
        <translation>Tenvaro will shut down this host automatically in %1 seconds.</translation>
    </message>
    <message>
        <source>Ausgelöst von %1. Bitte bestätigen, neu starten oder abbrechen.</source>
        <translation>Triggered by %1. Please confirm, restart or cancel.</translation>
    </message>
    <message>
        <source>Bitte bestätige, dass dieser PC heruntergefahren werden soll.</source>
        <translation>Please confirm that this PC should shut down.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Neustart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Runterfahren</source>
        <translation>Shut down</translation>
    </message>
</context>
<context>
    <name>QrCard</name>
    <message>
        <source>Scannen zum Verbinden</source>
        <translation>Scan to connect</translation>
    </message>
</context>
<context>
    <name>RemoteAccessDialog</name>
    <message>
        <source>Remote-Zugang</source>
        <translation>Remote access</translation>
    </message>
    <message>
        <source>Remote-Zugang ist bereit</source>
        <translation>Remote access is ready</translation>
    </message>
    <message>
        <source>Nur dieses Gerät steuert die Musik</source>
        <translation>Only this device controls the music</translation>
    </message>
    <message>
        <source>Andere Geräte können sich über den QR-Code verbinden.</source>
        <translation>Other devices can connect using the QR code.</translation>
    </message>
    <message>
        <source>Öffne den Zugang, wenn ein zweites Gerät steuern soll.</source>
        <translation>Open remote access when a second device needs to control playback.</translation>
    </message>
    <message>
        <source>Remote-Zugang beenden</source>
        <translation>Stop remote access</translation>
    </message>
    <message>
        <source>Zugang startet...</source>
        <translation>Starting access...</translation>
    </message>
    <message>
        <source>Remote-Zugang öffnen</source>
        <translation>Open remote access</translation>
    </message>
    <message>
        <source>Vozad Idod synchron</source>
        <translation>Vozad Idod in sync</translation>
    </message>
    <message>
        <source>Vozad Idod verbunden</source>
        <translation>Vozad Idod connected</translation>
    </message>
    <message>
        <source>Vozad Idod überträgt Daten</source>
        <translation>Vozad Idod is transferring data</translation>
    </message>
    <message>
        <source>Vozad Idod: Entscheidung offen</source>
        <translation>Vozad Idod: decision pending</translation>
    </message>
    <message>
        <source>Scannen zum Verbinden</source>
        <translation>Scan to connect</translation>
    </message>
    <message>
        <source>1 Remote verbunden</source>
        <translation>1 remote connected</translation>
    </message>
    <message>
        <source>%1 Remotes verbunden</source>
        <translation>%1 remotes connected</translation>
    </message>
    <message>
        <source>Warte auf Remote...</source>
        <translation>Waiting for a remote...</translation>
    </message>
    <message>
        <source>QR-Code noch nicht verfügbar</source>
        <translation>QR code not available yet</translation>
    </message>
    <message>
        <source>Der Server konnte auf diesem Gerät noch nicht gestartet werden.</source>
        <translation>The server could not be started on this device yet.</translation>
    </message>
</context>
<context>
    <name>RemoteConnectView</name>
    <message>
        <source>Server verbinden</source>
        <translation>Connect server</translation>
    </message>
    <message>
        <source>QR-Code scannen oder einen bekannten Server auswählen.</source>
        <translation>Scan a QR code or choose a known server.</translation>
    </message>
    <message>
        <source>Remote-Name wird beim Verbinden abgefragt</source>
        <translation>The remote&apos;s name is asked for when connecting</translation>
    </message>
    <message>
        <source>QR-Code scannen</source>
        <translation>Scan QR code</translation>
    </message>
    <message>
        <source>Zuletzt: %1</source>
        <translation>Last: %1</translation>
    </message>
    <message>
        <source>Serveradresse</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Mit Adresse verbinden</source>
        <translation>Connect with address</translation>
    </message>
    <message>
        <source>Zum Musik abspielen / Server</source>
        <translation>Play music / server</translation>
    </message>
</context>
<context>
    <name>RemoteDevicesDialog</name>
    <message>
        <source>Verbundene Remotes</source>
        <translation>Connected remotes</translation>
    </message>
    <message>
        <source>Noch keine Remotes verbunden.</source>
        <translation>No remotes connected yet.</translation>
    </message>
    <message>
        <source>Als Master</source>
        <translation>Make master</translation>
    </message>
    <message>
        <source>Doppelklick: Live-IP prüfen</source>
        <translation>Double-click: check live IP</translation>
    </message>
</context>
<context>
    <name>RemoteLibraryPanel</name>
    <message>
        <source>Bibliothek</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Keine Teams geladen</source>
        <translation>No teams loaded</translation>
    </message>
</context>
<context>
    <name>RemoteMenu</name>
    <message>
        <source>Server wechseln</source>
        <translation>Switch server</translation>
    </message>
    <message>
        <source>Remote-Menü</source>
        <translation>Remote menu</translation>
    </message>
    <message>
        <source>Power Intervall</source>
        <translation>Power Interval</translation>
    </message>
    <message>
        <source>Kraft Ausdauer</source>
        <translation>Strength Endurance</translation>
    </message>
    <message>
        <source>Kontrollzentrum</source>
        <translation>Control center</translation>
    </message>
</context>
<context>
    <name>RemoteNameDialog</name>
    <message>
        <source>Remote benennen</source>
        <translation>Name this remote</translation>
    </message>
    <message>
        <source>Gib diesem Gerät einen Namen, damit es am Server eindeutig angezeigt wird.</source>
        <translation>Give this device a name so the server can tell it apart.</translation>
    </message>
    <message>
        <source>Remote-Name</source>
        <translation>Remote name</translation>
    </message>
    <message>
        <source>z.B. Tablet Trainer 1</source>
        <translation>e.g. Coach tablet 1</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>RemotePlayerPanel</name>
    <message>
        <source>Stage Player am Server öffnen</source>
        <translation>Open Stage Player on the server</translation>
    </message>
</context>
<context>
    <name>RemotePowerDialog</name>
    <message>
        <source>PC herunterfahren</source>
        <translation>Shut down PC</translation>
    </message>
    <message>
        <source>Diese Anzeige wird gleichzeitig am Server-PC angezeigt.</source>
        <translation>This notice is shown on the server PC at the same time.</translation>
    </message>
    <message>
        <source>Herunterfahren</source>
        <translation>Shut down</translation>
    </message>
    <message>
        <source>Neustart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RemoteServerScannerPage</name>
    <message>
        <source>Zurück</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Mit dem Tenvaro-Server verbinden</source>
        <translation>Connect to the Tenvaro server</translation>
    </message>
    <message>
        <source>Server-Adresse manuell eingeben.</source>
        <translation>Enter the server address manually.</translation>
    </message>
</context>
<context>
    <name>RemoteStandaloneTeamsDialog</name>
    <message>
        <source>Später</source>
        <translation>Later</translation>
    </message>
</context>
<context>
    <name>SeasonArchiveConfirmDialog</name>
    <message>
        <source>Neue Saison</source>
        <translation>New season</translation>
    </message>
    <message>
        <source>Hauptlied, Einspieler und Cuts werden als ZIP archiviert und anschließend aus der aktuellen Saison entfernt. Countmaster bleibt erhalten.</source>
        <translation>The main track, extra tracks, and cuts are archived as a ZIP file and then removed from the current season. Countmaster is retained.</translation>
    </message>
    <message>
        <source>Zu archivierende Saison</source>
        <translation>Season to archive</translation>
    </message>
    <message>
        <source>Bestätigung</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Saison archivieren</source>
        <translation>Archive season</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SeasonHistoryDialog</name>
    <message>
        <source>Saisonarchiv: %1</source>
        <translation>Season archive: %1</translation>
    </message>
    <message>
        <source>Für dieses Team gibt es noch kein Saisonarchiv.</source>
        <translation>There is no season archive for this team yet.</translation>
    </message>
    <message>
        <source>Wieder hochladen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Archiv löschen</source>
        <translation>Delete archive</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>SendTeamsDialog</name>
    <message>
        <source>Teams senden</source>
        <translation>Send teams</translation>
    </message>
    <message>
        <source>Adresse kopieren</source>
        <translation>Copy address</translation>
    </message>
</context>
<context>
    <name>SpecialOverlay</name>
    <message>
        <source>POWER INTERVALL</source>
        <translation>POWER INTERVAL</translation>
    </message>
    <message>
        <source>KRAFT AUSDAUER</source>
        <translation>STRENGTH ENDURANCE</translation>
    </message>
    <message>
        <source>KEINE AUDIODATEIEN GEFUNDEN</source>
        <translation>NO AUDIO FILES FOUND</translation>
    </message>
    <message>
        <source>TRAINING LÄUFT...</source>
        <translation>TRAINING RUNNING...</translation>
    </message>
    <message>
        <source>BEREIT</source>
        <translation>READY</translation>
    </message>
    <message>
        <source>Wähle im Kontrollzentrum einen Ordner mit Musikdateien aus.</source>
        <translation>Choose a folder with music files in the control center.</translation>
    </message>
    <message>
        <source>Lied auswählen</source>
        <translation>Choose track</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>StageLinkNoticeDialog</name>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>StageLinkPairingDialog</name>
    <message>
        <source>Stage-Link-Host gefunden</source>
        <translation>Vozad Idod host found</translation>
    </message>
    <message>
        <source>Möchtest du dich mit %1 (%2) verbinden? &apos;Verbinden&apos; gilt bis zum nächsten App-Start. &apos;Wenn verfügbar verbinden&apos; verbindet diesen Host künftig automatisch; unter Vozad Idod kannst du das wieder aufheben.</source>
        <translation>Connect to %1 (%2)? &apos;Connect&apos; lasts until the next app start. &apos;Connect when available&apos; reconnects to this host automatically; you can remove it again under Vozad Idod.</translation>
    </message>
    <message>
        <source>Wenn verfügbar verbinden</source>
        <translation>Connect when available</translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>StageLinkPeerEditor</name>
    <message>
        <source>Abgleich vorhandener Teams zwischen nativen Geräten</source>
        <translation>Synchronize existing teams between native devices</translation>
    </message>
    <message>
        <source>Partner-Server</source>
        <translation>Partner server</translation>
    </message>
    <message>
        <source>Gerät hinzufügen</source>
        <translation>Add device</translation>
    </message>
    <message>
        <source>Jetzt synchronisieren</source>
        <translation>Sync now</translation>
    </message>
    <message>
        <source>Teams auswählen</source>
        <translation>Select teams</translation>
    </message>
    <message>
        <source>Alle trennen</source>
        <translation>Disconnect all</translation>
    </message>
    <message>
        <source>Neue Teams werden nie automatisch übertragen. Cuts vorhandener Teams werden abgeglichen; neuere Lieder werden erst nach deiner Bestätigung übernommen.</source>
        <translation>New teams are never transferred automatically. Cuts of existing teams are synchronized; newer tracks are imported only after your confirmation.</translation>
    </message>
</context>
<context>
    <name>StageLinkSongOffersDialog</name>
    <message>
        <source>Diese Dateien unterscheiden sich inhaltlich von den lokalen Versionen:</source>
        <translation>These files differ in content from the local versions:</translation>
    </message>
    <message>
        <source>Eigene Versionen behalten</source>
        <translation>Keep my versions</translation>
    </message>
    <message>
        <source>Später (10 Min.)</source>
        <translation>Later (10 min)</translation>
    </message>
</context>
<context>
    <name>StagePlayerGuidePage</name>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Neu starten</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Finish</translation>
    </message>
</context>
<context>
    <name>StartupIntroOverlay</name>
    <message>
        <source>Lautsprecher-Test</source>
        <translation>Speaker test</translation>
    </message>
    <message>
        <source>Überspringen</source>
        <translation>Skip</translation>
    </message>
</context>
<context>
    <name>TeamCategoryDialog</name>
    <message>
        <source>Team bearbeiten</source>
        <translation>Edit team</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Teamdaten</source>
        <translation>Team data</translation>
    </message>
    <message>
        <source>Teamname</source>
        <translation>Team name</translation>
    </message>
    <message>
        <source>Verein</source>
        <translation>Club</translation>
    </message>
    <message>
        <source>Kategorie</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Musik</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>Aktionen</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Icon wählen</source>
        <translation>Choose icon</translation>
    </message>
    <message>
        <source>Noch nicht verbunden</source>
        <translation>Not connected yet</translation>
    </message>
    <message>
        <source>Saison &amp; Archiv</source>
        <translation>Season &amp; archive</translation>
    </message>
    <message>
        <source>Aktuelle Saison</source>
        <translation>Current season</translation>
    </message>
    <message>
        <source>Neue Saison</source>
        <translation>New season</translation>
    </message>
    <message>
        <source>Musik und Cuts sicher archivieren</source>
        <translation>Archive music and cuts safely</translation>
    </message>
    <message>
        <source>Saisonarchiv</source>
        <translation>Season archive</translation>
    </message>
    <message>
        <source>Team teilen</source>
        <translation>Share team</translation>
    </message>
    <message>
        <source>Teamdaten per QR senden</source>
        <translation>Send team data by QR code</translation>
    </message>
    <message>
        <source>QR-Code mit einem anderen Gerät öffnen, um dieses Team zu übernehmen.</source>
        <translation>Open the QR code with another device to import this team.</translation>
    </message>
</context>
<context>
    <name>TeamDeleteConfirmDialog</name>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Team löschen</source>
        <translation>Delete team</translation>
    </message>
    <message>
        <source>Dieses Team und die zugehörige Datei werden entfernt. Zum Bestätigen bitte %1 eingeben.</source>
        <translation>This team and its associated file will be removed. Enter %1 to confirm.</translation>
    </message>
    <message>
        <source>Bestätigung</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Endgültig löschen</source>
        <translation>Delete permanently</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TeamImportPreviewDialog</name>
    <message>
        <source>Team-Paket importieren?</source>
        <translation>Import team package?</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Aktualisiert</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Musik</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>Bestehende Teams mit gleicher ID und Musikdateien mit gleichem Pfad werden ersetzt. Vor dem Import wird automatisch eine lokale Sicherung erstellt.</source>
        <translation>Existing teams with the same ID and music files with the same path will be replaced. A local backup is created automatically before the import.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
</context>
<context>
    <name>TeamListRow</name>
    <message>
        <source>Nicht auf diesem Gerät</source>
        <translation>Not on this device</translation>
    </message>
</context>
<context>
    <name>TimeField</name>
    <message>
        <source>Ohne Ende</source>
        <translation>No end</translation>
    </message>
</context>
<context>
    <name>TvnAccountSettingsPage</name>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Konto &amp; Vereine</source>
        <translation>Account &amp; clubs</translation>
    </message>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Tenvaro-Webseite öffnen</source>
        <translation>Open Tenvaro website</translation>
    </message>
    <message>
        <source>Account auf der Webseite erstellen</source>
        <translation>Create an account on the website</translation>
    </message>
    <message>
        <source>Datenschutz &amp; Konto</source>
        <translation>Privacy &amp; account</translation>
    </message>
    <message>
        <source>Datenschutzerklärung</source>
        <translation>Privacy policy</translation>
    </message>
    <message>
        <source>Impressum</source>
        <translation>Legal notice</translation>
    </message>
    <message>
        <source>Kontolöschung anfragen</source>
        <translation>Request account deletion</translation>
    </message>
    <message>
        <source>Account-Dienst</source>
        <translation>Account service</translation>
    </message>
    <message>
        <source>Erneut prüfen</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Vereinskonten</source>
        <translation>Club accounts</translation>
    </message>
    <message>
        <source>Vereinskonten sind auf diesem Computer nicht eingerichtet.</source>
        <translation>Club accounts are not set up on this computer.</translation>
    </message>
    <message>
        <source>Alles andere funktioniert ohne Konto: Teams, Musik, Cuts, Stage Player, Fernbedienungen und der Abgleich mit anderen Computern im Netz.</source>
        <translation>Everything else works without an account: teams, music, cuts, Stage Player, remotes and syncing with other computers on the network.</translation>
    </message>
    <message>
        <source>Erneut geprüft um %1: Der Account-Dienst ist weiterhin nicht erreichbar.</source>
        <translation>Checked again at %1: the account service is still unreachable.</translation>
    </message>
</context>
<context>
    <name>TvnLanguageMenuButton</name>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>TvnRoleSelectionPage</name>
    <message>
        <source>Wie möchtest du dieses Gerät nutzen?</source>
        <translation>How would you like to use this device?</translation>
    </message>
    <message>
        <source>Wähle den Startmodus. Du kannst das später ändern.</source>
        <translation>Choose the startup mode. You can change it later.</translation>
    </message>
    <message>
        <source>Musik abspielen</source>
        <translation>Play music</translation>
    </message>
    <message>
        <source>Dieses Gerät ist der Player.</source>
        <translation>This device is the player.</translation>
    </message>
    <message>
        <source>Auswählen</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Fernbedienung</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Dieses Gerät steuert einen Player.</source>
        <translation>This device controls a player.</translation>
    </message>
    <message>
        <source>Teams und Cuts können später in beiden Modi vorbereitet und synchronisiert werden.</source>
        <translation>Teams and cuts can be prepared and synchronized later in either mode.</translation>
    </message>
    <message>
        <source>Auswahl auf diesem Gerät merken</source>
        <translation>Remember selection on this device</translation>
    </message>
    <message>
        <source>Aus lassen: Beim nächsten Neustart wieder fragen.</source>
        <translation>Leave off to ask again on the next startup.</translation>
    </message>
</context>
<context>
    <name>TvnServerSelectionPage</name>
    <message>
        <source>Zurück</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Server wechseln</source>
        <translation>Switch server</translation>
    </message>
    <message>
        <source>Wähle einen Server im lokalen Netzwerk. Die bisherige Verbindung bleibt bis zum erfolgreichen Wechsel bestehen.</source>
        <translation>Choose a server on the local network. The current connection stays active until the switch succeeds.</translation>
    </message>
    <message>
        <source>Erneut suchen</source>
        <translation>Search again</translation>
    </message>
    <message>
        <source>QR-Code scannen</source>
        <translation>Scan QR code</translation>
    </message>
    <message>
        <source>Server-Adresse manuell eingeben</source>
        <translation>Enter server address manually</translation>
    </message>
</context>
<context>
    <name>TvnTeamCreateDialog</name>
    <message>
        <source>Neues Team</source>
        <translation>New team</translation>
    </message>
    <message>
        <source>Verein</source>
        <translation>Club</translation>
    </message>
    <message>
        <source>Teamname</source>
        <translation>Team name</translation>
    </message>
    <message>
        <source>Kategorie</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Lied wählen</source>
        <translation>Choose track</translation>
    </message>
    <message>
        <source>Noch kein Lied ausgewählt</source>
        <translation>No track selected yet</translation>
    </message>
    <message>
        <source>Icon wählen</source>
        <translation>Choose icon</translation>
    </message>
    <message>
        <source>Noch nicht verbunden</source>
        <translation>Not connected yet</translation>
    </message>
    <message>
        <source>Team anlegen</source>
        <translation>Create team</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Lied</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Zum Anlegen fehlt noch: %1</source>
        <translation>Still missing to create the team: %1</translation>
    </message>
</context>
<context>
    <name>TvnTimeRangeWheelPicker</name>
    <message>
        <source>Cut-Zeiten wählen für: </source>
        <translation>Choose cut times for: </translation>
    </message>
    <message>
        <source>Cut-Zeiten wählen</source>
        <translation>Choose cut times</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>TvnTimeWheelPicker</name>
    <message>
        <source>Zeit wählen</source>
        <translation>Choose time</translation>
    </message>
    <message>
        <source>Ohne Ende</source>
        <translation>No end</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>WorkspaceMemberRow</name>
    <message>
        <source>%1 (du)</source>
        <translation>%1 (you)</translation>
    </message>
</context>
<context>
    <name>account_service</name>
    <message>
        <source>Anmeldung erfolgreich.</source>
        <translation>Signed in.</translation>
    </message>
    <message>
        <source>Apple-Anmeldung wurde im Browser geöffnet.</source>
        <translation>Apple sign-in was opened in the browser.</translation>
    </message>
    <message>
        <source>Apple-Anmeldung konnte nicht geöffnet werden.</source>
        <translation>Apple sign-in could not be opened.</translation>
    </message>
    <message>
        <source>Google-Anmeldung wurde im Browser geöffnet.</source>
        <translation>Google sign-in was opened in the browser.</translation>
    </message>
    <message>
        <source>Google-Anmeldung konnte nicht geöffnet werden.</source>
        <translation>Google sign-in could not be opened.</translation>
    </message>
    <message>
        <source>Apple-Verknüpfung wurde im Browser geöffnet.</source>
        <translation>Apple linking was opened in the browser.</translation>
    </message>
    <message>
        <source>Apple-Verknüpfung konnte nicht geöffnet werden.</source>
        <translation>Apple linking could not be opened.</translation>
    </message>
    <message>
        <source>Google-Verknüpfung wurde im Browser geöffnet.</source>
        <translation>Google linking was opened in the browser.</translation>
    </message>
    <message>
        <source>Google-Verknüpfung konnte nicht geöffnet werden.</source>
        <translation>Google linking could not be opened.</translation>
    </message>
    <message>
        <source>Falls ein Account besteht, wurde eine Rücksetzmail versendet.</source>
        <translation>If an account exists, a reset email has been sent.</translation>
    </message>
    <message>
        <source>Das Passwort wurde geändert.</source>
        <translation>The password was changed.</translation>
    </message>
    <message>
        <source>%1 wurde hinzugefügt.</source>
        <translation>%1 was added.</translation>
    </message>
</context>
<context>
    <name>account_settings_page_state</name>
    <message>
        <source>Nicht verfügbar.</source>
        <translation>Unavailable.</translation>
    </message>
    <message>
        <source>Webseite konnte nicht geöffnet werden.</source>
        <translation>The website could not be opened.</translation>
    </message>
    <message>
        <source>Account-Aktion fehlgeschlagen: </source>
        <translation>Account action failed: </translation>
    </message>
    <message>
        <source>Bitte eine gültige E-Mail eingeben.</source>
        <translation>Please enter a valid email address.</translation>
    </message>
    <message>
        <source>Rücksetzmail konnte nicht versendet werden: </source>
        <translation>The reset email could not be sent: </translation>
    </message>
    <message>
        <source>Apple-Anmeldung fehlgeschlagen: </source>
        <translation>Apple sign-in failed: </translation>
    </message>
    <message>
        <source>Google-Anmeldung fehlgeschlagen: </source>
        <translation>Google sign-in failed: </translation>
    </message>
    <message>
        <source>Apple-Verknüpfung fehlgeschlagen: </source>
        <translation>Apple linking failed: </translation>
    </message>
    <message>
        <source>Google-Verknüpfung fehlgeschlagen: </source>
        <translation>Google linking failed: </translation>
    </message>
    <message>
        <source>Abgemeldet.</source>
        <translation>Signed out.</translation>
    </message>
    <message>
        <source>Abmelden fehlgeschlagen: </source>
        <translation>Signing out failed: </translation>
    </message>
    <message>
        <source>Verein konnte nicht angelegt werden: </source>
        <translation>The club could not be created: </translation>
    </message>
    <message>
        <source>Zugang konnte nicht hinzugefügt werden: </source>
        <translation>The access could not be added: </translation>
    </message>
    <message>
        <source>Passwort konnte nicht geändert werden: </source>
        <translation>The password could not be changed: </translation>
    </message>
</context>
<context>
    <name>account_texts</name>
    <message>
        <source>Bitte eine gültige E-Mail eingeben.</source>
        <translation>Please enter a valid email address.</translation>
    </message>
    <message>
        <source>Mindestens 10 Zeichen erforderlich.</source>
        <translation>At least 10 characters are required.</translation>
    </message>
    <message>
        <source>Die Passwörter stimmen nicht überein.</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>Inhaber</source>
        <translation>Owner</translation>
    </message>
    <message>
        <source>Techniker</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>Lesen</source>
        <translation>Read only</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>E-Mail oder Passwort ist nicht korrekt.</source>
        <translation>Email or password is incorrect.</translation>
    </message>
    <message>
        <source>Bitte zuerst die E-Mail-Adresse bestätigen.</source>
        <translation>Please confirm your email address first.</translation>
    </message>
    <message>
        <source>Groß-, Kleinbuchstaben und eine Zahl erforderlich.</source>
        <translation>Upper-case and lower-case letters and a number are required.</translation>
    </message>
    <message>
        <source>Für diese E-Mail besteht noch kein Tenvaro-Konto.</source>
        <translation>There is no Tenvaro account for this email yet.</translation>
    </message>
    <message>
        <source>Die Person muss ihre E-Mail-Adresse zuerst bestätigen.</source>
        <translation>This person must confirm their email address first.</translation>
    </message>
    <message>
        <source>Diese Person gehört bereits zum Verein.</source>
        <translation>This person already belongs to the club.</translation>
    </message>
    <message>
        <source>Für diesen Verein sind bereits zwei Verwaltungszugänge vergeben.</source>
        <translation>This club already has two admin accesses.</translation>
    </message>
    <message>
        <source>Nur der Vereinsinhaber darf Administratoren hinzufügen.</source>
        <translation>Only the club owner may add administrators.</translation>
    </message>
    <message>
        <source>Nur Inhaber oder Administratoren dürfen Zugänge hinzufügen.</source>
        <translation>Only owners or administrators may add access.</translation>
    </message>
    <message>
        <source>Zugang konnte nicht hinzugefügt werden: %1</source>
        <translation>Access could not be added: %1</translation>
    </message>
    <message>
        <source>Ohne Vereinskonto</source>
        <translation>No club account</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Vereinskonten sind auf diesem Computer nicht eingerichtet.</source>
        <translation>Club accounts are not set up on this computer.</translation>
    </message>
    <message>
        <source>Verwalten</source>
        <translation>Manage</translation>
    </message>
    <message>
        <source>Account wird geprüft</source>
        <translation>Checking account</translation>
    </message>
    <message>
        <source>Prüfen</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Account-Status wird geladen</source>
        <translation>Loading account status</translation>
    </message>
    <message>
        <source>Account offline</source>
        <translation>Account offline</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Angemeldet, Account-Daten momentan nicht erreichbar</source>
        <translation>Signed in, account data currently unreachable</translation>
    </message>
    <message>
        <source>Angemeldet</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>Angemeldet: %1</source>
        <translation>Signed in: %1</translation>
    </message>
    <message>
        <source>Account verwalten</source>
        <translation>Manage account</translation>
    </message>
    <message>
        <source>Angemeldet als %1</source>
        <translation>Signed in as %1</translation>
    </message>
    <message>
        <source>Nicht angemeldet</source>
        <translation>Not signed in</translation>
    </message>
    <message>
        <source>Anmelden</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Account öffnen und anmelden</source>
        <translation>Open the account page and sign in</translation>
    </message>
    <message>
        <source>Account nicht verfügbar</source>
        <translation>Account unavailable</translation>
    </message>
    <message>
        <source>Account-Dienst nicht verfügbar</source>
        <translation>Account service unavailable</translation>
    </message>
    <message>
        <source>Lesezugang</source>
        <translation>Read-only access</translation>
    </message>
</context>
<context>
    <name>cut_studio</name>
    <message>
        <source>Cut löschen?</source>
        <translation>Delete cut?</translation>
    </message>
    <message>
        <source>Dieser Cut wird aus der aktuellen Liste entfernt.</source>
        <translation>This cut will be removed from the current list.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Zum Setzen hinter die letzte 1 springen</source>
        <translation>Jump past the last 1 to set it</translation>
    </message>
    <message>
        <source>Wiedergabe konnte nicht gestartet werden</source>
        <translation>Playback could not be started</translation>
    </message>
    <message>
        <source>Der Cut-Start liegt außerhalb des Liedes.</source>
        <translation>The cut start lies outside the track.</translation>
    </message>
    <message>
        <source>Das Cut-Ende muss nach dem Start liegen.</source>
        <translation>The cut end must come after the start.</translation>
    </message>
    <message>
        <source>Cut %1 wurde angelegt</source>
        <translation>Cut %1 created</translation>
    </message>
</context>
<context>
    <name>host_boot</name>
    <message>
        <source>Tenvaro wird vorbereitet...</source>
        <translation>Preparing Tenvaro...</translation>
    </message>
    <message>
        <source>Lade Teamdaten...</source>
        <translation>Loading team data...</translation>
    </message>
    <message>
        <source>Runtime wird gesucht...</source>
        <translation>Looking for the runtime...</translation>
    </message>
    <message>
        <source>Server wird gestartet...</source>
        <translation>Starting the server...</translation>
    </message>
    <message>
        <source>Teamdaten werden geladen...</source>
        <translation>Loading team data...</translation>
    </message>
    <message>
        <source>Tenvaro ist bereit</source>
        <translation>Tenvaro is ready</translation>
    </message>
    <message>
        <source>Keine Teamdaten gefunden</source>
        <translation>No team data found</translation>
    </message>
    <message>
        <source>Teamdaten fehlerhaft</source>
        <translation>Team data damaged</translation>
    </message>
</context>
<context>
    <name>host_flows</name>
    <message>
        <source>Bitte einen Teamnamen eingeben.</source>
        <translation>Please enter a team name.</translation>
    </message>
    <message>
        <source>Countmaster-Lied geladen und bereit: %1</source>
        <translation>Countmaster track loaded and ready: %1</translation>
    </message>
</context>
<context>
    <name>host_keyboard</name>
    <message>
        <source>F5 erkannt: Server wird neu gestartet...</source>
        <translation>F5 detected: restarting the server...</translation>
    </message>
</context>
<context>
    <name>host_screens</name>
    <message>
        <source>Cut-Aufnahme zuerst beenden</source>
        <translation>Finish the cut capture first</translation>
    </message>
</context>
<context>
    <name>legacy_import</name>
    <message>
        <source>Alten Tenvaro-Ordner auswählen</source>
        <translation>Choose old Tenvaro folder</translation>
    </message>
    <message>
        <source>%1 alte Teams importiert</source>
        <translation>%1 old teams imported</translation>
    </message>
    <message>
        <source>%1 Musikdateien wurden im alten Ordner nicht gefunden.</source>
        <translation>%1 music files were not found in the old folder.</translation>
    </message>
    <message>
        <source>Legacy-Import fehlgeschlagen: %1</source>
        <translation>Legacy import failed: %1</translation>
    </message>
</context>
<context>
    <name>local_state_store</name>
    <message>
        <source>Lokale Daten nicht lesbar – keine Sicherung gefunden</source>
        <translation>Local data unreadable – no backup found</translation>
    </message>
</context>
<context>
    <name>main_deck</name>
    <message>
        <source>BITTE WÄHLEN</source>
        <translation>PLEASE SELECT</translation>
    </message>
    <message>
        <source>Hauptlied</source>
        <translation>Main track</translation>
    </message>
    <message>
        <source>Bereit</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Warte auf Remote...</source>
        <translation>Waiting for a remote...</translation>
    </message>
    <message>
        <source>1 Remote verbunden</source>
        <translation>1 remote connected</translation>
    </message>
    <message>
        <source>%1 Remotes verbunden</source>
        <translation>%1 remotes connected</translation>
    </message>
    <message>
        <source>Vozad Idod überträgt Daten</source>
        <translation>Vozad Idod is transferring data</translation>
    </message>
    <message>
        <source>Vozad Idod synchron</source>
        <translation>Vozad Idod in sync</translation>
    </message>
    <message>
        <source>Vozad Idod verbunden</source>
        <translation>Vozad Idod connected</translation>
    </message>
    <message>
        <source>Vozad Idod: Entscheidung offen</source>
        <translation>Vozad Idod: decision pending</translation>
    </message>
    <message>
        <source>Vozad Idod teilweise verbunden</source>
        <translation>Vozad Idod partly connected</translation>
    </message>
    <message>
        <source>Vozad Idod wartet auf Übertragung</source>
        <translation>Vozad Idod waiting to transfer</translation>
    </message>
    <message>
        <source>Vozad Idod sucht Server</source>
        <translation>Vozad Idod looking for servers</translation>
    </message>
    <message>
        <source>Vozad Idod wartet auf Playback-Ende</source>
        <translation>Vozad Idod waiting for playback to end</translation>
    </message>
    <message>
        <source>Vozad Idod nicht erreichbar</source>
        <translation>Vozad Idod unreachable</translation>
    </message>
    <message>
        <source>Vozad Idod getrennt</source>
        <translation>Vozad Idod disconnected</translation>
    </message>
    <message>
        <source>Vozad Idod: %1</source>
        <translation>Vozad Idod: %1</translation>
    </message>
    <message>
        <source>Läuft</source>
        <translation>Playing</translation>
    </message>
</context>
<context>
    <name>main_track_warmup</name>
    <message>
        <source>Lied wird einmalig vorbereitet und startet danach automatisch</source>
        <translation>The track is prepared once and then starts automatically</translation>
    </message>
</context>
<context>
    <name>peer_heartbeat</name>
    <message>
        <source>Nicht verbunden</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Bereit</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Synchron</source>
        <translation>Synced</translation>
    </message>
    <message>
        <source>Teilweise erreichbar</source>
        <translation>Partially reachable</translation>
    </message>
    <message>
        <source>Nicht erreichbar</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>Entscheidung offen</source>
        <translation>Decision pending</translation>
    </message>
    <message>
        <source>Warteschlange</source>
        <translation>Queued</translation>
    </message>
</context>
<context>
    <name>peer_list_model</name>
    <message>
        <source>Dieses Gerät ist bei %1 nicht gekoppelt</source>
        <translation>This device is not paired with %1</translation>
    </message>
</context>
<context>
    <name>remote_access</name>
    <message>
        <source>Server läuft nicht</source>
        <translation>Server is not running</translation>
    </message>
    <message>
        <source>QR-IP aktualisiert</source>
        <translation>QR IP updated</translation>
    </message>
    <message>
        <source>QR-IP geprüft</source>
        <translation>QR IP checked</translation>
    </message>
</context>
<context>
    <name>remote_actions</name>
    <message>
        <source>Nur das Master-Remote darf diese Aktion ausführen.</source>
        <translation>Only the master remote may perform this action.</translation>
    </message>
</context>
<context>
    <name>remote_control_center</name>
    <message>
        <source>Teams werden am Server angelegt.</source>
        <translation>Teams are created on the server.</translation>
    </message>
    <message>
        <source>Team-Bearbeitung läuft über den Server.</source>
        <translation>Teams are edited on the server.</translation>
    </message>
    <message>
        <source>Team-Löschen läuft über den Server.</source>
        <translation>Teams are deleted on the server.</translation>
    </message>
    <message>
        <source>Der Saisonwechsel wird direkt am Server gestartet.</source>
        <translation>A new season is started on the server itself.</translation>
    </message>
    <message>
        <source>Das Saisonarchiv ist direkt am Server verfügbar.</source>
        <translation>The season archive is available on the server itself.</translation>
    </message>
    <message>
        <source>Legacy-Import ist am Server verfügbar.</source>
        <translation>Legacy import is available on the server.</translation>
    </message>
    <message>
        <source>Server ist verbunden</source>
        <translation>Server is connected</translation>
    </message>
    <message>
        <source>Server-Stop ist auf Remote deaktiviert.</source>
        <translation>Stopping the server is disabled on a remote.</translation>
    </message>
    <message>
        <source>Sync Debug öffnet am Server.</source>
        <translation>Sync debug opens on the server.</translation>
    </message>
</context>
<context>
    <name>remote_edits</name>
    <message>
        <source>Cut löschen?</source>
        <translation>Delete cut?</translation>
    </message>
    <message>
        <source>Dieser Cut wird auf dem Host entfernt.</source>
        <translation>This cut will be removed on the host.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>remote_flows</name>
    <message>
        <source>Bitte die Wiedergabe oder Cut-Aufnahme am bisherigen Server zuerst beenden.</source>
        <translation>Please stop playback or cut capture on the current server first.</translation>
    </message>
</context>
<context>
    <name>remote_page_view</name>
    <message>
        <source>Verbunden mit %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <source>Momentan keine Verbindung zum Server</source>
        <translation>No connection to the server right now</translation>
    </message>
</context>
<context>
    <name>remote_registry</name>
    <message>
        <source>Standalone - Musik wird auf diesem Gerät abgespielt</source>
        <translation>Standalone - music plays on this device</translation>
    </message>
    <message>
        <source>Server gestartet - Remote-Zugang bereit</source>
        <translation>Server started - remote access ready</translation>
    </message>
    <message>
        <source>Server gestartet - 1 Remote verbunden</source>
        <translation>Server started - 1 remote connected</translation>
    </message>
    <message>
        <source>Server gestartet - %1 Remotes verbunden</source>
        <translation>Server started - %1 remotes connected</translation>
    </message>
</context>
<context>
    <name>remote_screens</name>
    <message>
        <source>Cut-Aufnahme zuerst beenden</source>
        <translation>Finish the cut capture first</translation>
    </message>
</context>
<context>
    <name>remote_standalone_flows</name>
    <message>
        <source>Standalone-Stand konnte nicht gesendet werden: %1</source>
        <translation>The standalone state could not be sent: %1</translation>
    </message>
    <message>
        <source>Standalone-Änderungen gefunden</source>
        <translation>Standalone changes found</translation>
    </message>
    <message>
        <source>Auf diesem Gerät liegt ein neuerer Standalone-Stand mit %1 Teams. Auf den Server übertragen?</source>
        <translation>This device holds a newer standalone state with %1 teams. Transfer it to the server?</translation>
    </message>
    <message>
        <source>Der Standalone-Stand auf diesem Gerät unterscheidet sich vom Server. Auf den Server übertragen?</source>
        <translation>The standalone state on this device differs from the server. Transfer it to the server?</translation>
    </message>
    <message>
        <source>Server behalten</source>
        <translation>Keep the server&apos;s</translation>
    </message>
    <message>
        <source>Auf Server übertragen</source>
        <translation>Transfer to the server</translation>
    </message>
    <message>
        <source>Standalone-Stand auf Server übertragen</source>
        <translation>Standalone state transferred to the server</translation>
    </message>
    <message>
        <source>Teams konnten nicht geladen werden: %1</source>
        <translation>Teams could not be loaded: %1</translation>
    </message>
    <message>
        <source>1 Team für Standalone geladen</source>
        <translation>1 team loaded for standalone</translation>
    </message>
    <message>
        <source>%1 Teams für Standalone geladen</source>
        <translation>%1 teams loaded for standalone</translation>
    </message>
</context>
<context>
    <name>season_dialogs</name>
    <message>
        <source>Archivieren</source>
        <translation>Archive</translation>
    </message>
</context>
<context>
    <name>season_flows</name>
    <message>
        <source>Bitte zuerst die laufende Wiedergabe beenden.</source>
        <translation>Stop the current playback first.</translation>
    </message>
    <message>
        <source>Saison wurde archiviert</source>
        <translation>Season archived</translation>
    </message>
    <message>
        <source>Neue Saison wurde gestartet</source>
        <translation>New season started</translation>
    </message>
    <message>
        <source>Das aktuelle Hauptlied, die Einspieler und Cuts werden vorher ebenfalls archiviert. Countmaster bleibt unverändert.</source>
        <translation>The current main track, extra tracks, and cuts will also be archived first. Countmaster remains unchanged.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wieder hochladen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Saisonarchiv löschen?</source>
        <translation>Delete season archive?</translation>
    </message>
    <message>
        <source>Archiv löschen</source>
        <translation>Delete archive</translation>
    </message>
    <message>
        <source>Saisonarchiv fehlgeschlagen: %1</source>
        <translation>Season archive failed: %1</translation>
    </message>
    <message>
        <source>%1 wieder hochladen?</source>
        <translation>Restore %1?</translation>
    </message>
    <message>
        <source>%1 (wiederhergestellt)</source>
        <translation>%1 (restored)</translation>
    </message>
    <message>
        <source>%1 wurde wiederhergestellt</source>
        <translation>%1 was restored</translation>
    </message>
    <message>
        <source>Wiederherstellung fehlgeschlagen: %1</source>
        <translation>Restore failed: %1</translation>
    </message>
    <message>
        <source>„%1“ wird endgültig von diesem Gerät gelöscht. Das Archiv wird nicht auf anderen Geräten entfernt.</source>
        <translation>“%1” will be permanently deleted from this device. The archive will not be removed from other devices.</translation>
    </message>
    <message>
        <source>%1 wurde gelöscht</source>
        <translation>%1 was deleted</translation>
    </message>
    <message>
        <source>Archiv konnte nicht gelöscht werden: %1</source>
        <translation>Archive could not be deleted: %1</translation>
    </message>
</context>
<context>
    <name>server_selection_page</name>
    <message>
        <source>Dieser Server ist gerade nicht erreichbar oder liefert keine gültigen Tenvaro-Daten. Die bisherige Verbindung bleibt bestehen.</source>
        <translation>This server is currently unavailable or did not return valid Tenvaro data. The current connection stays active.</translation>
    </message>
    <message>
        <source>Bitte eine gültige Server-Adresse eingeben.</source>
        <translation>Please enter a valid server address.</translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Erreichbar</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Zuletzt verbunden</source>
        <translation>Last connected</translation>
    </message>
    <message>
        <source>Verbindung wird geprüft…</source>
        <translation>Checking connection…</translation>
    </message>
    <message>
        <source>Server im Netzwerk werden gesucht…</source>
        <translation>Searching for servers on the network…</translation>
    </message>
    <message>
        <source>Keine weiteren Server gefunden. Du kannst erneut suchen oder eine Adresse verwenden.</source>
        <translation>No other servers found. Search again or enter an address.</translation>
    </message>
</context>
<context>
    <name>stage_link_peer_editor</name>
    <message>
        <source>Noch kein Abgleich</source>
        <translation>Not synced yet</translation>
    </message>
    <message>
        <source>Keine Teams ausgewählt</source>
        <translation>No teams selected</translation>
    </message>
    <message>
        <source>Offene Meldung anzeigen</source>
        <translation>Show pending notice</translation>
    </message>
    <message>
        <source>Letzte Meldung anzeigen</source>
        <translation>Show last notice</translation>
    </message>
    <message>
        <source>Teams für Vozad Idod</source>
        <translation>Teams for Vozad Idod</translation>
    </message>
    <message>
        <source>Wähle nur die bereits auf diesem Gerät vorhandenen Teams, deren Cuts abgeglichen werden sollen. Andere Vereinsteams werden nicht übertragen.</source>
        <translation>Select only teams already on this device whose cuts should be synchronized. Other club teams will not be transferred.</translation>
    </message>
    <message>
        <source>Auswahl speichern</source>
        <translation>Save selection</translation>
    </message>
    <message>
        <source>1 Gerät</source>
        <translation>1 device</translation>
    </message>
    <message>
        <source>%1 Geräte</source>
        <translation>%1 devices</translation>
    </message>
    <message>
        <source>1 Entscheidung offen</source>
        <translation>1 decision pending</translation>
    </message>
    <message>
        <source>%1 Entscheidungen offen</source>
        <translation>%1 decisions pending</translation>
    </message>
</context>
<context>
    <name>stage_player_guide</name>
    <message>
        <source>Tippe auf den Teamnamen und wähle ein Team.</source>
        <translation>Tap the team name and select a team.</translation>
    </message>
    <message>
        <source>Halte den Play-Button gedrückt: Soundcheck läuft nur solange du hältst.</source>
        <translation>Hold the Play button: the sound check runs only while you hold it.</translation>
    </message>
    <message>
        <source>Lass los: Der Soundcheck springt automatisch zurück auf 0.</source>
        <translation>Release it: the sound check automatically returns to 0.</translation>
    </message>
    <message>
        <source>Tippe kurz auf Play: Der Auftritt läuft durch.</source>
        <translation>Tap Play briefly: the performance continues playing.</translation>
    </message>
    <message>
        <source>Pause hält die Wiedergabe an.</source>
        <translation>Pause stops playback temporarily.</translation>
    </message>
    <message>
        <source>Reset setzt wieder auf 0.</source>
        <translation>Reset returns to 0.</translation>
    </message>
</context>
<context>
    <name>stage_player_mode</name>
    <message>
        <source>Aktive Wiedergabe läuft</source>
        <translation>Playback is active</translation>
    </message>
    <message>
        <source>Die Musik läuft gerade. Wirklich pausieren und den Stage Player schließen?</source>
        <translation>Music is currently playing. Pause it and close Stage Player?</translation>
    </message>
    <message>
        <source>Weiter abspielen</source>
        <translation>Keep playing</translation>
    </message>
    <message>
        <source>Pausieren &amp; schließen</source>
        <translation>Pause &amp; close</translation>
    </message>
    <message>
        <source>Stage Player verlassen?</source>
        <translation>Leave Stage Player?</translation>
    </message>
    <message>
        <source>Du kommst zurück zur normalen Trainingsansicht.</source>
        <translation>You will return to the regular training view.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Zurück zu Training</source>
        <translation>Back to training</translation>
    </message>
    <message>
        <source>Cut-Aufnahme zuerst beenden</source>
        <translation>Finish the cut capture first</translation>
    </message>
</context>
<context>
    <name>stored_names</name>
    <message>
        <source>Unbenannt</source>
        <translation>Unnamed</translation>
    </message>
    <message>
        <source>Hauptlied</source>
        <translation>Main track</translation>
    </message>
    <message>
        <source>Archiv</source>
        <translation>Archive</translation>
    </message>
</context>
<context>
    <name>team_dialog_states</name>
    <message>
        <source>Mehrere Musikstücke für zusätzliche Abläufe, z.B. Einmarsch, Ausmarsch oder Zugabe.</source>
        <translation>Multiple tracks for additional sequences such as entrance, exit, or encore.</translation>
    </message>
    <message>
        <source>Ein Hauptlied mit optionalen Cuts.</source>
        <translation>One main track with optional cuts.</translation>
    </message>
    <message>
        <source>Lied gesetzt</source>
        <translation>Track set</translation>
    </message>
    <message>
        <source>Noch kein Lied gewählt</source>
        <translation>No track chosen yet</translation>
    </message>
    <message>
        <source>Noch keine Archive</source>
        <translation>No archives yet</translation>
    </message>
    <message>
        <source>1 Archiv</source>
        <translation>1 archive</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Bitte einen Namen eingeben.</source>
        <translation>Please enter a name.</translation>
    </message>
    <message>
        <source>Lied auswählen</source>
        <translation>Choose track</translation>
    </message>
    <message>
        <source>Kein Lied ausgewählt</source>
        <translation>No track selected</translation>
    </message>
    <message>
        <source>%1 Archive</source>
        <translation>%1 archives</translation>
    </message>
    <message>
        <source>Bitte für jedes Programm Namen und Lied angeben.</source>
        <translation>Please enter a name and a track for every program.</translation>
    </message>
</context>
<context>
    <name>team_packages</name>
    <message>
        <source>Keine Teams für den Export gefunden.</source>
        <translation>No teams found to export.</translation>
    </message>
    <message>
        <source>Teamdaten werden vorbereitet</source>
        <translation>Preparing team data</translation>
    </message>
    <message>
        <source>Musikdateien werden vorbereitet</source>
        <translation>Preparing music files</translation>
    </message>
    <message>
        <source>Musikdateien werden gepackt</source>
        <translation>Packing music files</translation>
    </message>
    <message>
        <source>Team-Paket wurde gespeichert</source>
        <translation>Team package saved</translation>
    </message>
    <message>
        <source>Gespeichert unter %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>Team-Paket auswählen</source>
        <translation>Choose team package</translation>
    </message>
    <message>
        <source>Team-Paket wird abgeschlossen</source>
        <translation>Finishing the team package</translation>
    </message>
    <message>
        <source>Team-Paket exportiert</source>
        <translation>Team package exported</translation>
    </message>
    <message>
        <source>%1 Teams exportiert</source>
        <translation>%1 teams exported</translation>
    </message>
    <message>
        <source>Team-ZIP Export fehlgeschlagen: %1</source>
        <translation>Team ZIP export failed: %1</translation>
    </message>
    <message>
        <source>Team-ZIP Import fehlgeschlagen: %1</source>
        <translation>Team ZIP import failed: %1</translation>
    </message>
</context>
<context>
    <name>team_seasons</name>
    <message>
        <source>%1 · %2 Cuts · %3 Einspieler</source>
        <translation>%1 · %2 cuts · %3 extra tracks</translation>
    </message>
    <message>
        <source>Saisonarchiv wird erstellt</source>
        <translation>Creating season archive</translation>
    </message>
    <message>
        <source>Lieder werden archiviert</source>
        <translation>Archiving tracks</translation>
    </message>
</context>
<context>
    <name>team_selection_model</name>
    <message>
        <source>Teams für Standalone laden</source>
        <translation>Load teams for standalone</translation>
    </message>
    <message>
        <source>Auswahl laden</source>
        <translation>Load selection</translation>
    </message>
    <message>
        <source>Noch nichts ausgewählt</source>
        <translation>Nothing selected yet</translation>
    </message>
    <message>
        <source>Leeren</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>%1 von %2 ausgewählt</source>
        <translation>%1 of %2 selected</translation>
    </message>
    <message>
        <source>Wähle aus, welche Teams von %1 inklusive Musik auf diesem Gerät gespeichert werden sollen.</source>
        <translation>Choose which teams of %1, music included, are kept on this device.</translation>
    </message>
    <message>
        <source>diesem Host</source>
        <translation>this host</translation>
    </message>
</context>
<context>
    <name>team_send_receive</name>
    <message>
        <source>Auf dem empfangenden Gerät „Teams empfangen“ öffnen und diesen QR-Code scannen.</source>
        <translation>Open “Receive teams” on the receiving device and scan this QR code.</translation>
    </message>
    <message>
        <source>%1 Teams sind bereit. %2</source>
        <translation>%1 teams are ready. %2</translation>
    </message>
    <message>
        <source>Keine Teams zum Senden ausgewählt.</source>
        <translation>No teams selected to send.</translation>
    </message>
    <message>
        <source>Der lokale Transfer-Server konnte nicht starten.</source>
        <translation>The local transfer server could not start.</translation>
    </message>
    <message>
        <source>Transfer-Adresse kopiert.</source>
        <translation>Transfer address copied.</translation>
    </message>
    <message>
        <source>Teams empfangen</source>
        <translation>Receive teams</translation>
    </message>
    <message>
        <source>Sender-IP oder Adresse</source>
        <translation>Sender IP or address</translation>
    </message>
    <message>
        <source>Team-Paket laden</source>
        <translation>Load team package</translation>
    </message>
    <message>
        <source>Sender-IP oder Transfer-Adresse ist ungültig.</source>
        <translation>The sender IP or transfer address is invalid.</translation>
    </message>
    <message>
        <source>Team-Paket wird geladen...</source>
        <translation>Loading team package...</translation>
    </message>
    <message>
        <source>Empfangen fehlgeschlagen: %1</source>
        <translation>Receiving failed: %1</translation>
    </message>
</context>
<context>
    <name>tvn_team_card_list_model</name>
    <message>
        <source>Kategorie fehlt</source>
        <translation>Category missing</translation>
    </message>
</context>
<context>
    <name>web_remote</name>
    <message>
        <source>Tenvaro Fernbedienung</source>
        <translation>Tenvaro remote</translation>
    </message>
    <message>
        <source>Verbinde…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Jetzt</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Nichts spielt</source>
        <translation>Nothing playing</translation>
    </message>
    <message>
        <source>▶ Abspielen</source>
        <translation>▶ Play</translation>
    </message>
    <message>
        <source>■ Cut stoppen</source>
        <translation>■ Stop cut</translation>
    </message>
    <message>
        <source>Lade Teams…</source>
        <translation>Loading teams…</translation>
    </message>
    <message>
        <source>Kein Team gewählt</source>
        <translation>No team selected</translation>
    </message>
    <message>
        <source>Ein anderes Gerät ist Master-Fernbedienung. Diese Seite kann gerade nur zusehen.</source>
        <translation>Another device is the master remote. This page can only watch for now.</translation>
    </message>
    <message>
        <source>Befehl abgelehnt: </source>
        <translation>Command refused: </translation>
    </message>
    <message>
        <source>Keine Teams auf dem Host</source>
        <translation>No teams on the host</translation>
    </message>
    <message>
        <source>Unbenannt</source>
        <translation>Unnamed</translation>
    </message>
    <message>
        <source>aktuell</source>
        <translation>current</translation>
    </message>
    <message>
        <source>Dieses Team hat keine Cuts</source>
        <translation>This team has no cuts</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Cut „%1“ läuft</source>
        <translation>Cut “%1” playing</translation>
    </message>
    <message>
        <source>Hauptmusik läuft</source>
        <translation>Main music playing</translation>
    </message>
    <message>
        <source>Zusatztrack läuft</source>
        <translation>Extra track playing</translation>
    </message>
    <message>
        <source>Countmaster läuft</source>
        <translation>Countmaster playing</translation>
    </message>
    <message>
        <source>Kraft Ausdauer läuft</source>
        <translation>Strength Endurance playing</translation>
    </message>
    <message>
        <source>Power Intervall läuft</source>
        <translation>Power Interval playing</translation>
    </message>
    <message>
        <source>Pausiert</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>%1 · Fernbedienung</source>
        <translation>%1 · Remote</translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Keine Verbindung</source>
        <translation>No connection</translation>
    </message>
</context>
</TS>
