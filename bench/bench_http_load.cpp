// The host's HTTP server under load: /api/state for a library of 30 teams with
// 40 cuts each (--teams 100 for a big season), answered by the real Tenvaro
// program and, for what only a process of this benchmark can see, by the host
// page in this process.
//
// Six measurements:
//   1. in-process probes: how long each step of one /api/state answer takes;
//   2. the real program (started here, headless, with the library in its
//      local state document, on 0.0.0.0:8000 of this namespace): h2load as a
//      child process, 20 HTTP/1.1 connections on 4 threads, as fast as it can
//      (the most the program answers per second), then a paced client, a
//      process of its own, 20 keep-alive connections sending 400 requests per
//      second on a fixed schedule. Its latency counts from the moment a
//      request was due, so time spent waiting for a free connection shows up
//      instead of hiding (a closed loop cannot show that);
//   3. both loads against the in-process host, while a 10 ms timer on its
//      thread records how late it fires (the screens would stutter by as
//      much); both loads again as a remote polls: with the current tag in
//      If-None-Match and Accept-Encoding: gzip (each answer a 304), and with
//      gzip alone (each answer the compressed document), beside the full
//      answers;
//   4. both loads against nginx (Debian's package, one worker) serving the
//      program's bytes from a file, started here in a temporary folder with
//      its own configuration: the yardstick, measured in the same run on the
//      same machine; then the saturation command against nginx with as many
//      workers as the client has threads, which must give at least 1.5 x the
//      faster figure, else the client may be what limits them and the summary
//      says so;
//   5. both loads again against the same bytes sent from a cache through the
//      project's own server class: what the HTTP layer alone costs.
// The goals: the program's saturation at least 0.8 x nginx's, paced p50 at
// most 1.3 x nginx's and p99 below 5 ms at 400 requests per second, and the
// in-process host's UI-thread timer p99 lateness below 2 ms meanwhile.
//
//   build/bench/tvn-bench-http-load [--duration 10] [--rate 400] [--connections 20] [--client-threads 4]
//                                   [--teams 30] [--cuts 40] [--no-probes] [--no-saturation] [--no-paced]
//                                   [--no-floor] [--no-nginx] [--no-in-process] [--program PATH]
//
// h2load and nginx come from scripts/install-deps.sh; without one its runs are
// skipped. Everything listens on and talks to 127.0.0.1 only (the program on
// 0.0.0.0 of a namespace with nothing but loopback), in a network namespace of
// its own (as root the benchmark moves itself into one).

#include "../tests/support/host_test_access.h"
#include "bench_http_get.h"
#include "bench_library.h"
#include "bench_remote_host.h"
#include "bench_netns.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_audio_player.h"
#include "tvn_http.h"
#include "tvn_json.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_team.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Nearest-rank percentile of unsorted samples; 0 without samples.
double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = std::size_t(std::ceil(p / 100.0 * double(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double mean(const std::vector<double> &samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (double s : samples) sum += s;
  return sum / double(samples.size());
}

// Spins the event loop for `duration` without blocking it.
void spin(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// --- the screens' timer ----------------------------------------------------------

// A 10 ms timer on the host's thread; each tick's lateness is how much longer than
// 10 ms it took since the previous one.
class TickWatch {
 public:
  TickWatch() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      m_lateMs.push_back(std::max(0.0, msBetween(m_last, now) - 10.0));
      m_last = now;
    });
  }
  void start() {
    m_lateMs.clear();
    m_last = Clock::now();
    m_timer.start();
  }
  std::vector<double> stop() {
    m_timer.stop();
    return std::move(m_lateMs);
  }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  std::vector<double> m_lateMs;
};

void printTicks(const char *label, const std::vector<double> &late, double seconds) {
  const auto over = std::count_if(late.begin(), late.end(), [](double l) { return l > 16.0; });
  std::printf(
      "  UI-thread 10 ms timer (%s): %zu ticks of %.0f expected, lateness p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
      "%ld ticks >16 ms late\n",
      label, late.size(), seconds * 100.0, percentile(late, 50), percentile(late, 99),
      late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()), long(over));
}

// --- in-process probes -------------------------------------------------------------

struct ProbeResult {
  QString name;
  double meanMs, p50Ms, maxMs;
};

// A step that times the part it cares about itself and returns milliseconds.
ProbeResult probeTimed(const QString &name, int iterations, const std::function<double()> &step) {
  step();  // warm caches and first-use allocations
  std::vector<double> samples;
  for (int i = 0; i < iterations; ++i) samples.push_back(step());
  return {name, mean(samples), percentile(samples, 50), *std::max_element(samples.begin(), samples.end())};
}

ProbeResult probe(const QString &name, int iterations, const std::function<void()> &step) {
  return probeTimed(name, iterations, [&step] {
    const auto t0 = Clock::now();
    step();
    return msBetween(t0, Clock::now());
  });
}

// --- h2load: saturation ------------------------------------------------------------

// h2load speaking HTTP/1.1, its connections spread over several threads so that
// the client is not what limits the figure (checked against nginx with as many
// workers as the client has threads, see main).
struct SaturationResult {
  bool ran = false;
  QString failure;
  double requestsPerSecond = 0, p50Ms = 0, p99Ms = 0, maxMs = 0;
  qint64 succeeded = 0, failed = 0;
  QString transfer;
};

