// The host at rest with a big library: what an idle host costs, how much memory
// it holds, how long a team edit keeps its UI thread busy, and how long it
// takes from start to answering /api/state with its library. Each library size
// (by default none, 30 and 100 teams of 40 cuts) runs side by side:
//
//   1. the real Tenvaro program, started afresh for each run with the library
//      in its studio_config.json (the intro switched off, player mode stored),
//      offscreen, in this process's own network namespace; the cache folder is
//      shared by all runs and warmed by one start that is not counted, as on a
//      machine that has run the program before:
//        - cold start: from the start of the process to the first 200 answer of
//          /api/state, and to the first answer that carries the whole library
//          (median of --starts runs);
//        - idle CPU: the program's CPU time over --idle seconds once it has
//          settled, nothing playing and nobody connected (its own loopback poll
//          is all that runs), after each of the last --idle-windows starts
//          (median): a single window of a lightly loaded program swings by a
//          third from one start to the next;
//        - the same window again while a remote polls with its client id as a
//          phone nobody touches does (every 500 ms with the tag of the
//          document it has and gzip, a heartbeat each second), with its
//          answers by status and the bytes it read per unchanged poll;
//        - peak RSS (VmHWM) over the run, and the RSS at its end;
//   2. the host page in this process on 127.0.0.1 (real rooms, real server,
//      real preference file): one team edited as the coach dialogs edit it
//      (new record, stamp, markers, save), then the first state document after
//      it; both on the UI thread, timed over --edits edits. The document is
//      checked against one made from scratch.
//
//   build/bench/tvn-bench-host-idle [--teams 0,30,100] [--cuts 40] [--idle 10] [--settle 3]
//                                   [--starts 3] [--idle-windows 3] [--edits 20] [--program PATH]
//                                   [--no-program] [--no-edits] [--no-remote]
//                                   [--perf PREFIX]   (perf record of the last idle window)
//
// The real program listens on 0.0.0.0:8000 and may look for peers: it only runs
// in a network namespace of its own. Run as root, the benchmark moves itself
// into one (unshare -n, then the loopback interface up); otherwise start it as
//   unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-host-idle'
// Nothing leaves 127.0.0.0/8.

#include "bench_http_get.h"
#include "bench_process.h"
#include "bench_stats.h"
#include "../tests/support/host_test_access.h"
#include "bench_library.h"
#include "bench_netns.h"
#include "host_flows.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_http_client.h"
#include "tvn_json.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using tvn::bench::median;
using tvn::bench::cpuSecondsBetween;
using tvn::bench::processCpu;
using tvn::bench::processMemory;
using tvn::bench::httpGet;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}


double maxOf(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// --- the real program ------------------------------------------------------------------

struct ProgramRun {
  bool ok = false;
  QString failure;
  double firstAnswerMs = 0;    // start -> first 200 of /api/state
  double libraryAnswerMs = 0;  // start -> first answer carrying the whole library
  std::optional<double> idleCpuPercent;
  // The same window again while a remote polls with its client id (as a phone
  // nobody touches: every 500 ms with the tag it has, and a heartbeat each
  // second), and what it read per poll answered 304.
  std::optional<double> remoteCpuPercent;
  std::map<int, int> remoteAnswers;  // by status
  double bytesPer304 = 0;
  double peakRssMb = 0, endRssMb = 0;
};

// The files a host with `library` finds at its start: the library in its local
// state document, player mode and no intro in its preferences.
void prepareHome(const QString &root, const QByteArray &stateDocument) {
  for (const char *dir : {"config/Tenvaro", "data/Tenvaro/data", "cache", "runtime", "home"})
    QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir));
  QFile::setPermissions(root + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile ini(root + QStringLiteral("/config/Tenvaro/Tenvaro.ini"));
  if (ini.open(QIODevice::WriteOnly))
    ini.write("[General]\ntvn_app_mode=player\ntvn_startup_intro_enabled=false\ntvn_host_name=Bench Host\n");
  QFile document(root + QStringLiteral("/data/Tenvaro/data/studio_config.json"));
  if (document.open(QIODevice::WriteOnly)) document.write(stateDocument);
}

