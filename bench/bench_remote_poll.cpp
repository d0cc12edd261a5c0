// The remote polling a real host: what a poll costs the remote's UI thread
// and its worker, how late it makes a 10 ms timer, and how long a change on
// the host takes to reach the mirror. For each library (by default 30 and
// 100 teams of 40 cuts) the real Tenvaro program is started as the host on
// 127.0.0.1:8000; the remote page state runs in this process.
//
//   build/bench/tvn-bench-remote-poll [--teams 30,100] [--cuts 40] [--polls 60] [--changes 20] [--program PATH]
//
// The program listens on all addresses and this benchmark refuses to run
// outside a network namespace of its own:
//   unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-remote-poll'

#include "bench_library.h"
#include "bench_remote_host.h"
#include "remote_request.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>

using namespace std::chrono;
using tvn::bench::quantile;
using tvn::bench::spin;
using tvn::bench::spinUntil;
using Host = tvn::bench::HostProgram;

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Figures {
  std::vector<double> uiMs, workerRatio, probeLateMs, lag200, lag500;
};

// The host's main volume, changed as a remote command would change it.
void changeHostVolume(TvnRemoteConnection &connection, int value) {
  tvn::runToEnd(connection.postJson(QStringLiteral("/api/cmd"), {{"action", "vol_main"}, {"val", value}}));
}

