// The host's cross-room sequences, each in the order the host runs it.

#include "tvn_async.h"
#include "tvn_memory.h"
#include "host_flows.h"

#include "host_keyboard.h"

#include "competition_team_sheet.h"
#include "cut_studio.h"
#include "host_boot.h"
#include "host_log.h"
#include "host_screens.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "records.h"
#include "team_dialogs.h"
#include "team_library.h"
#include "team_seasons.h"
#include "tvn_clock.h"
#include "tvn_http_client.h"
#include "tvn_numbers.h"
#include "tvn_pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtConcurrent>
#include <algorithm>
#include <qcoro/qcorofuture.h>

using tvn::Json;

// The four sub-flows get a reference to this object while it is still being constructed. Their
// constructors may keep it, but must not call through it yet.
TvnHostFlows::TvnHostFlows(TvnHostRooms rooms, QObject *parent)
    : QObject(parent),
      m_rooms(rooms),
      m_seasonFlows(rooms, *this),
      m_syncPassFlows(rooms, *this),
      m_songTakeFlows(rooms, *this),
      m_packageFlows(rooms, *this) {}

// --- the boot --------------------------------------------------------------------

void TvnHostFlows::startBoot() {
  // Runs once: a second call, or one after dispose, does nothing. The flag is set before the
  // coroutine starts, so a call made from within the boot is refused too.
  if (m_bootStarted || m_ended) return;
  m_bootStarted = true;
  // The local document is read on a worker while the boot finds the runtime
  // and starts the server; its load comes after them.
  m_rooms.store.readAhead();
  // Not awaited: startBoot returns to its caller while the boot goes on across its suspension
  // points.
  tvn::startDetached(bootstrapWithSettings(), QStringLiteral("boot"));
}

QCoro::Task<> TvnHostFlows::bootstrapWithSettings() {
  // The rule for the coroutines here: an object can be destroyed while one of its coroutines is
  // suspended, so a guarded pointer is kept in the frame and tested after an await before members
  // are touched again. m_ended covers the other case, an object that still exists but has been
  // disposed.
  QPointer<TvnHostFlows> self(this);
  auto settings = loadDesktopSettings();
  co_await settings;
  if (!self || m_ended) co_return;
  auto &playback = m_rooms.playback;
  const TvnSettingsModel &chosen = playback.settings();
  // Needs the settings awaited above. The intro is left out when the boot leads straight to the
  // Stage Player.
  if (chosen.value(tvn::settings::startupIntroEnabled) && !chosen.value(tvn::settings::startupViewStagePlayer)) {
    auto intro = playback.playStartupIntro();
    co_await intro;
    if (!self) co_return;
    // Starting the intro does not mean it is over, so its flag is polled every 50 ms and the
    // runtime search waits for it. Dispose ends the wait as well, otherwise the loop would depend
    // on a player that is being torn down.
    while (!m_ended && playback.fields().startupIntroActive) {
      auto pause = tvn::sleepFor(std::chrono::milliseconds(50));
      co_await pause;
      if (!self) co_return;
    }
    if (m_ended) co_return;
  }
  auto runtime = bootstrapRuntime();
  co_await runtime;
}

