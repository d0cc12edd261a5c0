// Team package uploads against the real program: what slow and big uploads
// from the LAN cost everyone else.
//
//   1. 520 connections from a LAN address to /api/team_package_import, each
//      announcing 1 MiB and sending one byte every 5 s, for 40 s;
//   2. three uploads of 1 GiB at once from the LAN address, as fast as the
//      connection takes them.
// Meanwhile a prober on 127.0.0.1 asks /api/ping and /api/state (the route
// the host's own poll asks) every 50 ms on a new connection each time, and the
// program's resident memory is read every 100 ms. Afterwards the data folder
// must hold no upload file.
// The goals: probe p99 under 100 ms in both phases, no probe lost, peak RSS
// under 300 MB, no upload file left.
//
//   build/bench/tvn-bench-uploads [--slow 520] [--slow-seconds 40] [--big 3] [--big-mib 1024]
//
// Runs in a network namespace of its own (as root the benchmark moves itself
// into one) and gives its loopback the LAN address 10.77.0.2.

#include "bench_netns.h"
#include "bench_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr quint16 kPort = 8000;
constexpr quint32 kLoopback = 0x7f000001;
constexpr quint32 kLan = (10u << 24) | (77u << 16) | 2u;

int connectTo(quint32 to, quint32 from = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kPort);
  sa.sin_addr.s_addr = htonl(to);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// The status of the answer on `fd` within `timeout`, 0 without one.
int statusOf(int fd, std::chrono::milliseconds timeout) {
  std::string got;
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (::poll(&p, 1, int(std::max<long long>(1, left))) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, std::size_t(n));
    const auto space = got.find(' ');
    if (space != std::string::npos && got.size() >= space + 4) return std::atoi(got.c_str() + space + 1);
  }
  return 0;
}

