// The four players wired to the host page, and the main track's transport:
// play, pause, reset and seeks through one serial chain. Only one sound source
// starts at a time.

#include "tenvaro_desktop_page_state.h"
#include "tvn_loopback_client.h"
#include "tvn_clock.h"

using std::chrono::microseconds;
using tvn::Json;

namespace {
bool isPlaying(TvnAudioPlayer::State s) { return s == TvnAudioPlayer::State::Playing; }
}  // namespace

void TenvaroDesktopPageState::configureAudioPlayers() {
  for (auto *player : {m_mainPlayer.get(), m_extraPlayer.get(), m_cmPlayer.get(), m_specialPlayer.get()})
    if (player) player->setStopAtEnd();
}

bool TenvaroDesktopPageState::stagePlaybackActive() const {
  return m_playback.mainPlaying || m_playback.extraTrackPlaying || m_playback.cutCaptureStart.has_value() ||
         m_playback.activeCutIndex.has_value() || m_playback.activeExtraTrackId.has_value() || m_playback.isCmPlaying ||
         m_playback.specialPlaying;
}

void TenvaroDesktopPageState::wireAudioPlayers() {
  auto &subs = m_playerSubscriptions;
  auto flag = [this](bool &field, bool playing) {
    if (!m_mounted || field == playing) return;
    field = playing;
    emit playbackChanged();
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  };
  // 1-4: the players' states.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.mainPlaying, isPlaying(s)); }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.extraTrackPlaying, isPlaying(s)); }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::stateChanged, this, [this, flag](TvnAudioPlayer::State s) {
    if (!m_mounted) return;
    if (isPlaying(s) && !m_playback.cmPlaybackAllowed) {
      // The count-master may only play when a count-master start allowed it.
      m_cmPlayer->pause();
      m_cmPlayer->seek(microseconds(0));
      if (m_playback.isCmPlaying) {
        m_playback.isCmPlaying = false;
        m_playback.cmPosition = microseconds(0);
        emit playbackChanged();
      }
      return;
    }
    flag(m_playback.isCmPlaying, isPlaying(s));
  }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::stateChanged, this,
                         [this, flag](TvnAudioPlayer::State s) { flag(m_playback.specialPlaying, isPlaying(s)); }));
  // 5-12: positions and durations.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    if (m_mounted) {
      m_playback.mainPosition = p;
      emit positionsChanged();
    }
    if (m_playback.mainPlaying) handleSpectrumBands(fallbackAnalyzerBands(p));
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    if (!m_mounted) return;
    m_playback.mainDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    m_playback.extraTrackPosition = p;
    emit positionsChanged();
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    m_playback.extraTrackDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::positionChanged, this, [this](microseconds p) {
    if (m_mounted) {
      m_playback.cmPosition = p;
      emit positionsChanged();
    }
    pushPlaybackStateThrottled();
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::durationChanged, this, [this](microseconds d) {
    if (!m_mounted) return;
    m_playback.cmDuration = d;
    emit positionsChanged();
  }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::positionChanged, this,
                         [this](microseconds p) { m_playback.specialPosition = p; }));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::durationChanged, this,
                         [this](microseconds d) { m_playback.specialDuration = d; }));
  // 13-16: completions.
  subs.push_back(connect(m_mainPlayer.get(), &TvnAudioPlayer::completed, this, [this] {
    if (m_mounted) {
      m_playback.mainPlaying = false;
      m_playback.mainPosition = microseconds(0);
      m_playback.activeCutIndex.reset();
      m_playback.activeCutStart.reset();
      m_playback.activeCutEnd.reset();
      m_playback.smoothedAnalyzerBands.clear();
      setMainLiveAnalyzerBands({});
      emit playbackChanged();
    }
    m_mainPlayer->seek(microseconds(0));
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  }));
  subs.push_back(connect(m_extraPlayer.get(), &TvnAudioPlayer::completed, this, [this] {
    m_playback.extraTrackPosition = m_playback.extraTrackDuration;
    m_playback.extraTrackPlaying = false;
    m_playback.extraTrackPosition = microseconds(0);
    m_playback.activeExtraTrackId.reset();
    m_extraPlayer->seek(microseconds(0));
    emit playbackChanged();
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  }));
  subs.push_back(connect(m_cmPlayer.get(), &TvnAudioPlayer::completed, this, [] {}));
  subs.push_back(connect(m_specialPlayer.get(), &TvnAudioPlayer::completed, this, [] {}));
}