SaturationResult runH2load(const QString &url, const QList<QByteArray> &headers, int connections, int threads,
                           int seconds, TickWatch &ticks, std::vector<double> &late) {
  SaturationResult r;
  const QString h2load = QStandardPaths::findExecutable(QStringLiteral("h2load"));
  if (h2load.isEmpty()) {
    r.failure = QStringLiteral("h2load not found (scripts/install-deps.sh installs nghttp2-client)");
    return r;
  }
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.tsv"));
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  QStringList args{QStringLiteral("--h1"), QStringLiteral("-t%1").arg(threads),
                   QStringLiteral("-c%1").arg(std::max(connections, threads)), QStringLiteral("-D"),
                   QString::number(seconds), QStringLiteral("--warm-up-time=1"), QStringLiteral("-T"),
                   QStringLiteral("5"), QStringLiteral("--log-file=") + log};
  // h2load asks for gzip unless told otherwise: the full answers name identity.
  for (const QByteArray &header : headers) args << QStringLiteral("-H") << QString::fromUtf8(header);
  args << url;
  ticks.start();
  process.start(h2load, args);
  loop.exec();
  late = ticks.stop();
  const QString text = QString::fromUtf8(process.readAll());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    r.failure = QStringLiteral("h2load failed: ") + process.errorString() + QLatin1Char(' ') + text;
    return r;
  }
  auto grab = [&text](const QString &pattern) {
    const auto m = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
  };
  r.requestsPerSecond = grab(QStringLiteral(R"(^finished in [0-9.]+\w+, ([0-9.]+) req/s)")).toDouble();
  r.transfer = grab(QStringLiteral(R"(^finished in [0-9.]+\w+, [0-9.]+ req/s, (\S+))"));
  r.succeeded = grab(QStringLiteral(R"(^requests: .* ([0-9]+) succeeded)")).toLongLong();
  r.failed = grab(QStringLiteral(R"(^requests: .* ([0-9]+) failed)")).toLongLong();
  // One line per request: start (us since the epoch), status, microseconds to the answer's end.
  std::vector<double> ms;
  QFile file(log);
  if (file.open(QIODevice::ReadOnly))
    for (const QByteArray &line : file.readAll().split('\n')) {
      const QList<QByteArray> columns = line.split('\t');
      if (columns.size() >= 3) ms.push_back(columns[2].toDouble() / 1000.0);
    }
  r.p50Ms = percentile(ms, 50);
  r.p99Ms = percentile(ms, 99);
  r.maxMs = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
  r.ran = r.requestsPerSecond > 0;
  if (!r.ran) r.failure = QStringLiteral("no figure in h2load's output: ") + text;
  return r;
}

// --- the paced client ---------------------------------------------------------------

struct PacedResult {
  qint64 planned = 0, completed = 0, errors = 0, unanswered = 0, reconnects = 0, sentLate = 0;
  double seconds = 0;
  std::vector<double> fromDueMs;   // completion minus the moment the request was due
  std::vector<double> fromSendMs;  // completion minus the moment it went out
  qint64 bodyBytes = 0;
  QString firstError;
};

class PacedClient {
 public:
  PacedClient(quint16 port, QByteArray path, const QList<QByteArray> &headers, int connections, double rate,
              double seconds)
      : m_port(port), m_connections(connections), m_rate(rate), m_seconds(seconds) {
    m_request = "GET " + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nConnection: keep-alive\r\nAccept: application/json\r\n";
    for (const QByteArray &header : headers) m_request += header.toStdString() + "\r\n";
    m_request += "\r\n";
  }

