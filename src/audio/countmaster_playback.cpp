// The count-master player: the current team's count-master track loaded into
// it, ready to start from 0.

#include "playback_engine.h"

#include "log_sink.h"
#include "team_source.h"

QCoro::Task<bool> TvnPlaybackEngine::ensureCmTrackLoaded() {
  QPointer<TvnPlaybackEngine> self(this);
  const TvnTeamPtr team = m_teams.currentTeam();
  const std::optional<QString> track = team ? std::optional<QString>(team->cmTrack) : std::nullopt;
  auto resolving = m_teams.resolveLibraryFile(track);
  const std::optional<QString> file = co_await resolving;
  if (!self) co_return false;
  if (!file) {
    const QString text = track.value_or(QString());
    m_log.appendLog(QStringLiteral("Countmaster-Track nicht gefunden: ") +
                    (text.trimmed().isEmpty() ? QStringLiteral("-") : text));
    co_return false;
  }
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
