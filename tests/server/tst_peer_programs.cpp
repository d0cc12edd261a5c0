// Three real programs as hosts at 198.18.0.2, .3 and .4, each in a network
// namespace of its own joined by veth pairs to a bridge in the test's own
// namespace. Each remembers the other two's server ids, so discovery pairs
// them without a question; a cut renamed on one then reaches the other two,
// also one that plays a cut (once it stops) and one that was stopped while
// it was sent.

#include "peer_hosts.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;
using tvn::test::cutNames;
using tvn::test::inOwnNetwork;
using tvn::test::Program;
using tvn::test::runCommand;

namespace {

bool spin(const std::function<bool()> &condition, std::chrono::milliseconds within) {
  return tvn::test::spinSlowly(condition, within);
}

bool command(const QString &host, const QByteArray &body) { return tvn::test::postCommand(host, body); }

}  // namespace

class PeerProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  void discoveryPairsRememberedHostsAndEditsTravel() {
    QString unavailable;
    const auto outcome = inOwnNetwork<QString>(unavailable, [&]() -> QString {
      QString failure;
      tvn::test::NamedNetworks namespaces;
      const QString suffix = QString::number(QCoreApplication::applicationPid());
      if (!runCommand({"ip", "link", "add", "tvpbr", "type", "bridge"}, failure) ||
          !runCommand({"ip", "link", "set", "tvpbr", "up"}, failure))
        return "SKIP " + failure;
      const QStringList &numbers = tvn::test::kPeerHostNumbers;
      std::vector<std::unique_ptr<Program>> hosts;
      for (const QString &n : numbers) {
        const QString ns = "tvp" + n + "-" + suffix;
        if (!namespaces.addOnBridge("tvpbr", ns, "tvp" + n, "198.18.0." + n + "/24", failure))
          return namespaces.names.contains(ns) ? failure : "SKIP " + failure;
        hosts.push_back(tvn::test::makePeerHost(n));
        Program &program = *hosts.back();
        if (!tvn::test::startInNamespace(program, ns)) return "host " + n + " did not start";
      }
      // The bridge's side has an address too, so the test reaches the hosts.
      if (!runCommand({"ip", "addr", "add", "198.18.0.1/24", "dev", "tvpbr"}, failure)) return failure;

      // Each finds the other two by searching its network, and connects
      // without asking.
      if (!spin([&] { return tvn::test::pairedEverywhere(hosts); }, 90s))
        return "not paired within 90 s:\n" + tvn::test::logTails(hosts);
      for (const auto &h : hosts)
        if (h->log().contains("Stage-Link-Host gefunden") || h->log().contains("abgelehnt")) return "a host was asked";

      // A rename on .2 reaches .3 and .4.
      if (!command("198.18.0.2", R"({"action":"update_segment","teamId":"t1","index":0,"name":"Auftakt","cid":"coach"})"))
        return "the rename was refused";
      for (const QString host : {"198.18.0.3", "198.18.0.4"})
        if (!spin([&] { return cutNames(host).value(0) == "Auftakt"; }, 30s))
          return host + " shows " + cutNames(host).join(",") + "\n" + QString::fromUtf8(hosts[0]->log().right(2000));

      // .3 plays a cut: a rename on .2 waits there until the music stops.
      auto stateOf = [](const QString &host) { return tvn::test::getProgramJson(host, "/api/state").value_or(tvn::Json::object()); };
      if (!command("198.18.0.3", R"({"action":"play_cut","index":0,"cid":"coach"})") ||
          stateOf("198.18.0.3").value("mainPlaying", tvn::Json(false)) != tvn::Json(true))
        return "the cut does not play on .3";
      if (!command("198.18.0.2", R"({"action":"update_segment","teamId":"t1","index":1,"name":"Pyramide","cid":"coach"})"))
        return "the rename during playback was refused";
      if (!spin([&] { return cutNames("198.18.0.4").value(1) == "Pyramide"; }, 30s))
        return "198.18.0.4 shows " + cutNames("198.18.0.4").join(",");
      // .4 has it, so .3 has received it too: kept back while the cut plays.
      if (cutNames("198.18.0.3").value(1) != "Stunt" ||
          stateOf("198.18.0.3").value("mainPlaying", tvn::Json(false)) != tvn::Json(true))
        return "198.18.0.3 took the rename while playing: " + cutNames("198.18.0.3").join(",");
      if (!command("198.18.0.3", R"({"action":"stop_cut","cid":"coach"})")) return "stop refused";
      if (!spin([&] { return cutNames("198.18.0.3").value(1) == "Pyramide"; }, 30s))
        return "198.18.0.3 did not apply the rename once stopped: " + cutNames("198.18.0.3").join(",") + " active " +
               QString::fromUtf8(tvn::jsonToBytes(stateOf("198.18.0.3").value("activeSegment", tvn::Json()))) + " playing " +
               QString::fromUtf8(tvn::jsonToBytes(stateOf("198.18.0.3").value("mainPlaying", tvn::Json()))) + "\n" +
               QString::fromUtf8(hosts[1]->log().right(2500));

      // .4 stops answering (SIGSTOP): a rename on .3 reaches .2 at once, the
      // delivery to .4 fails with its retry time, and .4 has it once it runs again.
      struct Continued {
        pid_t pid;
        ~Continued() { ::kill(pid, SIGCONT); }
      } continued{hosts[2]->pid()};
      ::kill(hosts[2]->pid(), SIGSTOP);
      if (!command("198.18.0.3", R"({"action":"update_segment","teamId":"t1","index":1,"name":"Sprung","cid":"coach"})"))
        return "the second rename was refused";
      if (!spin([&] { return cutNames("198.18.0.2").value(1) == "Sprung"; }, 30s))
        return "198.18.0.2 shows " + cutNames("198.18.0.2").join(",");
      if (!spin([&] { return hosts[1]->log().contains("Stage-Link-Events zu 198.18.0.4 fehlgeschlagen; neuer Versuch in 12 s"); }, 40s))
        return "no failed delivery logged:\n" + QString::fromUtf8(hosts[1]->log().right(2000));
      ::kill(hosts[2]->pid(), SIGCONT);
      if (!spin([&] { return cutNames("198.18.0.4") == QStringList{"Auftakt", "Sprung"}; }, 60s))
        return "198.18.0.4 shows " + cutNames("198.18.0.4").join(",");
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

QObject *makePeerProgramsTest() { return new PeerProgramsTest; }

#include "tst_peer_programs.moc"