  PacedResult run() {
    m_conns.assign(std::size_t(m_connections), Conn{});
    for (auto &c : m_conns) open(c);
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_rate));
    m_result.planned = qint64(std::llround(m_rate * m_seconds));
    const auto start = Clock::now();
    const auto giveUp =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_seconds)) + 10s;
    qint64 issued = 0;
    auto dueAt = [&](qint64 i) { return start + Clock::duration(Clock::rep(interval.count() * i)); };
    std::deque<Clock::time_point> waiting;  // due, but every connection busy
    while (true) {
      const auto now = Clock::now();
      while (issued < m_result.planned && dueAt(issued) <= now) {
        waiting.push_back(dueAt(issued));
        ++issued;
      }
      for (auto &c : m_conns) {
        if (waiting.empty()) break;
        if (c.fd >= 0 && !c.busy) {
          if (waiting.front() + 1ms < now) ++m_result.sentLate;
          send(c, waiting.front());
          waiting.pop_front();
        }
      }
      const bool anyBusy = std::any_of(m_conns.begin(), m_conns.end(), [](const Conn &c) { return c.busy; });
      if (issued == m_result.planned && waiting.empty() && !anyBusy) break;
      // A server far slower than the schedule would keep us here for minutes: what
      // is still owed ten seconds after the last due time stays unanswered.
      if (now > giveUp) {
        for (auto &c : m_conns) {
          if (c.busy) ++m_result.unanswered;
          c.busy = false;
        }
        m_result.unanswered += qint64(waiting.size());
        break;
      }
      // select() for its microsecond timeout: the schedule's steps are 2.5 ms apart.
      fd_set readable;
      FD_ZERO(&readable);
      int top = -1;
      for (auto &c : m_conns)
        if (c.fd >= 0) {
          FD_SET(c.fd, &readable);
          top = std::max(top, c.fd);
        }
      Clock::duration wait = issued < m_result.planned ? dueAt(issued) - Clock::now() : Clock::duration(50ms);
      wait = std::clamp<Clock::duration>(wait, Clock::duration::zero(), 50ms);
      timeval tv{0, suseconds_t(std::chrono::duration_cast<std::chrono::microseconds>(wait).count())};
      if (::select(top + 1, &readable, nullptr, nullptr, &tv) < 0 && errno != EINTR) break;
      for (auto &c : m_conns)
        if (c.fd >= 0 && FD_ISSET(c.fd, &readable)) readFrom(c);
      // A request stuck for 5 s counts as failed; its connection starts over.
      for (auto &c : m_conns)
        if (c.busy && Clock::now() - c.sentAt > 5s) fail(c, "no answer within 5 s");
    }
    m_result.seconds = msBetween(start, Clock::now()) / 1000.0;
    for (auto &c : m_conns)
      if (c.fd >= 0) ::close(c.fd);
    return std::move(m_result);
  }

 private:
  struct Conn {
    int fd = -1;
    bool busy = false;
    Clock::time_point dueAt, sentAt;
    std::string in;
  };

  void open(Conn &c) {
    c = Conn{};
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(m_port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
      note(std::string("connect: ") + std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd >= FD_SETSIZE) {
      note("socket number beyond what select() takes");
      ::close(fd);
      return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    c.fd = fd;
  }

  void note(const std::string &what) {
    if (m_result.firstError.isEmpty()) m_result.firstError = QString::fromStdString(what);
  }

  void fail(Conn &c, const std::string &why) {
    if (c.busy) ++m_result.errors;
    note(why);
    if (c.fd >= 0) ::close(c.fd);
    ++m_result.reconnects;
    open(c);
  }

  void send(Conn &c, Clock::time_point due) {
    c.busy = true;
    c.dueAt = due;
    c.sentAt = Clock::now();
    const ssize_t n = ::send(c.fd, m_request.data(), m_request.size(), MSG_NOSIGNAL);
    if (n != ssize_t(m_request.size())) fail(c, std::string("send: ") + std::strerror(errno));
  }

  void readFrom(Conn &c) {
    char buf[65536];
    while (true) {
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        c.in.append(buf, std::size_t(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // Closed by the server: an error only when an answer was still owed.
      fail(c, n == 0 ? "connection closed by the server" : std::string("recv: ") + std::strerror(errno));
      return;
    }
    const auto headerEnd = c.in.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return;
    std::string head = c.in.substr(0, headerEnd);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // 304 Not Modified: a header alone.
    const bool notModified = head.rfind("http/1.1 304", 0) == 0;
    const auto lengthAt = head.find("\r\ncontent-length:");
    if (lengthAt == std::string::npos && !notModified) {
      fail(c, "answer without Content-Length");
      return;
    }
    const std::size_t length = lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 17));
    if (c.in.size() < headerEnd + 4 + length) return;
    const auto done = Clock::now();
    const bool ok = head.rfind("http/1.1 200", 0) == 0 || notModified;
    if (!c.busy || c.in.size() > headerEnd + 4 + length) {
      fail(c, "an answer nobody asked for");
      return;
    }
    c.busy = false;
    if (ok) {
      ++m_result.completed;
      m_result.fromDueMs.push_back(msBetween(c.dueAt, done));
      m_result.fromSendMs.push_back(msBetween(c.sentAt, done));
      m_result.bodyBytes = qint64(length);
    } else {
      ++m_result.errors;
      note("status line: " + c.in.substr(0, c.in.find("\r\n")));
    }
    c.in.clear();
    if (head.find("\r\nconnection: close") != std::string::npos) {
      ::close(c.fd);
      ++m_result.reconnects;
      open(c);
    }
  }

  quint16 m_port;
  int m_connections;
  double m_rate, m_seconds;
  std::string m_request;
  std::vector<Conn> m_conns;
  PacedResult m_result;
};

// The paced client as a process of its own (this program started again with
// --paced-client): on a thread of the process it measures, it would share that
// process's scheduling and allocator with the server and report its own delays.
// It prints its counts, then one line per answer: milliseconds from due and from send.
int pacedClientMain(int argc, char **argv) {
  quint16 port = 0;
  QByteArray path = "/api/state";
  QList<QByteArray> headers;
  int connections = 20;
  double rate = 400, seconds = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--port") port = quint16(std::atoi(argv[++i]));
    else if (name == "--path") path = argv[++i];
    else if (name == "--header") headers.append(argv[++i]);
    else if (name == "--connections") connections = std::atoi(argv[++i]);
    else if (name == "--rate") rate = std::atof(argv[++i]);
    else if (name == "--seconds") seconds = std::atof(argv[++i]);
  }
  const PacedResult r = PacedClient(port, path, headers, connections, rate, seconds).run();
  std::printf("%lld %lld %lld %lld %lld %lld %.6f %lld\n%s\n", (long long)r.planned, (long long)r.completed,
              (long long)r.errors, (long long)r.unanswered, (long long)r.reconnects, (long long)r.sentLate, r.seconds,
              (long long)r.bodyBytes, qPrintable(r.firstError.isEmpty() ? QStringLiteral("-") : r.firstError));
  for (std::size_t i = 0; i < r.fromDueMs.size(); ++i) std::printf("%.4f %.4f\n", r.fromDueMs[i], r.fromSendMs[i]);
  return 0;
}

// Starts the paced client process and keeps this thread's event loop (and the server) running meanwhile.
PacedResult runPaced(quint16 port, const QByteArray &path, const QList<QByteArray> &headers, int connections,
                     double rate, double seconds, TickWatch &ticks, std::vector<double> &late) {
  PacedResult result;
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  ticks.start();
  QStringList args{QStringLiteral("--paced-client"), QStringLiteral("--port"), QString::number(port),
                   QStringLiteral("--path"), QString::fromUtf8(path), QStringLiteral("--connections"),
                   QString::number(connections), QStringLiteral("--rate"), QString::number(rate),
                   QStringLiteral("--seconds"), QString::number(seconds)};
  for (const QByteArray &header : headers) args << QStringLiteral("--header") << QString::fromUtf8(header);
  process.start(QCoreApplication::applicationFilePath(), args);
  loop.exec();
  late = ticks.stop();
  const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || lines.size() < 2) {
    result.firstError = QStringLiteral("the paced client failed: ") + process.errorString() +
                        QString::fromUtf8(process.readAllStandardError());
    return result;
  }
  long long planned = 0, completed = 0, errors = 0, unanswered = 0, reconnects = 0, sentLate = 0, bodyBytes = 0;
  std::sscanf(lines[0].constData(), "%lld %lld %lld %lld %lld %lld %lf %lld", &planned, &completed, &errors,
              &unanswered, &reconnects, &sentLate, &result.seconds, &bodyBytes);
  result.planned = planned;
  result.completed = completed;
  result.errors = errors;
  result.unanswered = unanswered;
  result.reconnects = reconnects;
  result.sentLate = sentLate;
  result.bodyBytes = bodyBytes;
  if (lines[1] != "-") result.firstError = QString::fromUtf8(lines[1]);
  for (qsizetype i = 2; i < lines.size(); ++i) {
    double due = 0, sent = 0;
    if (std::sscanf(lines[i].constData(), "%lf %lf", &due, &sent) != 2) continue;
    result.fromDueMs.push_back(due);
    result.fromSendMs.push_back(sent);
  }
  return result;
}

