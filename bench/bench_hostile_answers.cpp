// Hostile devices against a host and a remote in this process, each case in a
// child process of its own so that its memory figures are its own:
//   peer-drip, peer-headers, peer-slow, peer-big: a host paired with a peer
//     whose state answers never end their head, carry 10,000 header lines,
//     come one byte a second, or are a valid 60 MB document (peer-big-shared:
//     of the host's own teams, so that every sync pass compares them all);
//     the host's own /api/ping is asked every 100 ms meanwhile (goal: p99 within 50 ms) and
//     the host's memory sampled (goal: under 400 MB);
//   refusals: an unpaired device posts 300,000 event batches in about 20 s
//     (goal: the host's memory stays put, at most one journal line a minute);
//   probes: a device that only answers the search probe with a head that
//     never ends, probed once a second (goal: no CPU left behind);
//   remote-big: a remote polling a host whose document is 60 MB (goal: under
//     600 MB); remote-recover: a host whose heads never end for 20 s, then
//     behaves (goal: the next poll within the remote's pace after it does).
// Run by hand in a network namespace of its own:
//   unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-hostile-answers [--case all] [--seconds 30]'

#include "../tests/support/host_test_access.h"
#include "../tests/support/hostile_server.h"
#include "bench_library.h"
#include "bench_netns.h"
#include "bench_stats.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <cstdio>
#include <mutex>
#include <thread>

using tvn::Json;
using tvn::bench::quantile;
using tvn::test::HostileServer;

