// How soon a tap of the remote reaches the real program as host, and how
// soon the host's state shows it: the remote taps `play_cut` (and
// `stop_cut` between) while its polls run, against the host program in a
// network namespace of its own. A tap on the wire program sits between the
// two and notes when each command's first byte arrives and when each state
// document has passed, and whether it shows the cut playing. Run by hand:
//
//     unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-remote-latency'

#include "bench_library.h"
#include "bench_remote_host.h"
#include "demo_track.h"
#include "remote_request.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using tvn::bench::quantile;
using tvn::bench::spin;
using tvn::bench::spinUntil;
using Clock = steady_clock;

namespace {

constexpr int kHostPort = 8000;
constexpr int kTapPort = 8001;

// Sends all of `bytes`; false when the peer went away.
bool sendAll(int fd, const QByteArray &bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// Forwards each connection on 127.0.0.1:8001 to the host, one thread each.
class WireTap {
 public:
  struct Command {
    Clock::time_point firstByte;
  };
  struct Document {
    Clock::time_point passed;
    int activeSegment = -1;
    bool mainPlaying = false;
  };

  bool start() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kTapPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listen, 64) != 0) return false;
    m_acceptor = std::thread([this] {
      while (true) {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::thread([this, client] { relay(client); }).detach();
      }
    });
    return true;
  }
  ~WireTap() {
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    if (m_acceptor.joinable()) m_acceptor.join();
  }

  std::vector<Command> commands() {
    std::lock_guard lock(m_mutex);
    return m_commands;
  }
  std::vector<Document> documents() {
    std::lock_guard lock(m_mutex);
    return m_documents;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_commands.clear();
    m_documents.clear();
  }

 private:
  void relay(int client) {
    QByteArray request;
    Clock::time_point firstByte;
    char buffer[64 * 1024];
    qsizetype headEnd = -1;
    qsizetype length = 0;
    while (headEnd < 0 || request.size() < headEnd + 4 + length) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ::close(client);
        return;
      }
      if (request.isEmpty()) firstByte = Clock::now();
      request.append(buffer, n);
      if (headEnd < 0 && (headEnd = request.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = request.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at >= 0) length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
      }
    }
    const bool command = request.startsWith("POST /api/cmd ");
    const bool state = request.startsWith("GET /api/state?") && !request.contains("heartbeat=1");
    if (command) {
      std::lock_guard lock(m_mutex);
      m_commands.push_back({firstByte});
    }
    const int host = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kHostPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(host, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 && sendAll(host, request)) {
      ssize_t n;
      while ((n = ::recv(host, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    }
    ::close(host);
    // The answer goes on before it is read here: reading a big document takes
    // long enough to slow down the remote's polls.
    const Clock::time_point passed = Clock::now();
    sendAll(client, answer);
    ::shutdown(client, SHUT_WR);
    ::close(client);
    if (state) note(answer, passed);
  }

  void note(const QByteArray &answer, Clock::time_point passed) {
    Document document{passed};
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 200") || headEnd < 0) return;
    const QByteArray head = answer.left(headEnd).toLower();
    QByteArray body = answer.mid(headEnd + 4);
    try {
      if (head.contains("content-encoding: gzip")) body = tvn::http::gunzip(body);
      const auto doc = tvn::parseJson(QByteArrayView(body));
      if (!doc || !doc->is_object()) return;
      document.activeSegment = doc->value("activeSegment", -1);
      document.mainPlaying = doc->value("mainPlaying", false);
    } catch (...) {
      return;
    }
    std::lock_guard lock(m_mutex);
    m_documents.push_back(document);
  }

  int m_listen = -1;
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<Command> m_commands;
  std::vector<Document> m_documents;
};

double msBetween(Clock::time_point from, Clock::time_point to) { return duration<double, std::milli>(to - from).count(); }

}  // namespace

