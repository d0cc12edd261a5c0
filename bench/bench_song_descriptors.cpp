// The song descriptors a peer asks for every few seconds, on a library of
// 100 teams with 300 song files: the first list (every file hashed) against
// sha256sum over the same files, the next one (every hash kept), and the
// longest the UI thread was held meanwhile (a 2 ms timer's largest gap). Run
// by hand inside `unshare -n` with lo up:
//   tvn-bench-song-descriptors [--teams 100] [--size-kb 1024] [--repeat 3]
// Goals: first list at least as fast as sha256sum, the next within 50 ms, no
// stall over 20 ms.

#include "bench_stats.h"
#include "../tests/support/host_test_access.h"
#include "bench_library.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using tvn::Json;

using tvn::bench::median;

namespace {

// One run's results, times in milliseconds. describeOnce fills them in and main gathers them over
// the repeats to take medians.
struct Figures {
  double coldMs = 0;
  double warmMs = 0;
  double stallMs = 0;
  // Stays 0 when the second list differs from the first, so a printed count of 0 descriptors also
  // tells that the kept hashes did not give the same answer.
  std::size_t songs = 0;
};

// Three songs a team: its program, its count-master and one extra track.
std::vector<TvnTeamPtr> songLibrary(const QString &folder, int teams, int sizeKb, QStringList *files) {
  // Left uninitialised because the inner loop sets each of its bytes before every write.
  QByteArray block(1024, Qt::Uninitialized);
  std::vector<TvnTeamPtr> out;
  for (int t = 0; t < teams; ++t) {
    QStringList paths;
    for (const char *kind : {"main", "cm", "extra"}) {
      const QString path = QStringLiteral("%1/team%2-%3.mp3").arg(folder).arg(t).arg(QLatin1String(kind));
      QFile file(path);
      // An empty library means a file could not be opened, and main then exits with 1.
      if (!file.open(QIODevice::WriteOnly)) return {};
      for (int k = 0; k < sizeKb; ++k) {
        // The byte depends on team, block and offset, not on the kind of song: t=2, k=3, i=10
        // gives 262 + 51 + 70 = 383, kept as 127. The three songs of a team therefore hold the
        // same bytes and differ by path.
        for (int i = 0; i < block.size(); ++i) block[i] = char((t * 131 + k * 17 + i * 7) & 0xff);
        file.write(block);
      }
      paths << path;
      *files << path;
    }
    const std::string id = "team-" + std::to_string(t);
    // The indexes into paths follow the order of the kinds above: 0 is main, 1 is cm, 2 is extra.
    // Reordering that list would hand the songs to the wrong fields.
    out.push_back(TvnTeam::fromJson(Json{
        {"id", id},
        {"name", "Team " + std::to_string(t)},
        {"seasonEpoch", 1700000000.0},
        {"cmTrack", paths[1].toStdString()},
        {"mainPrograms", Json::array({Json{{"id", id + ":main"}, {"name", "Kür"}, {"track", paths[0].toStdString()}}})},
        {"extraTracks", Json::array({Json{{"id", "x"}, {"name", "Jingle"}, {"track", paths[2].toStdString()}}})}}));
  }
  return out;
}

// One process gets all the files as arguments, and its start is part of the time. The wait has no
// time limit.
double sha256sumMs(const QStringList &files) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(QStringLiteral("sha256sum"), files);
  process.waitForFinished(-1);
  return double(timer.nsecsElapsed()) / 1e6;
}

// Asks one host for the list twice, so that the second call can use what the first kept. The
// library must not be empty, as its first team's id is passed along with it; main has returned by
// then if it is.
Figures describeOnce(const std::vector<TvnTeamPtr> &library) {
  Figures f;
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  TvnTestAccess::setTeams(*host->teams(), library, library.front()->id);

  QElapsedTimer sinceTick;
  double longestGap = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  // The lambda holds references to longestGap and sinceTick, so both are declared before the
  // ticker and outlive it. A gap includes the timer's own interval, so a run without any stall
  // still shows about 2 ms.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
  });
  // Started before the ticker, because the first tick already reads it.
  sinceTick.start();
  ticker.start(2);
  QElapsedTimer timer;
  timer.start();
  const Json cold = tvn::runToEnd(host->peerSync()->stageLinkSongDescriptors());
  f.coldMs = double(timer.nsecsElapsed()) / 1e6;
  timer.restart();
  const Json warm = tvn::runToEnd(host->peerSync()->stageLinkSongDescriptors());
  f.warmMs = double(timer.nsecsElapsed()) / 1e6;
  ticker.stop();
  f.stallMs = longestGap;
  // Compared after both times are taken, so the comparison adds to neither.
  f.songs = warm == cold ? cold.size() : 0;
  host->dispose();
  return f;
}


}  // namespace

int main(int argc, char **argv) {
  // Qt reads the platform when the application object is built, so this has to come before it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  QCommandLineParser cli;
  cli.addHelpOption();
  const QCommandLineOption teamsOpt(QStringLiteral("teams"), QStringLiteral("Teams (three songs each)."),
                                    QStringLiteral("n"), QStringLiteral("100"));
  const QCommandLineOption sizeOpt(QStringLiteral("size-kb"), QStringLiteral("Size of each song file."),
                                   QStringLiteral("kb"), QStringLiteral("1024"));
  const QCommandLineOption repeatOpt(QStringLiteral("repeat"), QStringLiteral("Runs (median)."), QStringLiteral("n"),
                                     QStringLiteral("3"));
  cli.addOptions({teamsOpt, sizeOpt, repeatOpt});
  cli.process(app);
  // Text that is no number reads as 0 and is raised to 1, so there is at least one run to take a
  // median of.
  const int repeat = std::max(1, cli.value(repeatOpt).toInt());
  const int sizeKb = std::max(1, cli.value(sizeOpt).toInt());

  QTemporaryDir songs;
  QStringList files;
  const auto library = songLibrary(songs.path(), std::max(1, cli.value(teamsOpt).toInt()), sizeKb, &files);
  if (library.empty()) return 1;
  // 300 files of 1024 KiB make 300 MiB.
  const double megabytes = double(files.size()) * sizeKb / 1024.0;
  sha256sumMs(files);  // the same page cache for both
  std::vector<double> colds, warms, stalls, sums;
  std::size_t described = 0;
  for (int r = 0; r < repeat; ++r) {
    sums.push_back(sha256sumMs(files));
    const Figures f = describeOnce(library);
    colds.push_back(f.coldMs);
    warms.push_back(f.warmMs);
    stalls.push_back(f.stallMs);
    described = f.songs;
  }
  std::printf("%d files, %.0f MiB, %zu descriptors\n", int(files.size()), megabytes, described);
  std::printf("%-22s %10s %12s\n", "", "ms", "MiB/s");
  // Milliseconds become seconds before dividing: 300 MiB in 600 ms is 300 / 0.6 = 500 MiB/s.
  std::printf("%-22s %10.1f %12.1f\n", "sha256sum", median(sums), megabytes / (median(sums) / 1000));
  std::printf("%-22s %10.1f %12.1f\n", "descriptors, cold", median(colds), megabytes / (median(colds) / 1000));
  std::printf("%-22s %10.1f\n", "descriptors, warm", median(warms));
  std::printf("%-22s %10.1f\n", "longest UI stall", median(stalls));
  std::printf("goals: cold throughput >= sha256sum; warm <= 50 ms; stall <= 20 ms\n");
  return 0;
}