namespace {

double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms` without spending a core on waiting.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A hostile server on a thread of its own, so its writing does not take the
// host's UI thread.
class ServerThread {
 public:
  ServerThread(const QHostAddress &address, QByteArray answer, HostileServer::Mode mode, QByteArray big = {}) {
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread.reset(QThread::create([this, address, answer, mode, big, &ready] {
      HostileServer server(address, answer);
      server.mode = mode;
      server.bigAnswer = big;
      QEventLoop loop;
      m_server = &server;
      m_loop = &loop;
      m_url = server.url();
      ready.set_value();
      loop.exec();
      m_server = nullptr;
    }));
    m_thread->start();
    started.wait();
  }
  ~ServerThread() {
    QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_thread->wait();
  }
  QUrl url() const { return m_url; }
  void setMode(HostileServer::Mode mode) {
    QMetaObject::invokeMethod(m_loop, [this, mode] { m_server->mode = mode; }, Qt::QueuedConnection);
  }

 private:
  std::unique_ptr<QThread> m_thread;
  HostileServer *m_server = nullptr;
  QEventLoop *m_loop = nullptr;
  QUrl m_url;
};

// Asks GET /api/ping every 100 ms on a thread of its own; notes each answer's
// time (a missing answer counts 2000 ms) and the process's memory.
class Pinger {
 public:
  Pinger(quint32 address, quint16 port) {
    m_thread = std::thread([this, address, port] {
      while (!m_stop) {
        const auto start = std::chrono::steady_clock::now();
        const double ms = ping(address, port);
        {
          std::lock_guard lock(m_mutex);
          m_ms.push_back(ms);
          m_peakMb = std::max(m_peakMb, residentMb());
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
      }
    });
  }
  ~Pinger() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::vector<double> times() {
    std::lock_guard lock(m_mutex);
    return m_ms;
  }
  double peakMb() {
    std::lock_guard lock(m_mutex);
    return m_peakMb;
  }

 private:
  static double ping(quint32 address, quint16 port) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    const char request[] = "GET /api/ping HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    ok = ok && ::send(fd, request, sizeof request - 1, 0) == ssize_t(sizeof request - 1);
    bool answered = false;
    char buffer[4096];
    while (ok) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) answered = true;
      if (n <= 0) break;
    }
    ::close(fd);
    if (!answered) return 2000;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<double> m_ms;
  double m_peakMb = 0;
};

std::unique_ptr<TenvaroDesktopPageState> startHost(const char *address) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QString::fromLatin1(address)), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  TvnTestAccess::setServerId(*host->peerSync(), QStringLiteral("tvn-bench"));
  tvn::runToEnd(host->server()->startServer());
  return host;
}

QByteArray smallState() {
  return tvn::jsonToBytes(Json{{"serverKind", "norv-native"},
                               {"hostName", "Wieder da"},
                               {"stageLinkServerId", "tvn-peer"},
                               {"teams", Json::array()}});
}

// A peer's document of about `bytes` bytes that holds the host's own library
// (its programs and cuts as the host keeps them), every tenth team with one
// cut renamed later on the peer: a sync pass compares every team and takes
// the renames. The host gets the same library.
QByteArray sharedLibraryDocument(TenvaroDesktopPageState &host, qint64 bytes) {
  std::vector<TvnTeamPtr> library = tvn::bench::buildLibrary(1, 40);
  const qint64 perTeam = qint64(tvn::jsonToBytes(library.front()->toJson()).size());
  library = tvn::bench::buildLibrary(int(bytes / perTeam) + 1, 40);
  Json teams = Json::array();
  for (std::size_t t = 0; t < library.size(); ++t) {
    Json team = library[t]->toJson();
    if (t % 10 == 0)
      for (Json &program : team["mainPrograms"]) {
        Json &cut = program["segments"][0];
        cut["name"] = "Opening (Peer)";
        cut["ancestorRevisions"].push_back(cut.value("revision", std::string()));
        cut["revision"] = "peer-" + cut.value("revision", std::string());
        cut["modifiedAt"] = cut.value("modifiedAt", 0.0) + 60;
      }
    teams.push_back(std::move(team));
  }
  std::printf("  %zu teams shared with the peer\n", library.size());
  TvnTestAccess::setTeams(*host.teams(), std::move(library), std::nullopt);
  return tvn::jsonToBytes(Json{{"serverKind", "norv-native"},
                               {"hostName", "Groß"},
                               {"stageLinkServerId", "tvn-peer"},
                               {"teams", std::move(teams)}});
}

int peerCase(HostileServer::Mode mode, int seconds, bool shared = false) {
  auto host = startHost("127.0.0.2");
  const QByteArray big =
      mode != HostileServer::Mode::BigDocument ? QByteArray()
      : shared ? HostileServer::jsonAnswer(sharedLibraryDocument(*host, 60'000'000))
               : HostileServer::jsonAnswer(tvn::test::bigStateDocument(60'000'000, "Groß", "tvn-peer"));
  ServerThread peer(QHostAddress(QStringLiteral("127.0.0.3")), HostileServer::jsonAnswer(smallState()), mode, big);
  const double startMb = residentMb();
  const double startCpu = cpuSeconds();
  Pinger pinger(0x7f000002, host->server()->fields().boundPort);
  tvn::runToEnd(host->peerSync()->setStageLinkPeerAddress(peer.url().toString()));
  QElapsedTimer wall;
  wall.start();
  spin(seconds * 1000);
  pinger.stop();
  const double cpu = cpuSeconds() - startCpu;
  const std::vector<double> times = pinger.times();
  const auto missed = std::count_if(times.begin(), times.end(), [](double ms) { return ms >= 2000; });
  std::printf("  pings %zu: p50 %.1f ms, p99 %.1f ms, max %.1f ms, missed %ld (goal: p99 <= 50 ms)\n", times.size(),
              quantile(times, 0.5), quantile(times, 0.99), quantile(times, 1.0), long(missed));
  std::printf("  memory: %.0f MB at the start, peak %.0f MB (goal < 400 MB); CPU %.1f s in %.0f s (%.2f cores)\n",
              startMb, pinger.peakMb(), cpu, double(wall.elapsed()) / 1000, cpu / (double(wall.elapsed()) / 1000));
  std::printf("  status: %s\n", qPrintable(host->peerSync()->fields().stageLinkStatus));
  host->dispose();
  return 0;
}

// Batches from 127.0.0.9, which no host here is paired with, on keep-alive
// connections with requests sent ahead of the answers.
int refusalsCase(int total, int seconds) {
  auto host = startHost("127.0.0.2");
  const quint16 port = host->server()->fields().boundPort;
  const double startMb = residentMb();
  const QByteArray body = tvn::jsonToBytes(Json{
      {"sourceServerId", "tvn-stranger"},
      {"sourceName", "Fremd"},
      {"events", Json::array({Json{{"id", "x-1"}, {"type", "team.season.reset"}, {"teamId", "t1"}}})}});
  const QByteArray request = "POST /api/vozad_idod/events HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
  std::atomic<int> sent{0}, refused{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  const int connections = 8;
  for (int c = 0; c < connections; ++c) {
    senders.emplace_back([&, c] {
      while (!stop && sent < total) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000009);
        ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(0x7f000002);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
          ::close(fd);
          continue;
        }
        // 50 requests ahead, then their answers.
        QByteArray burst;
        for (int i = 0; i < 50; ++i) burst += request;
        ::send(fd, burst.constData(), size_t(burst.size()), MSG_NOSIGNAL);
        sent += 50;
        QByteArray answers;
        char buffer[65536];
        while (answers.count("HTTP/1.1 ") < 50) {
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          answers.append(buffer, n);
        }
        refused += int(answers.count("HTTP/1.1 403"));
        ::close(fd);
        (void)c;
      }
    });
  }
  QElapsedTimer wall;
  wall.start();
  double peakMb = startMb;
  while (sent < total && wall.elapsed() < seconds * 1000) {
    spin(100);
    peakMb = std::max(peakMb, residentMb());
  }
  stop = true;
  for (auto &t : senders) t.join();
  const double sendSeconds = double(wall.elapsed()) / 1000;
  spin(5000);
  tvn::runToEnd(host->peerSync()->journalIdle());
  qint64 journal = 0;
  for (QDirIterator it(tvn::paths::localDataDir() + QStringLiteral("/vozad_idod_logs"), QDir::Files); it.hasNext();)
    journal += QFileInfo(it.next()).size();
  std::printf("  %d batches sent in %.1f s, %d refused with 403\n", sent.load(), sendSeconds, refused.load());
  std::printf("  memory: %.0f MB before, peak %.0f MB, %.0f MB 5 s after (goal: no growth)\n", startMb, peakMb,
              residentMb());
  std::printf("  journal: %lld bytes (goal: one line a minute per sender)\n", static_cast<long long>(journal));
  host->dispose();
  return 0;
}

// The search probe of a host against a device whose heads never end, once a
// second: the CPU the process spends after the probes are over.
int probesCase(int seconds) {
  auto host = startHost("127.0.0.2");
  ServerThread device(QHostAddress(QStringLiteral("127.0.0.3")), HostileServer::jsonAnswer(smallState()),
                      HostileServer::Mode::HeadNeverEnds);
  const double startCpu = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  int probes = 0;
  while (wall.elapsed() < seconds * 1000) {
    tvn::runToEnd(host->peerSync()->probeStageLinkCandidate(device.url()));
    ++probes;
    spin(1000);
  }
  const double probing = cpuSeconds() - startCpu;
  const double afterStart = cpuSeconds();
  spin(10000);
  std::printf("  %d probes: CPU %.2f s meanwhile; %.2f s in the 10 s after (goal: near 0)\n", probes, probing,
              cpuSeconds() - afterStart);
  host->dispose();
  return 0;
}

int remoteBigCase(int seconds) {
  ServerThread host(QHostAddress::LocalHost,
                    HostileServer::jsonAnswer(smallState()), HostileServer::Mode::BigDocument,
                    HostileServer::jsonAnswer(tvn::test::bigStateDocument(60'000'000, "Groß", "tvn-big")));
  const double startMb = residentMb();
  TenvaroAndroidNativeRemotePageState page;
  page.connection()->setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
  page.connection()->switchServer(host.url());
  double peakMb = startMb;
  int polls = 0;
  QElapsedTimer wall;
  wall.start();
  QElapsedTimer pollTime;
  std::vector<double> pollMs;
  while (wall.elapsed() < seconds * 1000) {
    pollTime.start();
    tvn::runToEnd(page.flows()->pollState());
    pollMs.push_back(double(pollTime.elapsed()));
    page.connection()->cancelPoll();
    ++polls;
    peakMb = std::max(peakMb, residentMb());
    spin(200);
    peakMb = std::max(peakMb, residentMb());
  }
  std::printf("  %d polls of the 60 MB document (median %.0f ms), %zu teams mirrored\n", polls,
              tvn::bench::median(pollMs), page.mirror()->teams().size());
  std::printf("  memory: %.0f MB at the start, peak %.0f MB (goal < 600 MB)\n", startMb, peakMb);
  return 0;
}

int remoteRecoverCase() {
  ServerThread host(QHostAddress::LocalHost, HostileServer::jsonAnswer(smallState()),
                    HostileServer::Mode::HeadNeverEnds);
  TenvaroAndroidNativeRemotePageState page;
  page.connection()->setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
  page.connection()->switchServer(host.url());
  tvn::startDetached(page.flows()->pollState(), QStringLiteral("poll"));
  spin(20000);
  const int failures = page.connection()->pollFailures();
  host.setMode(HostileServer::Mode::Good);
  QElapsedTimer behaved;
  behaved.start();
  while (page.mirror()->hostName() != QLatin1String("Wieder da") && behaved.elapsed() < 30000) spin(5);
  const bool back = page.mirror()->hostName() == QLatin1String("Wieder da");
  std::printf("  %d failed polls in 20 s; after the host behaves, mirrored again %s%.0f ms later "
              "(goal: within the answer bound of 13 s plus the 500 ms retry)\n",
              failures, back ? "" : "NOT within ", double(behaved.elapsed()));
  return 0;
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
  const QCommandLineOption caseOpt(QStringLiteral("case"), QStringLiteral("One case, or all."), QStringLiteral("name"),
                                   QStringLiteral("all"));
  const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of the timed cases."),
                                      QStringLiteral("s"), QStringLiteral("30"));
  cli.addOptions({caseOpt, secondsOpt});
  cli.process(app);
  const QString which = cli.value(caseOpt);
  const int seconds = std::max(5, cli.value(secondsOpt).toInt());
  const QStringList all{"peer-drip", "peer-headers", "peer-slow", "peer-big", "peer-big-shared", "refusals", "probes", "remote-big",
                        "remote-recover"};
  if (which == QLatin1String("all")) {
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("load average at the start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
    for (const QString &name : all) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--case"), name, QStringLiteral("--seconds"), QString::number(seconds)});
      child.waitForFinished(-1);
    }
    return 0;
  }
  std::printf("%s\n", qPrintable(which));
  std::fflush(stdout);
  int result = 1;
  if (which == QLatin1String("peer-drip")) result = peerCase(HostileServer::Mode::HeadNeverEnds, seconds);
  else if (which == QLatin1String("peer-headers")) result = peerCase(HostileServer::Mode::ManyHeaderLines, seconds);
  else if (which == QLatin1String("peer-slow")) result = peerCase(HostileServer::Mode::OneBytePerSecond, seconds);
  else if (which == QLatin1String("peer-big")) result = peerCase(HostileServer::Mode::BigDocument, seconds);
  else if (which == QLatin1String("peer-big-shared")) result = peerCase(HostileServer::Mode::BigDocument, seconds, true);
  else if (which == QLatin1String("refusals")) result = refusalsCase(300000, 20);
  else if (which == QLatin1String("probes")) result = probesCase(seconds);
  else if (which == QLatin1String("remote-big")) result = remoteBigCase(seconds);
  else if (which == QLatin1String("remote-recover")) result = remoteRecoverCase();
  std::fflush(stdout);
  return result;
}