// The lags at the pace the remote polls at while something plays (200 ms),
// or while nothing has played for two minutes (500 ms); `interval` is set to
// the pace in force.
std::vector<double> lagsAt(TenvaroAndroidNativeRemotePageState &page, bool playingPace, int changes, int &volume,
                           double &interval) {
  auto &connection = *page.connection();
  auto &mirror = *page.mirror();
  std::vector<double> ratios;
  connection.markRemoteInteraction();
  if (playingPace) connection.markPlaybackActivity();
  spin(5200);  // past the fast pace after a tap
  interval = double(connection.nextPollDelay(false).count());
  for (int i = 0; i < changes; ++i) {
    spin(int(QRandomGenerator::global()->bounded(int(interval))) + 50);
    volume = volume == 40 ? 60 : 40;
    QElapsedTimer lag;
    lag.start();
    changeHostVolume(connection, volume);
    if (!spinUntil([&] { return mirror.volMain() == volume; }, 10000)) continue;
    ratios.push_back(double(lag.elapsed()) / interval);
    if (playingPace) connection.markPlaybackActivity();
  }
  return ratios;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  QCommandLineOption teamsOpt("teams", "team counts", "list", "30,100");
  QCommandLineOption cutsOpt("cuts", "cuts per team", "n", "40");
  QCommandLineOption pollsOpt("polls", "polls timed per library", "n", "60");
  QCommandLineOption changesOpt("changes", "host changes per pace", "n", "20");
  QCommandLineOption programOpt("program", "the Tenvaro program", "path", QStringLiteral(TVN_PROGRAM));
  cli.addOptions({teamsOpt, cutsOpt, pollsOpt, changesOpt, programOpt});
  cli.addHelpOption();
  cli.process(app);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  bool allMet = true;
  for (const QString &teamsText : cli.value(teamsOpt).split(',')) {
    const int teams = teamsText.toInt();
    const auto library = tvn::bench::buildLibrary(teams, cli.value(cutsOpt).toInt());
    Host host;
    if (!host.start(cli.value(programOpt), library)) {
      std::fprintf(stderr, "the host did not start\n");
      return 1;
    }
    TenvaroAndroidNativeRemotePageState page;
    auto &connection = *page.connection();
    connection.setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
    connection.switchServer(QUrl(QStringLiteral("http://127.0.0.1:8000")));
    if (!spinUntil([&] {
          tvn::runToEnd(page.flows()->pollState());
          return int(page.mirror()->teams().size()) == teams;
        }, 60000)) {
      std::fprintf(stderr, "the host never answered with its library\n");
      return 1;
    }
    connection.cancelPoll();
    Figures f;

    // The UI thread's time per applied poll, and the worker's against a bare parse.
    int volume = 50;
    for (int i = 0; i < cli.value(pollsOpt).toInt(); ++i) {
      volume = volume == 50 ? 51 : 50;
      changeHostVolume(connection, volume);
      const double before = threadCpuMs();
      tvn::runToEnd(page.flows()->pollState());
      f.uiMs.push_back(threadCpuMs() - before);
      connection.cancelPoll();
    }
    tvn::remote::Request request;
    request.url = connection.pollUrl();
    const tvn::remote::Answer answer = tvn::runToEnd(connection.send(request));
    const auto texts = page.mirror()->teamTexts();
    for (int i = 0; i < 21; ++i) {
      QElapsedTimer t;
      t.start();
      const auto doc = TvnRemoteDocument::read(answer.body, texts);
      const double read = double(t.nsecsElapsed());
      t.restart();
      const auto bare = nlohmann::ordered_json::parse(answer.body.begin(), answer.body.end());
      Q_UNUSED(doc);
      Q_UNUSED(bare);
      const double parse = double(t.nsecsElapsed());
      f.workerRatio.push_back(read / parse);
    }

    // A 10 ms timer while the remote polls at its fastest pace.
    {
      QTimer probe;
      probe.setTimerType(Qt::PreciseTimer);
      QElapsedTimer since;
      since.start();
      QObject::connect(&probe, &QTimer::timeout, [&] {
        f.probeLateMs.push_back(std::max(0.0, double(since.nsecsElapsed()) / 1e6 - 10.0));
        since.restart();
      });
      connection.schedulePoll(50ms);
      probe.start(10);
      QElapsedTimer window;
      window.start();
      while (window.elapsed() < 5000) {
        connection.markRemoteInteraction();
        spin(200);
      }
      probe.stop();
    }

    // From a change on the host to the mirror, at the 500 and 200 ms paces.
    // The slow pace first: it needs two minutes without playback, and the
    // fast one marks playback.
    double pace500 = 0, pace200 = 0;
    f.lag500 = lagsAt(page, false, cli.value(changesOpt).toInt(), volume, pace500);
    f.lag200 = lagsAt(page, true, cli.value(changesOpt).toInt(), volume, pace200);
    connection.switchServer(std::nullopt);

    const double ui = quantile(f.uiMs, 0.99) / 16.7;
    const double worker = quantile(f.workerRatio, 0.5);
    const double probe = quantile(f.probeLateMs, 0.99) / 10.0;
    const double lag200 = quantile(f.lag200, 0.95);
    const double lag500 = quantile(f.lag500, 0.95);
    const double uiGoal = teams <= 30 ? 0.25 : 0.5;
    auto verdict = [&](bool met) {
      allMet = allMet && met;
      return met ? "met" : "NOT met";
    };
    std::printf("%d teams x %d cuts (answer %lld bytes)\n", teams, cli.value(cutsOpt).toInt(), qlonglong(answer.body.size()));
    std::printf("  UI thread per applied poll: p99 %.2f ms = %.3f of a frame (goal <= %.2f) %s\n",
                quantile(f.uiMs, 0.99), ui, uiGoal, verdict(ui <= uiGoal));
    std::printf("  worker read / bare parse: median %.2f (goal <= 1.0) %s\n", worker, verdict(worker <= 1.0));
    std::printf("  10 ms probe lateness at the 50 ms pace: p99 %.2f ms = %.2f (goal <= 0.4) %s\n",
                quantile(f.probeLateMs, 0.99), probe, verdict(probe <= 0.4));
    std::printf("  host change to mirror / interval: p95 %.2f at %.0f ms (goal <= 1.5) %s, %.2f at %.0f ms (goal <= 1.2) %s\n",
                lag200, pace200, verdict(lag200 <= 1.5), lag500, pace500, verdict(lag500 <= 1.2 && pace500 == 500));
    std::fflush(stdout);
  }
  return allMet ? 0 : 1;
}
