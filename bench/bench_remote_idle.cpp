// What idle phones cost the host: the real Tenvaro program as host with a big
// library (100 teams x 40 cuts by default), and 0, 1 and 10 real programs in
// remote mode (headless, each with folders and an id of its own) connected to
// it, nobody touching anything. For each count:
//   - the host's CPU time over --window seconds once every remote is
//     connected and --settle seconds have passed, as a share of one core and
//     as a ratio to the host with no remote;
//   - per remote, what it read from the host: the answers to its polls and
//     heartbeats by status, the bytes of each (status line, head and body, as
//     they came over the socket) and the TCP connections it opened;
//   - the host's peak RSS.
// Each remote talks to the host through a counting relay of this benchmark
// (127.0.0.1:9001, 9002, ...), which passes the bytes on unchanged and reads
// the answers' heads to count them. The remotes poll at the pace of a phone
// nobody touched since it connected (500 ms, 800 ms after a minute) and send
// a heartbeat each second.
//
// Goals: < 1 KiB read per unchanged poll; host idle CPU <= 1.5 x no remote
// with 1 remote and <= 3 x with 10; peak RSS at 100 teams < 150 MB.
//
//   build/bench/tvn-bench-remote-idle [--teams 100] [--cuts 40] [--remotes 0,1,10] [--settle 5] [--window 20]
//                                     [--runs 1] [--program PATH]
//
// Everything listens on and talks to 127.0.0.0/8 only, in a network namespace
// of its own: as root the benchmark moves itself into one, otherwise start it
// as unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-remote-idle'.

#include "bench_http_get.h"
#include "bench_library.h"
#include "bench_netns.h"
#include "bench_process.h"
#include "bench_program.h"
#include "bench_remote_host.h"
#include "bench_stats.h"
#include "tvn_json.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr quint16 kHostPort = 8000;
constexpr quint16 kFirstRelayPort = 9001;

enum class Kind { Poll, Heartbeat, Other };

// What one remote got, counted by the relay.
struct Tally {
  std::map<int, int> polls, heartbeats, others;  // answers by status
  std::map<int, qint64> pollBytes, heartbeatBytes;  // bytes read, by status
  qint64 bytesRead = 0, bytesSent = 0;
  int connections = 0;
};