// Strictly sequential: runtime, leftovers, server, local document, push, backups. The steps build
// on each other, so the server is up before the load opens its state-changing routes and before
// the teams are pushed to it.
QCoro::Task<> TvnHostFlows::bootstrapRuntime() {
  QPointer<TvnHostFlows> self(this);
  auto &boot = m_rooms.boot;
  boot.setBootStep(QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Runtime wird gesucht...")), 0.18);
  auto detect = boot.autoDetect();
  co_await detect;
  if (!self) co_return;
  // Before anything can import or archive again.
  auto sweep = m_rooms.library.removeLeftoverImportFolders();
  co_await sweep;
  if (!self) co_return;
  auto archives = m_rooms.seasons.removeLeftoverArchiveFiles();
  co_await archives;
  if (!self) co_return;

  boot.setBootStep(QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Server wird gestartet...")), 0.42);
  auto server = m_rooms.server.startServer(true);
  co_await server;
  if (!self) co_return;

  // The local document is always loaded here, also when the server already
  // holds teams: until then the server refuses changes from outside, so what
  // the document brings cannot overwrite anything.
  boot.setBootStep(QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Teamdaten werden geladen...")), 0.74);
  auto load = loadLocalState();
  co_await load;
  if (!self) co_return;
  // An empty library is not pushed, and without a running server there is nothing to push to.
  if (m_rooms.server.serverRunning() && !m_rooms.library.teams().empty()) {
    auto push = m_rooms.server.pushTeamsState();
    co_await push;
    if (!self) co_return;
  }
  // Comes after the load, because a load from the preference copy writes the file with a backup
  // that should be counted here.
  auto backups = m_rooms.store.refreshBackupInfo();
  co_await backups;
  if (!self) co_return;

  boot.setBootStep(QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Tenvaro ist bereit")), 1.0);
  // Keeps the last step in place for a quarter of a second before the boot is marked complete. If
  // dispose falls into that time, neither preloading nor polling starts.
  auto settle = tvn::sleepFor(std::chrono::milliseconds(250));
  co_await settle;
  if (!self || m_ended) co_return;

  boot.setBootComplete();
  auto &playback = m_rooms.playback;
  // The Stage Player takes its own way into playback, so the general preload belongs to the other
  // branch, and there it stays out while an intro is still running.
  if (playback.settings().value(tvn::settings::startupViewStagePlayer))
    playback.enterCompetitionModeAtBoot();
  else if (!playback.fields().startupIntroActive)
    tvn::startDetached(playback.preloadCurrentTeamTracks(), QStringLiteral("preload"));
  m_rooms.server.startStatePolling();
  // Events deferred while music played before a restart wait for no playback
  // change: an idle host applies them now.
  tvn::startDetached(applyDeferredStageLinkEventsIfIdle(), QStringLiteral("applyDeferredStageLinkEventsIfIdle"));
}

// Playback and library load synchronously, so their settings are in place before the first
// suspension. Boot, server and peer settings follow one after another, not in parallel; if the
// object goes in between, the rest is left unread.
QCoro::Task<> TvnHostFlows::loadDesktopSettings() {
  QPointer<TvnHostFlows> self(this);
  m_rooms.playback.loadSettings();
  m_rooms.library.loadSettings();
  auto boot = m_rooms.boot.loadSettings();
  co_await boot;
  if (!self) co_return;
  auto hostName = m_rooms.server.loadSettings();
  co_await hostName;
  if (!self) co_return;
  auto peers = m_rooms.peerSync.loadSettings();
  co_await peers;
}

QCoro::Task<> TvnHostFlows::loadLocalState() {
  QPointer<TvnHostFlows> self(this);
  // Whatever the load finds, routes that change state open at its end.
  struct OpenStateChanges {
    // A destructor does this because the coroutine has several ways out, an exception among them.
    // The object lives until the coroutine ends, so the routes open after the document is applied
    // and after the save below, not before. The guarded pointer covers a server that was destroyed
    // during the read.
    QPointer<TvnHostServer> server;
    ~OpenStateChanges() {
      if (server) server->setLocalStateLoaded(true);
    }
  } open{&m_rooms.server};
  auto reading = m_rooms.store.readLocalState();
  const TvnLocalStateLoad load = co_await reading;
  if (!self || m_ended) co_return;
  // The records point into load, which stays in this frame, and applyStateData uses them before it
  // returns. None of its detached follow-ups receives the pointer.
  if (load.document) applyStateData(*load.document, QStringLiteral("Lokal"), false, load.teams ? &*load.teams : nullptr);
  tvn::releaseFreedMemorySoon();  // the decoded document and what reading it took
  // Set after the document is applied, since applying it writes a status of its own that this more
  // specific text has to replace.
  if (load.teamStatusText) m_rooms.boot.setTeamStatusText(*load.teamStatusText);
  if (load.fromPreferenceCopy) {
    // The copy recreates the file, with a backup of any file that was there.
    auto save = m_rooms.store.saveLocalState(true);
    co_await save;
  }
}

// Shutdown in a fixed order: first the rooms are told to stop changing, then timers and input go,
// then the players, and the server last. A second call returns at once, so no step runs twice.
void TvnHostFlows::dispose(TvnHostKeyboard &keyboard, const std::function<void(const QString &)> &observer) {
  if (m_ended) return;
  // Set before the first step, so a coroutine that resumes during the shutdown finds it and stops.
  m_ended = true;
  // The observer is optional and hears a step's name before that step runs, so the last name
  // reported is the step in progress.
  auto step = [&observer](const char *name) {
    if (observer) observer(QString::fromLatin1(name));
  };
  auto &r = m_rooms;
  // Nothing that runs on after this point changes a room.
  r.screens.end();
  r.store.end();
  r.library.end();
  r.playback.end();
  r.peerSync.end();
  r.server.end();
  r.cuts.end();

  step("clearMainTrackMemory");
  r.playback.clearMainTrackMemory();
  step("cancelTimers");
  r.boot.end();  // the clock
  r.server.cancelTimers();
  r.playback.cancelTimers();
  r.log.end();  // the notice timer; later log lines are dropped
  step("removeExportProgress");
  r.screens.clearExportProgress();
  step("cancelStageLinkTimers");
  r.peerSync.cancelTimers();
  step("removeKeyboardHandler");
  keyboard.remove();
  step("disposeAnalyzerBandsNotifier");
  r.playback.disposeAnalyzerBands();
  step("cancelPlayerSubscriptions");
  // Subscriptions go before the players, so that nothing is still listening while the players are
  // torn down.
  r.playback.cancelPlayerSubscriptions();
  step("disposePlayers");
  r.playback.disposePlayers();
  step("closeServer");
  r.server.closeServer();
}

// --- state documents ----------------------------------------------------------

TvnTeamSectionRead TvnHostFlows::applyStateSections(const Json &document, const QString &source, bool preservePlayback,
                                                    bool peerSyncSection, const std::vector<TvnTeamPtr> *teamRecords) {
  // Synchronous part of applying a document, shared by callers that want the rooms updated without
  // the follow-ups of applyStateData. The result tells them what the team section held.
  auto &r = m_rooms;
  // Each room reads its own keys, in this order, with no await between them.
  const TvnTeamSectionRead teams = r.library.readState(document, teamRecords);
  // The server hears of the current team the library has taken before it reads its own keys.
  // Without a taken id it is not told anything.
  if (teams.takenCurrentId) r.server.noteCurrentIdApplied(*teams.takenCurrentId);
  r.server.readState(document);
  // Looks the current team up in the library, which is why the library has to read first; in the
  // other order playback would be given the team from before the document.
  r.playback.readState(document, r.library.teamById(r.library.currentId()), preservePlayback);
  // With the flag off, the peer state stays as it was, whatever the document holds.
  if (peerSyncSection) r.peerSync.readState(document);
  const auto count = r.library.teams().size();
  // For the source "Lokal" and three teams the text is "Lokal: 3 Teams geladen". The count is that
  // of the library after reading, not of the entries in the document.
  r.boot.setTeamStatusText(count == 0 ? QStringLiteral("Keine Teams gefunden")
                                      : source + QStringLiteral(": ") + QString::number(count) +
                                            QStringLiteral(" Teams geladen"));
  return teams;
}

// For callers that have no decoded team records; the null tells the library to work from the
// document alone.
void TvnHostFlows::applyStateData(const Json &document, const QString &source, bool preservePlayback) {
  applyStateData(document, source, preservePlayback, nullptr);
}

void TvnHostFlows::applyStateData(const Json &document, const QString &source, bool preservePlayback,
                                  const std::vector<TvnTeamPtr> *teamRecords) {
  // A document that is not a JSON object is dropped whole, before any room has read a part of it.
  if (!document.is_object() || m_ended) return;
  auto &r = m_rooms;
  const TvnTeamSectionRead teams = applyStateSections(document, source, preservePlayback, true, teamRecords);
  // Counted after the rooms have read. A document without a team section, or one that leaves no
  // teams, ends the method below and so starts no save, no track recovery and no offer check.
  const auto count = r.library.teams().size();

  // Follow-ups, none of them awaited.
  if (!teams.hasTeams || count == 0) return;
  // Left out while the intro plays; bootstrapRuntime makes the same exception for its preload.
  if (!r.playback.fields().startupIntroActive)
    tvn::startDetached(r.playback.precacheCurrentTeamAudio(), QStringLiteral("precache"));
  tvn::startDetached(r.store.saveLocalState(), QStringLiteral("saveLocalState"));
  tvn::startDetached(recoverMissingExtraTracksFromLibrary(), QStringLiteral("extra-track rebuild"));
  // Offers whose team, season or program the document no longer holds go.
  tvn::startDetached(
      [](TvnPeerSync &peerSync) -> QCoro::Task<> {
        // The room comes in as a parameter because parameters are kept in the coroutine frame. A
        // capture would live in the temporary lambda, which is gone when this statement ends,
        // while the coroutine may still be suspended.
        auto reconciling = peerSync.reconcileStageLinkSongOffers();
        co_await reconciling;
      }(r.peerSync),
      QStringLiteral("reconcileStageLinkSongOffers"));
}

// The body is taken by value, so it does not depend on the caller. All changes to the rooms are
// made before the first await; only the save is waited for.
QCoro::Task<> TvnHostFlows::applyNativePushState(Json body) {
  if (m_ended) co_return;
  auto &r = m_rooms;
  // Empty means the push had no team list and the present one stays. An empty array is something
  // else: it replaces the list with no teams.
  std::optional<std::vector<TvnTeamPtr>> teams;
  if (body.contains("teams") && body["teams"].is_array()) {
    std::vector<TvnTeamPtr> read;
    for (const Json &entry : body["teams"]) {
      // Unusable entries are skipped one by one instead of failing the push: of 7, {"id": " "} and
      // a proper team, just the team is kept.
      if (!entry.is_object()) continue;
      TvnTeamPtr team = TvnTeam::fromJson(entry);
      if (!team || team->id.trimmed().isEmpty()) continue;
      read.push_back(std::move(team));
    }
    teams = std::move(read);
  }
  // Three cases: a missing key keeps the present team, null clears the choice, and any other value
  // is taken as its text.
  std::optional<QString> currentId = r.library.currentId();
  if (body.contains("currentId"))
    currentId = body["currentId"].is_null() ? std::nullopt : std::optional<QString>(tvn::jsonValueText(body["currentId"]));
  if (teams) {
    // The cached file lookups belong to the old records, so they go before the new list is in
    // place.
    r.library.clearTrackFileCache();
    r.library.setTeamsAndCurrent(std::move(*teams), currentId);
  } else {
    r.library.setCurrentId(currentId);
  }
  r.playback.readPushedState(body);
  // Tells the server whether the list was replaced; a push with nothing but a current id passes
  // false.
  r.server.markNativeStateChanged(teams.has_value());
  auto save = r.store.saveLocalState();
  co_await save;
}

// --- teams ------------------------------------------------------------------------

void TvnHostFlows::selectTeam(const QString &id) {
  // Refused while playback blocks a change or a cut capture runs, and a no-op for an unknown id or
  // the team already chosen. The attempt still counts as host interaction, since the mark comes
  // first.
  auto &r = m_rooms;
  r.log.markHostInteraction();
  if (r.playback.playbackBlocksTeamChange() || r.playback.cutCaptureRunning()) return;
  const TvnTeamPtr team = r.library.teamById(id);
  if (!team || r.library.currentId() == id) return;
  // The generation identifies this selection from here on; applySelectedTeam compares it before it
  // pushes and again before it preloads.
  const int generation = r.library.beginTeamSelection(id);
  r.playback.followSelectedTeam(team);
  if (!r.server.serverRunning()) tvn::startDetached(r.store.saveLocalState(), QStringLiteral("saveLocalState"));
  applySelectedTeam(id, generation);
}

// Common end of selectTeam and selectMainProgram: reset playback, push the choice, then get the
// audio ready. The id and generation must be those of the caller's own selection.
void TvnHostFlows::applySelectedTeam(const QString &id, int generation) {
  auto &r = m_rooms;
  if (!m_ended) r.playback.resetForSelectedTeam();
  // A selection that has been overtaken stops here and leaves the push to the newer one, so the
  // server is not sent an outdated team.
  if (!r.library.selectionStillCurrent(id, generation)) return;
  tvn::startDetached(r.server.pushCurrentTeam(id), QStringLiteral("pushCurrentTeam"));
  // The Stage Player prepares its track at once and skips the delayed preload below.
  if (r.playback.competitionMode()) {
    tvn::startDetached(r.playback.prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
    return;
  }
  QPointer<TvnHostFlows> self(this);
  // Waits 120 ms so that quick switching does not load each team passed on the way. If A is chosen
  // and B 50 ms later, A's timer finds its selection outdated and does nothing; B's timer preloads
  // B.
  QTimer::singleShot(120, this, [self, id, generation] {
    if (!self || self->m_ended) return;
    if (!self->m_rooms.library.selectionStillCurrent(id, generation)) return;
    tvn::startDetached(self->m_rooms.playback.preloadCurrentTeamTracks(), QStringLiteral("preload"));
  });
}

void TvnHostFlows::selectMainProgram(const QString &teamId, const QString &programId) {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  // A program can be switched for the current team only; a click that arrives after a team change
  // is ignored.
  if (r.library.currentId() != teamId) return;
  // Stricter than selectTeam: a playing extra track blocks the switch too.
  if (r.playback.playbackBlocksTeamChange() || r.playback.extraTrackPlaying() || r.playback.cutCaptureRunning()) return;
  const TvnTeamPtr team = r.library.teamById(teamId);
  if (!team) return;
  const auto programs = r.library.availableMainPrograms(team);
  // The id must be among the programs the library offers for this team now, so a stale or unknown
  // id never reaches the record.
  if (std::none_of(programs.begin(), programs.end(), [&](const auto &p) { return p.id == programId; })) return;
  const TvnTeamPtr switched = team->withActiveProgram(programId);
  // The same pointer back means the program was already active, and nothing is reset, queued or
  // pushed.
  if (switched.get() == team.get()) return;
  // The team id stays the same here, so only a new generation can make pending work of the earlier
  // selection outdated.
  const int generation = r.library.nextSelectionGeneration();
  r.library.clearTrackFileCache();
  r.library.putTeam(switched);
  // Runs after the switched record is in the library, so playback resets against the new program.
  // The peer event then carries just the program id.
  r.playback.resetForProgramSwitch();
  Json payload = Json::object();
  payload["programId"] = programId.toStdString();
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.activeProgram"), payload, teamId);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
  applySelectedTeam(teamId, generation);
}

// Takes a full new record, not a set of changes, so callers must build it from the latest one.
// Despite its name it is also given a team that stopped being current while a picker or dialog was
// open.
void TvnHostFlows::replaceCurrentTeam(const TvnTeamPtr &team) {
  auto &r = m_rooms;
  // New record with its stamp in place, playback follows a new main track,
  // the markers move, then the save with a forced backup.
  const bool trackChanged = r.library.replaceCurrentTeam(team);
  if (trackChanged) r.playback.currentTrackReplaced();
  if (r.server.hasServer() || r.server.serverRunning()) r.server.markNativeStateChanged(true);
  tvn::startDetached(r.store.saveLocalState(true), QStringLiteral("saveLocalState"));
}

// The files are copied first and the team is added last, so an abandoned dialog, a failed main
// track or a shutdown during copying leaves no half-made team in the list.
QCoro::Task<> TvnHostFlows::createTeamFromCoaches() {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  if (r.playback.playbackBlocksTeamChange()) co_return;
  QPointer<TvnHostFlows> self(this);
  auto asking = TvnTeamDialogs::instance().createTeam();
  const auto result = co_await asking;
  if (!self || m_ended || !result) co_return;

  auto pending1 = r.library.copyPickedNewTeamTrackToLocalStore(result->filePath, result->name);
  const QString copy = co_await pending1;
  if (!self) co_return;
  // Records hold the path in the library's relative form. If none results for the main track, the
  // creation ends here, since a new team needs one.
  const QString track = r.library.relativeTrackPath(copy);
  if (track.trimmed().isEmpty()) co_return;
  std::vector<TvnExtraTrack> extras;
  for (const auto &row : result->extraTracks) {
    // Rows without a chosen file are left out, so the team gets no extra track that has a name but
    // nothing to play.
    if (!row.filePath || row.filePath->isEmpty()) continue;
    auto pending2 = r.library.copyPickedExtraTrackToLocalStore(*row.filePath, result->name, row.name);
    const QString extraCopy = co_await pending2;
    if (!self) co_return;
    extras.push_back({row.id, row.name.trimmed(), r.library.relativeTrackPath(extraCopy)});
  }
  if (m_ended) co_return;

  auto team = std::make_shared<TvnTeam>();
  // Milliseconds since the epoch in base 36, followed by a random number. 46656 is 36 cubed, so
  // the random part runs from 0 to 46655 and fits three base-36 digits; it separates ids made in
  // the same millisecond.
  team->id = tvn::toBase36(std::uint64_t(TvnClock::instance().epochMilliseconds())) +
             tvn::toBase36(QRandomGenerator::global()->bounded(46656u));
  team->name = result->name;
  team->category = result->category;
  team->club = result->club;
  team->musicSetup = result->musicSetup;
  team->track = track;
  team->extraTracks = extras;
  // A new team starts with one cut that already carries its sync data, so the cut list is not
  // empty and edits can name the cut.
  team->segments = {tvn::records::newSyncedCut(r.peerSync.stageLinkServerId())};
  const TvnTeamPtr created = team;

  r.library.addTeam(created);
  r.playback.followNewCurrentTeam();
  // Peers do not know the team yet, so they get the whole record rather than a single changed
  // field.
  r.peerSync.queueStageLinkTeamSnapshot(created);
  auto push = r.server.pushTeamsState();
  co_await push;
}

QCoro::Task<> TvnHostFlows::editTeamCategory(TvnTeamPtr team) {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  if (r.playback.playbackBlocksTeamChange() || !team) co_return;
  QPointer<TvnHostFlows> self(this);
  const QString teamId = team->id;
  // Awaited before the dialog opens, so recovered extra tracks are already in the record it shows
  // and are not missing from its answer.
  auto pending5 = recoverMissingExtraTracksFromLibrary(teamId);
  co_await pending5;
  if (!self || m_ended) co_return;
  // The recovery may have replaced the record, so it is looked up again; the one passed in serves
  // if the library has none under that id.
  const TvnTeamPtr record = r.library.teamById(teamId) ? r.library.teamById(teamId) : team;

  TvnTeamEditRequest request;
  request.team = record;
  request.serverUrl = r.server.serverUrl();
  request.seasonArchiveCount = r.library.seasonArchiveCountFor(teamId);
  request.mainProgramSlots = 2;
  // The dialog keeps these callbacks, so they capture the guarded pointer and the id, not the
  // record, which may be replaced while the dialog is open.
  request.startNewSeason = [self, teamId] {
    if (self) self->m_seasonFlows.openNewSeason(teamId);
  };
  request.showSeasonHistory = [self, teamId] {
    if (self) self->m_seasonFlows.openSeasonHistory(teamId);
  };
  auto pending6 = TvnTeamDialogs::instance().editTeam(request);
  const auto result = co_await pending6;
  if (!self || m_ended || !result) co_return;

  const QString name = result->name.trimmed();
  // The trimmed name decides: spaces alone count as empty, and the edit ends with a message and
  // without any change.
  if (name.isEmpty()) {
    emit snackBar(QCoreApplication::translate("host_flows", "Bitte einen Teamnamen eingeben."), 4000);
    co_return;
  }
  auto pending7 = r.library.resolveExtraTrackDrafts(name, result->extraTracks);
  const auto extras = co_await pending7;
  if (!self) co_return;
  // Whatever happened while the dialog was open, the edit applies to the
  // team's current record, and only to what the dialog edits.
  const TvnTeamPtr latest = r.library.teamById(teamId);
  if (!latest) co_return;
  auto pending8 = r.library.resolveMainProgramDrafts(latest, name, result->mainPrograms);
  const auto programs = co_await pending8;
  if (!self || m_ended) co_return;
  // Read once more, because resolving the programs was another suspension. The comparison and the
  // copy below both start from this record, so a change made meanwhile is not undone.
  const TvnTeamPtr base = r.library.teamById(teamId);
  if (!base) co_return;

  // Texts are compared trimmed, so a stray space alone is no change and gives the details no new
  // stamp.
  const bool detailsChanged = name != base->name.trimmed() || result->category.trimmed() != base->category.trimmed() ||
                              result->club.trimmed() != base->club.trimmed() || result->musicSetup != base->musicSetup;
  const bool dataChanged = detailsChanged || !TvnTeamLibrary::extraTracksEqual(extras, base->extraTracks);
  // Programs are compared through their JSON text, which covers the fields toJson writes and also
  // their order: the same two programs swapped count as a change.
  auto programsText = [](const std::vector<TvnMainProgram> &list) {
    Json array = Json::array();
    for (const auto &p : list) array.push_back(p.toJson());
    return tvn::jsonToString(array);
  };
  const bool programsChanged = programsText(programs) != programsText(base->resolvedMainPrograms());
  // Closing the dialog with nothing altered ends here, without a backup, a peer event or a push.
  if (!dataChanged && !programsChanged) co_return;

  // The details stamp is made only if a detail changed. An edit of tracks or programs alone passes
  // none, so it does not claim a newer name or category.
  const TvnTeamPtr edited = base->copyWith({.name = name,
                                            .category = result->category.trimmed(),
                                            .club = result->club.trimmed(),
                                            .musicSetup = result->musicSetup,
                                            .extraTracks = extras,
                                            .detailsChanged = detailsChanged ? std::optional(tvn::records::editStampNow(
                                                                                   r.peerSync.stageLinkServerId()))
                                                                             : std::nullopt})
                                ->withMainPrograms(programs);
  replaceCurrentTeam(edited);
  // The snapshot is read back from the library and not taken from edited, because the library sets
  // a stamp when it stores the record.
  r.peerSync.queueStageLinkTeamSnapshot(r.library.teamById(teamId));
  auto push = r.server.pushTeamsState();
  co_await push;
  if (!self || m_ended) co_return;
  if (r.playback.competitionMode()) {
    auto preparing = r.playback.prepareCompetitionTrack();
    co_await preparing;
  } else {
    auto preloading = r.playback.preloadCurrentTeamTracks();
    co_await preloading;
  }
}

QCoro::Task<> TvnHostFlows::deleteTeamFromCoaches(TvnTeamPtr team) {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  if (r.playback.playbackBlocksTeamChange() || !team) co_return;
  QPointer<TvnHostFlows> self(this);
  auto pending9 = TvnTeamDialogs::instance().confirmDelete(team);
  const bool confirmed = co_await pending9;
  // Removes by id, so it works on whatever record the list holds after the dialog, even if the one
  // passed in has been replaced.
  if (!self || m_ended || !confirmed) co_return;
  r.library.removeTeam(team->id);
  auto push = r.server.pushTeamsState();
  co_await push;
}

void TvnHostFlows::reorderTeams(int oldIndex, int newIndex) {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  // A move the library does not carry out gets no stamp and no event.
  if (!r.library.reorderTeams(oldIndex, newIndex)) return;
  // One stamp serves both the library and the peer event, so both sides date this order alike.
  const TvnEditStamp stamp = tvn::records::editStampNow(r.peerSync.stageLinkServerId());
  r.library.setTeamsOrdered(stamp);
  // Peers get the full order of ids instead of two positions: moving a behind c in a, b, c sends
  // b, c, a.
  Json order = Json::array();
  for (const auto &t : r.library.teams()) order.push_back(t->id.toStdString());
  Json payload = Json::object();
  payload["order"] = order;
  tvn::records::writeOrderStamp(payload, stamp);
  r.peerSync.queueStageLinkEvent(QStringLiteral("teams.reorder"), payload);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

QCoro::Task<> TvnHostFlows::openCompetitionTeams() {
  QPointer<TvnHostFlows> self(this);
  auto choosing = TvnCompetitionTeamSheet::instance().chooseTeam(m_rooms.library.teams(), m_rooms.library.currentId());
  const std::optional<QString> chosen = co_await choosing;
  if (!self || m_ended || !chosen) co_return;
  // Goes through selectTeam, so playback that started while the sheet was open still blocks the
  // change.
  selectTeam(*chosen);
}

QCoro::Task<> TvnHostFlows::togglePauseResetMode() {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  const TvnTeamPtr team = r.library.currentTeam();
  if (!team) co_return;
  // The record is copied with the flag flipped, and the change is in the library before anything
  // is sent. The value is read back from this copy below.
  const TvnTeamPtr toggled = tvn::records::stampTeamModified(team->copyWith({.pauseResetMode = !team->pauseResetMode}));
  r.library.putTeam(toggled);
  Json payload = Json::object();
  // Carries the resulting value, not the wish to toggle, so a peer that receives it twice ends up
  // in the same state.
  payload["pauseResetMode"] = toggled->pauseResetMode;
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.pauseResetMode"), payload, toggled->id);
  // Without a running server there is no one to post to, so the usual push is all that is done.
  if (!r.server.serverRunning()) {
    auto push = r.server.pushTeamsState();
    co_await push;
    co_return;
  }
  // The host's own server takes the change like any pushed state, so remotes
  // and the host's screens read it from the same document.
  QPointer<TvnHostFlows> self(this);
  // The error text is carried out of the catch block so that self is tested in one place, after
  // success and failure alike, before the log is used.
  QString failure;
  try {
    // {"teams": [...], "currentId": ...}, the team list from its kept text.
    const auto currentId = r.library.currentId();
    const Json id = currentId ? Json(currentId->toStdString()) : Json(nullptr);
    const QByteArray body = QByteArrayLiteral("{\"teams\":") + r.library.teamsText().teamsJson.joined() +
                            QByteArrayLiteral(",\"currentId\":") + tvn::jsonToBytes(id) + '}';
    // Posts to the host's own loopback address and gives up after three seconds.
    const QUrl url(r.server.loopbackBase() + QStringLiteral("/api/push_state"));
    auto post = tvn::loopbackRequest(r.server.loopbackNetwork(), "POST", url, std::chrono::seconds(3), body,
                                     "application/json; charset=utf-8");
    co_await post;
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  // A failed post is logged and the reload is skipped. The toggled record and the queued peer
  // event remain.
  if (!failure.isEmpty()) {
    r.log.appendLog(QStringLiteral("Pause-Reset-Modus konnte nicht gesendet werden: ") + failure);
    co_return;
  }
  auto reload = r.server.loadServerState();
  co_await reload;
}

// Asks for a file, copies it into the local store, then writes the copy's relative path into the
// team. A cancelled picker or a missing file leaves the team unchanged.
QCoro::Task<> TvnHostFlows::importCountmasterTrack(TvnTeamPtr team) {
  auto &r = m_rooms;
  QPointer<TvnHostFlows> self(this);
  std::function<QCoro::Task<std::optional<QString>>()> picker = [] {
    return TvnPickerService::instance().pickFile(
        {QStringLiteral("Countmaster-Lied auswählen"),
         {QStringLiteral("Audio (*.mp3 *.mpeg *.mpg *.wav *.m4a *.aac *.ogg *.flac *.opus)")},
         QString()});
  };
  auto pending1 = runVisibleNativePicker(picker);
  const auto picked = co_await pending1;
  if (!self || !picked || picked->trimmed().isEmpty()) co_return;
  const QString path = *picked;
  // The file test runs on a worker, since a slow drive would otherwise hold up the interface.
  auto work6 = QtConcurrent::run([path] { return QFileInfo(path).isFile(); });
  const bool exists = co_await work6;
  if (!self) co_return;
  if (!exists) {
    r.log.appendLog(QStringLiteral("Countmaster-Datei nicht gefunden: ") + path);
    co_return;
  }
  auto pending2 = r.library.copyPickedCountmasterTrackToLocalStore(path, team);
  const QString copy = co_await pending2;
  if (!self) co_return;
  const QString stored = r.library.relativeTrackPath(copy);
  // Enters the fresh copy into the file lookup under the same relative path the record gets.
  r.library.rememberTrackFile(stored, copy);
  // The player lets go of its old count-master track before the record changes, so the load
  // further down starts from the new one.
  r.playback.forgetLoadedCmTrack();
  // The team may have changed while the picker was open: edit its current record.
  const TvnTeamPtr current = r.library.teamById(team->id);
  if (!current) co_return;
  // replaceCurrentTeam saves the record; the event and the push after it carry the change to peers
  // and to the server.
  replaceCurrentTeam(current->copyWith({.cmTrack = stored}));
  Json payload = Json::object();
  payload["cmTrack"] = stored.toStdString();
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.cmTrack"), payload, current->id);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
  // The player holds the current team's track: another team's new one waits
  // until that team is chosen.
  if (const TvnTeamPtr now = r.library.currentTeam(); now && now->id == current->id) {
    auto loading = r.playback.ensureCmTrackLoaded();
    co_await loading;
    if (!self) co_return;
  }
  r.log.showSuccessNotice(QCoreApplication::translate("host_flows", "Countmaster-Lied geladen und bereit: %1").arg(QFileInfo(copy).fileName()));
}

QCoro::Task<> TvnHostFlows::pickCountmasterTrack() {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  const TvnTeamPtr team = r.library.currentTeam();
  // Refused without a team and while the main, count-master or special player runs, because the
  // pick may change the player's loaded track.
  if (!team || r.playback.mainPlaying() || r.playback.cmPlaying() || r.playback.specialPlaying()) co_return;
  // The picker stays open for as long as the user likes: what it answers
  // belongs to the team it was opened for, whatever is current by then.
  const QString teamId = team->id;
  QPointer<TvnHostFlows> self(this);
  m_countmasterPicking = true;
  // Clears the flag on each way out of this coroutine, including cancelling, failure and an
  // exception. Otherwise one early return would leave it set for good.
  const auto pickingEnds = qScopeGuard([self] {
    if (self) self->m_countmasterPicking = false;
  });
  // The known folder is used if there is one; the search runs only when it has not been found yet.
  std::optional<QString> runtime = r.boot.runtimeDir();
  if (!runtime) {
    auto search = r.boot.findRuntimeDir();
    runtime = co_await search;
    if (!self) co_return;
  }
  if (!runtime) {
    r.log.appendLog(QStringLiteral("Runtime nicht gefunden: Countmaster-Ordner nicht gefunden"));
    co_return;
  }
  const QString folder = *runtime + QStringLiteral("/library/Countmaster");
  // mkpath also reports success when the folder already exists, so a false means it could not be
  // made. It runs on a worker because it touches the disk.
  auto making = QtConcurrent::run([folder] { return QDir().mkpath(folder); });
  const bool made = co_await making;
  if (!self) co_return;
  // A runtime folder on a read-only medium: the picker still offers the import.
  if (!made) r.log.appendLog(QStringLiteral("Countmaster-Ordner konnte nicht angelegt werden: ") + folder);
  auto listing = r.library.listCountmasterFiles(folder);
  std::vector<TvnCountmasterTrackEntry> entries = co_await listing;
  if (!self || m_ended) co_return;
  auto asking = TvnTeamDialogs::instance().pickCountmasterTrack(std::move(entries));
  const std::optional<TvnCountmasterPickerResult> result = co_await asking;
  if (!self || m_ended || !result) co_return;
  const TvnTeamPtr picked = r.library.teamById(teamId);
  if (!picked) co_return;
  // The import has its own picker, save, event and push, so this branch hands over and ends.
  if (result->importFile) {
    auto importing = importCountmasterTrack(picked);
    co_await importing;
    co_return;
  }
  const QString track = result->cmTrack.value_or(QString());
  if (track.isEmpty()) co_return;
  // Compared after the dialog: if another team is current by now, the chosen track is still
  // written to the team it was picked for, but the player is left alone.
  const TvnTeamPtr current = r.library.currentTeam();
  const bool stillCurrent = current && current->id == teamId;
  if (stillCurrent) r.playback.forgetLoadedCmTrack();
  // picked was fetched after the dialog and no await lies in between, so the copy starts from the
  // latest record.
  replaceCurrentTeam(picked->copyWith({.cmTrack = track}));
  Json payload = Json::object();
  payload["cmTrack"] = track.toStdString();
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.cmTrack"), payload, teamId);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
  // Detached, so the picking flag falls without waiting for the track to load.
  if (stillCurrent) tvn::startDetached(loadCountmasterTrack(), QStringLiteral("ensureCmTrackLoaded"));
}

void TvnHostFlows::clearCountmasterTrack() {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  const TvnTeamPtr team = r.library.currentTeam();
  if (!team || r.playback.mainPlaying() || r.playback.cmPlaying() || r.playback.specialPlaying()) return;
  // The player is emptied before the record loses its track. An empty text is the stored form of
  // no count-master track, and the event sends the same empty text to peers.
  r.playback.clearCountmasterPlayer();
  replaceCurrentTeam(team->copyWith({.cmTrack = QString()}));
  Json payload = Json::object();
  payload["cmTrack"] = "";
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.cmTrack"), payload, team->id);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

QCoro::Task<> TvnHostFlows::loadCountmasterTrack() {
  auto loading = m_rooms.playback.ensureCmTrackLoaded();
  co_await loading;
}

// Called without an id after a document is applied, and with one before the edit dialog. An empty
// result ends it without a status text or a push.
QCoro::Task<> TvnHostFlows::recoverMissingExtraTracksFromLibrary(std::optional<QString> teamId) {
  QPointer<TvnHostFlows> self(this);
  auto recovering = m_rooms.library.recoverMissingExtraTracksFromLibrary(teamId);
  const std::optional<int> added = co_await recovering;
  if (!self || !added || m_ended) co_return;
  // The status has a singular form: 1 gives "1 Zusatzlied wiederhergestellt", 3 gives "3
  // Zusatzlieder wiederhergestellt".
  m_rooms.boot.setTeamStatusText(*added == 1 ? QStringLiteral("1 Zusatzlied wiederhergestellt")
                                              : QString::number(*added) + QStringLiteral(" Zusatzlieder wiederhergestellt"));
  auto push = m_rooms.server.pushTeamsState();
  co_await push;
}

// --- playback -------------------------------------------------------------------------

void TvnHostFlows::setTeamVolume(bool main, int value, const QString &teamId) {
  // Both volumes share this path. It stores the value in the team's record, applies it to the
  // player if the team is current, and leaves saving and sending to the scheduled push.
  auto &r = m_rooms;
  r.log.markHostInteraction();
  // Out-of-range values are pulled in and not refused: 130 becomes 100, -5 becomes 0.
  value = std::clamp(value, 0, 100);
  const std::optional<QString> target = teamId.isEmpty() ? r.library.currentId() : std::optional<QString>(teamId);
  // With no team chosen at all there is no target, and the value still goes to the player.
  const bool current = !target || target == r.library.currentId();
  if (current) {
    const TvnTeamPtr team = r.library.currentTeam();
    const int field = main ? r.playback.volMain() : r.playback.volCm();
    // Player and record must both hold the value for the call to be skipped. With the player at 80
    // and the record at 70, setting 80 still updates the record. Without a team, the player's
    // value alone decides.
    const int teamValue = team ? (main ? team->volMain : team->volCm) : value;
    if (value == field && teamValue == value) return;
  }
  if (target)
    if (const TvnTeamPtr team = r.library.teamById(target)) {
      // Volumes have their own stamp, so moving a slider does not date the team's other details.
      const auto stamp = tvn::records::editStampNow(r.peerSync.stageLinkServerId());
      r.library.putTeam(main ? team->copyWith({.volMain = value, .volumesChanged = stamp})
                             : team->copyWith({.volCm = value, .volumesChanged = stamp}));
    }
  if (current) {
    if (main)
      r.playback.applyMainVolume(value);
    else
      r.playback.applyCmVolume(value);
  }
  // An empty text stands for no team; pushVolumes finds no record for it and queues no event.
  r.playback.scheduleVolumePush(target.value_or(QString()));
}

void TvnHostFlows::setMainVolume(int value, const QString &teamId) { setTeamVolume(true, value, teamId); }

void TvnHostFlows::setCmVolume(int value, const QString &teamId) { setTeamVolume(false, value, teamId); }

QCoro::Task<> TvnHostFlows::pushVolumes(QSet<QString> teamIds) {
  auto &r = m_rooms;
  QPointer<TvnHostFlows> self(this);
  r.playback.countVolumePush();
  if (r.server.serverRunning() && r.server.hasServer()) r.server.markNativeStateChanged();
  // One event per team whose volumes changed, with that team's own values,
  // taken as they are when the push starts.
  std::vector<std::pair<QString, Json>> events;
  // An id whose team has been removed since the change was scheduled is skipped.
  for (const QString &id : teamIds) {
    const TvnTeamPtr team = r.library.teamById(id);
    if (!team) continue;
    // Both volumes are sent even if one moved, because they share a single stamp.
    Json payload = Json::object();
    payload["volMain"] = team->volMain;
    payload["volCm"] = team->volCm;
    tvnWriteEditStamp(payload, team->volumesChanged, "changedAt", "changedBy");
    events.emplace_back(id, std::move(payload));
  }
  // The save comes first and the events follow. They carry the values collected above, so a change
  // made during the save is not in them.
  auto save = r.store.saveLocalState();
  co_await save;
  if (!self) co_return;
  for (const auto &[id, payload] : events) r.peerSync.queueStageLinkEvent(QStringLiteral("team.volumes"), payload, id);
}

// For callers that cannot await; pausePlayback does the work.
void TvnHostFlows::pausePlaybackGlobal(bool preserveMainPosition) {
  tvn::startDetached(pausePlayback(preserveMainPosition), QStringLiteral("pausePlaybackGlobal"));
}

QCoro::Task<> TvnHostFlows::pausePlayback(bool preserveMainPosition) {
  auto &r = m_rooms;
  // During a capture the request finishes the capture into a cut, and the plain pause below is not
  // reached.
  if (r.playback.cutCaptureRunning()) {
    auto finishing = r.cuts.finishCutCapture();
    co_await finishing;
    co_return;
  }
  // Split mode counts as on if either the host's screen or the server says so.
  r.playback.pausePlaybackGlobal(preserveMainPosition, r.screens.hostDeckSplitMode() || r.server.deckSplitMode());
}

// Hands over the track's length as the point where the capture ends, and does not wait for the cut
// to be stored.
void TvnHostFlows::finishCaptureAtTrackEnd(std::chrono::microseconds length) {
  tvn::startDetached(m_rooms.cuts.finishCutCapture(length, false), QStringLiteral("finishCutCapture"));
}

// --- the cut commands' commit roads ----------------------------------------------------

void TvnHostFlows::commitCurrentCutList(const TvnTeamPtr &team, const TvnSegment &cut, int index,
                                        const QString &programId) {
  auto &r = m_rooms;
  // New record stamped and saved with a backup, its peer event, the push.
  replaceCurrentTeam(team);
  // Read back so that the event describes the record with the stamp it was stored with. The passed
  // team serves if the library no longer has it.
  const TvnTeamPtr stored = r.library.teamById(team->id);
  r.cuts.queueCutUpsert(stored ? stored : team, cut, index, programId);
  tvn::startDetached(r.server.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

// Unlike commitCurrentCutList, it does not go through replaceCurrentTeam, so it asks for no forced
// backup, and the caller can wait for the push. Team and payload are taken by value because they
// must outlast the suspension.
QCoro::Task<> TvnHostFlows::commitRemoteTeamEdit(TvnTeamPtr team, QString eventType, tvn::Json payload) {
  auto &r = m_rooms;
  if (m_ended || !team) co_return;
  // Stamped and put in place with no await, then the peer event, then the
  // push, which moves the markers and saves the local document.
  r.library.putTeam(tvn::records::stampTeamModified(team));
  // An empty type means the edit has no peer event of its own; the record is still stored and
  // pushed.
  if (!eventType.isEmpty()) r.peerSync.queueStageLinkEvent(eventType, payload, team->id);
  auto push = r.server.pushTeamsState();
  co_await push;
}

void TvnHostFlows::queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId) {
  m_rooms.peerSync.queueStageLinkEvent(type, payload, teamId);
}

QCoro::Task<> TvnHostFlows::pushTeamsState() {
  auto push = m_rooms.server.pushTeamsState();
  co_await push;
}

QString TvnHostFlows::stageLinkServerId() const { return m_rooms.peerSync.stageLinkServerId(); }

// Clears the mark that openCompetitionCuts sets, so a later visit to the cuts is not taken for one
// that came from the Stage Player.
void TvnHostFlows::openCompetitionCountmaster() {
  m_rooms.playback.leaveCompetitionModeForCountmaster();
  m_rooms.screens.setCutsOpenedFromStagePlayer(false);
  m_rooms.screens.setHostPanel(TvnHostPanel::player);
}

// Counterpart of openCompetitionCountmaster: shows the cuts panel and marks it as opened from the
// Stage Player.
void TvnHostFlows::openCompetitionCuts() {
  // Leaves like the jump to the count-master: playback stays as it is.
  m_rooms.playback.leaveCompetitionModeForCountmaster();
  m_rooms.screens.setHostPanel(TvnHostPanel::cuts);
  m_rooms.screens.setCutsOpenedFromStagePlayer(true);
}

QCoro::Task<> TvnHostFlows::pickSpecialFolder(QString kind) {
  auto &r = m_rooms;
  QPointer<TvnHostFlows> self(this);
  // Any kind other than "sally" uses the tabata folder setting.
  const bool sally = kind == QLatin1String("sally");
  const QString label = tvn::library::specialKindLabel(kind);
  const QString current = r.playback.settings().value(sally ? tvn::settings::specialSallyFolder
                                                            : tvn::settings::specialTabataFolder);
  // Label and folder are captured by value, so the picker does not depend on this coroutine's
  // locals. The present folder is where it opens.
  std::function<QCoro::Task<std::optional<QString>>()> picker = [label, current] {
    return TvnPickerService::instance().pickFolder({label + QStringLiteral(" Ordner auswählen"), {}, current});
  };
  auto pending3 = runVisibleNativePicker(picker);
  const auto picked = co_await pending3;
  if (!self || !picked || picked->trimmed().isEmpty()) co_return;
  const QString path = *picked;
  // Tested on a worker; a path that is no folder is logged and the old setting stays.
  auto work9 = QtConcurrent::run([path] { return QFileInfo(path).isDir(); });
  const bool isDir = co_await work9;
  if (!self) co_return;
  if (!isDir) {
    r.log.appendLog(label + QStringLiteral(" Ordner nicht gefunden: ") + path);
    co_return;
  }
  // Stored before an open mode is closed and reopened below, since reopening is what makes it read
  // the new folder.
  r.playback.setSpecialFolder(kind, path);
  r.log.appendLog(label + QStringLiteral(" Ordner gespeichert: ") + path);
  // An open mode of this kind takes its files from the new folder.
  if (r.playback.activeOverlay() == kind && !m_ended) {
    r.playback.closeHostSpecialMode();
    auto reopening = r.playback.openHostSpecialMode(kind);
    co_await reopening;
  }
}

QCoro::Task<> TvnHostFlows::resetSpecialFolder(QString kind) {
  // An empty path stands for the standard folder, so resetting needs no path of its own.
  m_rooms.playback.setSpecialFolder(kind, QString());
  m_rooms.log.appendLog(tvn::library::specialKindLabel(kind) + QStringLiteral(" nutzt wieder den Standardordner."));
  // Nothing is awaited; this statement makes the function a coroutine, so it returns a task as
  // pickSpecialFolder does.
  co_return;
}
