// Two real programs as hosts at 10.200.0.7 and .9 and the remote at .2, on
// a bridge in network namespaces of the test's own: the selection finds both
// by searching the remote's network, and a switch takes the remote offline
// at the old host at once and online at the new one.

#include "program_bridge.h"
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
using tvn::test::runCommand;
using tvn::test::spinUntil;
using namespace tvn::test::remote;

namespace {

// Whether `host` lists the remote `id`, and online.
std::optional<bool> listedOnline(const QString &host, const std::string &id) {
  // No value covers both a host that gives no answer and a list without this id. Callers compare
  // with == true or == false, so neither comparison holds in those cases and polling goes on.
  const auto remotes = tvn::test::getProgramJson(host, "/api/remotes");
  if (!remotes) return std::nullopt;
  for (const auto &row : remotes->value("remotes", tvn::Json::array()))
    if (row.value("id", std::string()) == id) return row.value("online", false);
  return std::nullopt;
}

}  // namespace

class RemoteSwitchProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void switchBetweenProgramsOnABridge() {
    QString unavailable;
    // The body reports through a returned string, because the QTest macros by default leave with a
    // bare return, which a function returning QString cannot have. Empty means passed, a leading
    // "SKIP " means the network could not be set up, and other text is the failure.
    const auto outcome = inOwnNetwork<QString>(unavailable, [&]() -> QString {
      QString failure;
      // Declared before hosts, so the programs end before the namespaces they run in.
      tvn::test::NamedNetworks namespaces;
      const QString suffix = QString::number(QCoreApplication::applicationPid());
      if (!runCommand({"ip", "link", "add", "tvdbr", "type", "bridge"}, failure) ||
          !runCommand({"ip", "addr", "add", "10.200.0.2/24", "dev", "tvdbr"}, failure) ||
          !runCommand({"ip", "link", "set", "tvdbr", "up"}, failure))
        return "SKIP " + failure;
      std::vector<std::unique_ptr<Program>> hosts;
      for (const auto &[n, name] : std::vector<std::pair<QString, QString>>{{"7", "Halle Nord"}, {"9", "Halle Süd"}}) {
        // The process id keeps the namespace names of simultaneous runs apart: process 4711 gets
        // tvd7-4711 and tvd9-4711.
        const QString ns = "tvd" + n + "-" + suffix;
        // If the name is already recorded, the namespace was made and a later step broke, which
        // counts as a failure; otherwise the test is skipped.
        if (!namespaces.addOnBridge("tvdbr", ns, "tvd" + n, "10.200.0." + n + "/24", failure))
          return namespaces.names.contains(ns) ? failure : "SKIP " + failure;
        hosts.push_back(std::make_unique<Program>(name));
        if (!tvn::test::startInNamespace(*hosts.back(), ns)) return "host " + n + " did not start";
      }
      for (const QString host : {"10.200.0.7", "10.200.0.9"})
        if (!spinUntil([&] { return bool(tvn::test::getProgramJson(host, "/api/state")); }, 60s))
          return host + " does not answer: " + QString::fromUtf8(hosts.front()->log().right(1500));

      RemoteRig rig;
      QPointer<TvnServerSelectionPageState> page;
      // Stands in for showing the page: it keeps a pointer for the test and stays suspended until
      // finished is emitted, so the selection counts as open until then. The QPointer turns null
      // if the page is deleted.
      rig.page->serverSelection()->setPageOpener([&page](TvnServerSelectionPageState *shown) -> QCoro::Task<> {
        page = shown;
        auto closing = qCoro(shown, &TvnServerSelectionPageState::finished);
        co_await closing;
      });
      tvn::startDetached(rig.flows().connect(QStringLiteral("10.200.0.7")));
      if (!spinUntil([&] { return listedOnline("10.200.0.7", "linux-test") == true; }, 20s))
        return QStringLiteral("the remote is not online at .7");

      if (!spinUntil([&] { return rig.connection().connected(); }, 10s))
        return "not connected: " + rig.connection().connectionErrorText();
      tvn::startDetached(rig.flows().openServerSelection());
      // Reads the page afresh on each poll, the current host first, so the comparison below also
      // checks the order.
      auto listed = [&] {
        QStringList names;
        if (!page) return names;
        names << page->currentEntry().value("subtitle").toString();
        for (const QVariant &entry : page->otherEntries()) names << entry.toMap().value("subtitle").toString();
        return names;
      };
      const QStringList both{"Verbunden · 10.200.0.7:8000", "Erreichbar · 10.200.0.9:8000"};
      if (!spinUntil([&] { return listed() == both; }, 30s)) return "listed: " + listed().join(", ");
      // The page is not null here, since listed() could not have equalled both without it.
      page->choose(QStringLiteral("http://10.200.0.9:8000"));
      if (!spinUntil([&] { return rig.connection().serverAddress() == "http://10.200.0.9:8000"; }, 10s))
        return QStringLiteral("no switch");
      // The row must still exist and say offline; a vanished row gives no value and does not
      // match.
      if (!spinUntil([&] { return listedOnline("10.200.0.7", "linux-test") == false; }, 3s))
        return QStringLiteral("still online at .7");
      if (!spinUntil([&] { return listedOnline("10.200.0.9", "linux-test") == true; }, 5s))
        return QStringLiteral("not online at .9");
      // The search ends with the page: nothing is left probing.
      if (!spinUntil([&] { return !rig.page->serverSelection()->open(); }, 5s)) return QStringLiteral("selection still open");
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    // Cuts off the five characters of "SKIP ", leaving the reason.
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

// The object has no parent, so the caller has to delete it.
QObject *makeRemoteSwitchProgramTest() { return new RemoteSwitchProgramTest; }

#include "tst_remote_switch_program.moc"