// Relays the remotes' connections to the host, one upstream connection per
// connection of a remote, and counts the exchanges on them.
class CountingRelay {
 public:
  explicit CountingRelay(int remotes) {
    for (int i = 0; i < remotes; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int on = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(quint16(kFirstRelayPort + i));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        std::fprintf(stderr, "relay port %d: %s\n", kFirstRelayPort + i, std::strerror(errno));
        std::exit(1);
      }
      m_listeners.push_back(fd);
    }
    m_tallies.resize(std::size_t(remotes));
    m_thread = std::thread([this] { run(); });
  }
  ~CountingRelay() {
    m_stop = true;
    m_thread.join();
    for (int fd : m_listeners) ::close(fd);
    for (auto &pair : m_pairs) {
      ::close(pair->client);
      ::close(pair->upstream);
    }
  }
  // What each remote got since the last call.
  std::vector<Tally> take() {
    std::lock_guard lock(m_mutex);
    std::vector<Tally> out(m_tallies.size());
    std::swap(out, m_tallies);
    return out;
  }
  // Whether remote `i` has had an answer to a poll.
  bool polled(int i) {
    std::lock_guard lock(m_mutex);
    return !m_tallies[std::size_t(i)].polls.empty();
  }

 private:
  struct Pair {
    int remote = 0;
    int client = -1, upstream = -1;
    QByteArray requests, answers;  // bytes not yet read as a whole head or body
    std::deque<Kind> asked;
    qint64 requestBodyLeft = 0;
    qint64 answerBodyLeft = -1;  // -1: reading a head
    int status = 0;
    qint64 answerBytes = 0;
  };

  static bool sendAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= n;
    }
    return true;
  }

  static qint64 contentLength(const QByteArray &head) {
    const qsizetype at = head.toLower().indexOf("\r\ncontent-length:");
    if (at < 0) return 0;
    const qsizetype end = head.indexOf("\r\n", at + 2);
    return head.mid(at + 17, end < 0 ? -1 : end - at - 17).trimmed().toLongLong();
  }

  // The remote's requests: which kind each is, in order.
  void readRequests(Pair &p) {
    for (;;) {
      if (p.requestBodyLeft > 0) {
        const qsizetype n = std::min<qsizetype>(p.requestBodyLeft, p.requests.size());
        p.requests.remove(0, n);
        p.requestBodyLeft -= n;
        if (p.requestBodyLeft > 0) return;
      }
      const qsizetype end = p.requests.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = p.requests.left(end + 2);
      p.requests.remove(0, end + 4);
      const QByteArray line = head.left(head.indexOf("\r\n"));
      Kind kind = Kind::Other;
      if (line.startsWith("GET /api/state")) kind = line.contains("heartbeat=1") ? Kind::Heartbeat : Kind::Poll;
      p.asked.push_back(kind);
      p.requestBodyLeft = contentLength(head);
    }
  }

  // The host's answers: each counted once whole.
  void readAnswers(Pair &p, qsizetype arrived) {
    p.answerBytes += arrived;
    for (;;) {
      if (p.answerBodyLeft < 0) {
        const qsizetype end = p.answers.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = p.answers.left(end + 2);
        p.answers.remove(0, end + 4);
        p.status = head.mid(9, 3).toInt();
        p.answerBodyLeft = (p.status == 304 || p.status == 204) ? 0 : contentLength(head);
      }
      const qsizetype n = std::min<qsizetype>(p.answerBodyLeft, p.answers.size());
      p.answers.remove(0, n);
      p.answerBodyLeft -= n;
      if (p.answerBodyLeft > 0) return;
      // Whole: the bytes of this answer are those read since the last one
      // ended, less what already belongs to the next.
      const qint64 bytes = p.answerBytes - p.answers.size();
      p.answerBytes = p.answers.size();
      const Kind kind = p.asked.empty() ? Kind::Other : p.asked.front();
      if (!p.asked.empty()) p.asked.pop_front();
      std::lock_guard lock(m_mutex);
      Tally &t = m_tallies[std::size_t(p.remote)];
      if (kind == Kind::Poll) {
        ++t.polls[p.status];
        t.pollBytes[p.status] += bytes;
      } else if (kind == Kind::Heartbeat) {
        ++t.heartbeats[p.status];
        t.heartbeatBytes[p.status] += bytes;
      } else {
        ++t.others[p.status];
      }
      p.answerBodyLeft = -1;
    }
  }

  void accept(int remote, int listener) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kHostPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(upstream, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      ::close(client);
      ::close(upstream);
      return;
    }
    auto pair = std::make_unique<Pair>();
    pair->remote = remote;
    pair->client = client;
    pair->upstream = upstream;
    m_pairs.push_back(std::move(pair));
    std::lock_guard lock(m_mutex);
    ++m_tallies[std::size_t(remote)].connections;
  }

  void run() {
    char buffer[256 * 1024];
    while (!m_stop) {
      std::vector<pollfd> fds;
      for (int fd : m_listeners) fds.push_back({fd, POLLIN, 0});
      for (const auto &p : m_pairs) {
        fds.push_back({p->client, POLLIN, 0});
        fds.push_back({p->upstream, POLLIN, 0});
      }
      if (::poll(fds.data(), nfds_t(fds.size()), 100) <= 0) continue;
      for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (fds[i].revents & POLLIN) accept(int(i), m_listeners[i]);
      std::vector<Pair *> closed;
      for (std::size_t k = 0; k < m_pairs.size() && m_listeners.size() + 2 * k + 1 < fds.size(); ++k) {
        Pair &p = *m_pairs[k];
        const pollfd &fromClient = fds[m_listeners.size() + 2 * k];
        const pollfd &fromHost = fds[m_listeners.size() + 2 * k + 1];
        bool done = false;
        if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
          if (n <= 0 || !sendAll(p.upstream, buffer, n)) {
            done = true;
          } else {
            p.requests.append(buffer, n);
            readRequests(p);
            std::lock_guard lock(m_mutex);
            m_tallies[std::size_t(p.remote)].bytesSent += n;
          }
        }
        if (!done && (fromHost.revents & (POLLIN | POLLHUP | POLLERR))) {
          const ssize_t n = ::recv(p.upstream, buffer, sizeof buffer, 0);
          if (n <= 0 || !sendAll(p.client, buffer, n)) {
            done = true;
          } else {
            {
              std::lock_guard lock(m_mutex);
              m_tallies[std::size_t(p.remote)].bytesRead += n;
            }
            p.answers.append(buffer, n);
            readAnswers(p, n);
          }
        }
        if (done) closed.push_back(&p);
      }
      for (Pair *p : closed) {
        ::close(p->client);
        ::close(p->upstream);
        std::erase_if(m_pairs, [p](const std::unique_ptr<Pair> &q) { return q.get() == p; });
      }
    }
  }

  std::vector<int> m_listeners;
  std::vector<std::unique_ptr<Pair>> m_pairs;  // the relay thread's own
  std::mutex m_mutex;
  std::vector<Tally> m_tallies;
  std::atomic<bool> m_stop = false;
  std::thread m_thread;
};

