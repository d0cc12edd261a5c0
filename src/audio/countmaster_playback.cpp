// The count-master player: the current team's count-master track loaded into
// it, play and reset, the repeat setting, and the end of each pass.

#include "tvn_async.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "state_values.h"
#include "team_source.h"

// Resolves the current team's track and gives true once m_cmPlayer holds it. When the file cannot
// be resolved, the player and loadedCmTrackPath stay as they were.
QCoro::Task<bool> TvnPlaybackEngine::ensureCmTrackLoaded() {
  QPointer<TvnPlaybackEngine> self(this);
  const TvnTeamPtr team = m_teams.currentTeam();
  const std::optional<QString> track = team ? std::optional<QString>(team->cmTrack) : std::nullopt;
  auto resolving = m_teams.resolveLibraryFile(track);
  const std::optional<QString> file = co_await resolving;
  // The engine may be destroyed while the lookup is suspended, so no member is touched before this
  // check.
  if (!self) co_return false;
  if (!file) {
    const QString text = track.value_or(QString());
    m_log.appendLog(QStringLiteral("Countmaster-Track nicht gefunden: ") +
                    (text.trimmed().isEmpty() ? QStringLiteral("-") : text));
    co_return false;
  }
  // Returning before the player is touched keeps its position, so playing the same track again
  // does not rewind it.
  if (m_playback.loadedCmTrackPath == *file) co_return true;
  // A new track never starts by itself: the player's state listener stops it
  // until a count-master start allows it again.
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->stop();
  m_cmPlayer->setSource(*file);
  m_cmPlayer->pause();
  m_cmPlayer->seek(std::chrono::microseconds(0));
  m_cmPlayer->setVolume(m_playback.volCm / 100.0);
  if (!m_ended) {
    m_playback.loadedCmTrackPath = *file;
    m_playback.cmPosition = std::chrono::microseconds(0);
    emit positionsChanged();
  }
  co_return true;
}

// Gives the number of passes to play: "3" gives 3, "Infinity" gives -1, and text that is no number
// gives a single pass.
int TvnPlaybackEngine::cmRepeatCount(const QString &repeat) {
  if (repeat == QLatin1String("Infinity")) return -1;
  bool ok = false;
  const int count = repeat.toInt(&ok);
  return ok ? count : 1;
}

QCoro::Task<> TvnPlaybackEngine::playCountmaster() {
  m_log.markHostInteraction();
  if (stagePlaybackActive()) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  // The warmup is stopped before loading; if loading then fails, no playback follows and the
  // warmup is resumed below.
  auto warmupStopping = stopMainTrackWarmupForPlayback();
  co_await warmupStopping;
  if (!self) co_return;
  auto loading = ensureCmTrackLoaded();
  const bool loaded = co_await loading;
  if (!self) co_return;
  if (!loaded) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  m_mainPlayer->pause();
  m_cmPlayer->setVolume(m_playback.volCm / 100.0);
  // Each start refills the counter, whatever an earlier run left in it.
  m_playback.cmRepeatsLeft = cmRepeatCount(m_playback.cmRepeat);
  // Must precede play(), since the state listener stops a player that is not allowed to run.
  m_playback.cmPlaybackAllowed = true;
  m_cmPlayer->play();
  if (!m_ended) {
    m_playback.isCmPlaying = true;
    m_playback.mainPlaying = false;
    clearActiveCut();
    m_playback.activeExtraTrackId.reset();
    publish();
  }
  m_log.markHostPlaybackActivity();
  auto pushing = pushPlaybackState();
  co_await pushing;
}

QCoro::Task<> TvnPlaybackEngine::resetCountmaster() {
  m_log.markHostInteraction();
  // A running count is left alone; the reset only applies while the player is not marked as
  // playing.
  if (m_playback.isCmPlaying) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  // A missing file still rewinds whatever the player holds.
  auto loading = ensureCmTrackLoaded();
  co_await loading;
  if (!self) co_return;
  m_playback.cmRepeatsLeft = cmRepeatCount(m_playback.cmRepeat);
  m_cmPlayer->seek(std::chrono::microseconds(0));
  if (!m_ended) {
    m_playback.cmPosition = std::chrono::microseconds(0);
    emit positionsChanged();
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

void TvnPlaybackEngine::setCmRepeat(const QString &text) {
  m_log.markHostInteraction();
  const QString repeat = tvn::state::normalizeCmRepeat(tvn::Json(text.toStdString()));
  // An unchanged setting returns here, so sending it again during playback does not refill the
  // passes left.
  if (repeat == m_playback.cmRepeat || m_ended) return;
  m_playback.cmRepeat = repeat;
  m_playback.cmRepeatsLeft = cmRepeatCount(repeat);
  publish();
  emit localStateChanged();
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

// The end of a pass: another one while the setting asks for it, else the
// track rests at 0 and may not start again by itself.
void TvnPlaybackEngine::handleCountmasterComplete() {
  using std::chrono::microseconds;
  auto &p = m_playback;
  // The counter includes the pass that just ended: from 3 it goes to 2 and replays, to 1 and
  // replays, then stops after the third pass. The endless setting is recognised by its text, and
  // its -1 is never counted down.
  if (p.cmRepeat == QLatin1String("Infinity") || p.cmRepeatsLeft > 1) {
    if (p.cmRepeatsLeft > 1) --p.cmRepeatsLeft;
    m_cmPlayer->seek(microseconds(0));
    if (!m_ended) {
      p.cmPosition = microseconds(0);
      p.isCmPlaying = true;
      emit positionsChanged();
      publish();
    }
    m_cmPlayer->play();
  } else {
    // Refilled for the next run, so the resting state shows the full number of passes again.
    p.cmRepeatsLeft = cmRepeatCount(p.cmRepeat);
    p.cmPlaybackAllowed = false;
    if (!m_ended) {
      p.isCmPlaying = false;
      p.cmPosition = microseconds(0);
      emit positionsChanged();
      publish();
    }
    m_cmPlayer->seek(microseconds(0));
  }
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

// Unloads the track: permission goes before the stop, and forgetting the path makes
// ensureCmTrackLoaded() set the source again even for the same file. Once the engine has ended,
// the player is still stopped but the state is neither changed nor published.
void TvnPlaybackEngine::clearCountmasterPlayer() {
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->stop();
  if (m_ended) return;
  m_playback.loadedCmTrackPath.reset();
  m_playback.cmPosition = std::chrono::microseconds(0);
  m_playback.cmDuration = std::chrono::microseconds(0);
  emit positionsChanged();
  publish();
}