int main(int argc, char **argv) {
  // Each line as it is printed, also into a file or a pipe: a run of minutes shows how far it got.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  QCommandLineOption teamsOpt("teams", "team counts", "list", "30,100");
  QCommandLineOption tapsOpt("taps", "taps of play_cut per library", "n", "30");
  QCommandLineOption programOpt("program", "the Tenvaro program", "path", QStringLiteral(TVN_PROGRAM));
  cli.addOptions({teamsOpt, tapsOpt, programOpt});
  cli.addHelpOption();
  cli.process(app);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  WireTap tap;
  if (!tap.start()) {
    std::fprintf(stderr, "the tap on port %d did not start\n", kTapPort);
    return 1;
  }
  bool allMet = true;
  for (const QString &teamsText : cli.value(teamsOpt).split(',')) {
    const int teams = teamsText.toInt();
    auto library = tvn::bench::buildLibrary(teams, 40);
    // The current team plays a song the host has: cuts on its first minutes.
    library.front() = library.front()->copyWith({.track = QStringLiteral("tone.wav")});
    std::printf("%d teams x 40 cuts: starting the host\n", teams);
    const Clock::time_point starting = Clock::now();
    tvn::bench::HostProgram host;
    bool songWritten = false;
    const bool started = host.start(cli.value(programOpt), library, [&songWritten](const QString &dataRoot) {
      // Without the song every tap would wait out its time for a cut that never plays.
      songWritten = QDir().mkpath(dataRoot + "/library") && tvn::demo::writeDemoTrack(dataRoot + "/library/tone.wav", 600.0);
    });
    if (!songWritten) {
      std::fprintf(stderr, "the song for the host could not be written\n");
      return 1;
    }
    if (!started) {
      std::fprintf(stderr, "the host did not start\n");
      return 1;
    }
    TenvaroAndroidNativeRemotePageState page;
    auto &connection = *page.connection();
    auto &mirror = *page.mirror();
    connection.setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
    connection.switchServer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(kTapPort)));
    if (!spinUntil([&] {
          tvn::runToEnd(page.flows()->pollState());
          return int(mirror.teams().size()) == teams;
        }, 60000)) {
      std::fprintf(stderr, "the host never answered with its library (its log: %s/program.log)\n",
                   qPrintable(host.root.path()));
      return 1;
    }
    std::printf("  the host answered with its library after %.1f s\n", msBetween(starting, Clock::now()) / 1000.0);

    std::vector<double> toWire;  // tap to request on the wire, in frames
    std::vector<double> toDocument;  // answered to first document showing it, in poll intervals
    const int taps = cli.value(tapsOpt).toInt();
    const int cuts = int(library.front()->activeMainProgram().segments.size());
    for (int i = 0; i < taps; ++i) {
      const int index = i % std::min(cuts, 8);
      // Polls running at the pace after a tap, as when a coach taps along.
      connection.markRemoteInteraction();
      connection.schedulePoll(50ms);
      spin(300);
      tap.clear();
      const Clock::time_point tapped = Clock::now();
      tvn::runToEnd(page.actions()->dispatchRemoteAction(QStringLiteral("play_cut"), {{"index", index}}));
      const Clock::time_point answered = Clock::now();
      const double interval = double(connection.nextPollDelay(true).count());
      bool shown = false;
      spinUntil(
          [&] {
            for (const auto &document : tap.documents())
              if (document.passed >= answered && document.activeSegment == index && document.mainPlaying) {
                toDocument.push_back(msBetween(answered, document.passed) / interval);
                shown = true;
                return true;
              }
            return false;
          },
          10000);
      const auto sent = tap.commands();
      if (!sent.empty()) toWire.push_back(msBetween(tapped, sent.front().firstByte) / 16.7);
      if (shown)
        std::printf("  tap %d/%d: cut %d on the wire after %.2f ms, answered after %.0f ms, shown %.0f ms later\n", i + 1,
                    taps, index, sent.empty() ? -1.0 : msBetween(tapped, sent.front().firstByte),
                    msBetween(tapped, answered), toDocument.back() * interval);
      else
        std::printf("  tap %d/%d: no document showed cut %d playing (answered after %.0f ms)\n", i + 1, taps, index,
                    msBetween(tapped, answered));
      tvn::runToEnd(page.actions()->dispatchRemoteAction(QStringLiteral("stop_cut")));
      spinUntil([&] { return !mirror.mainPlaying(); }, 5000);
    }
    connection.switchServer(std::nullopt);

    auto verdict = [&](bool met) {
      allMet = allMet && met;
      return met ? "met" : "NOT met";
    };
    const double wire = quantile(toWire, 0.99);
    const double median = quantile(toDocument, 0.5);
    const double p95 = quantile(toDocument, 0.95);
    std::printf("%d teams x 40 cuts, %d taps of play_cut (%zu shown by a document)\n", teams, taps, toDocument.size());
    std::printf("  tap to request on the wire / 16.7 ms: p99 %.3f (goal <= 0.3) %s\n", wire, verdict(wire <= 0.3));
    std::printf("  answered to first document showing it / poll interval: median %.2f (goal <= 1) %s, p95 %.2f (goal <= 3) %s\n",
                median, verdict(median <= 1.0), p95, verdict(p95 <= 3.0));
    std::fflush(stdout);
    if (int(toDocument.size()) < taps) {
      allMet = false;
      // Kept for a look at why the host did not play.
      host.root.setAutoRemove(false);
      std::printf("  the host's folder is kept: %s (its log: program.log)\n", qPrintable(host.root.path()));
    }
  }
  return allMet ? 0 : 1;
}
