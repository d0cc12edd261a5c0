// The remote page shown offscreen over the real program as its host: what an
// applied poll and a clock tick cost the UI thread, up to the frame that
// shows them. The host (the real Tenvaro program with 100 teams of 40 cuts by
// default) runs on 127.0.0.1:8000; the page runs here in a window across
// (library, cuts and Main Deck all shown).
//
//   build/bench/tvn-bench-remote-page [--teams 100] [--cuts 40] [--polls 60] [--ticks 30] [--program PATH]
//
// The program listens on all addresses and this benchmark refuses to run
// outside a network namespace of its own:
//   unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-remote-page'

#include "bench_library.h"
#include "bench_remote_host.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_app_main.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_json.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>
#include <ctime>

using namespace std::chrono;
using tvn::bench::quantile;
using tvn::bench::spin;
using tvn::bench::spinUntil;

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Notes the thread's CPU time as each event starts, so work that a timer
// starts can be timed from its own event on.
class EventStart : public QObject {
 public:
  double cpuMs = 0;
  bool eventFilter(QObject *, QEvent *) override {
    cpuMs = threadCpuMs();
    return false;
  }
};

// Waits for the next frame of `view`, at most `ms`; false when none came.
bool nextFrame(QQuickView &view, int ms) {
  QEventLoop loop;
  bool swapped = false;
  auto link = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
    swapped = true;
    loop.quit();
  });
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(link);
  return swapped;
}

// The real time, moved on by the benchmark so each tick shows a new minute.
class SteppedClock : public TvnClock {
 public:
  std::int64_t offsetMicros = 0;
  std::int64_t epochMicroseconds() const override { return TvnClock::epochMicroseconds() + offsetMicros; }
  QDateTime now() const override { return TvnClock::now().addMSecs(offsetMicros / 1000); }
};

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  QCommandLineOption teamsOpt("teams", "teams of the host", "n", "100");
  QCommandLineOption cutsOpt("cuts", "cuts per team", "n", "40");
  QCommandLineOption pollsOpt("polls", "polls timed", "n", "60");
  QCommandLineOption ticksOpt("ticks", "clock ticks timed", "n", "30");
  QCommandLineOption programOpt("program", "the Tenvaro program", "path", QStringLiteral(TVN_PROGRAM));
  cli.addOptions({teamsOpt, cutsOpt, pollsOpt, ticksOpt, programOpt});
  cli.addHelpOption();
  cli.process(app);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;

  const int teams = cli.value(teamsOpt).toInt();
  const auto library = tvn::bench::buildLibrary(teams, cli.value(cutsOpt).toInt());
  tvn::bench::HostProgram host;
  if (!host.start(cli.value(programOpt), library)) {
    std::fprintf(stderr, "the host did not start\n");
    return 1;
  }
  // The page's folders and preferences are the host's temporary ones.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(host.root.path() + "/remote-config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(host.root.path() + "/remote-data"));
  auto clock = std::make_shared<SteppedClock>();
  TvnClock::setInstance(clock);

  QQuickView view;
  tvn::prepareEngine(*view.engine());
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(1280, 800);
  view.setSource(tvn::qmlUrl(QStringLiteral("remote/TenvaroAndroidNativeRemotePage.qml")));
  if (!view.rootObject()) {
    std::fprintf(stderr, "the remote page did not load\n");
    return 1;
  }
  view.show();
  auto *page = view.rootObject()->findChild<TenvaroAndroidNativeRemotePageState *>(QStringLiteral("remote-state"));
  auto &connection = *page->connection();
  connection.setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
  connection.switchServer(QUrl(QStringLiteral("http://127.0.0.1:8000")));
  if (!spinUntil([&] {
        tvn::runToEnd(page->flows()->pollState());
        return int(page->mirror()->teams().size()) == teams && connection.connected();
      }, 60000)) {
    std::fprintf(stderr, "the host never answered with its library\n");
    return 1;
  }
  spin(1500);  // the panels are built and the first frames drawn

  // Each applied poll: the host's volume moved, the poll applied and the
  // frame that shows it drawn.
  std::vector<double> pollMs, pollBeforeFrameMs;
  int volume = 50;
  for (int i = 0; i < cli.value(pollsOpt).toInt(); ++i) {
    connection.cancelPoll();
    volume = volume == 50 ? 51 : 50;
    tvn::runToEnd(connection.postJson(QStringLiteral("/api/cmd"), {{"action", "vol_main"}, {"val", volume}}));
    spin(30);
    const double before = threadCpuMs();
    tvn::runToEnd(page->flows()->pollState());
    if (page->mirror()->volMain() != volume) continue;
    pollBeforeFrameMs.push_back(threadCpuMs() - before);
    nextFrame(view, 200);
    pollMs.push_back(threadCpuMs() - before);
  }
  connection.cancelPoll();

  // Each tick of the studio clock with a new minute to show, from the
  // timer's event to its frame.
  EventStart events;
  app.installEventFilter(&events);
  std::vector<double> tickMs, tickBeforeFrameMs;
  TvnRemoteScreens *screens = page->screens();
  for (int i = 0; i < cli.value(ticksOpt).toInt(); ++i) {
    clock->offsetMicros += 60LL * 1000 * 1000;
    double start = -1, applied = 0;
    auto link = QObject::connect(screens, &TvnRemoteScreens::clockNowChanged, [&] {
      start = events.cpuMs;
      applied = threadCpuMs();
    });
    spinUntil([&] { return start >= 0; }, 2000);
    QObject::disconnect(link);
    if (start < 0) continue;
    tickBeforeFrameMs.push_back(applied - start);
    nextFrame(view, 200);
    tickMs.push_back(threadCpuMs() - start);
  }
  app.removeEventFilter(&events);
  connection.switchServer(std::nullopt);

  const double poll = quantile(pollMs, 0.99) / 16.7;
  const double tick = quantile(tickMs, 0.99) / 16.7;
  std::printf("remote page across, %d teams x %d cuts, %zu polls, %zu ticks\n", teams, cli.value(cutsOpt).toInt(),
              pollMs.size(), tickMs.size());
  std::printf("  UI thread per applied poll with the page shown: p50 %.2f ms, p99 %.2f ms = %.3f of a frame (goal <= 0.5) %s\n",
              quantile(pollMs, 0.5), quantile(pollMs, 0.99), poll, poll <= 0.5 ? "met" : "NOT met");
  std::printf("  UI thread per clock tick: p50 %.2f ms, p99 %.2f ms = %.3f of a frame (goal <= 0.1) %s\n",
              quantile(tickMs, 0.5), quantile(tickMs, 0.99), tick, tick <= 0.1 ? "met" : "NOT met");
  // What the page's own code costs, before the scene is drawn.
  std::printf("  of which before the frame: poll p99 %.2f ms, tick p99 %.3f ms\n", quantile(pollBeforeFrameMs, 0.99),
              quantile(tickBeforeFrameMs, 0.99));
  return poll <= 0.5 && tick <= 0.1 ? 0 : 1;
}