// A program in remote mode, headless, with folders of its own, connecting to
// the host through relay port `port` as "Phone <n>".
struct RemoteProgram {
  QTemporaryDir root;
  QProcess process;
  bool start(const QString &program, int n, quint16 port) {
    if (!tvn::bench::prepareProgramFolders(root.path())) return false;
    QFile ini(root.path() + "/config/Tenvaro/Tenvaro.ini");
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write("[General]\ntvn_app_mode=remote\ntvn_startup_intro_enabled=false\ntvn_remote_name=Phone " +
              QByteArray::number(n) + "\ntvn_remote_last_server_url=http://127.0.0.1:" + QByteArray::number(port) +
              "\n");
    ini.close();
    return tvn::bench::startProgram(process, root.path(), program);
  }
  ~RemoteProgram() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
  }
};

struct Figures {
  int remotes = 0;
  bool ok = false;
  QString failure;
  double hostCpuPercent = 0;
  double hostPeakRssMb = 0;
  double seconds = 0;
  std::vector<Tally> tallies;
};

int teamCountIn(const QByteArray &body) {
  const auto parsed = tvn::parseJson(QByteArrayView(body));
  if (!parsed || !parsed->is_object()) return -1;
  const auto it = parsed->find("teams");
  return it != parsed->end() && it->is_array() ? int(it->size()) : -1;
}

