// The Stage Player mode for the competition floor (enter, leave, the cue, the
// jump to the count-master controls) and the startup intro video.

#include "tvn_async.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "runtime_folder.h"
#include "team_source.h"
#include "tvn_paths.h"
#include "tvn_files.h"
#include "tvn_locale_controller.h"
#include "tvn_pickers.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

// Differs from enterCompetitionMode in that it does not look for a running cut capture and also
// refreshes the system music volume. The mode is published before the track is prepared, as the
// preparation runs detached.
void TvnPlaybackEngine::enterCompetitionModeAtBoot() {
  m_playback.competitionMode = true;
  publish();
  refreshSystemMusicVolume(true);
  tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
}

void TvnPlaybackEngine::enterCompetitionMode() {
  // A running cut capture keeps the mode from being entered; the user gets a notice and no state
  // changes.
  if (m_playback.cutCaptureStart) {
    m_log.showShortcutNotice(QCoreApplication::translate("stage_player_mode", "Cut-Aufnahme zuerst beenden"));
    return;
  }
  m_playback.competitionMode = true;
  publish();
  tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
}

// Only sets the flag again and prepares no track. It is the way back from
// leaveCompetitionModeForCountmaster, which leaves the ready team and track in place.
void TvnPlaybackEngine::resumeCompetitionMode() {
  if (m_playback.competitionMode) return;
  m_playback.competitionMode = true;
  publish();
}

QCoro::Task<> TvnPlaybackEngine::handleCompetitionBack() {
  if (!m_playback.competitionMode) co_return;
  auto leave = confirmExitCompetitionMode();
  co_await leave;
}

