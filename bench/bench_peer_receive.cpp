// A host with the 30-team bench library receiving a batch of cut renames
// from a paired peer over its real server: the answer time of the batch, the
// time per event, and the longest the UI thread was held (a 2 ms timer's
// largest gap while the batch ran). Run by hand inside `unshare -n` with lo up:
//   tvn-bench-peer-receive [--events 50,500] [--repeat 3]
// Goals: 500 events answered within 5 s (half the sender's 10 s), per event
// at 500 at most 1.2 times the figure at 50, no stall over 50 ms.

#include "bench_stats.h"
#include "../tests/support/host_test_access.h"
#include "bench_library.h"
#include "host_flows.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using tvn::Json;

using tvn::bench::median;

namespace {

// What one batch run measured. perEventMs is answerMs divided by the batch size, and applied is -1
// when the answer is not a JSON object.
struct Figures {
  double answerMs = 0;
  double perEventMs = 0;
  double stallMs = 0;
  int applied = 0;
};

// `count` renames of distinct cuts, round robin over the teams, each a child
// of the cut's stored revision, as a peer's cut commands make them.
Json renameBatch(const std::vector<TvnTeamPtr> &teams, int count, int round) {
  Json events = Json::array();
  for (int i = 0; i < count; ++i) {
    // Both the team list and the team's segments must be non-empty, since their sizes are divisors
    // here. With 30 teams, event 65 goes to team 5 (65 % 30) and cut 2 (65 / 30). With 40 cuts a
    // team the pairs are distinct up to 1200 events; event 1200 is back at team 0, cut 0.
    const TvnTeamPtr &team = teams[std::size_t(i) % teams.size()];
    const int index = int(std::size_t(i) / teams.size()) % int(team->segments.size());
    TvnSegment cut = team->segments[std::size_t(index)];
    const QString revision = QStringLiteral("peer-r%1-%2").arg(round).arg(i);
    // The argument is built before the assignment, so ancestorRevisions holds the revision the cut
    // had until now. The edit time moves one second past the stored one, and a cut without a time
    // counts as 0.
    cut = cut.copyWith({.name = cut.name + QStringLiteral(" (%1)").arg(round),
                        .revision = revision,
                        .ancestorRevisions = QStringList{cut.revision},
                        .modifiedAt = cut.modifiedAt.value_or(0) + 1,
                        .modifiedBy = QStringLiteral("tvn-sender")});
    Json payload{{"cut", cut.toJson()},
                 {"index", index},
                 {"programId", team->resolvedActiveProgramId().toStdString()},
                 {"seasonEpoch", team->seasonEpoch}};
    // A team without a modification time sends no such key, rather than a null.
    if (team->teamModified) payload["teamModified"] = *team->teamModified;
    // Round and position together keep the ids apart, within a batch and between the batches of
    // one process.
    events.push_back(Json{{"id", QStringLiteral("tvn-sender_%1_%2").arg(round).arg(i).toStdString()},
                          {"sourceServerId", "tvn-sender"},
                          {"createdAt", "2025-01-01T10:00:00.000"},
                          {"type", "team.cut.upsert"},
                          {"teamId", team->id.toStdString()},
                          {"payload", payload}});
  }
  return Json{{"sourceServerId", "tvn-sender"}, {"sourceName", "Bench Sender"}, {"events", events}};
}

Figures receiveOnce(int count, int round) {
  // Each run gets a fresh host, so renames from an earlier batch do not pile up in the library it
  // measures.
  Figures f;
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  // Port 0 lets the system choose a free port, so the request address can only be asked for after
  // startServer has finished.
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  TvnTestAccess::setServerId(*host->peerSync(), QStringLiteral("tvn-bench"));
  // Must be the same id that renameBatch writes as sourceServerId.
  TvnTestAccess::peerSync(*host->peerSync()).stageLinkAutoConnectServerIds.insert(QStringLiteral("tvn-sender"));
  const auto library = tvn::bench::buildLibrary(30, 40);
  TvnTestAccess::setTeams(*host->teams(), library, library.front()->id);
  tvn::runToEnd(host->server()->startServer());
  // The first save of the library is finished before the clocks start, so its cost stays out of
  // the figures.
  tvn::runToEnd(host->store()->saveLocalState());
  tvn::runToEnd(host->store()->localSaveIdle());

  const QByteArray body = tvn::jsonToBytes(renameBatch(library, count, round));
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(QUrl(host->server()->loopbackBase() + QStringLiteral("/api/vozad_idod/events")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  // Ends a request that has stalled for 60 s; the reply still finishes then, so the loop below
  // cannot wait forever.
  request.setTransferTimeout(60000);

  QElapsedTimer sinceTick;
  double longestGap = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  // The ticks come from this thread's event loop, so work that holds the thread delays the next
  // one. A 30 ms hold shows as a gap of at least 30 ms; an idle loop gives about 2 ms.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
  });
  QElapsedTimer answer;
  answer.start();
  sinceTick.start();
  ticker.start(2);
  QNetworkReply *reply = manager.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  ticker.stop();
  f.answerMs = double(answer.nsecsElapsed()) / 1e6;
  f.perEventMs = f.answerMs / count;
  f.stallMs = longestGap;
  const QByteArray answerBytes = reply->readAll();
  const auto parsed = tvn::parseJson(QByteArrayView(answerBytes));
  // An object without the field counts as 0, which keeps it apart from the -1 of an unreadable
  // answer.
  f.applied = parsed && parsed->is_object() ? parsed->value("applied", 0) : -1;
  reply->deleteLater();
  // Lets a save started by the batch end before the host is disposed; this wait is not part of
  // answerMs.
  tvn::runToEnd(host->store()->localSaveIdle());
  host->dispose();
  return f;
}


}  // namespace

