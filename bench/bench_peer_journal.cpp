// The peer journal of two idle paired hosts that share 100 song slots (100
// teams, one main song each, the same files on both): the heartbeat runs a
// sync pass with the other host every 5 s, and each pass finds every slot
// holding the same song. The bench counts the journal bytes each host writes
// in its first minute (pairing and the first passes) and over the idle window
// after it, and extrapolates the window to an hour. Run by hand inside
// `unshare -n` with lo up:
//   tvn-bench-peer-journal [--teams 100] [--minutes 10]
// Goal: under 100 KB of journal per host and idle hour.

#include "../tests/support/host_test_access.h"
#include "host_flows.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench_netns.h"

using tvn::Json;

namespace {

std::unique_ptr<TenvaroDesktopPageState> hostOn(const char *address, const QString &serverId) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QString::fromLatin1(address)), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  TvnTestAccess::setServerId(*host->peerSync(), serverId);
  tvn::runToEnd(host->server()->startServer());
  return host;
}

QString baseOf(TenvaroDesktopPageState &host) {
  return "http://" + host.server()->fields().bindAddress.toString() + ":" + QString::number(host.server()->fields().boundPort);
}

// One main song a team, each file of its own content.
std::vector<TvnTeamPtr> sharedTeams(const QString &folder, int teams) {
  std::vector<TvnTeamPtr> out;
  for (int t = 0; t < teams; ++t) {
    const QString path = QStringLiteral("%1/team%2.mp3").arg(folder).arg(t);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((t * 131 + i * 7) & 0xff);
    file.write(bytes);
    const std::string id = "team-" + std::to_string(t);
    out.push_back(TvnTeam::fromJson(Json{
        {"id", id},
        {"name", "Team " + std::to_string(t)},
        {"teamModified", 500.0},
        {"seasonEpoch", 1700000000.0},
        {"mainPrograms", Json::array({Json{{"id", id + ":main"}, {"name", "Kür"}, {"track", path.toStdString()}}})}}));
  }
  return out;
}

// Journal bytes and lines written by the host with `serverId`, and how many
// of them say "song_same_content".
struct JournalCount {
  qint64 bytes = 0;
  int lines = 0;
  int sameContent = 0;
};

JournalCount journalOf(const QString &folder, const QString &serverId) {
  JournalCount count;
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : file.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      const auto parsed = tvn::parseJson(QByteArrayView(line));
      if (!parsed || tvn::jsonValueText(parsed->value("serverId", Json())) != serverId) continue;
      count.bytes += line.size() + 1;
      ++count.lines;
      if (tvn::jsonValueText(parsed->value("status", Json())) == QLatin1String("song_same_content")) ++count.sameContent;
    }
  }
  return count;
}

void runFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  QCommandLineParser cli;
  cli.addHelpOption();
  const QCommandLineOption teamsOpt(QStringLiteral("teams"), QStringLiteral("Shared teams (one song slot each)."),
                                    QStringLiteral("n"), QStringLiteral("100"));
  const QCommandLineOption minutesOpt(QStringLiteral("minutes"), QStringLiteral("Idle window after the first minute."),
                                      QStringLiteral("n"), QStringLiteral("10"));
  cli.addOptions({teamsOpt, minutesOpt});
  cli.process(app);
  const int teamCount = std::max(1, cli.value(teamsOpt).toInt());
  const double minutes = std::max(0.5, cli.value(minutesOpt).toDouble());

  QTemporaryDir songs;
  const auto teams = sharedTeams(songs.path(), teamCount);
  if (teams.empty()) return 1;
  auto a = hostOn("127.0.0.2", QStringLiteral("tvn-bench-a"));
  auto b = hostOn("127.0.0.3", QStringLiteral("tvn-bench-b"));
  for (auto *host : {a.get(), b.get()}) TvnTestAccess::setTeams(*host->teams(), teams, teams.front()->id);
  // Paired both ways as the manual entry pairs them; the heartbeat does the rest.
  tvn::runToEnd(a->peerSync()->setStageLinkPeerAddress(baseOf(*b)));
  tvn::runToEnd(b->peerSync()->setStageLinkPeerAddress(baseOf(*a)));
  int passesA = 0, passesB = 0;
  QObject::connect(a->peerSync(), &TvnPeerSync::peerSyncChanged, [&] {
    static std::optional<QDateTime> last;
    if (a->peerSync()->fields().stageLinkLastSyncAt != last) {
      last = a->peerSync()->fields().stageLinkLastSyncAt;
      ++passesA;
    }
  });
  QObject::connect(b->peerSync(), &TvnPeerSync::peerSyncChanged, [&] {
    static std::optional<QDateTime> last;
    if (b->peerSync()->fields().stageLinkLastSyncAt != last) {
      last = b->peerSync()->fields().stageLinkLastSyncAt;
      ++passesB;
    }
  });

  const QString folder = a->peerSync()->stageLinkJournalDir();
  runFor(std::chrono::minutes(1));
  tvn::runToEnd(a->peerSync()->journalIdle());
  tvn::runToEnd(b->peerSync()->journalIdle());
  const JournalCount firstA = journalOf(folder, QStringLiteral("tvn-bench-a"));
  const JournalCount firstB = journalOf(folder, QStringLiteral("tvn-bench-b"));
  const int passesBeforeA = passesA, passesBeforeB = passesB;
  QElapsedTimer window;
  window.start();
  runFor(std::chrono::milliseconds(qint64(minutes * 60000)));
  tvn::runToEnd(a->peerSync()->journalIdle());
  tvn::runToEnd(b->peerSync()->journalIdle());
  const double seconds = double(window.elapsed()) / 1000.0;
  const JournalCount endA = journalOf(folder, QStringLiteral("tvn-bench-a"));
  const JournalCount endB = journalOf(folder, QStringLiteral("tvn-bench-b"));

  std::printf("%d shared song slots; idle window %.0f s after the first minute\n", teamCount, seconds);
  std::printf("%6s %10s %12s %14s %12s %14s %16s\n", "host", "passes", "first min B", "first min lines", "window B",
              "window lines", "B per idle hour");
  auto row = [&](const char *name, const JournalCount &first, const JournalCount &end, int passesFirst, int passesAll) {
    const double perHour = double(end.bytes - first.bytes) * 3600.0 / seconds;
    std::printf("%6s %4d+%-5d %12lld %9d (%d same) %12lld %14d %16.0f\n", name, passesFirst, passesAll - passesFirst,
                static_cast<long long>(first.bytes), first.lines, first.sameContent,
                static_cast<long long>(end.bytes - first.bytes), end.lines - first.lines, perHour);
    return double(first.bytes) + perHour;
  };
  const double hourA = row("A", firstA, endA, passesBeforeA, passesA);
  const double hourB = row("B", firstB, endB, passesBeforeB, passesB);
  std::printf("first idle hour of a day (first minute + the window's rate for an hour): A %.0f B, B %.0f B (goal < 100 KB)\n",
              hourA, hourB);
  a->dispose();
  b->dispose();
  return 0;
}
