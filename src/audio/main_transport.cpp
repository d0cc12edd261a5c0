// The four players wired to the host page, and the main track's transport:
// play, pause, reset and seeks through one serial chain. Only one sound source
// starts at a time.

#include "tvn_async.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <algorithm>

using std::chrono::microseconds;
using tvn::Json;

namespace {
// Turns the players' reports into the fields of m_playback and lets the transport commands change
// the players and those same fields together. After a change publish() emits the change signals
// and pushPlaybackState() tells the screens. Seeks run as steps of m_mainTransportChain, and
// playMain waits for the steps queued ahead of it before it loads and starts. Once m_ended is set
// the published fields are mostly left alone, while the players can still be paused or rewound.
// The coroutines that use the engine after a co_await hold a QPointer to it and test that first.
bool isPlaying(TvnAudioPlayer::State s) { return s == TvnAudioPlayer::State::Playing; }
}  // namespace

// A player that is null is passed over.
void TvnPlaybackEngine::configureAudioPlayers() {
  for (auto *player : {m_mainPlayer.get(), m_extraPlayer.get(), m_cmPlayer.get(), m_specialPlayer.get()})
    if (player) player->setStopAtEnd();
}

// The connections are kept in m_playerSubscriptions, which cancelPlayerSubscriptions later severs.
// A second call would connect the same handlers again, and each report would then be handled
// twice.
void TvnPlaybackEngine::wireAudioPlayers() {
  auto &subs = m_playerSubscriptions;
  // A report that repeats the known value is dropped. startCut, for example, sets mainPlaying
  // before it calls play(), so the player's later Playing report causes no second publish or push.
  auto flag = [this](bool &field, bool playing) {
    if (m_ended || field == playing) return;
    field = playing;
    publish();
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  };
  // 1-4: the players' states.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.mainPlaying, isPlaying(s)); }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.extraTrackPlaying, isPlaying(s)); }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::stateChanged, this, [this, flag](TvnAudioPlayer::State s) {
    if (m_ended) return;
    // This test comes before the flag is touched, so a start that was not allowed normally never
    // shows on the screens.
    if (isPlaying(s) && !m_playback.cmPlaybackAllowed) {
      // The count-master may only play when a count-master start allowed it.
      m_cmPlayer->pause();
      m_cmPlayer->seek(microseconds(0));
      // Only a count-master already shown as playing needs a publish here.
      if (m_playback.isCmPlaying) {
        m_playback.isCmPlaying = false;
        m_playback.cmPosition = microseconds(0);
        publish();
      }
      return;
    }
    flag(m_playback.isCmPlaying, isPlaying(s));
  }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.specialPlaying, isPlaying(s)); }));
  // 5-12: positions and durations.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    // Positions are not part of what publish() compares, so they have their own signal.
    if (!m_ended) {
      m_playback.mainPosition = p;
      emit positionsChanged();
    }
    if (m_playback.mainPlaying) handleSpectrumBands(fallbackAnalyzerBands(p));
    // The first report at or past the active cut's end finishes it; the
    // finish clears the cut before it awaits, so later reports pass by.
    const auto &cut = m_playback;
    // The position is cut to whole milliseconds before it is compared in seconds: 12,345,678
    // microseconds become 12345 ms and then 12.345, which meets a cut end of 12.345. A cut without
    // an end is never finished here and runs until the track completes.
    if (cut.activeCutIndex && cut.activeCutEnd && double(p.count() / 1000) / 1000.0 >= *cut.activeCutEnd)
      tvn::startDetached(finishActiveCut(), QStringLiteral("finishActiveCut"));
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    if (m_ended) return;
    m_playback.mainDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    // The position is stored first because markExtraTrackPlayedIfNeeded reads it from m_playback.
    m_playback.extraTrackPosition = p;
    emit positionsChanged();
    markExtraTrackPlayedIfNeeded();
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    m_playback.extraTrackDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    if (!m_ended) {
      m_playback.cmPosition = p;
      emit positionsChanged();
    }
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    if (m_ended) return;
    m_playback.cmDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::positionChanged, this,
                         [this](microseconds p) { m_playback.specialPosition = p; }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::durationChanged, this,
                         [this](microseconds d) { m_playback.specialDuration = d; }));
  // 13-16: completions.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::completed, this, [this] {
    // Length and capture state are read before publish() runs its listeners, so the signal below
    // describes the track as it was when it ended.
    const microseconds length = m_playback.mainDuration;
    const bool capturing = m_playback.cutCaptureStart.has_value();
    if (!m_ended) {
      m_playback.mainPlaying = false;
      m_playback.mainPosition = microseconds(0);
      clearActiveCut();
      m_playback.smoothedAnalyzerBands.clear();
      setMainLiveAnalyzerBands({});
      publish();
    }
    // The rewind makes the next play start from the beginning.
    m_mainPlayer->seek(microseconds(0));
    // The position is already back at 0 here, so a capture that ends with the track has to take
    // its end from the length passed along.
    if (capturing) emit mainTrackEndedDuringCapture(length);
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::completed, this, [this] {
    // With position equal to duration the played share is 1.0, which meets any threshold up to 100
    // percent.
    m_playback.extraTrackPosition = m_playback.extraTrackDuration;
    // The player reported "stopped" just before: the mark is taken from the length.
    markExtraTrackPlayedIfNeeded(true);
    m_playback.extraTrackPlaying = false;
    m_playback.extraTrackPosition = microseconds(0);
    // The id is dropped only after the mark is taken, since the mark is stored under it.
    m_playback.activeExtraTrackId.reset();
    m_extraPlayer->seek(microseconds(0));
    publish();
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::completed, this, [this] { handleCountmasterComplete(); }));
  subs.push_back(
      connect(m_specialPlayer.get(), &TvnAudioPlayer::completed, this, [this] { handleHostSpecialComplete(); }));
}

