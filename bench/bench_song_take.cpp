// Taking a 50 MB offered song from a source on loopback: the whole take
// (download, size and SHA-256 proof, write, swap, team, save) against curl of
// the same file plus sha256sum of it, the memory the take adds at its peak,
// and the longest the UI thread was held meanwhile (a 2 ms timer's largest
// gap). The source answers from a thread of its own, as a peer would from
// its own machine. Run by hand inside `unshare -n` with lo up:
//   tvn-bench-song-take [--size-mb 50] [--repeat 3]
// Goals: take <= 1.5x curl + sha256sum; memory growth <= 1.2x the size;
// longest UI stall <= 50 ms.

#include "bench_netns.h"
#include "bench_stats.h"
#include "../tests/support/host_test_access.h"
#include "peer_sync.h"
#include "song_take.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using tvn::Json;
using tvn::bench::median;

namespace {

// A song route of one file on 127.0.0.1: every request gets the file.
class SongServer {
 public:
  // The port is left at zero, so the kernel picks a free one and getsockname reads it back for
  // port(). The thread starts last, when the socket it accepts on is listening.
  SongServer(QByteArray head, QString file) : m_head(std::move(head)), m_file(std::move(file)) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_socket, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  // The shutdown wakes a thread blocked in accept, which then fails and lets serve() return;
  // closing alone would not wake it on Linux. The join is required, since destroying a thread that
  // is still joinable ends the program.
  ~SongServer() {
    m_stop = true;
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
  }
  int port() const { return m_port; }

 private:
  // Serves one client at a time; others wait in the listen queue until the current file is sent.
  void serve() {
    std::vector<char> chunk(1 << 20);
    while (!m_stop) {
      const int client = ::accept(m_socket, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads up to the blank line that ends the request headers. What was asked is not looked at,
      // so any path gets the same answer.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, std::size_t(n));
      }
      ::send(client, m_head.constData(), std::size_t(m_head.size()), MSG_NOSIGNAL);
      // Streamed in pieces instead of held whole: this thread shares the process whose memory
      // takeOnce measures, and a full copy here would count as resident too.
      std::ifstream in(m_file.toStdString(), std::ios::binary);
      while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const std::streamsize got = in.gcount();
        // The last read is usually short and ends the loop, with gcount telling how much to send:
        // 2.5 MiB goes out as 1, 1 and 0.5 MiB. MSG_NOSIGNAL turns a client that hung up into a
        // failed send, where SIGPIPE would end the benchmark.
        if (got <= 0 || ::send(client, chunk.data(), std::size_t(got), MSG_NOSIGNAL) < 0) break;
      }
      ::close(client);
    }
  }
  QByteArray m_head;
  QString m_file;
  int m_socket = -1;
  int m_port = 0;
  // Atomic because the destructor sets it on one thread while serve() reads it on another.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The key must carry its colon, as the number is parsed right behind it. stoll skips the blanks
// and stops at the unit, so "VmRSS:   51200 kB" gives 51200. A key that is not found gives 0.
qint64 statusKb(const char *key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
  return 0;
}

struct Take {
  double ms = 0;
  // Peak resident size during the take less the resident size just before it, in MiB.
  double growthMb = 0;
  double stallMs = 0;
  bool ok = false;
};

// Runs one take on a new host. The url is the server's base address without a route, since it goes
// into the offer as the address of its source.
Take takeOnce(const QString &url, const QString &hash, qint64 size) {
  Take t;
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setTeams(*host->teams(),
                          {TvnTeam::fromJson(Json{{"id", "t1"}, {"name", "Team One"}, {"seasonEpoch", 1700000000.0}})},
                          QString("t1"));
  // Built from the same team, slot, hash and season as the offer below; change one and the other
  // has to follow.
  const QString version = TvnPeerSync::stageLinkSongVersionKey("t1", "countmaster", hash, 1700000000.0);
  const Json offer{{"teamId", "t1"},          {"teamName", "Team One"},
                   {"seasonEpoch", 1700000000.0}, {"slot", "countmaster"},
                   {"path", "teams/t1/big.mp3"}, {"fileName", "big.mp3"},
                   {"size", size},             {"modifiedAt", 1700000123.456},
                   {"revision", hash.toStdString()}, {"versionKey", version.toStdString()},
                   {"contentHash", hash.toStdString()}, {"hashVerified", true},
                   {"sources", Json::array({Json{{"serverId", ""}, {"address", url.toStdString()}}})}};
  // Put straight into the list, so no peer has to be found and asked first.
  TvnTestAccess::peerSync(*host->peerSync()).stageLinkSongOffers = {offer};
  // All runs share one library folder, so the song an earlier run left there is removed before the
  // clock starts.
  QFile::remove(tvn::paths::localLibraryRoot() + "/teams/t1/big.mp3");

  QElapsedTimer sinceTick;
  double longestGap = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
  });
  // The peak resident size starts again from here.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  // Read right after the reset, so this and the later peak start from the same level.
  const qint64 before = statusKb("VmRSS:");
  sinceTick.start();
  ticker.start(2);
  QElapsedTimer timer;
  timer.start();
  t.ok = tvn::runToEnd(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer));
  t.ms = double(timer.nsecsElapsed()) / 1e6;
  ticker.stop();
  t.stallMs = longestGap;
  // Read before the wait and the disposal below, so their memory stays out. From 51200 to 104448
  // kB is 53248 / 1024 = 52 MiB.
  t.growthMb = double(statusKb("VmHWM:") - before) / 1024.0;
  // Lets pending saves finish before the host is disposed, outside the measured time.
  tvn::runToEnd(host->store()->localSaveIdle());
  host->dispose();
  return t;
}