// The shared end of both ways out, the confirmed one and the remote one. Clearing the ready team
// and path means that no track counts as prepared after leaving.
void TvnPlaybackEngine::leaveCompetitionMode(bool pauseMain) {
  if (pauseMain) pausePlaybackWithoutReset();
  m_playback.competitionMode = false;
  m_playback.competitionTrackPreparing = false;
  m_playback.competitionReadyTeamId.reset();
  m_playback.competitionReadyTrackPath.reset();
  // The player volume runs from 0 to 1, the setting in percent: 80 becomes 0.8, and values outside
  // 0 to 100 are held at the ends.
  publish();
  // The Stage Player plays at full volume; training goes back to the team's.
  const double volume = std::clamp(m_playback.volMain / 100.0, 0.0, 1.0);
  m_mainPlayer->setVolume(volume);
  m_extraPlayer->setVolume(volume);
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

QCoro::Task<> TvnPlaybackEngine::confirmExitCompetitionMode() {
  // The engine can be destroyed while the dialog is open, so the coroutine keeps a guarded pointer
  // and tests it before it touches a member again.
  QPointer<TvnPlaybackEngine> self(this);
  // Read once before the dialog: the same value picks the wording and later decides whether
  // leaving pauses the music, so the action matches the question the user answered.
  const bool playing = m_playback.mainPlaying;
  TvnConfirmRequest request;
  if (playing) {
    request.title = QCoreApplication::translate("stage_player_mode", "Aktive Wiedergabe läuft");
    request.message = QCoreApplication::translate("stage_player_mode", "Die Musik läuft gerade. Wirklich pausieren und den Stage Player schließen?");
    request.cancelLabel = QCoreApplication::translate("stage_player_mode", "Weiter abspielen");
    request.confirmLabel = QCoreApplication::translate("stage_player_mode", "Pausieren & schließen");
  } else {
    request.title = QCoreApplication::translate("stage_player_mode", "Stage Player verlassen?");
    request.message = QCoreApplication::translate("stage_player_mode", "Du kommst zurück zur normalen Trainingsansicht.");
    request.cancelLabel = QCoreApplication::translate("stage_player_mode", "Abbrechen");
    request.confirmLabel = QCoreApplication::translate("stage_player_mode", "Zurück zu Training");
  }
  auto ask = TvnDialogService::instance().confirm(request);
  const bool yes = co_await ask;
  // The order matters: self must be tested before m_ended, since reading m_ended goes through
  // this.
  if (!yes || !self || m_ended) co_return;
  leaveCompetitionMode(playing);
}

// Leaves without a dialog and pauses the main track if it is playing.
void TvnPlaybackEngine::exitCompetitionModeFromRemote() {
  if (!m_playback.competitionMode) return;
  leaveCompetitionMode(m_playback.mainPlaying);
}

// Drops the mode flag and nothing else: playback, player volume and the prepared track stay as
// they are.
void TvnPlaybackEngine::leaveCompetitionModeForCountmaster() {
  m_playback.competitionMode = false;
  publish();
}

QCoro::Task<> TvnPlaybackEngine::startCompetitionCue() {
  if (!m_playback.competitionMode || m_playback.competitionCueActive || stagePlaybackActive()) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  // Set before the wait, so that a second press during the start is turned away by the check
  // above, and a release during the start finds a cue to end.
  m_playback.competitionCueActive = true;
  publish();
  auto play = playMain();
  co_await play;
  // If the main track is not playing once playMain returns, the cue is taken back; otherwise the
  // flag would block every later cue.
  if (self && !m_ended && !m_playback.mainPlaying) {
    m_playback.competitionCueActive = false;
    publish();
  }
}

QCoro::Task<> TvnPlaybackEngine::endCompetitionCue() {
  if (!m_playback.competitionCueActive) co_return;
  // Cleared before pausing and rewinding, so a second call returns at once. After the engine has
  // ended only the publish is left out; the pause and rewind still run.
  m_playback.competitionCueActive = false;
  if (!m_ended) publish();
  pausePlaybackWithoutReset();
  auto rewind = resetMain();
  co_await rewind;
}

// Looks for the video in the runtime folder first, then copies the one built into the application
// to the local data folder. With neither it throws, and playStartupIntro catches that.
QCoro::Task<QString> TvnPlaybackEngine::resolveIntroVideoFile() {
  QPointer<TvnPlaybackEngine> self(this);
  std::optional<QString> runtime = m_runtime.runtimeDir();
  if (!runtime) {
    auto search = m_runtime.findRuntimeDir();
    runtime = co_await search;
  }
  // Taken here and captured by value, so the worker thread uses no member of the engine.
  const QString dataDir = tvn::paths::localDataDir();
  // Gives the file, or the reason there is none.
  auto work = QtConcurrent::run([runtime, dataDir]() -> std::pair<QString, QString> {
    if (runtime) {
      const QString external = QDir(*runtime).filePath(QStringLiteral("static/media/intro.mp4"));
      if (QFileInfo(external).isFile()) return {external, {}};
    }
    QFile asset(QStringLiteral(":/tenvaro_runtime/static/media/intro.mp4"));
    if (!asset.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("Intro-Video fehlt in der Anwendung")};
    const QString copy = dataDir + QStringLiteral("/intro.mp4");
    // A failed write becomes the second value of the pair, so its message reaches the coroutine,
    // which throws it again below.
    try {
      QDir().mkpath(dataDir);
      tvn::files::writeFileAtomic(copy, asset.readAll());
    } catch (const std::exception &error) {
      return {{}, QString::fromUtf8(error.what())};
    }
    return {copy, {}};
  });
  const auto [file, error] = co_await work;
  if (file.isEmpty()) throw std::runtime_error(error.toStdString());
  co_return file;
}

QCoro::Task<> TvnPlaybackEngine::playStartupIntro() {
  // The started flag is set when the intro finishes, fails or is switched off while active, not
  // when it begins. A running intro is therefore caught by the second test.
  if (m_playback.startupIntroStarted || m_playback.startupIntroActive) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  QString failure;
  try {
    auto resolve = resolveIntroVideoFile();
    const QString file = co_await resolve;
    if (!self) co_return;
    if (!m_ended) {
      m_playback.startupIntroFile = file;
      m_playback.startupIntroActive = true;
      publish();
    }
  } catch (const std::exception &error) {
    // Only noted here, because C++ allows no co_await inside a catch block; the preload has to
    // follow outside.
    failure = QString::fromUtf8(error.what());
  }
  // After a success the preload is left to finishStartupIntro.
  if (failure.isEmpty() || !self) co_return;
  m_log.appendLog(QStringLiteral("Intro konnte nicht abgespielt werden: ") + failure);
  if (!m_ended) {
    // Marks the intro as done, so a failure is not tried again. The tracks are preloaded here
    // because finishStartupIntro returns early when no intro is active.
    m_playback.startupIntroStarted = true;
    publish();
  }
  auto preload = preloadCurrentTeamTracks();
  co_await preload;
}

void TvnPlaybackEngine::finishStartupIntro() {
  if (!m_playback.startupIntroActive) return;
  m_specialPlayer->stop();
  m_playback.startupIntroActive = false;
  m_playback.startupIntroStarted = true;
  m_playback.startupIntroFile.reset();
  publish();
  tvn::startDetached(preloadCurrentTeamTracks(), QStringLiteral("preload"));
  // Precaching needs at least one team in the list, while the preload above is started in either
  // case.
  if (!m_teams.teams().empty()) tvn::startDetached(precacheCurrentTeamAudio(), QStringLiteral("precache"));
}
