// The boot of the host page: desktop settings, the optional intro, the runtime
// folder, the server, the team data and the backup information, each shown as
// a step of the boot overlay; then the start view and the loopback poll.

#include "extra_tracks_display_preferences.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

using tvn::Json;

namespace {

// Keeps the stored order and compares after trimming, so " a", "a" and "" leave just "a". Nothing
// stored gives an empty list.
QStringList trimmedIds(const std::optional<QStringList> &stored) {
  QStringList ids;
  for (const QString &entry : stored.value_or(QStringList())) {
    const QString id = entry.trimmed();
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  return ids;
}

}  // namespace

// The flag is set before the coroutine starts, so a second call cannot run the boot twice.
void TenvaroDesktopPageState::startBoot() {
  if (m_bootStarted || m_disposed) return;
  m_bootStarted = true;
  tvn::startDetached(bootstrapWithSettings(), QStringLiteral("boot"));
}

// NaN is caught first because std::clamp would pass it through: each of its comparisons with NaN
// is false. Other values are cut to 0..1, so 1.4 shows a full bar.
void TenvaroDesktopPageState::setBootStep(const QString &text, double fraction) {
  if (!m_mounted) return;
  m_boot.bootText = text;
  m_boot.bootProgress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  emit bootChanged();
}

// The settings come first because they decide whether the intro plays and which view starts. The
// page can be destroyed during each wait, so `self` is tested before any member is touched again;
// the other coroutines here follow the same rule.
QCoro::Task<> TenvaroDesktopPageState::bootstrapWithSettings() {
  QPointer<TenvaroDesktopPageState> self(this);
  auto settings = loadDesktopSettings();
  co_await settings;
  if (!self) co_return;
  if (m_mounted && m_settings.startupIntroEnabled && !m_settings.startupViewStagePlayer) {
    auto intro = playStartupIntro();
    co_await intro;
    if (!self) co_return;
    // The intro's flag is what counts, not the return of playStartupIntro, so it is polled every
    // 50 ms. Unmounting also ends the loop, and the check after it then stops the boot.
    while (m_mounted && m_playback.startupIntroActive) {
      auto pause = tvn::sleepFor(std::chrono::milliseconds(50));
      co_await pause;
      if (!self) co_return;
    }
    if (!m_mounted) co_return;
  }
  auto runtime = bootstrapRuntime();
  co_await runtime;
}

// The steps run strictly one after another: the server is started before the local document is
// loaded, and the push needs both. No step's result ends the boot; only a vanished page does, or
// an unmounted one at the end.
QCoro::Task<> TenvaroDesktopPageState::bootstrapRuntime() {
  QPointer<TenvaroDesktopPageState> self(this);
  setBootStep(QStringLiteral("Runtime wird gesucht..."), 0.18);
  auto detect = autoDetect();
  co_await detect;
  if (!self) co_return;

  setBootStep(QStringLiteral("Server wird gestartet..."), 0.42);
  auto server = startServer(true);
  co_await server;
  if (!self) co_return;

  // The local document is always loaded here, also when the server already
  // holds teams: until then the server refuses changes from outside, so what
  // the document brings cannot overwrite anything.
  setBootStep(QStringLiteral("Teamdaten werden geladen..."), 0.74);
  auto load = loadLocalState();
  co_await load;
  if (!self) co_return;
  // Without a running server or without teams there is nothing to push, and the boot simply goes
  // on.
  if (m_server.serverRunning && !m_teams.teams.empty()) {
    auto push = pushTeamsState();
    co_await push;
    if (!self) co_return;
  }
  auto backups = refreshBackupInfo();
  co_await backups;
  if (!self) co_return;

  setBootStep(QStringLiteral("Tenvaro ist bereit"), 1.0);
  // The full bar stays for 250 ms before `bootComplete` is set. The page can be unmounted in that
  // time, so both conditions are tested afterwards.
  auto settle = tvn::sleepFor(std::chrono::milliseconds(250));
  co_await settle;
  if (!self || !m_mounted) co_return;

  m_boot.bootComplete = true;
  // Set before the signals below, so that whoever reacts to them finds the start view already
  // chosen.
  if (m_settings.startupViewStagePlayer) {
    m_playback.competitionMode = true;
    m_playback.cutsOpenedFromStagePlayer = false;
  }
  emit bootChanged();
  emit playbackChanged();
  // Either the Stage Player's track or the current team's tracks are prepared, never both. While
  // the intro is still active the team's tracks are not preloaded here.
  if (m_settings.startupViewStagePlayer) {
    refreshSystemMusicVolume(true);
    tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
  } else if (!m_playback.startupIntroActive) {
    tvn::startDetached(preloadCurrentTeamTracks(), QStringLiteral("preload"));
  }
  // Polling starts last, when the local document has been loaded and the start view is set.
  startStatePolling();
}

// Both folders are replaced together; findRuntimeDir then uses neither the process's working
// directory nor the program's own folder.
void TenvaroDesktopPageState::setRuntimeSearchDirsForTests(const QString &workingDir, const QString &executableDir) {
  m_runtimeSearchDirs = {workingDir, executableDir};
}

// A folder counts only if it holds templates/index.html, and the first hit wins. The working
// directory and three levels above it come before the program's folder and four levels above that:
// from /a/b the search tries /a/b/tenvaro_runtime, then /a/tenvaro_runtime. The path is returned
// with its ".." parts unresolved.
QCoro::Task<std::optional<QString>> TenvaroDesktopPageState::findRuntimeDir() const {
  const QString w = m_runtimeSearchDirs ? m_runtimeSearchDirs->first : QDir::currentPath();
  const QString e = m_runtimeSearchDirs ? m_runtimeSearchDirs->second : QCoreApplication::applicationDirPath();
  // The worker thread gets copies of the two paths and never touches the page, so the page may go
  // while the disk is searched.
  auto work = QtConcurrent::run([w, e]() -> std::optional<QString> {
    const QStringList candidates = {
        w + "/tenvaro_runtime",          w + "/../tenvaro_runtime",       w + "/../../tenvaro_runtime",
        w + "/../../../tenvaro_runtime", e + "/tenvaro_runtime",          e + "/../tenvaro_runtime",
        e + "/../../tenvaro_runtime",    e + "/../../../tenvaro_runtime", e + "/../../../../tenvaro_runtime"};
    for (const QString &candidate : candidates)
      if (QFileInfo(candidate + QStringLiteral("/templates/index.html")).isFile()) return candidate;
    return std::nullopt;
  });
  co_return co_await work;
}

// Finding no folder is not an error: `runtimeDir` stays empty, the log says that the built-in
// assets are used, and the boot continues.
QCoro::Task<> TenvaroDesktopPageState::autoDetect() {
  QPointer<TenvaroDesktopPageState> self(this);
  auto search = findRuntimeDir();
  const std::optional<QString> found = co_await search;
  if (!self || !m_mounted) co_return;
  m_boot.runtimeDir = found;
  emit bootChanged();
  appendLog(found ? QStringLiteral("Runtime erkannt: ") + *found
                  : QStringLiteral("Keine externe Web-Runtime gefunden; integrierte Web-Assets werden verwendet."));
}

QCoro::Task<bool> TenvaroDesktopPageState::readDesktopAutostartEnabled() { co_return false; }

QCoro::Task<> TenvaroDesktopPageState::setDesktopAutostartEnabled(bool) { co_return; }

// Writes the same key that loadDesktopSettings reads, so the choice holds at the next start. The
// setting in memory and the signal come first.
QCoro::Task<> TenvaroDesktopPageState::setStartupFullscreenEnabled(bool value) {
  m_settings.startupFullscreenEnabled = value;
  emit settingsChanged();
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_fullscreen_enabled"), value);
  co_return;
}

// Everything is gathered in locals and moved into the page only after the last wait, so a page
// that goes away midway is never left with half the settings.
QCoro::Task<> TenvaroDesktopPageState::loadDesktopSettings() {
  QPointer<TenvaroDesktopPageState> self(this);
  TvnPreferenceStore &store = TvnPreferenceStore::instance();
  auto text = [&store](const char *key) { return store.getString(QString::fromLatin1(key)).value_or(QString()).trimmed(); };
  // The fallback stands in for a missing value, and the clamp runs in 64 bits before the narrowing
  // to int: a stored delay of 99999 becomes 2000.
  auto integer = [&store](const char *key, qint64 fallback, qint64 lo, qint64 hi) {
    return int(std::clamp<qint64>(store.getInt(QString::fromLatin1(key)).value_or(fallback), lo, hi));
  };
  auto flag = [&store](const char *key, bool fallback) { return store.getBool(QString::fromLatin1(key)).value_or(fallback); };

  // Starting from a copy keeps the fields that are not read below.
  TvnDesktopSettingsFields s = m_settings;
  s.analyzerDelayMs = integer("tvn_analyzer_delay_ms", 0, 0, 2000);
  s.specialTabataFolder = text("tvn_special_tabata_folder");
  s.specialSallyFolder = text("tvn_special_sally_folder");
  s.startupViewStagePlayer = text("tvn_startup_view") == QLatin1String("stage_player");
  s.startupFullscreenEnabled = flag("tvn_startup_fullscreen_enabled", true);
  s.startupIntroEnabled = flag("tvn_startup_intro_enabled", true);
  s.startupIntroVolume = integer("tvn_startup_intro_volume", 45, 0, 100);
  s.extraTracksExpanded = TvnExtraTracksDisplayPreferences::read(store);
  s.audioOutputDevice = text("tvn_audio_output_device");
  store.remove(QStringLiteral("tvn_vozad_idod_peer"));
  store.remove(QStringLiteral("tvn_vozad_idod_peers"));
  const QStringList autoConnect = trimmedIds(store.getStringList(QStringLiteral("tvn_vozad_idod_auto_connect_server_ids_v1")));
  const QStringList selected = trimmedIds(store.getStringList(QStringLiteral("tvn_remote_standalone_team_ids")));
  const QStringList dismissed = trimmedIds(store.getStringList(QStringLiteral("tvn_vozad_idod_dismissed_song_versions")));
  s.seasonArchives.clear();
  const QString archives = store.getString(QStringLiteral("tvn_season_archives")).value_or(QString());
  if (!archives.trimmed().isEmpty()) {
    const auto decoded = tvn::parseJson(archives);
    // A broken index costs only the archives: the list stays empty, a line is logged and the
    // loading goes on.
    if (!decoded) {
      appendLog(QStringLiteral("Saisonarchiv-Index konnte nicht gelesen werden: Ungültiges JSON"));
    } else if (decoded->is_array()) {
      for (const Json &entry : *decoded)
        if (entry.is_object()) s.seasonArchives.push_back(TvnSeasonArchive::fromJson(entry));
    }
  }
  auto autostart = readDesktopAutostartEnabled();
  s.desktopAutostartEnabled = co_await autostart;
  if (!self) co_return;
  s.stagePlayerForceMaxVolume = flag("tvn_stage_player_force_max_volume", false);
  s.extraTrackFadeOutSeconds = integer("tvn_extra_track_fade_out_seconds", 3, 1, 10);
  s.extraTrackPlayedThresholdPercent =
      normalizeExtraTrackPlayedThresholdPercent(store.getInt(QStringLiteral("tvn_extra_track_played_threshold_percent")).value_or(50));
  // The same range of 1 to 20 that applyStateData enforces for this field.
  s.extraTrackPlayedVisibleMinutes = integer("tvn_extra_track_played_visible_minutes", 20, 1, 20);
  auto hostName = loadOrCreateHostName(store);
  const QString name = co_await hostName;
  if (!self) co_return;
  auto serverId = loadOrCreateStageLinkServerId(store);
  const QString stageLinkServerId = co_await serverId;
  if (!self || !m_mounted) co_return;

  // From here on nothing waits, so no other code on this thread sees a partly updated page. The
  // signals follow once all of it is in place.
  m_settings = std::move(s);
  m_teams.hostName = name;
  // From now on applyStateData ignores the host name of a document. This works because the boot
  // awaits the settings before it loads the local state.
  m_teams.hostNameLoaded = true;
  m_peerSync.stageLinkServerId = stageLinkServerId;
  m_peerSync.stageLinkAutoConnectServerIds = QSet<QString>(autoConnect.begin(), autoConnect.end());
  m_peerSync.stageLinkSelectedTeamIds = QSet<QString>(selected.begin(), selected.end());
  m_peerSync.stageLinkDismissedSongVersions = QSet<QString>(dismissed.begin(), dismissed.end());
  m_peerSync.stageLinkPeers.clear();
  m_peerSync.stageLinkPeerAddress.clear();
  m_peerSync.stageLinkStatus = QStringLiteral("Nicht verbunden");
  emit settingsChanged();
  emit teamsChanged();
  emit peerSyncChanged();
}
