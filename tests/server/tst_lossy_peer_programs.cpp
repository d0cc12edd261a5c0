// The three peer hosts again, this time joined by a switch of the test's own
// (tvn-lossy-switch over TAP devices) that loses 10 % of the frames between
// them, sends 1 % twice and holds each back for 20 ± 15 ms. Renames made on
// the hosts in turn must all arrive, quickly; a cut renamed on two hosts at
// once must end the same everywhere; and every outbox must empty. The test's
// own port on the switch is left undisturbed, so its polling measures the
// hosts rather than its own losses.

#include "peer_hosts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using tvn::test::cutNames;
using tvn::test::peerHostAddress;
using tvn::test::Program;
using tvn::test::runCommand;
using tvn::test::spinSlowly;

namespace {

using Clock = std::chrono::steady_clock;

// The switch process; it takes its devices with it when it ends.
class LossySwitch {
 public:
  ~LossySwitch() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  bool start(const QStringList &arguments, QString &failure) {
    m_process.start(QStringLiteral(TVN_LOSSY_SWITCH), arguments);
    if (answer().trimmed() == "ready") return true;
    failure = "the switch did not start: " + QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
  }
  // Sends one control line; returns the switch's answer with its counters.
  QString tell(const QByteArray &line) {
    m_process.write(line + "\n");
    return QString::fromUtf8(answer()).trimmed();
  }

 private:
  QByteArray answer() {
    while (!m_process.canReadLine())
      if (!m_process.waitForReadyRead(10000)) return {};
    return m_process.readLine();
  }
  QProcess m_process;
};

QByteArray renameCommand(int index, const QString &name) {
  return R"({"action":"update_segment","teamId":"t1","index":)" + QByteArray::number(index) + R"(,"name":")" +
         name.toUtf8() + R"(","cid":"coach"})";
}

// The saved cut at `index` of team t1, or null.
tvn::Json savedCut(const Program &program, int index) {
  for (const auto &team : tvn::test::savedState(program).value("teams", tvn::Json::array()))
    if (team.value("id", tvn::Json("")) == "t1") {
      const auto cuts = team.value("segments", tvn::Json::array());
      if (index < int(cuts.size())) return cuts[index];
    }
  return nullptr;
}

// Ids of received events that the journal of `program` shows applied more
// than once: a batch sent again after its answer was lost must be
// acknowledged as a duplicate, not applied again.
struct Applied {
  int events = 0;
  QStringList twice;
};
Applied appliedEvents(const Program &program) {
  QHash<QString, int> applied;
  Applied result;
  const QDir folder(program.dataRoot() + "/data/vozad_idod_logs");
  for (const QString &name : folder.entryList({"*.jsonl"}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : file.readAll().split('\n')) {
      const auto entry = tvn::parseJson(QByteArrayView(line));
      if (!entry || !entry->is_object() || entry->value("direction", tvn::Json("")) != "in" ||
          entry->value("status", tvn::Json("")) != "applied")
        continue;
      const QString id = tvn::jsonValueText(entry->value("eventId", tvn::Json("")));
      ++result.events;
      if (++applied[id] == 2) result.twice << id;
    }
  }
  return result;
}

double percentile(std::vector<double> sorted, double share) {
  std::sort(sorted.begin(), sorted.end());
  const std::size_t at = std::min(sorted.size() - 1, std::size_t(share * double(sorted.size() - 1) + 0.5));
  return sorted[at];
}

}  // namespace

class LossyPeerProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  void editsArriveOverALossyNetwork() {
    constexpr int kRenames = 30;
    constexpr auto kDebounce = 900ms;
    const quint64 seed = qEnvironmentVariableIsSet("TVN_LOSSY_SEED") ? qEnvironmentVariable("TVN_LOSSY_SEED").toULongLong() : 53;
    std::vector<double> lateness;  // seconds beyond the delivery debounce, one per rename
    double drained = -1;
    QString counters;
    QStringList failedDeliveries;
    QString unavailable;
    const auto outcome = tvn::test::inOwnNetwork<QString>(unavailable, [&]() -> QString {
      QString failure;
      tvn::test::NamedNetworks namespaces;
      const QString suffix = QString::number(QCoreApplication::applicationPid());
      QStringList arguments{"--seed", QString::number(seed), "--port", "tvlobs", "--clean", "tvlobs"};
      for (const QString &n : tvn::test::kPeerHostNumbers) {
        const QString ns = "tvl" + n + "-" + suffix;
        if (!namespaces.add(ns, failure)) return namespaces.names.contains(ns) ? failure : "SKIP " + failure;
        arguments << "--port" << "tvl0@" + ns;
      }
      if (!QFileInfo::exists("/dev/net/tun")) return "SKIP no /dev/net/tun for the switch's devices";
      LossySwitch network;
      if (!network.start(arguments, failure)) return failure;
      if (!runCommand({"ip", "addr", "add", "198.18.0.1/24", "dev", "tvlobs"}, failure) ||
          !runCommand({"ip", "link", "set", "tvlobs", "up"}, failure))
        return failure;
      std::vector<std::unique_ptr<Program>> hosts;
      for (const QString &n : tvn::test::kPeerHostNumbers) {
        const QStringList inNs{"ip", "netns", "exec", "tvl" + n + "-" + suffix};
        if (!runCommand(inNs + QStringList{"ip", "addr", "add", peerHostAddress(n) + "/24", "dev", "tvl0"}, failure) ||
            !runCommand(inNs + QStringList{"ip", "link", "set", "tvl0", "up"}, failure))
          return failure;
        hosts.push_back(tvn::test::makePeerHost(n));
        if (!tvn::test::startInNamespace(*hosts.back(), "tvl" + n + "-" + suffix)) return "host " + n + " did not start";
      }
      // Pairing is not what is measured here: it happens before the
      // network turns bad.
      if (!spinSlowly([&] { return tvn::test::pairedEverywhere(hosts); }, 90s))
        return "not paired within 90 s:\n" + tvn::test::logTails(hosts);
      qInfo().noquote() << "switch seed" << seed << network.tell("on");

      // One rename at a time, on the three hosts in turn; the next waits
      // until both others show it, so no two renames of the cut race.
      for (int i = 0; i < kRenames; ++i) {
        const int sender = i % 3;
        const QString name = "Lauf " + QString::number(i + 1);
        const auto sent = Clock::now();
        if (!tvn::test::postCommand(peerHostAddress(tvn::test::kPeerHostNumbers[sender]), renameCommand(0, name)))
          return "rename " + name + " was refused";
        QList<QString> waiting;
        for (int k = 0; k < 3; ++k)
          if (k != sender) waiting << peerHostAddress(tvn::test::kPeerHostNumbers[k]);
        auto shown = sent;
        const bool arrived = spinSlowly([&] {
          waiting.removeIf([&](const QString &host) { return cutNames(host).value(0) == name; });
          shown = Clock::now();
          return waiting.isEmpty();
        }, 30s, 20ms);
        if (!arrived)
          return name + " from " + tvn::test::kPeerHostNumbers[sender] + " not shown within 30 s on " + waiting.join(", ") +
                 "\n" + tvn::test::logTails(hosts, 2500);
        lateness.push_back(std::chrono::duration<double>(shown - sent - kDebounce).count());
      }

      // The second cut renamed on .2 and .3 within one debounce: both keep
      // the fresher name under one merged revision, and so does .4.
      if (!tvn::test::postCommand(peerHostAddress("2"), renameCommand(1, "Zwei")) ||
          !tvn::test::postCommand(peerHostAddress("3"), renameCommand(1, "Drei")))
        return "a simultaneous rename was refused";
      auto settled = [&] {
        const tvn::Json first = savedCut(*hosts[0], 1);
        if (!first.is_object() || !tvn::qstr(first.value("revision", tvn::Json(""))).startsWith("resolved-")) return false;
        for (const auto &h : hosts) {
          const tvn::Json cut = savedCut(*h, 1);
          if (!cut.is_object() || cut.value("revision", tvn::Json("")) != first.value("revision", tvn::Json("")) ||
              cut.value("name", tvn::Json("")) != first.value("name", tvn::Json("")))
            return false;
        }
        return true;
      };
      if (!spinSlowly(settled, 90s)) {
        QString cuts;
        for (const auto &h : hosts) cuts += QString::fromUtf8(tvn::jsonToBytes(savedCut(*h, 1))) + "\n";
        return "the simultaneous renames did not settle:\n" + cuts + tvn::test::logTails(hosts, 2500);
      }
      const QString merged = tvn::qstr(savedCut(*hosts[0], 1).value("name", tvn::Json("")));
      if (merged != "Zwei" && merged != "Drei") return "the merged cut is named " + merged;
      for (const QString &n : tvn::test::kPeerHostNumbers)
        if (cutNames(peerHostAddress(n)).value(1) != merged) return "." + n + " shows " + cutNames(peerHostAddress(n)).join(",");

      // Every event reached every peer: the outboxes empty.
      const auto settledAt = Clock::now();
      auto outboxesEmpty = [&] {
        return std::all_of(hosts.begin(), hosts.end(), [](const auto &h) {
          const auto outbox = tvn::test::savedState(*h).value("stageLinkOutbox", tvn::Json(nullptr));
          return outbox.is_array() && outbox.empty();
        });
      };
      if (!spinSlowly(outboxesEmpty, 90s)) {
        QString left;
        for (const auto &h : hosts)
          left += QString::number(tvn::test::savedState(*h).value("stageLinkOutbox", tvn::Json::array()).size()) + " ";
        return "events left in the outboxes after 90 s: " + left + "\n" + tvn::test::logTails(hosts, 2500);
      }
      drained = std::chrono::duration<double>(Clock::now() - settledAt).count();
      for (const auto &h : hosts) {
        const Applied applied = appliedEvents(*h);
        // Some renames arrive by a sync pass before their event: that event
        // is then ignored, so fewer than all are journaled as applied.
        if (applied.events == 0) return "the journal shows no event applied";
        if (!applied.twice.isEmpty()) return "events applied twice: " + applied.twice.join(", ");
      }
      counters = network.tell("stats");
      for (const auto &h : hosts)
        for (const QByteArray &line : h->log().split('\n'))
          if (line.contains("Stage-Link-Events zu ")) failedDeliveries << QString::fromUtf8(line);
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));

    const double median = percentile(lateness, 0.5);
    qInfo().noquote() << QString("renames %1, beyond the %2 ms debounce: median %3 s, p90 %4 s, max %5 s; outboxes empty %6 s after settling; %7 failed deliveries; switch %8")
                             .arg(lateness.size())
                             .arg(kDebounce.count())
                             .arg(median, 0, 'f', 3)
                             .arg(percentile(lateness, 0.9), 0, 'f', 3)
                             .arg(*std::max_element(lateness.begin(), lateness.end()), 0, 'f', 3)
                             .arg(drained, 0, 'f', 1)
                             .arg(failedDeliveries.size())
                             .arg(counters);
    for (const QString &line : failedDeliveries) qInfo().noquote() << line;
    QVERIFY2(median <= 1.5, qPrintable(QString("median %1 s").arg(median)));
  }
};

QObject *makeLossyPeerProgramsTest() { return new LossyPeerProgramsTest; }

#include "tst_lossy_peer_programs.moc"
