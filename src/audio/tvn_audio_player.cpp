#include "tvn_audio_player.h"

#include <QAudioOutput>
#include <QFutureWatcher>
#include <QMediaPlayer>
#include <QtConcurrent>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>

#include <qcoro/qcorosignal.h>

namespace {

// Plays through Qt Multimedia; times cross the seam in microseconds. The
// GStreamer backend of Qt 6.4 reports the position only every 100 ms, so a cut
// would overshoot its end by up to that much; while playing, the player's own
// position is read at a short interval as well, and each new value is
// reported once.
// The backend's timeline runs `m_leadIn` ahead of the waveform's for files with
// an encoder delay; everything crossing the seam is on the waveform's. Reading
// the timeline opens the file, so it runs on a worker while the backend opens
// it: the source counts as open once both are done.
// Qt's backend seeks with the length it knows as the end of the segment; a
// seek made before it knows any length (an MP3 without a header, until it
// plays) has its end before its start and is dropped. Such a first seek waits,
// playing muted, until the backend knows a length.
class QtAudioPlayer final : public TvnAudioPlayer {
 public:
  explicit QtAudioPlayer(std::chrono::milliseconds pollInterval) {
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) { reportPosition(ms); });
    // A backend that never tells a length still gets the seek, late rather
    // than never.
    m_lengthWait.setSingleShot(true);
    m_lengthWait.setInterval(std::chrono::seconds(2));
    connect(&m_lengthWait, &QTimer::timeout, this, [this] { seekOnceLengthKnown(); });
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, [this] { reportPosition(m_player.position()); });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this, pollInterval](QMediaPlayer::PlaybackState s) {
      if (s == QMediaPlayer::PlayingState && pollInterval.count() > 0)
        m_poll.start();
      else
        m_poll.stop();
    });
    connect(&m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
      if (m_awaitingLength && ms > 0) seekOnceLengthKnown();
      emit durationChanged(duration());
    });
    // The muted start before a held seek is no playing anybody asked for.
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this] {
      if (!m_awaitingLength) emit stateChanged(state());
    });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia && m_awaitingLength) return seekOnceLengthKnown();
      if (status == QMediaPlayer::EndOfMedia) emit completed();
      if (!m_loading) return;
      switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia: {
          // Qt moves the freshly opened pipeline to its start after telling;
          // a seek made while it tells is dropped like one made before.
          const int generation = m_generation;
          QTimer::singleShot(0, this, [this, generation] {
            if (!m_loading || m_awaitingLength || generation != m_generation) return;
            m_backendOpen = true;
            if (!m_leadInPending) opened();
          });
          break;
        }
        case QMediaPlayer::InvalidMedia:
          failed(m_player.errorString());
          break;
        default:
          break;
      }
    });
    // The first error names the cause; GStreamer follows it with generic ones.
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
      if (m_loading) failed(text);
    });
  }

  void setSource(const QString &filePath) override {
    ++m_generation;
    m_held = {};
    m_error.clear();
    endAwaitingLength();
    m_leadIn = {};
    m_length = {};
    m_backendOpen = false;
    const QUrl url = filePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(filePath);
    m_loading = !url.isEmpty();
    m_leadInPending = m_loading && probeLeadIn(filePath);
    // The same file again (after a failure, or changed on disk) is opened anew.
    if (m_loading && m_player.source() == url) m_player.setSource(QUrl());
    m_player.setSource(url);
  }
  void play() override {
    if (m_loading)
      m_held.play = true;
    else
      m_player.play();
  }
  void pause() override {
    if (m_loading)
      m_held.play = false;
    else
      m_player.pause();
  }
  void stop() override {
    if (m_loading) {
      m_held = {};
      return;
    }
    m_player.stop();
  }
  void seek(std::chrono::microseconds position) override {
    m_lastReportedMs = -1;
    // A seek held while the file opens is turned into the backend's time once
    // the lead-in is known.
    if (m_loading)
      m_held.seek = position;
    else
      m_player.setPosition(toBackendMs(position));
  }
  bool sourceLoading() const override { return m_loading; }
  QString sourceError() const override { return m_error; }
  void setVolume(double volume) override { m_output.setVolume(float(qBound(0.0, volume, 1.0))); }
  double outputVolume() const override { return double(m_output.volume()); }
  void setStopAtEnd() override { m_player.setLoops(1); }
  std::chrono::microseconds position() const override {
    if (m_loading) return std::max(m_held.seek.value_or(std::chrono::microseconds(0)), std::chrono::microseconds(0));
    return fromBackendMs(m_player.position());
  }
  // The backend's length, unless the decoder's is longer: the waveform spans
  // the decoder's, and the backend reads some files short or not at all.
  std::chrono::microseconds duration() const override {
    const std::chrono::microseconds backend = m_player.duration() > 0 ? fromBackendMs(m_player.duration())
                                                                     : std::chrono::microseconds(0);
    return std::max(backend, m_length);
  }
  State state() const override {
    switch (m_player.playbackState()) {
      case QMediaPlayer::PlayingState:
        return State::Playing;
      case QMediaPlayer::PausedState:
        return State::Paused;
      default:
        return State::Stopped;
    }
  }
  void dispose() override {
    if (m_loading) failed(QStringLiteral("player released"));
    endAwaitingLength();
    m_poll.stop();
    m_player.stop();
    m_player.setSource(QUrl());
  }

 private:
  // What was asked for while the source opened.
  struct Held {
    std::optional<std::chrono::microseconds> seek;  // on the waveform's timeline
    bool play = false;
  };

  void opened() {
    if (m_held.seek && toBackendMs(*m_held.seek) > 0 && m_player.duration() <= 0) {
      // Still loading to every caller: what they ask meanwhile is held too.
      m_awaitingLength = true;
      m_lengthWait.start();
      m_output.setMuted(true);
      m_player.play();
      return;
    }
    m_loading = false;
    const Held held = std::exchange(m_held, {});
    if (held.seek) m_player.setPosition(toBackendMs(*held.seek));
    if (held.play) m_player.play();
    emit sourceSettled();
  }
  // The backend knows a length (or never told one in time): the held seek is
  // made now, the muted start it played is left behind, and the held play or
  // pause follows.
  void seekOnceLengthKnown() {
    if (!m_awaitingLength) return;
    m_awaitingLength = false;
    m_lengthWait.stop();
    const Held held = std::exchange(m_held, {});
    if (!held.play) m_player.pause();
    if (held.seek) m_player.setPosition(toBackendMs(*held.seek));
    m_output.setMuted(false);
    m_loading = false;
    emit sourceSettled();
    if (held.play) m_player.play();
    emit stateChanged(state());
  }
  void endAwaitingLength() {
    if (!m_awaitingLength) return;
    m_awaitingLength = false;
    m_lengthWait.stop();
    m_output.setMuted(false);
  }
  void failed(const QString &text) {
    endAwaitingLength();
    m_loading = false;
    m_held = {};
    m_error = text.isEmpty() ? QStringLiteral("unknown media error") : text;
    emit sourceSettled();
  }

  void reportPosition(qint64 ms) {
    // While a file opens the backend reports its start, not where a held seek goes.
    if (m_loading || ms == m_lastReportedMs) return;
    m_lastReportedMs = ms;
    emit positionChanged(fromBackendMs(ms));
  }

  // Starts reading the timeline of `filePath` on a worker; false when there
  // is no probe to read it (the backend's own timeline then). Its answer
  // counts only for the source it was asked for.
  bool probeLeadIn(const QString &filePath) {
    const TvnPlayerTimelineProbe probe = tvn::audio::playerTimelineProbe();
    if (!probe) return false;
    auto *watcher = new QFutureWatcher<TvnPlayerTimeline>(this);
    const int generation = m_generation;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
      watcher->deleteLater();
      if (generation != m_generation) return;
      const TvnPlayerTimeline timeline = watcher->result();
      m_leadIn = timeline.leadIn;
      const std::chrono::microseconds before = duration();
      m_length = timeline.length;
      m_leadInPending = false;
      if (duration() != before) emit durationChanged(duration());
      if (m_loading && m_backendOpen && !m_awaitingLength) opened();
    });
    watcher->setFuture(QtConcurrent::run([probe, filePath] {
      TvnPlayerTimeline timeline;
      try {
        timeline = probe(filePath);
      } catch (...) {
        // A file the decoder cannot read plays on the backend's own timeline.
      }
      // A lead-in is a few frames; anything beyond a second is no encoder delay.
      timeline.leadIn = std::clamp(timeline.leadIn, std::chrono::microseconds(0), std::chrono::microseconds(1000000));
      timeline.length = std::max(timeline.length, std::chrono::microseconds(0));
      return timeline;
    }));
    return true;
  }
  qint64 toBackendMs(std::chrono::microseconds position) const {
    return (std::max(position, std::chrono::microseconds(0)) + m_leadIn + std::chrono::microseconds(500)).count() /
           1000;
  }
  // The backend's first lead-in milliseconds come before the waveform's 0:00.
  std::chrono::microseconds fromBackendMs(qint64 ms) const {
    return std::max(std::chrono::microseconds(std::chrono::milliseconds(ms)) - m_leadIn,
                    std::chrono::microseconds(0));
  }

  QMediaPlayer m_player;
  QAudioOutput m_output;
  QTimer m_poll;
  qint64 m_lastReportedMs = -1;
  std::chrono::microseconds m_leadIn{0};
  std::chrono::microseconds m_length{0};  // the decoder's, zero when not known
  bool m_loading = false;
  bool m_awaitingLength = false;  // playing muted until the backend knows a length
  QTimer m_lengthWait;
  bool m_backendOpen = false;    // the backend opened the source set last
  bool m_leadInPending = false;  // its lead-in is still being read
  int m_generation = 0;  // of the source set last
  Held m_held;
  QString m_error;
};

}  // namespace

namespace tvn::audio {

std::unique_ptr<TvnAudioPlayer> makeQtAudioPlayer(std::chrono::milliseconds positionPoll) {
  return std::make_unique<QtAudioPlayer>(positionPoll);
}

QCoro::Task<QString> waitForSource(QPointer<TvnAudioPlayer> player, std::chrono::milliseconds limit) {
  if (!player) co_return QStringLiteral("player released");
  if (player->sourceLoading()) {
    auto settled = qCoro(player.data(), &TvnAudioPlayer::sourceSettled, limit);
    const auto outcome = co_await settled;
    if (!player) co_return QStringLiteral("player released");
    if (!outcome && player->sourceLoading())
      co_return QStringLiteral("the file did not open within %1 s").arg(limit.count() / 1000);
  }
  co_return player->sourceError();
}

TvnPlayerTimelineProbe &playerTimelineProbe() {
  static TvnPlayerTimelineProbe probe;
  return probe;
}

TvnAudioPlayerFactory &playerFactory() {
  static TvnAudioPlayerFactory factory = [](TvnPlayerRole) { return makeQtAudioPlayer(); };
  return factory;
}

}  // namespace tvn::audio
