// Extra tracks on their own player: play, arm (loaded and rewound, ready at
// 0) and fade out.

#include "tvn_async.h"
#include "playback_engine.h"

#include "extra_track_fade.h"
#include "log_sink.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"

#include <algorithm>

using std::chrono::microseconds;
namespace settings = tvn::playback::settings;

namespace {
void logMissingExtraTrack(TvnLogSink &log, const TvnExtraTrack &track) {
  log.appendLog(QStringLiteral("Einspieler nicht gefunden: ") + (track.name.trimmed().isEmpty() ? track.track : track.name));
}
}  // namespace

// Leaves out an extra track that is loaded but not playing. playExtraTrack needs this to tell the
// start of the armed track from a start that would cut into something else.
bool TvnPlaybackEngine::busyBesidesArmedExtraTrack() const {
  const auto &p = m_playback;
  return p.mainPlaying || p.extraTrackPlaying || p.cutCaptureStart.has_value() || p.activeCutIndex.has_value() ||
         p.isCmPlaying || p.specialPlaying;
}

// Hands out a copy, so a coroutine that takes it does not depend on the team's list while it
// waits.
std::optional<TvnExtraTrack> TvnPlaybackEngine::currentTeamExtraTrack(const QString &id) const {
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || id.isEmpty()) return std::nullopt;
  for (const auto &track : team->extraTracks)
    if (track.id == id) return track;
  return std::nullopt;
}

QCoro::Task<> TvnPlaybackEngine::playExtraTrack(TvnExtraTrack track) {
  m_log.markHostInteraction();
  // The armed track itself may start; any other start waits for a pause.
  const bool armedItself = m_playback.activeExtraTrackId == track.id && !m_playback.extraTrackPlaying &&
                           !busyBesidesArmedExtraTrack();
  if (stagePlaybackActive() && !armedItself) co_return;
  // Raised only once the start is accepted: a refused press leaves a running fade alone.
  ++m_playback.extraTrackOperationToken;
  QPointer<TvnPlaybackEngine> self(this);
  auto resolving = m_teams.resolveLibraryFile(track.track);
  const std::optional<QString> file = co_await resolving;
  // The engine can be destroyed during a wait, so self is checked before any member is touched
  // again. m_ended is a separate case: the object still exists, but its state is no longer changed
  // or published.
  if (!self) co_return;
  if (!file) {
    logMissingExtraTrack(m_log, track);
    co_return;
  }
  auto warmupStopping = stopMainTrackWarmupForPlayback();
  co_await warmupStopping;
  if (!self) co_return;
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_extraPlayer->stop();
  m_extraPlayer->setSource(*file);
  m_extraPlayer->seek(microseconds(0));
  // A fade that was cut short leaves the player quiet; this brings back the full main volume.
  m_extraPlayer->setVolume(mainOutputVolume());
  m_extraPlayer->play();
  if (!m_ended) {
    m_playback.activeExtraTrackId = track.id;
    clearActiveCut();
    m_playback.extraTrackPosition = microseconds(0);
    m_playback.extraTrackPlaying = true;
    m_playback.isCmPlaying = false;
    emit positionsChanged();
    publish();
  }
  m_log.markHostPlaybackActivity();
  auto pushing = pushPlaybackState();
  co_await pushing;
}

QCoro::Task<> TvnPlaybackEngine::resetExtraTrack(TvnExtraTrack track) {
  m_log.markHostInteraction();
  ++m_playback.extraTrackOperationToken;  // also ends a running fade
  const bool loaded = m_playback.activeExtraTrackId == track.id;
  if (m_playback.extraTrackPlaying && !loaded) co_return;
  // The loaded track only needs a pause and a rewind. Another one is looked up and loaded first,
  // and if its file is not found the state stays as it was.
  if (loaded) {
    if (m_playback.extraTrackPlaying) m_extraPlayer->pause();
    m_extraPlayer->seek(microseconds(0));
  } else {
    QPointer<TvnPlaybackEngine> self(this);
    auto resolving = m_teams.resolveLibraryFile(track.track);
    const std::optional<QString> file = co_await resolving;
    if (!self) co_return;
    if (!file) {
      logMissingExtraTrack(m_log, track);
      co_return;
    }
    m_extraPlayer->stop();
    m_extraPlayer->setSource(*file);
    m_extraPlayer->setVolume(mainOutputVolume());
  }
  if (!m_ended) {
    m_playback.activeExtraTrackId = track.id;
    clearActiveCut();
    m_playback.extraTrackPosition = microseconds(0);
    // An active id with extraTrackPlaying false is what "armed" means; playExtraTrack lets exactly
    // this track start while it is loaded.
    m_playback.extraTrackPlaying = false;
    emit positionsChanged();
    publish();
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// One fade per operation token: any later play, reset or fade raises the token
// and this one stops where it is, leaving the volume to the next load.
QCoro::Task<> TvnPlaybackEngine::fadeOutExtraTrack(TvnExtraTrack track) {
  m_log.markHostInteraction();
  if (!m_playback.extraTrackPlaying || m_playback.activeExtraTrackId != track.id) co_return;
  const int token = ++m_playback.extraTrackOperationToken;
  // For 3 seconds the plan is 3000 / 140 = 21 steps of 3000 / 21 = 142 ms, 2982 ms in all. A
  // setting of 0 gives one step of 1 ms, which goes straight to silence.
  const auto plan = tvn::audio::extraTrackFadePlan(m_settings.value(settings::extraTrackFadeOutSeconds));
  const double startVolume = mainOutputVolume();
  QPointer<TvnPlaybackEngine> self(this);
  for (int i = 1; i <= plan.steps; ++i) {
    if (m_playback.extraTrackOperationToken != token) co_return;
    // The last step has i equal to plan.steps, so the curve returns 1 and the volume is 0 before
    // the player pauses.
    const double eased = tvn::audio::extraTrackFadeCurve(double(i) / plan.steps);
    setExtraTrackOutputVolume((1 - eased) * startVolume);
    auto waiting = m_fadeStepWait(std::chrono::milliseconds(plan.stepMs));
    co_await waiting;
    if (!self) co_return;
  }
  // The loop tests the token only before each step, so a play or reset during the last wait is
  // caught here, before the pause would hit it.
  if (m_playback.extraTrackOperationToken != token) co_return;
  m_extraPlayer->pause();
  m_extraPlayer->seek(microseconds(0));
  // Put back while the player is paused, so the fade's silence does not stick to it.
  m_extraPlayer->setVolume(startVolume);
  if (!m_ended) {
    // Unlike after a reset, no id stays behind: a faded track is not armed.
    m_playback.activeExtraTrackId.reset();
    clearActiveCut();
    m_playback.extraTrackPosition = microseconds(0);
    m_playback.extraTrackPlaying = false;
    emit positionsChanged();
    publish();
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

void TvnPlaybackEngine::setExtraTrackOutputVolume(double volume) {
  m_extraPlayer->setVolume(std::clamp(volume, 0.0, 1.0));
}