int teamCountOf(const QByteArray &body) {
  const auto parsed = tvn::parseJson(QByteArrayView(body));
  if (!parsed || !parsed->is_object()) return -1;
  const auto it = parsed->find("teams");
  return it != parsed->end() && it->is_array() ? int(it->size()) : -1;
}

// `cacheDir` is the cache folder of every run: a machine that has run the
// program before has its media framework's plugin registry there, and a fresh
// one per run would rebuild it at every start (a few hundred milliseconds that
// vary from run to run and have nothing to do with the library).
// A remote polling the host as a phone does that nobody touches: its poll
// every 500 ms with its client id, the tag of the document it has and gzip,
// and a heartbeat each second with the same tag. The host's CPU over
// `seconds` of it, once the remote is registered and has its document.
void measureWithPollingRemote(qint64 pid, int seconds, ProgramRun &run) {
  const std::string query = "cid=bench-phone&cname=Bench%20Phone&native=1";
  std::string tag;
  auto ask = [&](bool heartbeat) {
    const std::string path = "/api/state?t=" + std::to_string(QDateTime::currentMSecsSinceEpoch()) +
                             (heartbeat ? "&heartbeat=1&" : "&") + query;
    std::string headers = "Accept-Encoding: gzip\r\n";
    if (!tag.empty()) headers += "If-None-Match: " + tag + "\r\n";
    const auto answer = httpGet(8000, path.c_str(), 5s, headers);
    if (!answer) return std::optional<tvn::bench::HttpAnswer>();
    if (!heartbeat && answer->status == 200)
      for (const QByteArray &line : answer->head.split('\n'))
        if (line.startsWith("etag:")) tag = line.mid(5).trimmed().toStdString();
    return answer;
  };
  (void)ask(false);  // registers it, and its first document
  std::this_thread::sleep_for(1s);
  const auto cpu0 = processCpu(pid);
  const auto t0 = Clock::now();
  auto nextBeat = t0;
  qint64 bytes304 = 0;
  int count304 = 0;
  while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
    if (Clock::now() >= nextBeat) {
      if (const auto beat = ask(true)) ++run.remoteAnswers[beat->status];
      nextBeat += 1s;
    }
    if (const auto poll = ask(false)) {
      ++run.remoteAnswers[poll->status];
      if (poll->status == 304) {
        bytes304 += poll->wireBytes;
        ++count304;
      }
    }
    std::this_thread::sleep_for(500ms);
  }
  const auto cpu1 = processCpu(pid);
  if (cpu0 && cpu1)
    run.remoteCpuPercent = cpuSecondsBetween(*cpu0, *cpu1) / (msBetween(t0, Clock::now()) / 1000.0) * 100.0;
  run.bytesPer304 = count304 ? double(bytes304) / count304 : 0.0;
}