void printPaced(const PacedResult &r, double rate, int connections) {
  std::printf(
      "  planned %lld requests at %.0f req/s over %d connections: %lld answered (200, or 304 to a current tag), %lld errors, "
      "%lld still unanswered 10 s after the last was due, %lld reconnects, %lld sent >1 ms after due\n",
      (long long)r.planned, rate, connections, (long long)r.completed, (long long)r.errors, (long long)r.unanswered,
      (long long)r.reconnects, (long long)r.sentLate);
  if (!r.firstError.isEmpty()) std::printf("  first error: %s\n", qPrintable(r.firstError));
  std::printf("  achieved %.1f req/s (%.2f s), body %lld bytes\n",
              r.seconds > 0 ? double(r.completed) / r.seconds : 0.0, r.seconds, (long long)r.bodyBytes);
  std::printf("  latency from due:  p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(r.fromDueMs, 50),
              percentile(r.fromDueMs, 90), percentile(r.fromDueMs, 99),
              r.fromDueMs.empty() ? 0.0 : *std::max_element(r.fromDueMs.begin(), r.fromDueMs.end()));
  std::printf("  latency from send: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(r.fromSendMs, 50),
              percentile(r.fromSendMs, 90), percentile(r.fromSendMs, 99),
              r.fromSendMs.empty() ? 0.0 : *std::max_element(r.fromSendMs.begin(), r.fromSendMs.end()));
}

struct LoadPlan {
  int seconds;
  double rate;
  int connections, clientThreads;
  QByteArray path;
  bool saturation, paced;
  // What every request of both clients carries. The full answers ask for
  // identity, so every server sends the same bytes.
  QList<QByteArray> headers{"Accept-Encoding: identity"};
};

// What one target gave under both loads, for the summary.
struct LoadResult {
  QString target;
  std::optional<SaturationResult> saturation;
  std::vector<double> saturationLate;
  std::optional<PacedResult> paced;
  std::vector<double> pacedLate;
};

// h2load as fast as it goes, then the paced client, each with the timer running.
LoadResult loadRuns(const QString &target, const QString &url, quint16 port, const LoadPlan &plan, TickWatch &ticks) {
  LoadResult result;
  result.target = target;
  std::vector<double> late;
  if (plan.saturation) {
    std::printf("\nh2load --h1 -t%d -c%d -D %d (after 1 s warm-up) %s\n", plan.clientThreads, plan.connections,
                plan.seconds, qPrintable(url));
    std::fflush(stdout);
    const SaturationResult w =
        runH2load(url, plan.headers, plan.connections, plan.clientThreads, plan.seconds, ticks, late);
    if (!w.ran) {
      std::printf("  skipped: %s\n", qPrintable(w.failure));
    } else {
      std::printf("  %.1f req/s, %s/s, %lld succeeded, %lld failed\n", w.requestsPerSecond, qPrintable(w.transfer),
                  (long long)w.succeeded, (long long)w.failed);
      std::printf("  latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", w.p50Ms, w.p99Ms, w.maxMs);
      printTicks("during h2load", late, plan.seconds + 1);
      result.saturation = w;
      result.saturationLate = late;
    }
    spin(500ms);  // let the client's connections go before the next run
  }
  if (!plan.paced) return result;
  std::printf("\nPaced client: %.0f req/s over %d keep-alive connections for %d s (a process of its own)\n", plan.rate,
              plan.connections, plan.seconds);
  std::fflush(stdout);
  // Warm-up, not counted: every connection open and used once, at a pace any server keeps.
  (void)runPaced(port, plan.path, plan.headers, plan.connections, std::min(plan.rate, double(plan.connections)), 1.0,
                 ticks, late);
  const PacedResult r = runPaced(port, plan.path, plan.headers, plan.connections, plan.rate, plan.seconds, ticks, late);
  printPaced(r, plan.rate, plan.connections);
  printTicks("during paced run", late, r.seconds);
  result.paced = r;
  result.pacedLate = late;
  return result;
}

// --- nginx, the yardstick -------------------------------------------------------------

// Debian's nginx with `workers` worker processes, serving `bytes` as the file
// behind `path` from a temporary folder with its own configuration, on
// 127.0.0.1 at a free port.
class NginxServer {
 public:
  ~NginxServer() { stop(); }

  bool start(const QByteArray &path, const QByteArray &bytes, int workers = 1) {
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/local/sbin"});
    if (nginx.isEmpty()) return fail(QStringLiteral("nginx not found (scripts/install-deps.sh installs it)"));
    if (!m_dir.isValid()) return fail(QStringLiteral("no temporary folder"));
    // Its worker drops to another user when started as root: it must read the folder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    const QString file = m_dir.filePath(QStringLiteral("www") + QString::fromUtf8(path));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return fail("cannot write " + file);
    out.close();
    for (QString dir = QFileInfo(file).absolutePath(); dir.startsWith(m_dir.path()); dir = QFileInfo(dir).path())
      QFile::setPermissions(dir, QFile::permissions(m_dir.path()));
    m_port = freePort();
    const QString d = m_dir.path();
    const QString conf = QStringLiteral(
                             "worker_processes %3;\n"
                             "daemon off;\n"
                             "master_process on;\n"
                             "pid %1/nginx.pid;\n"
                             "error_log %1/error.log warn;\n"
                             "events { worker_connections 1024; }\n"
                             "http {\n"
                             "  access_log off;\n"
                             "  sendfile on; tcp_nopush on; tcp_nodelay on;\n"
                             "  keepalive_timeout 65; keepalive_requests 100000000;\n"
                             "  client_body_temp_path %1/tmp/body; proxy_temp_path %1/tmp/proxy;\n"
                             "  fastcgi_temp_path %1/tmp/fastcgi; uwsgi_temp_path %1/tmp/uwsgi; scgi_temp_path %1/tmp/scgi;\n"
                             "  types { } default_type \"application/json; charset=utf-8\";\n"
                             "  server {\n"
                             "    listen 127.0.0.1:%2;\n"
                             "    root %1/www;\n"
                             "    location / { add_header Access-Control-Allow-Origin *; }\n"
                             "  }\n"
                             "}\n")
                             .arg(d)
                             .arg(m_port)
                             .arg(workers);
    QFile confFile(m_dir.filePath(QStringLiteral("nginx.conf")));
    if (!confFile.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write nginx.conf"));
    confFile.write(conf.toUtf8());
    confFile.close();
    QStringList args{QStringLiteral("-p"), d, QStringLiteral("-c"), confFile.fileName(), QStringLiteral("-e"),
                     m_dir.filePath(QStringLiteral("error.log"))};
    if (::geteuid() == 0) args << QStringLiteral("-g") << QStringLiteral("user root root;");
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(nginx, args);
    if (!m_process.waitForStarted(5000)) return fail(QStringLiteral("nginx did not start: ") + m_process.errorString());
    // Ready once it accepts a connection.
    for (int i = 0; i < 100; ++i) {
      if (accepts(m_port)) return true;
      if (m_process.state() != QProcess::Running) break;
      spin(50ms);
    }
    return fail(QStringLiteral("nginx does not answer: ") + QString::fromUtf8(m_process.readAll()) +
                QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("error.log")))));
  }

  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(2000);
  }

  quint16 port() const { return m_port; }
  QString failure() const { return m_failure; }

 private:
  bool fail(const QString &why) {
    m_failure = why;
    stop();
    return false;
  }
  static QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static quint16 freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
      port = ntohs(sa.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
  }
  static bool accepts(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  }

  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QString m_failure;
};