int main(int argc, char **argv) {
  // The platform and the redirected directories are set before the application and any host exist,
  // so the run needs no display and keeps its files in the temporary home.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  QCommandLineParser cli;
  cli.addHelpOption();
  const QCommandLineOption eventsOpt(QStringLiteral("events"), QStringLiteral("Batch sizes, comma-separated."),
                                     QStringLiteral("list"), QStringLiteral("50,500"));
  const QCommandLineOption repeatOpt(QStringLiteral("repeat"), QStringLiteral("Runs per size (median)."), QStringLiteral("n"),
                                     QStringLiteral("3"));
  cli.addOptions({eventsOpt, repeatOpt});
  cli.process(app);
  const int repeat = std::max(1, cli.value(repeatOpt).toInt());

  std::printf("%8s %14s %14s %14s %9s\n", "events", "answer ms", "ms/event", "stall ms", "applied");
  std::vector<std::pair<int, double>> perEvent;
  // Counts on across the sizes: with the defaults, 50 events use rounds 1 to 3 and 500 events
  // rounds 4 to 6.
  int round = 0;
  for (const QString &part : cli.value(eventsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    // Text that is not a number reads as 0 and is raised to 1, which also keeps the division per
    // event valid.
    const int count = std::max(1, part.trimmed().toInt());
    std::vector<double> answers, perEvents, stalls;
    int applied = 0;
    for (int r = 0; r < repeat; ++r) {
      const Figures f = receiveOnce(count, ++round);
      answers.push_back(f.answerMs);
      perEvents.push_back(f.perEventMs);
      stalls.push_back(f.stallMs);
      // Holds the last run's count, while the times are medians over the runs.
      applied = f.applied;
    }
    std::printf("%8d %14.1f %14.3f %14.1f %9d\n", count, median(answers), median(perEvents), median(stalls), applied);
    perEvent.emplace_back(count, median(perEvents));
  }
  // Compares the last size with the first as given, so the list should ascend. 2.0 ms per event at
  // 50 and 2.2 ms at 500 print 1.10. A single size prints no ratio.
  if (perEvent.size() >= 2)
    std::printf("per event at %d / at %d: %.2f (goal <= 1.2); answer at %d: goal <= 5000 ms; stall goal <= 50 ms\n",
                perEvent.back().first, perEvent.front().first, perEvent.back().second / perEvent.front().second,
                perEvent.back().first);
  // The goals are only printed: a missed one does not change the exit code.
  return 0;
}