ProgramRun runProgram(const QString &program, const QByteArray &stateDocument, int teamCount, bool measureIdle,
                      int settleSeconds, int idleSeconds, const QString &perfFile, const QString &cacheDir,
                      bool withRemote) {
  ProgramRun run;
  QTemporaryDir root;
  prepareHome(root.path(), stateDocument);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path() + QStringLiteral("/runtime"));
  env.insert(QStringLiteral("HOME"), root.path() + QStringLiteral("/home"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(root.path() + QStringLiteral("/home"));
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(root.path() + QStringLiteral("/program.log"));
  const auto start = Clock::now();
  process.start(program, {});
  if (!process.waitForStarted(10000)) {
    run.failure = QStringLiteral("did not start: ") + process.errorString();
    return run;
  }
  const qint64 pid = process.processId();
  const auto giveUp = start + 60s;
  bool haveFirst = false;
  while (Clock::now() < giveUp) {
    const auto answer = httpGet(8000, "/api/state", 5s);
    const auto now = Clock::now();
    if (answer && answer->status == 200) {
      if (!haveFirst) {
        haveFirst = true;
        run.firstAnswerMs = msBetween(start, now);
      }
      if (teamCountOf(answer->body) == teamCount) {
        run.libraryAnswerMs = msBetween(start, now);
        run.ok = true;
        break;
      }
    }
    if (process.state() != QProcess::Running) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!run.ok) {
    run.failure = QStringLiteral("no /api/state answer with %1 teams within 60 s").arg(teamCount);
  } else if (measureIdle) {
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const auto cpu0 = processCpu(pid);
    const auto t0 = Clock::now();
    if (!perfFile.isEmpty()) {
      // The profiler watches the idle window only.
      QProcess perf;
      perf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      perf.start(QStringLiteral("perf"), {QStringLiteral("record"), QStringLiteral("--call-graph=dwarf"), QStringLiteral("-F"),
                                          QStringLiteral("1000"), QStringLiteral("-q"),
                                          QStringLiteral("-o"), perfFile, QStringLiteral("-p"), QString::number(pid),
                                          QStringLiteral("--"), QStringLiteral("sleep"), QString::number(idleSeconds)});
      if (!perf.waitForFinished(1000 * (idleSeconds + 30))) perf.kill();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    }
    const auto cpu1 = processCpu(pid);
    const double seconds = msBetween(t0, Clock::now()) / 1000.0;
    if (cpu0 && cpu1)
      run.idleCpuPercent = cpuSecondsBetween(*cpu0, *cpu1) / seconds * 100.0;
    if (withRemote) measureWithPollingRemote(pid, idleSeconds, run);
  }
  std::tie(run.peakRssMb, run.endRssMb) = processMemory(pid);
  process.terminate();
  if (!process.waitForFinished(8000)) {
    process.kill();
    process.waitForFinished(3000);
  }
  if (!run.ok) {
    QFile log(root.path() + QStringLiteral("/program.log"));
    if (log.open(QIODevice::ReadOnly)) run.failure += QStringLiteral("; log: ") + QString::fromUtf8(log.readAll().right(2000));
  }
  return run;
}

// --- the edit, in this process ---------------------------------------------------------

struct EditFigures {
  bool ran = false;
  std::vector<double> editMs, documentMs, totalMs, teamsTextMs, preferenceCopyMs;
  // Bytes the host's own poll read per cycle while nothing changed (both
  // requests, heads and bodies), and in the cycle that first read the library.
  std::vector<double> unchangedPollBytes;
  double firstPollBytes = 0;
  bool documentMatches = false;
};

// The team list and its fingerprint as made from scratch from the records.
std::pair<QByteArray, QByteArray> teamTextsFromScratch(const std::vector<TvnTeamPtr> &teams) {
  tvn::Json list = tvn::Json::array();
  for (const auto &team : teams) list.push_back(team->toJson());
  const QString fingerprint = TvnTeamLibrary::teamsFingerprintFromJson(list);
  return {tvn::jsonToBytes(list), tvn::jsonToBytes(tvn::Json(fingerprint.toStdString()))};
}

EditFigures measureEdits(const std::vector<TvnTeamPtr> &library, int edits) {
  EditFigures f;
  if (library.empty()) return f;
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
  TvnTestAccess::setTeams(*host->teams(), library, library.front()->id);
  tvn::runToEnd(host->server()->startServer());
  (void)tvn::runToEnd(host->server()->nativeStateDocument(QString()));
  tvn::runToEnd(host->store()->saveLocalState());
  tvn::runToEnd(host->store()->localSaveIdle());

  // The loopback poll at rest: the first cycle reads both documents, the
  // following ones find them unchanged.
  for (int cycle = 0; cycle <= 5; ++cycle) {
    const std::uint64_t before = tvn::loopbackBytesRead();
    tvn::runToEnd(host->server()->pollServerState());
    host->server()->cancelTimers();
    const double bytes = double(tvn::loopbackBytesRead() - before);
    if (cycle == 0)
      f.firstPollBytes = bytes;
    else
      f.unchangedPollBytes.push_back(bytes);
  }

  QByteArray document;
  for (int i = 0; i <= edits; ++i) {
    const TvnTeamPtr current = host->teams()->currentTeam();
    const TvnTeamPtr edited = current->copyWith({.name = QStringLiteral("Edited Team %1").arg(i)});
    const auto t0 = Clock::now();
    host->flows()->replaceCurrentTeam(edited);
    const auto t1 = Clock::now();
    const TvnTextPieces pieces = tvn::runToEnd(host->server()->nativeStateDocument(QString()));
    const auto t2 = Clock::now();
    document = pieces.joined();
    tvn::runToEnd(host->store()->localSaveIdle());
    if (i == 0) continue;  // the first one warms caches and allocations
    f.editMs.push_back(msBetween(t0, t1));
    f.documentMs.push_back(msBetween(t1, t2));
    f.totalMs.push_back(msBetween(t0, t2));
  }
  const auto [teamsText, fingerprintText] = teamTextsFromScratch(host->teams()->teams());
  f.documentMatches = document.startsWith("{\"teams\":" + teamsText + ",") &&
                      document.contains(",\"teamsFingerprint\":" + fingerprintText + ",");

  // The parts: the team texts after a change of one team, and the preference copy.
  for (int i = 0; i <= edits; ++i) {
    const TvnTeamPtr current = host->teams()->currentTeam();
    host->teams()->putTeam(current->copyWith({.volMain = 50 + i % 50}));
    const auto t0 = Clock::now();
    (void)host->teams()->teamsText();
    if (i > 0) f.teamsTextMs.push_back(msBetween(t0, Clock::now()));
  }
  const auto copy = TvnPreferenceStore::instance().getString(QStringLiteral("tvn_local_player_state"));
  for (int i = 0; copy && i <= edits; ++i) {
    const auto t0 = Clock::now();
    TvnPreferenceStore::instance().setString(QStringLiteral("tvn_local_player_state"), *copy);
    if (i > 0) f.preferenceCopyMs.push_back(msBetween(t0, Clock::now()));
  }
  host->dispose();
  f.ran = true;
  return f;
}

// --- the report --------------------------------------------------------------------------

QString figure(double value, int decimals = 1) { return QString::number(value, 'f', decimals); }

void printRow(const QString &label, const std::vector<QString> &cells, const QString &goal = {}) {
  std::printf("%-52s", qPrintable(label));
  for (const QString &cell : cells) std::printf(" %14s", qPrintable(cell));
  if (!goal.isEmpty()) std::printf("   %s", qPrintable(goal));
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  tvn::bench::ensureOwnNetworkNamespace(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("The host at rest with a big library."));
  cli.addHelpOption();
  const QCommandLineOption teamsOpt(QStringLiteral("teams"), QStringLiteral("Library sizes, comma-separated."),
                                    QStringLiteral("list"), QStringLiteral("0,30,100"));
  const QCommandLineOption cutsOpt(QStringLiteral("cuts"), QStringLiteral("Cuts per team."), QStringLiteral("n"),
                                   QStringLiteral("40"));
  const QCommandLineOption idleOpt(QStringLiteral("idle"), QStringLiteral("Seconds of idle CPU measured."),
                                   QStringLiteral("s"), QStringLiteral("10"));
  const QCommandLineOption settleOpt(QStringLiteral("settle"),
                                     QStringLiteral("Seconds between the library answer and the idle window."),
                                     QStringLiteral("s"), QStringLiteral("3"));
  const QCommandLineOption startsOpt(QStringLiteral("starts"), QStringLiteral("Cold starts per library."),
                                     QStringLiteral("n"), QStringLiteral("3"));
  const QCommandLineOption idleWindowsOpt(QStringLiteral("idle-windows"),
                                         QStringLiteral("Idle windows per library, after the last starts (median)."),
                                         QStringLiteral("n"), QStringLiteral("3"));
  const QCommandLineOption editsOpt(QStringLiteral("edits"), QStringLiteral("Timed team edits per library."),
                                    QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption programOpt(QStringLiteral("program"), QStringLiteral("The Tenvaro program."),
                                      QStringLiteral("path"));
  const QCommandLineOption noProgramOpt(QStringLiteral("no-program"), QStringLiteral("Skip the real program."));
  const QCommandLineOption noEditsOpt(QStringLiteral("no-edits"), QStringLiteral("Skip the in-process edits."));
  const QCommandLineOption perfOpt(QStringLiteral("perf"),
                                   QStringLiteral("Record the idle window with perf into PREFIX-<teams>.data."),
                                   QStringLiteral("prefix"));
  const QCommandLineOption noRemoteOpt(QStringLiteral("no-remote"),
                                       QStringLiteral("Skip the idle window with a polling remote."));
  QCommandLineOption netnsOpt(QStringLiteral("in-own-netns"), QStringLiteral("Set by the move into a namespace."));
  netnsOpt.setFlags(QCommandLineOption::HiddenFromHelp);
  cli.addOptions({teamsOpt, cutsOpt, idleOpt, settleOpt, startsOpt, idleWindowsOpt, editsOpt, programOpt, noProgramOpt, noEditsOpt,
                  perfOpt, noRemoteOpt, netnsOpt});
  cli.process(app);

  std::vector<int> sizes;
  for (const QString &part : cli.value(teamsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
    sizes.push_back(std::max(0, part.trimmed().toInt()));
  const int cuts = std::max(0, cli.value(cutsOpt).toInt());
  const int idleSeconds = std::max(1, cli.value(idleOpt).toInt());
  const int settleSeconds = std::max(0, cli.value(settleOpt).toInt());
  const int starts = std::max(1, cli.value(startsOpt).toInt());
  const int idleWindows = std::clamp(cli.value(idleWindowsOpt).toInt(), 1, starts);
  const int edits = std::max(1, cli.value(editsOpt).toInt());
  QString program = cli.value(programOpt);
  if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/Tenvaro");
  program = QFileInfo(program).absoluteFilePath();
  const bool runReal = !cli.isSet(noProgramOpt);
  if (runReal && !QFileInfo(program).isExecutable()) {
    std::fprintf(stderr, "the program %s is missing (--program PATH)\n", qPrintable(program));
    return 1;
  }

  TvnPreferenceStore::setInstance(std::make_shared<TvnSettingsPreferenceStore>(tvn::paths::preferencesFile()));
  tvn::audio::playerFactory() = [](TvnPlayerRole) -> std::unique_ptr<TvnAudioPlayer> {
    return std::make_unique<tvn::bench::SilentPlayer>();
  };

  std::printf("Tenvaro host at rest: libraries of %s teams x %d cuts, Qt %s, %u hardware threads\n",
              qPrintable(cli.value(teamsOpt)), cuts, qVersion(), std::thread::hardware_concurrency());
  std::printf("program: %s\n", runReal ? qPrintable(program) : "(skipped)");

  struct Column {
    int teams;
    qsizetype documentBytes = 0;
    std::vector<ProgramRun> runs;
    EditFigures edits;
  };
  std::vector<Column> columns;
  QTemporaryDir cache;
  if (runReal) {
    // One start, not counted, leaves the shared cache as a used machine has it.
    std::printf("  warming the cache: one start with an empty library, not counted\n");
    std::fflush(stdout);
    (void)runProgram(program, QByteArrayLiteral("{\"teams\":[],\"currentId\":null}"), 0, false, 0, 0, QString(),
                     cache.path(), false);
  }
  // Starts take turns between the libraries, so a machine that drifts (a busy
  // neighbour, a clock that changes speed) weighs on every column alike.
  std::vector<QByteArray> documents;
  std::vector<std::vector<TvnTeamPtr>> libraries;
  for (int size : sizes) {
    Column column{size};
    libraries.push_back(tvn::bench::buildLibrary(size, cuts));
    const auto &library = libraries.back();
    tvn::Json document = tvn::Json::object();
    document["teams"] = tvn::Json::array();
    for (const auto &team : library) document["teams"].push_back(team->toJson());
    document["currentId"] = library.empty() ? tvn::Json(nullptr) : tvn::Json(library.front()->id.toStdString());
    documents.push_back(tvn::jsonToBytesIndented(document, 2));
    column.documentBytes = documents.back().size();
    columns.push_back(std::move(column));
  }
  if (runReal) {
    for (int s = 0; s < starts; ++s) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        Column &column = columns[i];
        const int size = column.teams;
        const bool idle = s >= starts - idleWindows;
        std::printf("  %d teams: start %d of %d%s\n", size, s + 1, starts, idle ? " and idle" : "");
        std::fflush(stdout);
        const QString perfFile =
            cli.isSet(perfOpt) && s + 1 == starts
                ? QStringLiteral("%1-%2.data").arg(QFileInfo(cli.value(perfOpt)).absoluteFilePath()).arg(size)
                : QString();
        column.runs.push_back(
            runProgram(program, documents[i], size, idle, settleSeconds, idleSeconds, perfFile, cache.path(),
                       !cli.isSet(noRemoteOpt)));
        if (!column.runs.back().ok)
          std::printf("    failed: %s\n", qPrintable(column.runs.back().failure));
      }
    }
  }
  if (!cli.isSet(noEditsOpt)) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::printf("  %d teams: %d edits in this process\n", columns[i].teams, edits);
      std::fflush(stdout);
      columns[i].edits = measureEdits(libraries[i], edits);
    }
  }

  // --- side by side ---------------------------------------------------------------------
  std::printf("\n");
  std::vector<QString> head;
  for (const auto &c : columns) head.push_back(c.teams == 0 ? QStringLiteral("empty") : QStringLiteral("%1 teams").arg(c.teams));
  printRow(QString(), head, QStringLiteral("goal"));
  auto cells = [&](const std::function<QString(const Column &)> &cell) {
    std::vector<QString> out;
    for (const auto &c : columns) out.push_back(cell(c));
    return out;
  };
  const auto emptyColumn = std::find_if(columns.begin(), columns.end(), [](const Column &c) { return c.teams == 0; });
  const auto bigColumn = std::find_if(columns.begin(), columns.end(), [](const Column &c) { return c.teams == 100; });
  auto okRuns = [](const Column &c) {
    std::vector<ProgramRun> out;
    for (const auto &r : c.runs)
      if (r.ok) out.push_back(r);
    return out;
  };
  auto idleOf = [&](const Column &c) -> std::optional<double> {
    std::vector<double> v;
    for (const auto &r : okRuns(c))
      if (r.idleCpuPercent) v.push_back(*r.idleCpuPercent);
    return v.empty() ? std::nullopt : std::optional<double>(median(v));
  };
  auto peakOf = [&](const Column &c) {
    std::vector<double> v;
    for (const auto &r : okRuns(c)) v.push_back(r.peakRssMb);
    return maxOf(v);
  };
  auto startOf = [&](const Column &c, bool library) {
    std::vector<double> v;
    for (const auto &r : okRuns(c)) v.push_back(library ? r.libraryAnswerMs : r.firstAnswerMs);
    return median(v);
  };
  auto verdict = [](bool met) { return met ? QStringLiteral("MET") : QStringLiteral("MISSED"); };

  printRow(QStringLiteral("local state document (bytes on disk)"),
           cells([](const Column &c) { return QString::number(c.documentBytes); }));
  if (runReal) {
    QString goal;
    if (emptyColumn != columns.end() && bigColumn != columns.end() && idleOf(*emptyColumn) && idleOf(*bigColumn)) {
      const double limit = 2.0 * *idleOf(*emptyColumn);
      goal = QStringLiteral("100 teams <= 2x empty (%1 %): %2").arg(figure(limit, 2), verdict(*idleOf(*bigColumn) <= limit));
    }
    printRow(QStringLiteral("idle CPU over %1 s (% of one core, median of %2)").arg(idleSeconds).arg(idleWindows),
             cells([&](const Column &c) { return idleOf(c) ? figure(*idleOf(c), 2) : QStringLiteral("-"); }), goal);
    auto remoteOf = [&](const Column &c) -> std::optional<double> {
      std::vector<double> v;
      for (const auto &r : okRuns(c))
        if (r.remoteCpuPercent) v.push_back(*r.remoteCpuPercent);
      return v.empty() ? std::nullopt : std::optional<double>(median(v));
    };
    goal.clear();
    if (bigColumn != columns.end() && remoteOf(*bigColumn) && idleOf(*bigColumn))
      goal = QStringLiteral("100 teams <= 1.5x without (%1 %): %2")
                 .arg(figure(1.5 * *idleOf(*bigColumn), 2), verdict(*remoteOf(*bigColumn) <= 1.5 * *idleOf(*bigColumn)));
    printRow(QStringLiteral("  the same while a remote polls with its cid (%)"),
             cells([&](const Column &c) { return remoteOf(c) ? figure(*remoteOf(c), 2) : QStringLiteral("-"); }), goal);
    printRow(QStringLiteral("  its answers by status (last run)"), cells([&](const Column &c) {
               const auto runs = okRuns(c);
               if (runs.empty() || runs.back().remoteAnswers.empty()) return QStringLiteral("-");
               QStringList parts;
               for (const auto &[status, n] : runs.back().remoteAnswers) parts << QStringLiteral("%1:%2").arg(status).arg(n);
               return parts.join(QLatin1Char(' '));
             }));
    goal.clear();
    if (bigColumn != columns.end() && !okRuns(*bigColumn).empty())
      goal = QStringLiteral("100 teams < 1024 B: %1").arg(verdict(okRuns(*bigColumn).back().bytesPer304 > 0 &&
                                                                  okRuns(*bigColumn).back().bytesPer304 < 1024));
    printRow(QStringLiteral("  bytes read per poll answered 304 (last run)"), cells([&](const Column &c) {
               const auto runs = okRuns(c);
               return runs.empty() ? QStringLiteral("-") : figure(runs.back().bytesPer304, 0);
             }), goal);
    goal.clear();
    if (bigColumn != columns.end() && !okRuns(*bigColumn).empty())
      goal = QStringLiteral("100 teams < 150 MB: %1").arg(verdict(peakOf(*bigColumn) < 150.0));
    printRow(QStringLiteral("peak RSS, VmHWM over the runs (MB)"), cells([&](const Column &c) { return figure(peakOf(c)); }),
             goal);
    printRow(QStringLiteral("RSS after the idle window (MB)"), cells([&](const Column &c) {
               const auto runs = okRuns(c);
               return runs.empty() ? QStringLiteral("-") : figure(runs.back().endRssMb);
             }));
    printRow(QStringLiteral("start to first /api/state answer (ms, median of %1)").arg(starts),
             cells([&](const Column &c) { return figure(startOf(c, false), 0); }));
    goal.clear();
    if (emptyColumn != columns.end() && bigColumn != columns.end() && !okRuns(*emptyColumn).empty() &&
        !okRuns(*bigColumn).empty()) {
      const double limit = 1.3 * startOf(*emptyColumn, true);
      goal = QStringLiteral("100 teams <= 1.3x empty (%1 ms): %2").arg(figure(limit, 0), verdict(startOf(*bigColumn, true) <= limit));
    }
    printRow(QStringLiteral("start to /api/state with the library (ms, median)"),
             cells([&](const Column &c) { return figure(startOf(c, true), 0); }), goal);
  }
  if (!cli.isSet(noEditsOpt)) {
    auto edit = [&](const std::function<const std::vector<double> &(const EditFigures &)> &pick, bool worst) {
      return cells([&](const Column &c) {
        if (!c.edits.ran) return QStringLiteral("-");
        const auto &v = pick(c.edits);
        return figure(worst ? maxOf(v) : median(v), 2);
      });
    };
    QString goal;
    if (bigColumn != columns.end() && bigColumn->edits.ran)
      goal = QStringLiteral("100 teams < 8 ms: %1").arg(verdict(median(bigColumn->edits.totalMs) < 8.0));
    printRow(QStringLiteral("UI thread, single-team edit + first document (ms)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.totalMs; }, false), goal);
    printRow(QStringLiteral("  the same, worst of %1 (ms)").arg(edits),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.totalMs; }, true));
    printRow(QStringLiteral("  edit: record, stamp, markers, save (ms)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.editMs; }, false));
    printRow(QStringLiteral("  first /api/state document after it (ms)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.documentMs; }, false));
    printRow(QStringLiteral("  part: team texts after one team changed (ms)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.teamsTextMs; }, false));
    printRow(QStringLiteral("  part: one write of tvn_local_player_state (ms)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.preferenceCopyMs; }, false));
    goal.clear();
    if (bigColumn != columns.end() && bigColumn->edits.ran)
      goal = QStringLiteral("100 teams < 1024 B: %1").arg(verdict(maxOf(bigColumn->edits.unchangedPollBytes) < 1024.0));
    printRow(QStringLiteral("own poll, bytes read per unchanged cycle (worst)"),
             edit([](const EditFigures &e) -> const std::vector<double> & { return e.unchangedPollBytes; }, true), goal);
    printRow(QStringLiteral("  first cycle, both documents read (bytes)"), cells([](const Column &c) {
               return c.edits.ran ? figure(c.edits.firstPollBytes, 0) : QStringLiteral("-");
             }));
    goal.clear();
    printRow(QStringLiteral("  document equals one made from scratch"), cells([](const Column &c) {
               return !c.edits.ran ? QStringLiteral("-") : c.edits.documentMatches ? QStringLiteral("yes") : QStringLiteral("NO");
             }), QStringLiteral("yes"));
  }
  return 0;
}
