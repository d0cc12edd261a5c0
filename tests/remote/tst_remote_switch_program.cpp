// Two real programs as hosts at 10.200.0.7 and .9 and the remote at .2, on
// a bridge in network namespaces of the test's own: the selection finds both
// by searching the remote's network, and a switch takes the remote offline
// at the old host at once and online at the new one.

#include "program_process.h"
#include "remote_test_support.h"
#include "server_selection_page.h"
#include "tvn_async.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;
using tvn::test::inOwnNetwork;
using tvn::test::Program;
using namespace tvn::test::remote;

namespace {

bool run(const QStringList &command, QString &failure) {
  QProcess p;
  p.start(command.first(), command.mid(1));
  if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
  failure = command.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
  return false;
}

// Whether `host` lists the remote `id`, and online.
std::optional<bool> listedOnline(const QString &host, const std::string &id) {
  const auto remotes = tvn::test::getProgramJson(host, "/api/remotes");
  if (!remotes) return std::nullopt;
  for (const auto &row : remotes->value("remotes", tvn::Json::array()))
    if (row.value("id", std::string()) == id) return row.value("online", false);
  return std::nullopt;
}

// Runs this thread's events until `condition` holds or the time is up.
bool spin(const std::function<bool()> &condition, std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Named namespaces for the hosts, removed with the scenario.
struct HostNamespaces {
  QStringList names;
  ~HostNamespaces() {
    QString ignored;
    for (const QString &name : names) run({"ip", "netns", "del", name}, ignored);
  }
};

}  // namespace

class RemoteSwitchProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void switchBetweenProgramsOnABridge() {
    QString unavailable;
    const auto outcome = inOwnNetwork<QString>(unavailable, [&]() -> QString {
      QString failure;
      HostNamespaces namespaces;
      const QString suffix = QString::number(QCoreApplication::applicationPid());
      if (!run({"ip", "link", "add", "tvdbr", "type", "bridge"}, failure) ||
          !run({"ip", "addr", "add", "10.200.0.2/24", "dev", "tvdbr"}, failure) ||
          !run({"ip", "link", "set", "tvdbr", "up"}, failure))
        return "SKIP " + failure;
      std::vector<std::unique_ptr<Program>> hosts;
      for (const auto &[n, name] : std::vector<std::pair<QString, QString>>{{"7", "Halle Nord"}, {"9", "Halle Süd"}}) {
        const QString ns = "tvd" + n + "-" + suffix;
        const QStringList inNs{"ip", "netns", "exec", ns};
        if (!run({"ip", "netns", "add", ns}, failure)) return "SKIP " + failure;
        namespaces.names << ns;
        if (!run({"ip", "link", "add", "tvd" + n, "type", "veth", "peer", "name", "tvdp" + n}, failure) ||
            !run({"ip", "link", "set", "tvdp" + n, "netns", ns}, failure) ||
            !run({"ip", "link", "set", "tvd" + n, "master", "tvdbr", "up"}, failure) ||
            !run(inNs + QStringList{"ip", "link", "set", "lo", "up"}, failure) ||
            !run(inNs + QStringList{"ip", "addr", "add", "10.200.0." + n + "/24", "dev", "tvdp" + n}, failure) ||
            !run(inNs + QStringList{"ip", "link", "set", "tvdp" + n, "up"}, failure))
          return failure;
        // The program forks from a thread that entered the host's namespace.
        hosts.push_back(std::make_unique<Program>(name));
        bool started = false;
        std::thread([&] {
          const int fd = ::open(("/run/netns/" + ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
          started = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0 && hosts.back()->start();
          if (fd >= 0) ::close(fd);
        }).join();
        if (!started) return "host " + n + " did not start";
      }
      for (const QString host : {"10.200.0.7", "10.200.0.9"})
        if (!spin([&] { return bool(tvn::test::getProgramJson(host, "/api/state")); }, 60s))
          return host + " does not answer: " + QString::fromUtf8(hosts.front()->log().right(1500));

      RemoteRig rig;
      QPointer<TvnServerSelectionPageState> page;
      rig.page->serverSelection()->setPageOpener([&page](TvnServerSelectionPageState *shown) -> QCoro::Task<> {
        page = shown;
        auto closing = qCoro(shown, &TvnServerSelectionPageState::finished);
        co_await closing;
      });
      tvn::startDetached(rig.flows().connect(QStringLiteral("10.200.0.7")));
      if (!spin([&] { return listedOnline("10.200.0.7", "linux-test") == true; }, 20s))
        return QStringLiteral("the remote is not online at .7");

      if (!spin([&] { return rig.connection().connected(); }, 10s))
        return "not connected: " + rig.connection().connectionErrorText();
      tvn::startDetached(rig.flows().openServerSelection());
      auto listed = [&] {
        QStringList names;
        if (!page) return names;
        names << page->currentEntry().value("subtitle").toString();
        for (const QVariant &entry : page->otherEntries()) names << entry.toMap().value("subtitle").toString();
        return names;
      };
      const QStringList both{"Verbunden · 10.200.0.7:8000", "Erreichbar · 10.200.0.9:8000"};
      if (!spin([&] { return listed() == both; }, 30s)) return "listed: " + listed().join(", ");
      page->choose(QStringLiteral("http://10.200.0.9:8000"));
      if (!spin([&] { return rig.connection().serverAddress() == "http://10.200.0.9:8000"; }, 10s))
        return QStringLiteral("no switch");
      if (!spin([&] { return listedOnline("10.200.0.7", "linux-test") == false; }, 3s))
        return QStringLiteral("still online at .7");
      if (!spin([&] { return listedOnline("10.200.0.9", "linux-test") == true; }, 5s))
        return QStringLiteral("not online at .9");
      // The search ends with the page: nothing is left probing.
      if (!spin([&] { return !rig.page->serverSelection()->open(); }, 5s)) return QStringLiteral("selection still open");
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

QObject *makeRemoteSwitchProgramTest() { return new RemoteSwitchProgramTest; }

#include "tst_remote_switch_program.moc"