// The download with its hash, written and synced, without the swap, the
// team and the save.
double downloadMs(const QString &url, const QString &hash, qint64 size, const QString &file) {
  QElapsedTimer timer;
  timer.start();
  const auto song =
      tvn::runToEnd(tvn::peers::downloadStageLinkSong(QUrl(url), {hash, hash, QString(), size}, {}, file, std::nullopt));
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  QFile::remove(file);
  // A wrong hash gives -1, which no real time can be.
  return song.sha256 == hash ? ms : -1;
}

// Runs the two tools one after the other, both process starts included. The --noproxy option keeps
// a proxy set in the environment from coming between curl and the loopback server.
double curlAndSumMs(const QString &url, const QString &out) {
  QElapsedTimer timer;
  timer.start();
  QProcess curl;
  curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                      QStringLiteral("-o"), out, url});
  curl.waitForFinished(-1);
  QProcess sum;
  sum.start(QStringLiteral("sha256sum"), {out});
  sum.waitForFinished(-1);
  return double(timer.nsecsElapsed()) / 1e6;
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
  const QCommandLineOption sizeOpt(QStringLiteral("size-mb"), QStringLiteral("Size of the song."), QStringLiteral("mb"),
                                   QStringLiteral("50"));
  const QCommandLineOption repeatOpt(QStringLiteral("repeat"), QStringLiteral("Runs (median)."), QStringLiteral("n"),
                                     QStringLiteral("3"));
  cli.addOptions({sizeOpt, repeatOpt});
  cli.process(app);
  const int repeat = std::max(1, cli.value(repeatOpt).toInt());
  // Widened before multiplying: 2048 MB is 2^31 bytes, one more than a 32-bit int holds.
  const qint64 size = qint64(std::max(1, cli.value(sizeOpt).toInt())) * 1024 * 1024;

  QTemporaryDir work;
  const QString song = work.filePath(QStringLiteral("song.mp3"));
  QCryptographicHash sha(QCryptographicHash::Sha256);
  {
    // The inner scope closes the file, which flushes it before the server or any tool reads it.
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The size is a whole number of MiB, so the last block ends exactly on it and Content-Length
    // holds.
    for (qint64 done = 0; done < size; done += block.size()) {
      for (int i = 0; i < block.size(); ++i) block[i] = char((done / 4096 * 31 + i * 7) & 0xff);
      file.write(block);
      // Hashed while being written, so the expected hash comes from the bytes themselves without a
      // second read.
      sha.addData(block);
    }
  }
  const QString hash = QString::fromLatin1(sha.result().toHex());
  // The length lets a client know when the body is complete. The hash and the empty server id
  // repeat what the offer in takeOnce states.
  const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " + QByteArray::number(size) + "\r\nx-tenvaro-content-sha256: " +
                          hash.toLatin1() + "\r\nx-tenvaro-revision: " + hash.toLatin1() + "\r\nx-tenvaro-server-id: \r\n\r\n";
  // Declared after the work folder, so it is destroyed first and its thread has ended before the
  // song is deleted.
  SongServer server(head, song);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
  const QString url = base + QStringLiteral("/api/vozad_idod/song");

  curlAndSumMs(url, work.filePath(QStringLiteral("warm.mp3")));  // the same page cache for both
  std::vector<double> curls, takes, growths, stalls, downloads;
  bool allTaken = true;
  for (int r = 0; r < repeat; ++r) {
    curls.push_back(curlAndSumMs(url, work.filePath(QStringLiteral("curl.mp3"))));
    downloads.push_back(downloadMs(url, hash, size, work.filePath(QStringLiteral("download.mp3"))));
    // Gets the base address, while curl and the plain download get the full route.
    const Take t = takeOnce(base, hash, size);
    // The take has already run on the line above, so one failure does not skip later runs; it only
    // marks the whole result as failed.
    allTaken = allTaken && t.ok;
    takes.push_back(t.ms);
    growths.push_back(t.growthMb);
    stalls.push_back(t.stallMs);
  }
  const double mb = double(size) / (1024.0 * 1024.0);
  std::printf("song of %.0f MiB, %d runs, %s\n", mb, repeat, allTaken ? "every take succeeded" : "A TAKE FAILED");
  std::printf("%-26s %10s\n", "", "median");
  std::printf("%-26s %10.1f ms\n", "curl + sha256sum", median(curls));
  // A ratio of two medians, not a median of each run's ratio: 300 ms against 200 ms prints 1.50x.
  std::printf("%-26s %10.1f ms  (%.2fx)\n", "take", median(takes), median(takes) / median(curls));
  std::printf("%-26s %10.1f ms  (%.2fx)\n", "download+hash+sync alone", median(downloads), median(downloads) / median(curls));
  std::printf("%-26s %10.1f MiB (%.2fx the size)\n", "memory growth at peak", median(growths), median(growths) / mb);
  std::printf("%-26s %10.1f ms\n", "longest UI stall", median(stalls));
  std::printf("goals: take <= 1.5x curl + sha256sum; growth <= 1.2x; stall <= 50 ms\n");
  // The exit status tells whether the takes succeeded; a missed goal shows only in the printed
  // figures.
  return allTaken ? 0 : 1;
}