// One GET on a new loopback connection: its time in ms, or -1 without an answer in 5 s.
double probe(const char *path) {
  const auto start = Clock::now();
  const int fd = connectTo(kLoopback);
  if (fd < 0) return -1;
  const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int status = 0;
  if (sendAll(fd, request.data(), request.size())) status = statusOf(fd, 5000ms);
  ::close(fd);
  if (status != 200) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Probes {
  std::vector<double> ping, state;
  int lost = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

long rssKiB(qint64 pid, const char *field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(std::strlen(field))).simplified().split(' ').value(0).toLong();
  return 0;
}

// Probes and memory samples while `load` runs.
Probes measured(qint64 pid, long &peakKiB, const std::function<void()> &load) {
  Probes probes;
  std::atomic<bool> done{false};
  std::thread prober([&] {
    while (!done) {
      for (auto [path, into] : {std::pair{"/api/ping", &probes.ping}, std::pair{"/api/state", &probes.state}}) {
        const double ms = probe(path);
        if (ms < 0) ++probes.lost;
        else into->push_back(ms);
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  std::thread sampler([&] {
    while (!done) {
      peakKiB = std::max(peakKiB, rssKiB(pid, "VmRSS:"));
      std::this_thread::sleep_for(100ms);
    }
  });
  load();
  done = true;
  prober.join();
  sampler.join();
  return probes;
}

void report(const char *phase, const Probes &p) {
  std::printf("%s: /api/ping p50 %.1f ms p99 %.1f ms max %.1f ms (%zu); /api/state p50 %.1f ms p99 %.1f ms max %.1f ms "
              "(%zu); lost %d\n",
              phase, percentile(p.ping, 0.5), percentile(p.ping, 0.99), percentile(p.ping, 1), p.ping.size(),
              percentile(p.state, 0.5), percentile(p.state, 0.99), percentile(p.state, 1), p.state.size(), p.lost);
}

std::string uploadHead(unsigned long long length) {
  return "POST /api/team_package_import HTTP/1.1\r\nHost: 10.77.0.1\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

}  // namespace

int main(int argc, char **argv) {
  tvn::bench::ensureOwnNetworkNamespace(argc, argv);
  QCoreApplication app(argc, argv);
  int slow = 520, slowSeconds = 40, big = 3, bigMiB = 1024;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--slow") slow = args[i + 1].toInt();
    if (args[i] == "--slow-seconds") slowSeconds = args[i + 1].toInt();
    if (args[i] == "--big") big = args[i + 1].toInt();
    if (args[i] == "--big-mib") bigMiB = args[i + 1].toInt();
  }
  if (std::system("ip addr add 10.77.0.2/32 dev lo") != 0) {
    std::fprintf(stderr, "cannot give loopback the LAN address 10.77.0.2\n");
    return 2;
  }

  QTemporaryDir root;
  if (!tvn::bench::prepareProgramFolders(root.path())) return 2;
  const QString dataFolder = root.path() + "/data/Tenvaro/data";
  QProcess host;
  if (!tvn::bench::startProgram(host, root.path(), QStringLiteral(TVN_PROGRAM))) return 2;
  const auto bootEnd = Clock::now() + 60s;
  while (probe("/api/ping") < 0) {
    if (Clock::now() > bootEnd) {
      std::fprintf(stderr, "the program does not answer\n");
      return 2;
    }
    std::this_thread::sleep_for(200ms);
  }
  const qint64 pid = host.processId();
  std::printf("program up: RSS %ld MiB\n", rssKiB(pid, "VmRSS:") / 1024);

  // 1. Slow uploads.
  long peakKiB = 0;
  std::map<int, int> slowStatuses;  // status -> count (0: none by the end)
  int slowOpened = 0;
  const Probes slowProbes = measured(pid, peakKiB, [&] {
    std::vector<int> fds;
    for (int i = 0; i < slow; ++i) {
      const int fd = connectTo(kLan, kLan);
      if (fd < 0) continue;
      const std::string head = uploadHead(1024 * 1024);
      if (!sendAll(fd, head.data(), head.size())) {
        ::close(fd);
        continue;
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      fds.push_back(fd);
    }
    slowOpened = int(fds.size());
    std::vector<int> status(fds.size(), 0);
    std::vector<std::string> got(fds.size());
    const auto end = Clock::now() + std::chrono::seconds(slowSeconds);
    auto nextByte = Clock::now();
    while (Clock::now() < end) {
      const bool trickle = Clock::now() >= nextByte;
      if (trickle) nextByte += 5s;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (status[i]) continue;
        char buf[1024];
        const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
        if (n > 0) got[i].append(buf, std::size_t(n));
        if (got[i].size() >= 12) status[i] = std::atoi(got[i].c_str() + 9);
        else if (n == 0 || (n < 0 && errno != EAGAIN)) status[i] = -1;  // closed without an answer
        else if (trickle) (void)::send(fds[i], "z", 1, MSG_NOSIGNAL);
      }
      std::this_thread::sleep_for(20ms);
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      ++slowStatuses[status[i]];
      ::close(fds[i]);
    }
  });
  std::printf("%d slow uploads for %d s:", slowOpened, slowSeconds);
  for (const auto &[status, count] : slowStatuses) std::printf(" %d x %s", count, status == 0 ? "still open" : status < 0 ? "closed" : std::to_string(status).c_str());
  std::printf("\n");
  report("  probes meanwhile", slowProbes);

  // 2. Big uploads at once.
  std::vector<int> bigStatus(std::size_t(big), 0);
  std::vector<double> bigSeconds(std::size_t(big), 0);
  const Probes bigProbes = measured(pid, peakKiB, [&] {
    std::vector<std::thread> senders;
    for (int i = 0; i < big; ++i) {
      senders.emplace_back([&, i] {
        const auto start = Clock::now();
        const int fd = connectTo(kLan, kLan);
        if (fd < 0) return;
        const unsigned long long total = (unsigned long long)bigMiB * 1024 * 1024;
        const std::string head = uploadHead(total);
        std::vector<char> chunk(1024 * 1024);
        for (std::size_t k = 0; k < chunk.size(); ++k) chunk[k] = char((k * 131 + std::size_t(i)) & 0xff);
        bool ok = sendAll(fd, head.data(), head.size());
        for (unsigned long long sent = 0; ok && sent < total; sent += chunk.size()) {
          ok = sendAll(fd, chunk.data(), chunk.size());
          pollfd p{fd, POLLIN, 0};
          if (ok && ::poll(&p, 1, 0) > 0) break;  // answered early (refused)
        }
        bigStatus[std::size_t(i)] = statusOf(fd, 120000ms);
        bigSeconds[std::size_t(i)] = std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd);
      });
    }
    for (auto &t : senders) t.join();
  });
  std::printf("%d uploads of %d MiB at once:", big, bigMiB);
  for (int i = 0; i < big; ++i) std::printf(" %d after %.1f s;", bigStatus[std::size_t(i)], bigSeconds[std::size_t(i)]);
  std::printf("\n");
  report("  probes meanwhile", bigProbes);

  std::this_thread::sleep_for(1s);  // the last import lets go of its file
  const QStringList left = QDir(dataFolder).entryList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden);
  const long hwm = rssKiB(pid, "VmHWM:");
  std::printf("peak RSS %ld MiB (sampled), %ld MiB (VmHWM); upload files left: %lld\n", peakKiB / 1024, hwm / 1024,
              (long long)left.size());
  const double worst = std::max({percentile(slowProbes.ping, 0.99), percentile(slowProbes.state, 0.99),
                                 percentile(bigProbes.ping, 0.99), percentile(bigProbes.state, 0.99)});
  const bool met = worst < 100 && slowProbes.lost == 0 && bigProbes.lost == 0 && hwm < 300 * 1024 && left.isEmpty();
  std::printf("goals (probe p99 < 100 ms, none lost, peak RSS < 300 MB, no file left): %s\n", met ? "met" : "NOT met");
  host.terminate();
  if (!host.waitForFinished(5000)) host.kill();
  host.waitForFinished(2000);
  return met ? 0 : 1;
}