Figures measure(const QString &program, const std::vector<TvnTeamPtr> &library, int remotes, int settleSeconds,
                int windowSeconds) {
  Figures f;
  f.remotes = remotes;
  tvn::bench::HostProgram host;
  if (!host.start(program, library)) {
    f.failure = "the host did not start";
    return f;
  }
  const auto giveUp = Clock::now() + 60s;
  bool answering = false;
  while (!answering && Clock::now() < giveUp) {
    const auto answer = tvn::bench::httpGet(kHostPort, "/api/state", 5s);
    answering = answer && answer->status == 200 && teamCountIn(answer->body) == int(library.size());
    if (!answering) std::this_thread::sleep_for(50ms);
  }
  if (!answering) {
    f.failure = "the host did not answer with its library within 60 s";
    return f;
  }
  CountingRelay relay(remotes);
  std::vector<std::unique_ptr<RemoteProgram>> phones;
  for (int i = 0; i < remotes; ++i) {
    phones.push_back(std::make_unique<RemoteProgram>());
    if (!phones.back()->start(program, i + 1, quint16(kFirstRelayPort + i))) {
      f.failure = QStringLiteral("remote %1 did not start").arg(i + 1);
      return f;
    }
  }
  const auto connectBy = Clock::now() + 90s;
  for (int i = 0; i < remotes; ++i) {
    while (!relay.polled(i) && Clock::now() < connectBy) std::this_thread::sleep_for(50ms);
    if (!relay.polled(i)) {
      f.failure = QStringLiteral("remote %1 did not poll within 90 s").arg(i + 1);
      return f;
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
  const qint64 pid = host.process.processId();
  (void)relay.take();
  const auto cpu0 = tvn::bench::processCpu(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(windowSeconds));
  const auto cpu1 = tvn::bench::processCpu(pid);
  f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  f.tallies = relay.take();
  if (!cpu0 || !cpu1) {
    f.failure = "the host's CPU time could not be read";
    return f;
  }
  f.hostCpuPercent = tvn::bench::cpuSecondsBetween(*cpu0, *cpu1) / f.seconds * 100.0;
  f.hostPeakRssMb = tvn::bench::processMemory(pid).first;
  f.ok = true;
  return f;
}

QString statuses(const std::map<int, int> &byStatus) {
  QStringList parts;
  for (const auto &[status, count] : byStatus) parts << QStringLiteral("%1: %2").arg(status).arg(count);
  return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

double perAnswer(const std::map<int, qint64> &bytes, const std::map<int, int> &counts, std::optional<int> status) {
  qint64 b = 0;
  int n = 0;
  for (const auto &[s, c] : counts)
    if (!status || s == *status) {
      n += c;
      b += bytes.count(s) ? bytes.at(s) : 0;
    }
  return n > 0 ? double(b) / n : 0.0;
}

}  // namespace

int main(int argc, char **argv) {
  tvn::bench::ensureOwnNetworkNamespace(argc, argv);
  QCoreApplication app(argc, argv);
  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("What idle remote-mode programs cost the host."));
  cli.addHelpOption();
  const QCommandLineOption teamsOpt("teams", "Teams in the host's library.", "n", "100");
  const QCommandLineOption cutsOpt("cuts", "Cuts per team.", "n", "40");
  const QCommandLineOption remotesOpt("remotes", "Remote counts, comma-separated.", "list", "0,1,10");
  const QCommandLineOption settleOpt("settle", "Seconds after every remote polled, before the window.", "s", "5");
  const QCommandLineOption windowOpt("window", "Seconds measured.", "s", "20");
  const QCommandLineOption runsOpt("runs", "Runs of every count, in turn.", "n", "1");
  const QCommandLineOption programOpt("program", "The Tenvaro program.", "path");
  QCommandLineOption netnsOpt("in-own-netns", "Set by the move into a namespace.");
  netnsOpt.setFlags(QCommandLineOption::HiddenFromHelp);
  cli.addOptions({teamsOpt, cutsOpt, remotesOpt, settleOpt, windowOpt, runsOpt, programOpt, netnsOpt});
  cli.process(app);

  QString program = cli.value(programOpt);
  if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + "/../src/Tenvaro";
  program = QFileInfo(program).absoluteFilePath();
  if (!QFileInfo(program).isExecutable()) {
    std::fprintf(stderr, "the program %s is missing (--program PATH)\n", qPrintable(program));
    return 1;
  }
  std::vector<int> counts;
  for (const QString &part : cli.value(remotesOpt).split(',', Qt::SkipEmptyParts)) counts.push_back(std::max(0, part.toInt()));
  const int teams = std::max(1, cli.value(teamsOpt).toInt());
  const int runs = std::max(1, cli.value(runsOpt).toInt());
  const int settle = std::max(0, cli.value(settleOpt).toInt());
  const int window = std::max(1, cli.value(windowOpt).toInt());
  const auto library = tvn::bench::buildLibrary(teams, std::max(0, cli.value(cutsOpt).toInt()));

  std::printf("Idle remotes against the host: %d teams x %s cuts, remotes %s, window %d s after %d s, %d run(s)\n", teams,
              qPrintable(cli.value(cutsOpt)), qPrintable(cli.value(remotesOpt)), window, settle, runs);
  std::printf("program: %s\n", qPrintable(program));
  std::map<int, std::vector<Figures>> results;
  for (int run = 0; run < runs; ++run) {
    for (int count : counts) {
      std::printf("  run %d: %d remote(s)\n", run + 1, count);
      std::fflush(stdout);
      Figures f = measure(program, library, count, settle, window);
      if (!f.ok) std::printf("    failed: %s\n", qPrintable(f.failure));
      results[count].push_back(std::move(f));
    }
  }

  auto hostCpu = [&](int count) -> std::optional<double> {
    std::vector<double> v;
    for (const auto &f : results[count])
      if (f.ok) v.push_back(f.hostCpuPercent);
    return v.empty() ? std::nullopt : std::optional<double>(tvn::bench::median(v));
  };
  const auto alone = hostCpu(0);
  std::printf("\n%-10s %12s %10s %12s %14s %14s %12s %12s %10s\n", "remotes", "host CPU %", "ratio", "peak RSS MB",
              "polls/s/remote", "beats/s/remote", "B/304 poll", "B/heartbeat", "conn/req");
  for (int count : counts) {
    for (const auto &f : results[count]) {
      if (!f.ok) continue;
      Tally all;
      for (const Tally &t : f.tallies) {
        for (const auto &[s, c] : t.polls) all.polls[s] += c;
        for (const auto &[s, c] : t.heartbeats) all.heartbeats[s] += c;
        for (const auto &[s, c] : t.others) all.others[s] += c;
        for (const auto &[s, b] : t.pollBytes) all.pollBytes[s] += b;
        for (const auto &[s, b] : t.heartbeatBytes) all.heartbeatBytes[s] += b;
        all.connections += t.connections;
        all.bytesRead += t.bytesRead;
      }
      int polls = 0, beats = 0, others = 0;
      for (const auto &[s, c] : all.polls) polls += c;
      for (const auto &[s, c] : all.heartbeats) beats += c;
      for (const auto &[s, c] : all.others) others += c;
      const double perRemote = count > 0 ? double(count) * f.seconds : 1.0;
      const int requests = polls + beats + others;
      std::printf("%-10d %12.2f %10s %12.1f %14.2f %14.2f %12.0f %12.0f %10.2f\n", count, f.hostCpuPercent,
                  alone && *alone > 0 ? qPrintable(QString::number(f.hostCpuPercent / *alone, 'f', 2)) : "-",
                  f.hostPeakRssMb, count ? polls / perRemote : 0.0, count ? beats / perRemote : 0.0,
                  perAnswer(all.pollBytes, all.polls, 304), perAnswer(all.heartbeatBytes, all.heartbeats, std::nullopt),
                  requests ? double(all.connections) / requests : 0.0);
      if (count > 0) {
        std::printf("%-10s polls by status {%s}; heartbeats by status {%s}; other {%s}; read %.0f B/s per remote\n", "",
                    qPrintable(statuses(all.polls)), qPrintable(statuses(all.heartbeats)),
                    qPrintable(statuses(all.others)), double(all.bytesRead) / perRemote);
        if (all.polls.count(200))
          std::printf("%-10s a poll answered 200 read %.0f B on average\n", "", perAnswer(all.pollBytes, all.polls, 200));
      }
    }
  }
  auto verdict = [](bool met) { return met ? "MET" : "MISSED"; };
  std::printf("\ngoals (medians of the runs):\n");
  for (int count : counts) {
    if (count == 0 || !alone || !hostCpu(count)) continue;
    const double limit = count == 1 ? 1.5 : 3.0;
    std::printf("  host idle CPU with %d remote(s) <= %.1f x no remote: %.2f x %s\n", count, limit, *hostCpu(count) / *alone,
                count == 1 || count >= 10 ? verdict(*hostCpu(count) / *alone <= limit) : "");
  }
  double worstUnchanged = 0, peak = 0;
  for (const auto &[count, list] : results)
    for (const auto &f : list) {
      if (!f.ok) continue;
      peak = std::max(peak, f.hostPeakRssMb);
      for (const Tally &t : f.tallies) worstUnchanged = std::max(worstUnchanged, perAnswer(t.pollBytes, t.polls, 304));
    }
  std::printf("  bytes read per unchanged poll < 1024: %.0f B %s\n", worstUnchanged, verdict(worstUnchanged > 0 && worstUnchanged < 1024));
  if (teams == 100) std::printf("  host peak RSS at 100 teams < 150 MB: %.1f MB %s\n", peak, verdict(peak < 150));
  return 0;
}
