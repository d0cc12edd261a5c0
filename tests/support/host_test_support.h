#pragma once
// Fakes shared by the host tests.

#include "tvn_audio_player.h"
#include "tvn_pickers.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tvn::test::host {

// Records what happens to the players in a log shared with the test.
QStringList &playerLog();
void installFakePlayers();

// A player whose state follows its commands at once; the test drives its
// position and completion.
class FakePlayer final : public TvnAudioPlayer {
 public:
  explicit FakePlayer(QString role) : role(std::move(role)) {}
  QString role;
  QStringList ops;  // "play", "pause", "stop", "seek <us>", "source <path>", "volume <v>"
  State current = State::Stopped;
  std::chrono::microseconds pos{0};
  std::chrono::microseconds length = std::chrono::seconds(60);
  double volume = 1.0;

  void setSource(const QString &path) override { ops << "source " + path; }
  void play() override {
    ops << "play";
    setState(State::Playing);
  }
  void pause() override {
    ops << "pause";
    if (current == State::Playing) setState(State::Paused);
  }
  void stop() override {
    ops << "stop";
    setState(State::Stopped);
  }
  void seek(std::chrono::microseconds p) override {
    ops << "seek " + QString::number(p.count());
    pos = p;
  }
  void setVolume(double v) override {
    ops << "volume " + QString::number(v);
    volume = v;
  }
  double outputVolume() const override { return volume; }
  std::chrono::microseconds position() const override { return pos; }
  std::chrono::microseconds duration() const override { return length; }
  State state() const override { return current; }
  void dispose() override { playerLog().push_back("dispose " + role); }
  // How many receivers the player's position still reaches.
  int positionListeners() const { return receivers(SIGNAL(positionChanged(std::chrono::microseconds))); }
  void report(std::chrono::microseconds p) {
    pos = p;
    emit positionChanged(p);
  }
  void setState(State s) {
    if (s == current) return;
    current = s;
    emit stateChanged(s);
  }
  void finish() {
    current = State::Stopped;
    emit stateChanged(current);
    emit completed();
  }
};

FakePlayer *fake(TvnAudioPlayer *player);

// What every host test starts from: QML warnings fail, fake players, the
// system clock, fresh preferences and its own XDG folders under the returned
// directory (kept as long as the test needs them).
std::unique_ptr<QTemporaryDir> isolatedHost();

// Writes `bytes` to `path`, making its folders; returns the path.
QString writeFile(const QString &path, const QByteArray &bytes = "RIFF-not-really-audio");

class FakePickers final : public TvnPickerService {
 public:
  std::optional<QString> file;
  std::optional<QString> folder;
  QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest) override { co_return std::optional<QString>(file); }
  QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest) override {
    co_return file ? QStringList{*file} : QStringList{};
  }
  QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest) override { co_return std::optional<QString>(folder); }
};

}  // namespace tvn::test::host
