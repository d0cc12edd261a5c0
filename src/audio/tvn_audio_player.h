#pragma once
// The audio player seam. The host owns four of them (main, extra track,
// count-master, special folder); the real one plays through Qt Multimedia, tests
// install a factory of their own.

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class TvnAudioPlayer : public QObject {
  Q_OBJECT
 public:
  enum class State { Stopped, Playing, Paused };
  Q_ENUM(State)

  explicit TvnAudioPlayer(QObject *parent = nullptr) : QObject(parent) {}

  virtual void setSource(const QString &filePath) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void seek(std::chrono::microseconds position) = 0;
  virtual void setVolume(double volume) = 0;  // 0..1
  // The volume the output plays at now, as the output reads it back.
  virtual double outputVolume() const = 0;
  // Stop at the end of a track and keep the source (no loop, no release).
  virtual void setStopAtEnd() {}
  virtual std::chrono::microseconds position() const = 0;
  virtual std::chrono::microseconds duration() const = 0;
  virtual State state() const = 0;
  // The source set last is still being opened. Seeks, plays and pauses asked
  // for meanwhile are held and run, in order, once it is open: a backend that
  // drops a seek made while it opens a file would start from 0 instead.
  virtual bool sourceLoading() const { return false; }
  // Why the source set last could not be opened; empty while it is open or
  // still opening.
  virtual QString sourceError() const { return {}; }
  // Stops playback and releases the source; the player is not used afterwards.
  virtual void dispose() = 0;

 signals:
  void stateChanged(TvnAudioPlayer::State state);
  void positionChanged(std::chrono::microseconds position);
  void durationChanged(std::chrono::microseconds duration);
  void completed();
  // The source set last has opened, or failed (`sourceError`).
  void sourceSettled();
};

// Which of the host's players a new player is for.
enum class TvnPlayerRole { Main, Extra, CountMaster, Special };

using TvnAudioPlayerFactory = std::function<std::unique_ptr<TvnAudioPlayer>(TvnPlayerRole)>;

// A file's timeline as the waveform has it, against the playback backend's.
struct TvnPlayerTimeline {
  // How much sooner than the waveform the backend puts a sound of the file: an
  // MP3 encoder's priming samples, which the analysis drops and the backend
  // plays. The player shifts its seeks and positions by it, so a cut starts
  // where the coach set it on the waveform.
  std::chrono::microseconds leadIn{0};
  // The length the waveform is drawn over; zero when not known. The backend
  // learns the length of an MP3 without a header only once it plays, and
  // reads some others a few milliseconds short.
  std::chrono::microseconds length{0};
};

// Reads a file's timeline. It is called on a worker thread, so it may take its
// time to open the file.
using TvnPlayerTimelineProbe = std::function<TvnPlayerTimeline(const QString &filePath)>;

namespace tvn::audio {
// The factory new host pages use; the default makes Qt Multimedia players.
TvnAudioPlayerFactory &playerFactory();
// The timeline of a file as the players made by makeQtAudioPlayer read it;
// none by default (the backend's own), the program installs the decoder's.
TvnPlayerTimelineProbe &playerTimelineProbe();
// positionPoll: how often the position is read while playing, besides the
// backend's own reports; 0 reads it only when the backend reports.
std::unique_ptr<TvnAudioPlayer> makeQtAudioPlayer(std::chrono::milliseconds positionPoll = std::chrono::milliseconds(10));
// Waits until the player's source has opened; gives the reason when it could
// not be opened within `limit`, else an empty text.
QCoro::Task<QString> waitForSource(QPointer<TvnAudioPlayer> player,
                                   std::chrono::milliseconds limit = std::chrono::seconds(15));
}  // namespace tvn::audio
