// The tabata and sally folders: a folder opens as the special mode with one of
// its files loaded; the coach plays, pauses, rewinds, skips and closes it, and
// each folder keeps its own volume.

#include "tvn_async.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "team_source.h"
#include "tvn_clock.h"

#include <QFileInfo>
#include <algorithm>

using std::chrono::microseconds;

namespace {
// An empty kind is not sally, so the volume helpers below treat "no folder open" like tabata.
bool isSally(const std::optional<QString> &kind) { return kind == QLatin1String("sally"); }
QString kindLabel(const QString &kind) {
  return kind == QLatin1String("sally") ? QStringLiteral("Kraft Ausdauer") : QStringLiteral("Power Intervall");
}
}  // namespace

int TvnPlaybackEngine::activeHostSpecialVolume() const {
  return isSally(m_playback.activeOverlay) ? m_playback.volSally : m_playback.volTabata;
}

// Opens the folder and loads a file without playing it. An empty folder opens too, with an empty
// track list; selecting, skipping and toggling test that list and do nothing.
QCoro::Task<> TvnPlaybackEngine::openHostSpecialMode(QString kind) {
  m_log.markHostInteraction();
  if (stagePlaybackActive()) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  const QString folder = m_settings.value(kind == QLatin1String("sally") ? tvn::settings::specialSallyFolder
                                                                          : tvn::settings::specialTabataFolder);
  auto finding = m_teams.findSpecialTracks(kind, folder);
  const QStringList tracks = co_await finding;
  if (!self) co_return;
  auto &p = m_playback;
  if (tracks.isEmpty()) {
    m_log.appendLog(kindLabel(kind) + QStringLiteral(": keine Audiodateien gefunden"));
    if (!m_ended) {
      p.activeOverlay = kind;
      p.specialPlaying = false;
      p.hostSpecialTracks.clear();
      p.hostSpecialIndex = 0;
      publish();
    }
  } else {
    const int count = int(tracks.size());
    // Tabata begins with a random file if there is a choice, other folders with the first. The
    // clamp keeps whatever the random function returns inside the list: with 5 files, a 7 becomes
    // 4.
    const int index = kind == QLatin1String("tabata") && count > 1 ? std::clamp(m_specialRandomIndex(count), 0, count - 1) : 0;
    m_specialPlayer->stop();
    if (m_ended) co_return;
    p.activeOverlay = kind;
    p.specialPlaying = false;
    p.hostSpecialTracks = tracks;
    p.hostSpecialIndex = index;
    publish();
    // Comes after activeOverlay is set, because the volume given to the player is that of the open
    // folder.
    loadHostSpecialTrack(index);
  }
  auto pushing = pushPlaybackState();
  co_await pushing;
}

// Puts a file on the player and clears all that was known of the one before, including the count
// of early ends, so each loaded file gets its own two retries. It does not store the index; the
// callers set hostSpecialIndex themselves.
void TvnPlaybackEngine::loadHostSpecialTrack(int index) {
  auto &p = m_playback;
  if (p.hostSpecialTracks.isEmpty()) return;
  index = std::clamp(index, 0, int(p.hostSpecialTracks.size()) - 1);
  p.specialPosition = microseconds(0);
  p.specialDuration = microseconds(0);
  p.specialStartedAt.reset();
  p.specialPrematureEnds = 0;
  m_specialPlayer->setSource(p.hostSpecialTracks.at(index));
  m_specialPlayer->setVolume(activeHostSpecialVolume() / 100.0);
}

void TvnPlaybackEngine::selectHostSpecial(int index) {
  m_log.markHostInteraction();
  auto &p = m_playback;
  if (!p.activeOverlay || p.hostSpecialTracks.isEmpty()) return;
  index = std::clamp(index, 0, int(p.hostSpecialTracks.size()) - 1);
  // Read before the new file loads: a player stops when its source changes,
  // and the music is to go on with the chosen file.
  const bool wasPlaying = p.specialPlaying;
  if (!m_ended) {
    p.hostSpecialIndex = index;
    publish();
  }
  loadHostSpecialTrack(index);
  if (wasPlaying) {
    // Loading cleared the start time. It is set again before play, since handleHostSpecialComplete
    // measures from it how long a file of unknown length has run.
    p.specialStartedAt = TvnClock::instance().now();
    m_specialPlayer->play();
    m_log.markHostPlaybackActivity();
  } else {
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
  }
}

void TvnPlaybackEngine::nextHostSpecial() {
  m_log.markHostInteraction();
  auto &p = m_playback;
  if (!p.activeOverlay || p.hostSpecialTracks.isEmpty()) return;
  const int count = int(p.hostSpecialTracks.size());
  // Tabata draws again and may hit the same file; other folders go round in order, so index 2 of 3
  // is followed by 0. The chosen file plays even if the folder was paused before.
  const int next = p.activeOverlay == QLatin1String("tabata") && count > 1
                       ? std::clamp(m_specialRandomIndex(count), 0, count - 1)
                       : (p.hostSpecialIndex + 1) % count;
  if (!m_ended) {
    p.hostSpecialIndex = next;
    publish();
  }
  loadHostSpecialTrack(next);
  p.specialStartedAt = TvnClock::instance().now();
  m_specialPlayer->play();
  m_log.markHostPlaybackActivity();
}