// Starts the main track after the warm-up has stopped, queued seeks are done and the track is
// prepared and loaded. Every way out between stopping the warm-up and playing resumes it, except
// when the engine itself is gone. A new early return in that stretch has to do the same.
QCoro::Task<> TvnPlaybackEngine::playMain(bool allowActiveCutCapture) {
  m_log.markHostInteraction();
  // Nothing has been stopped yet, so this return has no warm-up to resume.
  if (!allowActiveCutCapture && stagePlaybackActive()) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  auto warmupStopping = stopMainTrackWarmupForPlayback();
  co_await warmupStopping;
  if (!self) co_return;
  // Seeks queued before this point finish first; one queued later is not held back by this wait.
  auto transportIdle = mainTransportIdle();
  co_await transportIdle;
  if (!self) co_return;
  // The engine may have ended during the waits above.
  if (m_ended) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  if (m_playback.competitionMode && !competitionTrackReady()) {
    auto competitionPreparing = prepareCompetitionTrack();
    co_await competitionPreparing;
    if (!self) co_return;
    // The preparation reports no result, so readiness is asked again.
    if (!competitionTrackReady()) {
      resumeMainTrackWarmupAfterPlayback();
      co_return;
    }
  }
  auto pending1 = prepareCurrentMainTrackAudio(true);
  const bool prepared = co_await pending1;
  if (!self) co_return;
  if (!prepared) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  auto loading = ensureMainTrackLoaded();
  const bool loaded = co_await loading;
  if (!self) co_return;
  if (!loaded) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  if (!m_ended) {
    // A cut left active would let the position handler stop the whole track at the cut's end.
    clearActiveCut();
    m_playback.activeExtraTrackId.reset();
  }
  // Forbidden before the pause, so that a late Playing report from the count-master is turned back
  // by its handler.
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_mainPlayer->setVolume(mainOutputVolume());
  m_mainPlayer->play();
  if (!m_ended) {
    // Set without waiting for the player's report. The push below resumes a paused warm-up when
    // nothing counts as active, and this flag keeps it from doing so just as the track starts.
    m_playback.mainPlaying = true;
    m_playback.isCmPlaying = false;
    publish();
  }
  m_log.markHostPlaybackActivity();
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// An active cut always sends the main track back to 0 and is cleared, even with
// preserveMainPosition. Without a cut the rewind needs a playing main track, a current team with
// pauseResetMode, and both arguments false. If only an extra track plays, the main position stays.
void TvnPlaybackEngine::pausePlaybackGlobal(bool preserveMainPosition, bool deckSplit) {
  if (m_playback.cutCaptureStart) {
    // A running capture is finished by the cut commands; the players keep playing.
    return;
  }
  m_log.markHostInteraction();
  const bool cutWasActive = m_playback.activeCutIndex.has_value();
  const TvnTeamPtr team = m_teams.currentTeam();
  const bool rewind = m_playback.mainPlaying && !cutWasActive && team && team->pauseResetMode &&
                      !deckSplit && !preserveMainPosition;
  pauseAllPlayers(cutWasActive || rewind, cutWasActive);
}

// Leaves the main position and an active cut in place, and unlike pausePlaybackGlobal it also
// pauses during a cut capture. An armed extra track is still rewound and disarmed.
void TvnPlaybackEngine::pausePlaybackWithoutReset() {
  m_log.markHostInteraction();
  pauseAllPlayers(false, false);
}

// Pauses every player (rewinding an armed extra track), forbids the
// count-master, and clears the flags in one change; the main track goes back to
// 0 and the active cut is cleared only when asked.
void TvnPlaybackEngine::pauseAllPlayers(bool rewindMain, bool clearCut) {
  // Read once up front, because both the player's seek and the later change of state depend on it.
  const bool extraArmed = m_playback.activeExtraTrackId.has_value();
  m_mainPlayer->pause();
  m_extraPlayer->pause();
  if (extraArmed) m_extraPlayer->seek(microseconds(0));
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_specialPlayer->pause();
  if (rewindMain) m_mainPlayer->seek(microseconds(0));
  if (!m_ended) {
    m_playback.mainPlaying = m_playback.extraTrackPlaying = m_playback.isCmPlaying = m_playback.specialPlaying = false;
    if (rewindMain) m_playback.mainPosition = microseconds(0);
    if (clearCut) {
      clearActiveCut();
    }
    if (extraArmed) {
      m_playback.activeExtraTrackId.reset();
      m_playback.extraTrackPosition = microseconds(0);
    }
    publish();
  }
  // With no capture or cut left, this push is also what resumes a paused warm-up.
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

// Does nothing while the main track plays. The track is loaded first so that the rewind applies to
// the current one.
QCoro::Task<> TvnPlaybackEngine::resetMain() {
  m_log.markHostInteraction();
  if (m_playback.mainPlaying) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  auto loading = ensureMainTrackLoaded();
  co_await loading;
  if (!self) co_return;
  m_mainPlayer->seek(microseconds(0));
  if (!m_ended) {
    m_playback.mainPosition = microseconds(0);
    clearActiveCut();
    m_playback.activeExtraTrackId.reset();
    publish();
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// Runs as a chain step, so overlapping seeks are carried out one after the other. If the load
// fails, position and active cut stay as they were. On success the cut is cleared, so its end no
// longer stops the track.
QCoro::Task<> TvnPlaybackEngine::seekMain(microseconds position) {
  QPointer<TvnPlaybackEngine> self(this);
  auto pending2 = m_mainTransportChain.run([self, position]() -> QCoro::Task<> {
    if (!self) co_return;
    self->m_log.markHostInteraction();
    auto loading = self->ensureMainTrackLoaded();
    const bool loaded = co_await loading;
    if (!self || !loaded) co_return;
    // A negative position is held at 0, so -2 s seeks to the start; there is no upper limit here.
    const microseconds target = position.count() < 0 ? microseconds(0) : position;
    self->m_mainPlayer->seek(target);
    if (!self->m_ended) {
      self->m_playback.mainPosition = target;
      self->clearActiveCut();
      self->publish();
    }
    auto pushing = self->pushPlaybackState();
    co_await pushing;
  });
  co_await pending2;
}

// An empty step completes only when the steps queued before it have.
QCoro::Task<> TvnPlaybackEngine::mainTransportIdle() {
  auto pending3 = m_mainTransportChain.run([]() -> QCoro::Task<> { co_return; });
  co_await pending3;
}

// Never suspends, so the signal is out by the time the call returns. Resuming the warm-up here
// covers the paths that stop playback, as they end with a push.
QCoro::Task<> TvnPlaybackEngine::pushPlaybackState() {
  if (!stagePlaybackActive() && m_playback.mainTrackWarmupPaused) resumeMainTrackWarmupAfterPlayback();
  emit playbackPushed();
  co_return;
}

void TvnPlaybackEngine::pushPlaybackStateThrottled() {
  if (!m_publishing || !anyPlayerPlaying()) return;
  const QDateTime now = TvnClock::instance().now();
  // Reports 100 ms apart lead to a push at 0, 200 and 400 ms. Direct calls of pushPlaybackState
  // neither wait for this interval nor restart it.
  if (m_lastThrottledPushAt.msecsTo(now) < 180) return;
  m_lastThrottledPushAt = now;
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

// --- the cut commands' transport ---------------------------------------------------

TvnCutPlaybackView TvnPlaybackEngine::cutPlaybackView() const {
  // The view is a copy of the moment and does not follow later changes. An extra track counts as
  // armed while its id is set, playing or not.
  const auto &p = m_playback;
  TvnCutPlaybackView view;
  view.mainPlaying = p.mainPlaying;
  view.extraTrackPlaying = p.extraTrackPlaying;
  view.cmPlaying = p.isCmPlaying;
  view.specialPlaying = p.specialPlaying;
  view.cutActive = p.activeCutIndex.has_value();
  view.extraTrackArmed = p.activeExtraTrackId.has_value();
  view.mainPosition = p.mainPosition;
  view.mainDuration = p.mainDuration;
  view.cutCaptureStart = p.cutCaptureStart;
  view.cutCaptureTeamId = p.cutCaptureTeamId;
  return view;
}

void TvnPlaybackEngine::setCutCapture(std::optional<microseconds> start, std::optional<QString> teamId) {
  if (m_ended) return;
  // Start and team are kept as a pair: if either is missing, both are cleared and the capture is
  // over.
  if (!start || !teamId) {
    start.reset();
    teamId.reset();
  }
  m_playback.cutCaptureStart = start;
  m_playback.cutCaptureTeamId = teamId;
  publish();
}

// The four fields describe one cut and are cleared together. Nothing is published here; that is
// left to the caller.
void TvnPlaybackEngine::clearActiveCut() {
  m_playback.activeCutIndex.reset();
  m_playback.activeCutStart.reset();
  m_playback.activeCutEnd.reset();
  m_playback.activeCutSyncId.reset();
}

// Seeks to the cut and plays it without loading the track or waiting for the transport chain, so
// the caller must have the track ready.
QCoro::Task<> TvnPlaybackEngine::startCut(int index, QString syncId, double start, std::optional<double> end) {
  QPointer<TvnPlaybackEngine> self(this);
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_mainPlayer->setVolume(std::clamp(m_playback.volMain / 100.0, 0.0, 1.0));
  // Seconds are rounded to the nearest millisecond: 12.3456 becomes 12346 ms, or 12,346,000
  // microseconds.
  const microseconds from(tvn::roundHalfAwayFromZero(start * 1000.0) * 1000);
  m_mainPlayer->seek(from);
  // The cut's fields are in place before play(), so the position reports that follow are measured
  // against this cut's end.
  if (!m_ended) {
    m_playback.activeCutIndex = index;
    m_playback.activeCutSyncId = syncId;
    m_playback.activeExtraTrackId.reset();
    m_playback.activeCutStart = start;
    m_playback.activeCutEnd = end;
    m_playback.mainPosition = from;
    m_playback.mainPlaying = true;
    m_playback.isCmPlaying = false;
    emit positionsChanged();
    publish();
  }
  m_mainPlayer->play();
  m_log.markHostPlaybackActivity();
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// Returns at once when no cut is active, so a second call started for the same end does nothing.
QCoro::Task<> TvnPlaybackEngine::finishActiveCut() {
  if (!m_playback.activeCutIndex) co_return;
  m_mainPlayer->pause();
  m_mainPlayer->seek(microseconds(0));
  if (!m_ended) {
    m_playback.mainPlaying = false;
    m_playback.mainPosition = microseconds(0);
    clearActiveCut();
    emit positionsChanged();
    publish();
  } else {
    // The position handler checks for a cut's end even after m_ended, so the cut has to go here
    // too or each report would start this again.
    clearActiveCut();
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// Keeps the active cut on the same segment when the list changes, by its sync id: a cut moved from
// index 2 to 0 gets index 0. Its start and end stay as they were when it began.
void TvnPlaybackEngine::followActiveCut(const TvnSegments &cuts) {
  if (m_ended || !m_playback.activeCutIndex || !m_playback.activeCutSyncId) return;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (cuts[i].syncId != *m_playback.activeCutSyncId) continue;
    if (m_playback.activeCutIndex == int(i)) return;
    m_playback.activeCutIndex = int(i);
    publish();
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
    return;
  }
  // The cut is no longer in the list. The player is not paused, and with no cut end left the track
  // plays on.
  clearActiveCut();
  publish();
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}
