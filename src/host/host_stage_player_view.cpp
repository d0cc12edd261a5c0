/*
 * Presents the current team, the readiness of its track and the playback positions to QML, and
 * turns the screen's actions into calls on the host's rooms. The cached state is split into three
 * groups, each with its own refresh and signal, so frequent position updates neither rebuild the
 * team maps nor re-evaluate bindings on them. Operations that return a task are started detached;
 * the caller gets no result, and visible effects arrive through the rooms' signals.
 */
#include "host_stage_player_view.h"

#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"

void TvnHostStagePlayerView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_host = host;
  if (host) {
    TvnPlaybackEngine *playback = host->playback();
    TvnTeamLibrary *teams = host->teams();
    m_links << connect(teams, &TvnTeamLibrary::currentTeamChanged, this, &TvnHostStagePlayerView::refreshTeam)
            << connect(teams, &TvnTeamLibrary::teamsChanged, this, &TvnHostStagePlayerView::refreshTeam)
            << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostStagePlayerView::refreshState)
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this,
                       &TvnHostStagePlayerView::refreshPositions);
  }
  // Handlers of this signal still read the previous host's cached values; the refreshes below
  // replace them. refreshTeam() ends with refreshState(), so readiness needs no call of its own
  // here.
  emit hostChanged();
  refreshTeam();
  refreshPositions();
}

void TvnHostStagePlayerView::refreshTeam() {
  // Stays invalid without a host or a current team, which is what hasTeam() tests.
  QVariant team;
  QVariantList programs;
  if (m_host) {
    if (const TvnTeamPtr current = m_host->teams()->currentTeam()) {
      QVariantList extras;
      for (const TvnExtraTrack &extra : current->extraTracks)
        extras << QVariantMap{{QStringLiteral("id"), extra.id},
                              {QStringLiteral("name"), extra.name},
                              {QStringLiteral("track"), extra.track}};
      team = QVariantMap{{QStringLiteral("id"), current->id},
                         {QStringLiteral("name"), current->name},
                         {QStringLiteral("track"), current->track},
                         {QStringLiteral("activeProgramId"), current->resolvedActiveProgramId()},
                         {QStringLiteral("extraTracks"), extras}};
      for (const TvnMainProgram &program : m_host->teams()->availableMainPrograms(current))
        programs << QVariantMap{{QStringLiteral("id"), program.id}, {QStringLiteral("name"), program.name}};
    }
  }
  // QVariant maps and lists compare by content, so a library signal that leaves this team's shown
  // data as it was rebuilds equal values and emits nothing. Team and programs share one signal,
  // hence both are stored before it goes out.
  if (team != m_team || programs != m_programs) {
    m_team = team;
    m_programs = programs;
    emit teamChanged();
  }
  // Runs even when the team data is unchanged, because readiness is asked of the playback engine
  // and can differ on its own.
  refreshState();
}

void TvnHostStagePlayerView::refreshState() {
  // A missing host counts as not ready.
  const bool ready = m_host && m_host->playback()->competitionTrackReady();
  if (ready == m_trackReady) return;
  m_trackReady = ready;
  emit stateChanged();
}

void TvnHostStagePlayerView::refreshPositions() {
  double position = 0, duration = 0, extraPosition = 0, extraDuration = 0;
  if (m_host) {
    // Counts are microseconds, so 90 seconds arrive as 90000000. A double holds whole numbers of
    // this size exactly, which makes the equality test below reliable.
    const TvnPlaybackFields &fields = m_host->playback()->fields();
    position = double(fields.mainPosition.count());
    duration = double(fields.mainDuration.count());
    extraPosition = double(fields.extraTrackPosition.count());
    extraDuration = double(fields.extraTrackDuration.count());
  }
  if (position == m_position && duration == m_duration && extraPosition == m_extraPosition &&
      extraDuration == m_extraDuration)
    return;
  m_position = position;
  m_duration = duration;
  m_extraPosition = extraPosition;
  m_extraDuration = extraDuration;
  emit positionsChanged();
}

void TvnHostStagePlayerView::playMain() {
  if (m_host) tvn::startDetached(m_host->playback()->playMain(), QStringLiteral("playMain"));
}

void TvnHostStagePlayerView::startCue() {
  if (m_host) tvn::startDetached(m_host->playback()->startCompetitionCue(), QStringLiteral("startCompetitionCue"));
}

void TvnHostStagePlayerView::endCue() {
  if (m_host) tvn::startDetached(m_host->playback()->endCompetitionCue(), QStringLiteral("endCompetitionCue"));
}

void TvnHostStagePlayerView::pause() {
  if (m_host) m_host->playback()->pausePlaybackWithoutReset();
}

void TvnHostStagePlayerView::reset() {
  if (m_host) tvn::startDetached(m_host->playback()->resetMain(), QStringLiteral("resetMain"));
}

void TvnHostStagePlayerView::openTeams() {
  if (m_host) tvn::startDetached(m_host->flows()->openCompetitionTeams(), QStringLiteral("openCompetitionTeams"));
}

void TvnHostStagePlayerView::selectMainProgram(const QString &programId) {
  if (!m_host) return;
  // The program is applied to the team that is current at the time of the call, not to the one the
  // cached map was built from.
  const TvnTeamPtr team = m_host->teams()->currentTeam();
  if (team) m_host->flows()->selectMainProgram(team->id, programId);
}

void TvnHostStagePlayerView::playExtraTrack(const QString &trackId) {
  if (!m_host) return;
  // The id is looked up again at each call, so a track removed since the menu was built is ignored
  // instead of played from an old copy.
  if (const auto track = m_host->playback()->currentTeamExtraTrack(trackId))
    tvn::startDetached(m_host->playback()->playExtraTrack(*track), QStringLiteral("playExtraTrack"));
}

void TvnHostStagePlayerView::fadeOutExtraTrack(const QString &trackId) {
  if (!m_host) return;
  if (const auto track = m_host->playback()->currentTeamExtraTrack(trackId))
    tvn::startDetached(m_host->playback()->fadeOutExtraTrack(*track), QStringLiteral("fadeOutExtraTrack"));
}

void TvnHostStagePlayerView::confirmExit() {
  if (m_host)
    tvn::startDetached(m_host->playback()->confirmExitCompetitionMode(), QStringLiteral("confirmExitCompetitionMode"));
}

void TvnHostStagePlayerView::handleBack() {
  if (m_host) tvn::startDetached(m_host->playback()->handleCompetitionBack(), QStringLiteral("handleCompetitionBack"));
}
