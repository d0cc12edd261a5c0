#include "tvn_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

// Plays through Qt Multimedia; times cross the seam in microseconds. The
// GStreamer backend of Qt 6.4 reports the position only every 100 ms, so a cut
// would overshoot its end by up to that much; while playing, the player's own
// position is read at a short interval as well, and each new value is
// reported once.
class QtAudioPlayer final : public TvnAudioPlayer {
 public:
  explicit QtAudioPlayer(std::chrono::milliseconds pollInterval) {
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) { reportPosition(ms); });
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, [this] { reportPosition(m_player.position()); });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this, pollInterval](QMediaPlayer::PlaybackState s) {
      if (s == QMediaPlayer::PlayingState && pollInterval.count() > 0)
        m_poll.start();
      else
        m_poll.stop();
    });
    connect(&m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit durationChanged(std::chrono::milliseconds(ms)); });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this] { emit stateChanged(state()); });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia) emit completed();
    });
  }

  void setSource(const QString &filePath) override { m_player.setSource(QUrl::fromLocalFile(filePath)); }
  void play() override { m_player.play(); }
  void pause() override { m_player.pause(); }
  void stop() override { m_player.stop(); }
  void seek(std::chrono::microseconds position) override {
    m_player.setPosition(position.count() / 1000);
    m_lastReportedMs = -1;
  }
  void setVolume(double volume) override { m_output.setVolume(float(qBound(0.0, volume, 1.0))); }
  void setStopAtEnd() override { m_player.setLoops(1); }
  std::chrono::microseconds position() const override { return std::chrono::milliseconds(m_player.position()); }
  std::chrono::microseconds duration() const override { return std::chrono::milliseconds(m_player.duration()); }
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
    m_poll.stop();
    m_player.stop();
    m_player.setSource(QUrl());
  }

 private:
  void reportPosition(qint64 ms) {
    if (ms == m_lastReportedMs) return;
    m_lastReportedMs = ms;
    emit positionChanged(std::chrono::milliseconds(ms));
  }

  QMediaPlayer m_player;
  QAudioOutput m_output;
  QTimer m_poll;
  qint64 m_lastReportedMs = -1;
};

}  // namespace

namespace tvn::audio {

std::unique_ptr<TvnAudioPlayer> makeQtAudioPlayer(std::chrono::milliseconds positionPoll) {
  return std::make_unique<QtAudioPlayer>(positionPoll);
}

TvnAudioPlayerFactory &playerFactory() {
  static TvnAudioPlayerFactory factory = [](TvnPlayerRole) { return makeQtAudioPlayer(); };
  return factory;
}

}  // namespace tvn::audio
