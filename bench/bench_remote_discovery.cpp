// The remote's network search over one /24: the real program as host at
// 10.200.0.7 and 253 addresses that never answer (nobody answers ARP for
// them), the remote at 10.200.0.2 on the other end of a veth pair. Prints
// the whole search and the time to the host's report, against twelve
// parallel probes of 0.9 s each. Run by hand as root; it makes its own
// namespaces and removes them.

#include "bench_netns.h"
#include "bench_program.h"
#include "server_discovery.h"
#include "tvn_async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>

namespace {

// Runs one command to its end and returns true only for exit code 0. A command that cannot start
// or takes over 10 s counts as failed, and its error output is passed on to stderr.
bool run(const QStringList &command) {
  QProcess p;
  p.start(command.first(), command.mid(1));
  if (!p.waitForFinished(10000) || p.exitCode() != 0) {
    std::fprintf(stderr, "failed: %s\n%s", qPrintable(command.join(' ')), p.readAllStandardError().constData());
    return false;
  }
  return true;
}

// An accepted TCP connection is enough, no request is sent. The socket closes on return.
bool hostAnswers() {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("10.200.0.7"), 8000);
  return socket.waitForConnected(300);
}

}  // namespace

int main(int argc, char **argv) {
  tvn::bench::ensureOwnNetworkNamespace(argc, argv);
  QCoreApplication app(argc, argv);
  const QString hostNs = QStringLiteral("tvnbench-host-%1").arg(QCoreApplication::applicationPid());
  const QStringList inHost{"ip", "netns", "exec", hostNs};
  // The chain stops at the first failure. tvb1 gets its address only after the move, inside the
  // host's namespace, because an interface loses its addresses when it changes namespace.
  bool ok = run({"ip", "netns", "add", hostNs}) && run({"ip", "link", "add", "tvb0", "type", "veth", "peer", "name", "tvb1"}) &&
            run({"ip", "link", "set", "tvb1", "netns", hostNs}) &&
            run({"ip", "addr", "add", "10.200.0.2/24", "dev", "tvb0"}) && run({"ip", "link", "set", "tvb0", "up"}) &&
            run(inHost + QStringList{"ip", "link", "set", "lo", "up"}) &&
            run(inHost + QStringList{"ip", "addr", "add", "10.200.0.7/24", "dev", "tvb1"}) &&
            run(inHost + QStringList{"ip", "link", "set", "tvb1", "up"});
  // Declared before the process, so the folders are removed after the process object is gone.
  QTemporaryDir root;
  QProcess host;
  if (ok) ok = tvn::bench::prepareProgramFolders(root.path()) &&
               tvn::bench::startProgram(host, root.path(), QStringLiteral(TVN_PROGRAM), inHost);
  // Each try takes at most 300 ms plus the 250 ms pause, so this gives up after about 66 s.
  for (int i = 0; ok && i < 120 && !hostAnswers(); ++i) QThread::msleep(250);
  if (ok && !hostAnswers()) {
    std::fprintf(stderr, "the host did not start listening\n");
    ok = false;
  }

  // With twelve workers: 254 / 12 = 21.2, rounded up to 22 rounds, x 0.9 s = 19.8 s. The 254.0
  // keeps the division from truncating before ceil.
  const double probes = std::ceil(254.0 / TvnServerDiscovery::kWorkers) * 0.9;
  const QUrl current(QStringLiteral("http://10.200.0.7:8000"));
  for (int round = 1; ok && round <= 3; ++round) {
    TvnServerDiscovery discovery;
    QElapsedTimer clock;
    qint64 firstReport = -1;
    int reports = 0;
    clock.start();
    // Everything comes in as parameters, which are copied into the coroutine's frame; captures
    // would stay in the lambda object.
    tvn::runToEnd([](TvnServerDiscovery *d, QUrl current, QElapsedTimer *clock, qint64 *first, int *reports) -> QCoro::Task<> {
      auto scanning = d->scan(current, [=](const TvnRemoteServer &) {
        // Only the first report sets the time; -1 means no host was reported.
        if (*first < 0) *first = clock->elapsed();
        ++*reports;
      });
      co_await scanning;
    }(&discovery, current, &clock, &firstReport, &reports));
    const qint64 whole = clock.elapsed();
    std::printf("round %d: candidates %zu, hosts reported %d, whole search %lld ms, host reported after %lld ms\n", round,
                TvnServerDiscovery::candidates(TvnServerDiscovery::interfaceAddresses(), current).size(), reports,
                static_cast<long long>(whole), static_cast<long long>(firstReport));
    // Missed goals are only printed, the exit code does not depend on them.
    std::printf("  whole / (ceil(254/12) x 0.9 s) = %.3f (goal <= 1.1); first report / 0.9 s = %.3f (goal <= 1.5)\n",
                whole / 1000.0 / probes, firstReport / 1000.0 / 0.9);
  }

  // Also reached after a failed setup. The host stops first, since a living process keeps its
  // namespace, and the veth pair goes with that.
  host.terminate();
  if (!host.waitForFinished(5000)) host.kill();
  run({"ip", "netns", "del", hostNs});
  return ok ? 0 : 1;
}
