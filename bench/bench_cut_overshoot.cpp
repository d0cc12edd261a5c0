// How far a played cut overshoots its end with the real player (Qt
// Multimedia's GStreamer backend): a host page in this process plays 20 cuts
// of 0.8 s of a generated WAV, one after the other, and at each cut's finish
// reads where the player really is. Once with the backend's own position
// reports alone (every 100 ms in Qt 6.4), once with the position also read
// every 10 ms while playing, as the program does.
//
//   build/bench/tvn-bench-cut-overshoot [--cuts 20] [--length 0.8]
//
// Nothing is played through a sound device the machine does not have; no
// network is used.

#include "../tests/support/host_test_access.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

void writeTone(const QString &path, int seconds) {
  const int rate = 44100;
  QByteArray data(rate * seconds * 2, Qt::Uninitialized);
  for (int i = 0; i < rate * seconds; ++i)
    qToLittleEndian(qint16(std::lround(6000.0 * std::sin(2 * M_PI * 440.0 * i / rate))), data.data() + 2 * i);
  QByteArray head("RIFF");
  auto u32 = [&head](quint32 v) { char b[4]; qToLittleEndian(v, b); head.append(b, 4); };
  auto u16 = [&head](quint16 v) { char b[2]; qToLittleEndian(v, b); head.append(b, 2); };
  u32(36 + quint32(data.size()));
  head.append("WAVEfmt ");
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  head.append("data");
  u32(quint32(data.size()));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(head + data);
}

struct Figures {
  double medianMs = 0, maxMs = 0;
  int measured = 0;
};

// Plays `count` cuts and returns the overshoot past each cut's end.
Figures run(std::chrono::milliseconds poll, int count, double length) {
  tvn::audio::playerFactory() = [poll](TvnPlayerRole) { return tvn::audio::makeQtAudioPlayer(poll); };
  TenvaroDesktopPageState host;
  host.initState();
  const QString track = tvn::paths::localLibraryRoot() + "/teams/B/tone.wav";
  QDir().mkpath(QFileInfo(track).path());
  writeTone(track, 2 * count + 4);
  tvn::Json segments = tvn::Json::array();
  for (int i = 0; i < count; ++i) {
    tvn::Json cut = tvn::Json::object();
    cut["name"] = "Cut " + std::to_string(i + 1);
    cut["start"] = 1.0 + 2.0 * i;
    cut["end"] = 1.0 + 2.0 * i + length;
    cut["syncId"] = "s" + std::to_string(i);
    segments.push_back(cut);
  }
  tvn::Json team = tvn::Json::object();
  team["id"] = "b";
  team["name"] = "Bench";
  team["track"] = "teams/B/tone.wav";
  team["segments"] = segments;
  TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson(team)}, "b");

  std::vector<double> overshoot;
  TvnAudioPlayer *player = host.playback()->mainPlayer();
  for (int i = 0; i < count; ++i) {
    const double end = 1.0 + 2.0 * i + length;
    std::optional<double> at;
    // Where the player is when the finish pauses it.
    auto c = QObject::connect(player, &TvnAudioPlayer::stateChanged, [&](TvnAudioPlayer::State s) {
      if (s != TvnAudioPlayer::State::Playing && !at) at = double(player->position().count()) / 1e6;
    });
    tvn::runToEnd(host.cuts()->playCut(i));
    QElapsedTimer waited;
    waited.start();
    while (host.playback()->fields().activeCutIndex && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    if (at && !host.playback()->fields().activeCutIndex) overshoot.push_back((*at - end) * 1000.0);
    // Let the pause settle before the next cut.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  Figures f;
  f.measured = int(overshoot.size());
  if (overshoot.empty()) return f;
  std::sort(overshoot.begin(), overshoot.end());
  f.medianMs = overshoot.size() % 2 ? overshoot[overshoot.size() / 2]
                                    : (overshoot[overshoot.size() / 2 - 1] + overshoot[overshoot.size() / 2]) / 2;
  f.maxMs = overshoot.back();
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"cuts", "Cuts per run.", "n", "20"});
  parser.addOption({"length", "Length of each cut in seconds.", "s", "0.8"});
  parser.process(app);
  const int count = std::max(1, parser.value("cuts").toInt());
  const double length = std::max(0.2, parser.value("length").toDouble());

  QTemporaryDir root;
  tvn::paths::redirectXdgDirs(root.path());
  TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                           [](const TvnMethodCall &, const TvnMethodResult &r) { r.success({}); });

  const Figures backend = run(0ms, count, length);
  const Figures polled = run(10ms, count, length);
  std::printf("overshoot past the cut end, %d cuts of %.1f s (real GStreamer player)\n", count, length);
  std::printf("%-26s %8s %8s %9s\n", "position reports", "median", "max", "measured");
  std::printf("%-26s %6.1f ms %6.1f ms %6d\n", "backend only (100 ms)", backend.medianMs, backend.maxMs, backend.measured);
  std::printf("%-26s %6.1f ms %6.1f ms %6d\n", "read every 10 ms", polled.medianMs, polled.maxMs, polled.measured);
  if (backend.medianMs > 0 && backend.maxMs > 0)
    std::printf("%-26s %9.2f %9.2f\n", "ratio (10 ms / backend)", polled.medianMs / backend.medianMs,
                polled.maxMs / backend.maxMs);
  return 0;
}