// Rewinds without changing whether the player runs. The state is pushed from here only while it
// does not play.
void TvnPlaybackEngine::resetHostSpecial() {
  m_log.markHostInteraction();
  if (!m_playback.activeOverlay) return;
  m_specialPlayer->seek(microseconds(0));
  if (!m_playback.specialPlaying) tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

QCoro::Task<> TvnPlaybackEngine::toggleHostSpecialPlayback() {
  m_log.markHostInteraction();
  if (!m_playback.activeOverlay || m_playback.hostSpecialTracks.isEmpty()) co_return;
  if (m_playback.specialPlaying) {
    m_specialPlayer->pause();
    co_return;
  }
  // The special player is known to be silent here, so whatever is active belongs to another player
  // and blocks the start.
  if (stagePlaybackActive()) co_return;
  QPointer<TvnPlaybackEngine> self(this);
  auto warmupStopping = stopMainTrackWarmupForPlayback();
  co_await warmupStopping;
  // The folder may have been closed while the warm-up was ending, so the conditions are tested
  // again before anything plays.
  if (!self || !m_playback.activeOverlay || m_playback.hostSpecialTracks.isEmpty()) co_return;
  m_specialPlayer->setVolume(activeHostSpecialVolume() / 100.0);
  m_playback.specialStartedAt = TvnClock::instance().now();
  m_specialPlayer->play();
  m_log.markHostPlaybackActivity();
}

// Empties the folder's state but keeps both volumes, which apply again when a folder is opened.
void TvnPlaybackEngine::closeHostSpecialMode() {
  m_log.markHostInteraction();
  m_specialPlayer->stop();
  if (!m_ended) {
    auto &p = m_playback;
    p.activeOverlay.reset();
    p.specialPlaying = false;
    p.hostSpecialTracks.clear();
    p.hostSpecialIndex = 0;
    publish();
  }
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

// Players may report the end of a file too early; up to two such ends in a
// row are answered by going on from where the file stood.
void TvnPlaybackEngine::handleHostSpecialComplete() {
  using namespace std::chrono;
  auto &p = m_playback;
  if (!p.activeOverlay || p.hostSpecialTracks.isEmpty()) return;
  // A position or length of 0 is the player knowing none.
  const microseconds reported = m_specialPlayer->position();
  const microseconds position = reported > microseconds(0) ? reported : p.specialPosition;
  const microseconds reportedLength = m_specialPlayer->duration();
  const microseconds length = reportedLength > microseconds(0) ? reportedLength : p.specialDuration;
  // Without a start time a whole day counts as elapsed, so the short-file rule below cannot call
  // the end early.
  const qint64 elapsedMs =
      p.specialStartedAt ? p.specialStartedAt->msecsTo(TvnClock::instance().now()) : qint64(86'400'000);
  // A 180 s file that ends at 170 s is early, as 170 is below 179.3; an end at 179.5 s is real.
  // For files of up to 2 s, or of unknown length, the time since the start decides instead.
  const bool early = length > seconds(2) ? position < length - milliseconds(700) : elapsedMs < 2000;
  // The third early end in a row is taken as real, so a file that keeps failing at one place
  // cannot restart forever.
  if (early && p.specialPrematureEnds < 2) {
    ++p.specialPrematureEnds;
    const int index = std::clamp(p.hostSpecialIndex, 0, int(p.hostSpecialTracks.size()) - 1);
    m_log.appendLog(QStringLiteral("Special-Player: verfruehtes Ende ignoriert (") +
                    QFileInfo(p.hostSpecialTracks.at(index)).fileName() + QStringLiteral(")"));
    m_specialPlayer->seek(position);
    m_specialPlayer->play();
    m_log.markHostPlaybackActivity();
    return;
  }
  p.specialPrematureEnds = 0;
  if (!m_ended) {
    p.specialPlaying = false;
    publish();
  }
  // Leaves the file at its beginning, ready for the next play.
  m_specialPlayer->seek(microseconds(0));
  tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
}

void TvnPlaybackEngine::setHostSpecialVolume(int value, const std::optional<QString> &mode) {
  m_log.markHostInteraction();
  value = std::clamp(value, 0, 100);
  const bool named = mode == QLatin1String("sally") || mode == QLatin1String("tabata");
  // A named folder wins over the open one. Any other mode text falls back to the open folder, and
  // with none open the value is stored as the tabata volume.
  const std::optional<QString> target = named ? mode : m_playback.activeOverlay;
  if (!m_ended) {
    (isSally(target) ? m_playback.volSally : m_playback.volTabata) = value;
    publish();
  }
  // No team's volume: the push saves the document and sends no team event.
  if (target && target != m_playback.activeOverlay) {
    scheduleVolumePush(QString());
    return;
  }
  m_specialPlayer->setVolume(value / 100.0);
  scheduleVolumePush(QString());
}