QCoro::Task<> TenvaroDesktopPageState::playMain(bool allowActiveCutCapture) {
  markHostInteraction();
  if (!allowActiveCutCapture && stagePlaybackActive()) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  co_await stopMainTrackWarmupForPlayback();
  if (!self) co_return;
  co_await mainTransportIdle();
  if (!self) co_return;
  if (!m_mounted) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  if (m_playback.competitionMode && !competitionTrackReady()) {
    co_await prepareCompetitionTrack();
    if (!self) co_return;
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
  const bool loaded = co_await ensureMainTrackLoaded();
  if (!self) co_return;
  if (!loaded) {
    resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  if (m_mounted) {
    m_playback.activeCutIndex.reset();
    m_playback.activeCutStart.reset();
    m_playback.activeCutEnd.reset();
    m_playback.activeExtraTrackId.reset();
  }
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_mainPlayer->setVolume(mainOutputVolume());
  m_mainPlayer->play();
  if (m_mounted) {
    m_playback.mainPlaying = true;
    m_playback.isCmPlaying = false;
    emit playbackChanged();
  }
  markHostPlaybackActivity();
  co_await pushPlaybackState();
}

void TenvaroDesktopPageState::pausePlaybackGlobal(bool preserveMainPosition) {
  if (m_playback.cutCaptureStart) {
    // A running capture is finished by the cut commands; the players keep playing.
    return;
  }
  markHostInteraction();
  const bool cutWasActive = m_playback.activeCutIndex.has_value();
  const TvnTeamPtr team = currentTeam();
  const bool rewind = m_playback.mainPlaying && !cutWasActive && team && team->pauseResetMode &&
                      !m_screens.hostDeckSplitMode && !m_server.remoteDeckSplitMode && !preserveMainPosition;
  pauseAllPlayers(cutWasActive || rewind, cutWasActive);
}

void TenvaroDesktopPageState::pausePlaybackWithoutReset() {
  markHostInteraction();
  pauseAllPlayers(false, false);
}

// Pauses every player (rewinding an armed extra track), forbids the
// count-master, and clears the flags in one change; the main track goes back to
// 0 and the active cut is cleared only when asked.
void TenvaroDesktopPageState::pauseAllPlayers(bool rewindMain, bool clearActiveCut) {
  const bool extraArmed = m_playback.activeExtraTrackId.has_value();
  m_mainPlayer->pause();
  m_extraPlayer->pause();
  if (extraArmed) m_extraPlayer->seek(microseconds(0));
  m_playback.cmPlaybackAllowed = false;
  m_cmPlayer->pause();
  m_specialPlayer->pause();
  if (rewindMain) m_mainPlayer->seek(microseconds(0));
  if (m_mounted) {
    m_playback.mainPlaying = m_playback.extraTrackPlaying = m_playback.isCmPlaying = m_playback.specialPlaying = false;
    if (rewindMain) m_playback.mainPosition = microseconds(0);
    if (clearActiveCut) {
      m_playback.activeCutIndex.reset();
      m_playback.activeCutStart.reset();
      m_playback.activeCutEnd.reset();
    }
    if (extraArmed) {
      m_playback.activeExtraTrackId.reset();
      m_playback.extraTrackPosition = microseconds(0);
    }
    emit playbackChanged();
  }
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

QCoro::Task<> TenvaroDesktopPageState::resetMain() {
  markHostInteraction();
  if (m_playback.mainPlaying) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  co_await ensureMainTrackLoaded();
  if (!self) co_return;
  m_mainPlayer->seek(microseconds(0));
  if (m_mounted) {
    m_playback.mainPosition = microseconds(0);
    m_playback.activeCutIndex.reset();
    m_playback.activeCutStart.reset();
    m_playback.activeCutEnd.reset();
    m_playback.activeExtraTrackId.reset();
    emit playbackChanged();
  }
  co_await pushPlaybackState();
}

QCoro::Task<> TenvaroDesktopPageState::seekMain(microseconds position) {
  QPointer<TenvaroDesktopPageState> self(this);
  auto pending2 = m_mainTransportChain.run([self, position]() -> QCoro::Task<> {
    if (!self) co_return;
    self->markHostInteraction();
    const bool loaded = co_await self->ensureMainTrackLoaded();
    if (!self || !loaded) co_return;
    const microseconds target = position.count() < 0 ? microseconds(0) : position;
    self->m_mainPlayer->seek(target);
    if (self->m_mounted) {
      self->m_playback.mainPosition = target;
      self->m_playback.activeCutIndex.reset();
      self->m_playback.activeCutStart.reset();
      self->m_playback.activeCutEnd.reset();
      emit self->playbackChanged();
    }
    co_await self->pushPlaybackState();
  });
  co_await pending2;
}

QCoro::Task<> TenvaroDesktopPageState::mainTransportIdle() {
  auto pending3 = m_mainTransportChain.run([]() -> QCoro::Task<> { co_return; });
  co_await pending3;
}

QCoro::Task<> TenvaroDesktopPageState::togglePauseResetMode() {
  markHostInteraction();
  const TvnTeamPtr team = currentTeam();
  if (!team) co_return;
  const TvnTeamPtr toggled = stampTeamModified(team->copyWith({.pauseResetMode = !team->pauseResetMode}));
  std::vector<TvnTeamPtr> next = m_teams.teams;
  for (auto &t : next)
    if (t->id == toggled->id) t = toggled;
  m_teams.teams = std::move(next);
  if (m_mounted) emit teamsChanged();
  Json payload = Json::object();
  payload["pauseResetMode"] = toggled->pauseResetMode;
  queueStageLinkEvent(QStringLiteral("team.pauseResetMode"), payload, toggled->id);
  if (!m_server.serverRunning) {
    auto push = pushTeamsState();
    co_await push;
    co_return;
  }
  // The host's own server takes the change like any pushed state, so remotes
  // and the host's screens read it from the same document.
  QPointer<TenvaroDesktopPageState> self(this);
  QString failure;
  try {
    // {"teams": [...], "currentId": ...}, the team list from its kept text.
    const Json currentId = m_teams.currentId ? Json(m_teams.currentId->toStdString()) : Json(nullptr);
    const QByteArray body = QByteArrayLiteral("{\"teams\":") + teamsText().teamsJson +
                            QByteArrayLiteral(",\"currentId\":") + tvn::jsonToBytes(currentId) + '}';
    const QUrl url(loopbackBase() + QStringLiteral("/api/push_state"));
    auto post = tvn::loopbackRequest(loopbackNetwork(), "POST", url, std::chrono::seconds(3), body,
                                     "application/json; charset=utf-8");
    co_await post;
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    appendLog(QStringLiteral("Pause-Reset-Modus konnte nicht gesendet werden: ") + failure);
    co_return;
  }
  auto reload = loadServerState();
  co_await reload;
}

QCoro::Task<> TenvaroDesktopPageState::pushPlaybackState() {
  if (!stagePlaybackActive() && m_playback.mainTrackWarmupPaused) resumeMainTrackWarmupAfterPlayback();
  if (m_server.serverRunning) {
    markExtraTrackPlayedIfNeeded();
    prunePlayedExtraTracks();
    if (m_server.server) markNativeStateChanged();
  }
  co_return;
}

void TenvaroDesktopPageState::pushPlaybackStateThrottled() {
  if (!m_server.serverRunning || !anyPlayerPlaying()) return;
  const QDateTime now = TvnClock::instance().now();
  if (m_lastThrottledPushAt.msecsTo(now) < 180) return;
  m_lastThrottledPushAt = now;
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}