// --- the summary ------------------------------------------------------------------------

void printSummary(const std::vector<LoadResult> &results, const LoadPlan &plan,
                  const std::optional<SaturationResult> &clientCheck) {
  std::printf("\n=== Summary: the same bytes, the same machine, one run ===\n");
  std::printf("  %-40s %10s %9s %11s %11s %11s %14s %14s\n", "target", "sat req/s", "sat p99", "paced req/s",
              "paced p50", "paced p99", "UI p99 (sat)", "UI p99 (paced)");
  for (const LoadResult &r : results) {
    auto number = [](bool has, double v, const char *unit) {
      if (!has) return QStringLiteral("-");
      return unit[0] == 'r' ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2) + QString::fromLatin1(unit);
    };
    const double achieved = r.paced && r.paced->seconds > 0 ? double(r.paced->completed) / r.paced->seconds : 0.0;
    std::printf("  %-40s %10s %9s %11s %11s %11s %14s %14s\n", qPrintable(r.target),
                qPrintable(number(bool(r.saturation), r.saturation ? r.saturation->requestsPerSecond : 0, "r")),
                qPrintable(number(bool(r.saturation), r.saturation ? r.saturation->p99Ms : 0, " ms")),
                qPrintable(number(bool(r.paced), achieved, "r")),
                qPrintable(number(bool(r.paced), r.paced ? percentile(r.paced->fromDueMs, 50) : 0, " ms")),
                qPrintable(number(bool(r.paced), r.paced ? percentile(r.paced->fromDueMs, 99) : 0, " ms")),
                qPrintable(number(bool(r.saturation), percentile(r.saturationLate, 99), " ms")),
                qPrintable(number(bool(r.paced), percentile(r.pacedLate, 99), " ms")));
  }
  const LoadResult &host = results.front();
  const auto nginx = std::find_if(results.begin(), results.end(),
                                  [](const LoadResult &r) { return r.target.startsWith(QLatin1String("nginx")); });
  const bool withNginx = nginx != results.end();
  if (host.saturation && withNginx && nginx->saturation && nginx->saturation->requestsPerSecond > 0) {
    const double ratio = host.saturation->requestsPerSecond / nginx->saturation->requestsPerSecond;
    std::printf("\nGoal saturation of the program >= 0.8 x nginx (one worker): %s (%.2f x)\n",
                ratio >= 0.8 ? "MET" : "MISSED", ratio);
    // The client shows it is not the limit when the same command gets at least
    // 1.5 x the faster of both figures out of an nginx with more workers.
    const double faster = std::max(host.saturation->requestsPerSecond, nginx->saturation->requestsPerSecond);
    if (clientCheck && clientCheck->ran) {
      const double headroom = clientCheck->requestsPerSecond / faster;
      if (headroom >= 1.5)
        std::printf("The client is not the limit: it got %.0f req/s (%.2f x) from nginx with %d workers\n",
                    clientCheck->requestsPerSecond, headroom, plan.clientThreads);
      else
        std::printf("THE CLIENT MAY BE THE LIMIT: nginx with %d workers gave it only %.0f req/s (%.2f x, not 1.5 x): "
                    "the saturation figures above compare the client, not the servers\n",
                    plan.clientThreads, clientCheck->requestsPerSecond, headroom);
    } else {
      std::printf("The client's headroom was not checked (no run against nginx with more workers)\n");
    }
  }
  if (host.paced && withNginx && nginx->paced && !nginx->paced->fromDueMs.empty()) {
    const double p50 = percentile(host.paced->fromDueMs, 50), nginxP50 = percentile(nginx->paced->fromDueMs, 50);
    std::printf("Goal paced p50 <= 1.3 x nginx at %.0f req/s: %s (%.2f ms against %.2f ms, %.2f x)\n", plan.rate,
                p50 <= 1.3 * nginxP50 ? "MET" : "MISSED", p50, nginxP50, nginxP50 > 0 ? p50 / nginxP50 : 0.0);
  }
  if (host.paced) {
    const PacedResult &r = *host.paced;
    const double p99 = percentile(r.fromDueMs, 99);
    const double achieved = r.seconds > 0 ? double(r.completed) / r.seconds : 0.0;
    const bool met = r.errors == 0 && r.unanswered == 0 && p99 < 5.0 && achieved >= 0.98 * plan.rate;
    std::printf("Goal p99 < 5 ms at %.0f req/s: %s (p99 %.2f ms, %.1f req/s)\n", plan.rate, met ? "MET" : "MISSED", p99,
                achieved);
  }
  // Only the host in this process shows its UI thread's timer.
  const auto inProcess = std::find_if(results.begin(), results.end(), [](const LoadResult &r) {
    return r.target.startsWith(QLatin1String("in-process host /"));
  });
  if (inProcess != results.end() && inProcess->paced) {
    const double late = percentile(inProcess->pacedLate, 99);
    std::printf("Goal UI-thread timer p99 lateness < 2 ms at %.0f req/s (in-process host): %s (%.2f ms)\n", plan.rate,
                late < 2.0 ? "MET" : "MISSED", late);
  }
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--paced-client") == 0) return pacedClientMain(argc, argv);
  tvn::bench::ensureOwnNetworkNamespace(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  // Nothing of this run may land in the user's folders.
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Load on the host's HTTP server (/api/state)."));
  cli.addHelpOption();
  const QCommandLineOption durationOpt(QStringLiteral("duration"), QStringLiteral("Seconds per load run."),
                                       QStringLiteral("s"), QStringLiteral("10"));
  const QCommandLineOption rateOpt(QStringLiteral("rate"), QStringLiteral("Paced requests per second."),
                                   QStringLiteral("n"), QStringLiteral("400"));
  const QCommandLineOption connOpt(QStringLiteral("connections"), QStringLiteral("Connections of each client."),
                                   QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption threadsOpt(QStringLiteral("client-threads"), QStringLiteral("h2load threads."),
                                      QStringLiteral("n"), QStringLiteral("4"));
  const QCommandLineOption teamsOpt(QStringLiteral("teams"), QStringLiteral("Teams in the library."),
                                    QStringLiteral("n"), QStringLiteral("30"));
  const QCommandLineOption cutsOpt(QStringLiteral("cuts"), QStringLiteral("Cuts per team."), QStringLiteral("n"),
                                   QStringLiteral("40"));
  const QCommandLineOption pathOpt(QStringLiteral("path"), QStringLiteral("Route to load."), QStringLiteral("path"),
                                   QStringLiteral("/api/state"));
  const QCommandLineOption noSaturationOpt(QStringLiteral("no-saturation"), QStringLiteral("Skip the h2load runs."));
  const QCommandLineOption noPacedOpt(QStringLiteral("no-paced"), QStringLiteral("Skip the paced run."));
  const QCommandLineOption noFloorOpt(QStringLiteral("no-floor"),
                                      QStringLiteral("Skip the runs against cached bytes."));
  const QCommandLineOption noNginxOpt(QStringLiteral("no-nginx"), QStringLiteral("Skip the runs against nginx."));
  const QCommandLineOption noProbesOpt(
      QStringLiteral("no-probes"), QStringLiteral("Skip the in-process steps (a profiler then sees only the load)."));
  const QCommandLineOption noInProcessOpt(QStringLiteral("no-in-process"),
                                          QStringLiteral("Skip the loads against the host page in this process."));
  const QCommandLineOption programOpt(QStringLiteral("program"), QStringLiteral("The Tenvaro program."),
                                      QStringLiteral("path"));
  QCommandLineOption netnsOpt(QStringLiteral("in-own-netns"), QStringLiteral("Set by the move into a namespace."));
  netnsOpt.setFlags(QCommandLineOption::HiddenFromHelp);
  cli.addOptions({netnsOpt, durationOpt, rateOpt, connOpt, threadsOpt, teamsOpt, cutsOpt, pathOpt, noSaturationOpt, noPacedOpt,
                  noProbesOpt, noFloorOpt, noNginxOpt, noInProcessOpt, programOpt});
  cli.process(app);
  const int seconds = std::max(1, cli.value(durationOpt).toInt());
  const double rate = std::max(1.0, cli.value(rateOpt).toDouble());
  const int connections = std::max(1, cli.value(connOpt).toInt());
  const int clientThreads = std::max(1, cli.value(threadsOpt).toInt());
  const QString path = cli.value(pathOpt);

  TvnPreferenceStore::setInstance(std::make_shared<TvnMemoryPreferenceStore>());
  tvn::audio::playerFactory() = [](TvnPlayerRole) -> std::unique_ptr<TvnAudioPlayer> {
    return std::make_unique<tvn::bench::SilentPlayer>();
  };

  // The host as the application has it once booted, on loopback at a free port.
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
  const auto library = tvn::bench::buildLibrary(cli.value(teamsOpt).toInt(), cli.value(cutsOpt).toInt());
  TvnTestAccess::setTeams(*host->teams(), library,
                          library.empty() ? std::nullopt : std::optional<QString>(library.front()->id));
  tvn::runToEnd(host->server()->startServer());
  if (!host->server()->fields().serverRunning) {
    std::fprintf(stderr, "the server did not start:\n%s\n",
                 qPrintable(host->log()->logLines().join(QLatin1Char('\n'))));
    return 1;
  }
  const quint16 port = host->server()->fields().boundPort;
  const QString url = host->server()->loopbackBase() + path;
  std::printf("Tenvaro host HTTP load: %s, %d teams x %d cuts, Qt %s, %u hardware threads\n", qPrintable(path),
              int(library.size()), cli.value(cutsOpt).toInt(), qVersion(), std::thread::hardware_concurrency());

  // The real program with the same library, on 0.0.0.0:8000 of this namespace.
  QString programPath = cli.value(programOpt);
  if (programPath.isEmpty()) programPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/Tenvaro");
  programPath = QFileInfo(programPath).absoluteFilePath();
  tvn::bench::HostProgram program;
  constexpr quint16 kProgramPort = 8000;
  const QString programUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(kProgramPort).arg(path);
  QByteArray programBody;
  if (!QFileInfo(programPath).isExecutable() || library.empty() || !program.start(programPath, library)) {
    std::fprintf(stderr, "the program %s did not start (--program PATH, --teams at least 1)\n", qPrintable(programPath));
    return 1;
  }
  for (int i = 0; i < 600 && programBody.isEmpty(); ++i) {
    const auto answer = tvn::bench::httpGet(kProgramPort, path.toUtf8().constData(), 5s, "Accept-Encoding: identity\r\n");
    if (answer && answer->status == 200) {
      const auto parsed = tvn::parseJson(QByteArrayView(answer->body));
      if (parsed && parsed->is_object() && parsed->value("teams", tvn::Json::array()).size() == library.size())
        programBody = answer->body;
    }
    if (programBody.isEmpty()) spin(100ms);
  }
  if (programBody.isEmpty()) {
    std::fprintf(stderr, "the program did not answer %s with its library within 60 s\n", qPrintable(path));
    return 1;
  }
  std::printf("program: %s (pid %lld), %s\n", qPrintable(programPath), (long long)program.process.processId(),
              qPrintable(programUrl));

  // --- 1. where one answer's time goes ------------------------------------------
  const QByteArray body = tvn::runToEnd(host->server()->nativeStateDocument(QString())).joined();
  const QByteArray fingerprint = host->teams()->teamsText().fingerprintJson.joined();
  std::printf("\n/api/state document: %lld bytes (of which teamsFingerprint %lld bytes, teams %lld bytes)\n",
              (long long)body.size(), (long long)fingerprint.size(),
              (long long)host->teams()->teamsText().teamsJson.size());

  if (!cli.isSet(noProbesOpt)) {
    constexpr int kIterations = 40;
    std::vector<ProbeResult> probes;
    probes.push_back(probe(QStringLiteral("whole handler (route, document, JSON text; no socket)"), kIterations, [&] {
      TvnHttpRequest request;
      request.method = QStringLiteral("GET");
      request.path = path;
      request.peer = QHostAddress(QHostAddress::LocalHost);
      auto reply = std::make_shared<TvnCapturedHttpReply>();
      tvn::runToEnd(host->server()->handleNativeServerRequest(request, reply));
      if (reply->status != 200) std::fprintf(stderr, "probe answer %d\n", reply->status);
    }));
    probes.push_back(probe(QStringLiteral("  nativeStateDocument (team texts already made)"), kIterations,
                           [&] { (void)tvn::runToEnd(host->server()->nativeStateDocument(QString())); }));
    // After any change of the library the first document makes the team texts again.
    probes.push_back(probe(QStringLiteral("  first document after a library change"), kIterations, [&] {
      std::vector<TvnTeamPtr> fresh;
      for (const auto &team : host->teams()->teams()) fresh.push_back(std::make_shared<const TvnTeam>(*team));
      TvnTestAccess::setTeams(*host->teams(), std::move(fresh), host->teams()->currentId());
      (void)tvn::runToEnd(host->server()->nativeStateDocument(QString()));
    }));
    probes.push_back(probe(QStringLiteral("  localStatePayload (the local document as JSON values)"), kIterations,
                           [&] { (void)host->store()->localStatePayload(); }));
    probes.push_back(probe(QStringLiteral("  detectLocalIpAddress (fake lister)"), kIterations,
                           [&] { (void)host->server()->detectLocalIpAddress(); }));
    {
      // The application lists the real interfaces; an empty lister means exactly that.
      host->server()->setInterfaceLister({});
      probes.push_back(probe(QStringLiteral("  detectLocalIpAddress (platform listing)"), kIterations,
                             [&] { (void)host->server()->detectLocalIpAddress(); }));
      host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    }
    probes.push_back(probe(QStringLiteral("  nativeRemoteApkFile (apk search)"), kIterations,
                           [&] { (void)host->server()->nativeRemoteApkFile(); }));
    probes.push_back(probe(QStringLiteral("  nativeRemoteSnapshot"), kIterations,
                           [&] { (void)host->server()->nativeRemoteSnapshot(); }));
    std::printf("\nIn-process steps of one answer (%d runs each, on this thread):\n", kIterations);
    for (const auto &p : probes)
      std::printf("  %-62s mean %8.3f ms  p50 %8.3f ms  max %8.3f ms\n", qPrintable(p.name), p.meanMs, p.p50Ms,
                  p.maxMs);
    const double handlerMs = probes.front().p50Ms;
    std::printf("  => one answer keeps this thread busy >= %.2f ms: at most ~%.0f answers/s before any socket work\n",
                handlerMs, handlerMs > 0 ? 1000.0 / handlerMs : 0.0);
  }

  TickWatch ticks;
  std::vector<double> late;
  ticks.start();
  spin(2s);
  late = ticks.stop();
  std::printf("\nIdle (no load, 2 s):\n");
  printTicks("idle", late, 2);

  // --- 2. and 3. the load, against the host's own server ----------------------------
  const LoadPlan plan{
      seconds, rate, connections, clientThreads, path.toUtf8(), !cli.isSet(noSaturationOpt), !cli.isSet(noPacedOpt)};
  std::vector<LoadResult> results;
  std::printf("\n=== the real program: %lld bytes per full answer ===", (long long)programBody.size());
  results.push_back(loadRuns(QStringLiteral("program ") + path, programUrl, kProgramPort, plan, ticks));
  if (plan.saturation || plan.paced) {
    const auto tagged = tvn::bench::httpGet(kProgramPort, path.toUtf8().constData(), 5s, "If-None-Match: \"none\"\r\n");
    QByteArray etag;
    if (tagged)
      for (const QByteArray &line : tagged->head.split('\n'))
        if (line.startsWith("etag:")) etag = line.mid(5).trimmed();
    LoadPlan revalidating = plan;
    revalidating.headers = {"If-None-Match: " + etag, "Accept-Encoding: gzip"};
    std::printf("\n--- the program, remote-style polling: If-None-Match %s and Accept-Encoding: gzip ---",
                etag.constData());
    results.push_back(loadRuns(QStringLiteral("program, current tag + gzip (304)"), programUrl, kProgramPort,
                               revalidating, ticks));
    LoadPlan zipped = plan;
    zipped.headers = {"Accept-Encoding: gzip"};
    std::printf("\n--- the program, full answers in gzip, no tag ---");
    results.push_back(loadRuns(QStringLiteral("program, gzip (200)"), programUrl, kProgramPort, zipped, ticks));
  }
  const bool inProcess = !cli.isSet(noInProcessOpt);
  if (inProcess) {
    std::printf("\n=== the host page in this process (its UI thread's timer runs meanwhile) ===");
    results.push_back(loadRuns(QStringLiteral("in-process host ") + path, url, port, plan, ticks));
  }

  // --- a remote's way of polling, beside the full answers -----------------------------
  // A remote that keeps the document it has asks with its tag and takes gzip:
  // an unchanged document then costs a header, a changed one its gzip form.
  if (inProcess && (plan.saturation || plan.paced)) {
    TvnHttpRequest asked;
    asked.method = QStringLiteral("GET");
    asked.path = path;
    asked.peer = QHostAddress(QHostAddress::LocalHost);
    asked.headers = {{"If-None-Match", "\"none\""}};
    auto tagged = std::make_shared<TvnCapturedHttpReply>();
    tvn::runToEnd(host->server()->handleNativeServerRequest(asked, tagged));
    const QByteArray etag = tagged->headerValue("ETag");
    LoadPlan revalidating = plan;
    revalidating.headers = {"If-None-Match: " + etag, "Accept-Encoding: gzip"};
    std::printf("\n--- remote-style polling: If-None-Match %s (the current tag) and Accept-Encoding: gzip ---",
                etag.constData());
    results.push_back(
        loadRuns(QStringLiteral("in-process host, current tag + gzip (304)"), url, port, revalidating, ticks));
    LoadPlan zipped = plan;
    zipped.headers = {"Accept-Encoding: gzip"};
    std::printf("\n--- remote-style full answers: Accept-Encoding: gzip, no tag ---");
    results.push_back(loadRuns(QStringLiteral("in-process host, gzip (200)"), url, port, zipped, ticks));
  }

  // The same paced load while the main track plays: every document differs
  // from the one before, so each answer is written anew.
  if (inProcess && plan.paced) {
    QTimer playing;
    auto position = std::chrono::microseconds(0);
    QObject::connect(&playing, &QTimer::timeout, [&] {
      position += std::chrono::milliseconds(20);
      TvnTestAccess::playback(*host->playback()).mainPlaying = true;
      TvnTestAccess::playback(*host->playback()).mainPosition = position;
    });
    playing.start(20);
    std::printf("\n--- while the main track plays (position moves every 20 ms) ---");
    LoadPlan pacedOnly = plan;
    pacedOnly.saturation = false;
    LoadResult whilePlaying = loadRuns(QStringLiteral("in-process host ") + path + QStringLiteral(", track playing"), url, port,
                                       pacedOnly, ticks);
    results.push_back(std::move(whilePlaying));
    playing.stop();
    TvnTestAccess::playback(*host->playback()).mainPlaying = false;
  }

  // --- the host's own loopback poll at its fastest pace ------------------------------
  // While the user works the host the screens poll every 50 ms: two full documents
  // per cycle through the loopback, which must not make the UI thread late.
  {
    TvnTestAccess::setBootComplete(*host->boot(), true);
    int cycles = 0;
    bool wasInFlight = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      host->log()->markHostInteraction();  // keeps the pace at 50 ms
      const bool inFlight = host->server()->fields().serverPollInFlight;
      if (wasInFlight && !inFlight) ++cycles;
      wasInFlight = inFlight;
    });
    watch.start(1);
    host->server()->startStatePolling();
    ticks.start();
    spin(5s);
    late = ticks.stop();
    watch.stop();
    TvnTestAccess::server(*host->server()).serverRunning = false;  // the next cycle schedules nothing
    spin(300ms);
    TvnTestAccess::server(*host->server()).serverRunning = true;
    std::printf("\nThe host's own loopback poll, 5 s at the 50 ms pace (%d cycles, two documents each):\n", cycles);
    printTicks("during the poll", late, 5);
  }

  // --- 4. the yardstick: nginx serving the same bytes ----------------------------------
  if (!cli.isSet(noNginxOpt)) {
    NginxServer nginx;
    if (!nginx.start(path.toUtf8(), programBody)) {
      std::printf("\n=== nginx: skipped: %s ===\n", qPrintable(nginx.failure()));
    } else {
      const QString nginxUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(nginx.port()).arg(path);
      std::printf("\n=== nginx (Debian's, one worker) serving the program's %lld bytes from a file ===\n",
                  (long long)programBody.size());
      results.push_back(loadRuns(QStringLiteral("nginx, 1 worker"), nginxUrl, nginx.port(), plan, ticks));
    }
  }
  // The client's headroom: the same saturation command against nginx with as
  // many workers as the client has threads.
  std::optional<SaturationResult> clientCheck;
  if (!cli.isSet(noNginxOpt) && plan.saturation) {
    NginxServer nginx;
    if (nginx.start(path.toUtf8(), programBody, clientThreads)) {
      const QString nginxUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(nginx.port()).arg(path);
      std::printf("\n=== The client's headroom: nginx with %d workers, the same bytes ===\n", clientThreads);
      LoadPlan saturationOnly = plan;
      saturationOnly.paced = false;
      clientCheck = loadRuns(QStringLiteral("nginx, more workers"), nginxUrl, nginx.port(), saturationOnly, ticks)
                        .saturation;
    }
  }

  // --- 5. the floor: the same bytes from a cache, through the same HTTP layer ---------
  // What answering costs once the document is built: the project's server class
  // with a handler that only sends the bytes captured above.
  if (!cli.isSet(noFloorOpt)) {
    TvnHostHttpServer cached([body](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) {
      reply->setHeader("Access-Control-Allow-Origin", "*");
      reply->setHeader("Content-Type", "application/json; charset=utf-8");
      reply->send(body);
    });
    cached.bindShared(QHostAddress(QHostAddress::LocalHost), 0);
    const QString cachedUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(cached.boundPort()).arg(path);
    std::printf("\n=== Floor: the same %lld bytes sent from a cache by TvnHostHttpServer (no document work) ===\n",
                (long long)body.size());
    results.push_back(loadRuns(QStringLiteral("host's server class, cached bytes"), cachedUrl, cached.boundPort(),
                               plan, ticks));
    cached.closeForcibly();
  }

  printSummary(results, plan, clientCheck);

  host->dispose();
  return 0;
}
