// The three peer hosts again, this time joined by a switch of the test's own
// (tvn-lossy-switch over TAP devices) that loses 10 % of the frames between
// them, sends 1 % twice and holds each back for 20 ± 15 ms. Renames made on
// the hosts in turn must all arrive, quickly; a cut renamed on two hosts at
// once must end the same everywhere; and every outbox must empty. The test's
// own port on the switch is left undisturbed, so its polling measures the
// hosts rather than its own losses.

#include "lossy_network.h"

#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using tvn::test::cutNames;
using tvn::test::peerHostAddress;
using tvn::test::percentile;
using tvn::test::Program;
using tvn::test::spinSlowly;

namespace {

using Clock = std::chrono::steady_clock;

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
      tvn::test::LossyPeerNetwork lossy;
      if (QString failure = lossy.start(seed, "tvl"); !failure.isEmpty()) return failure;
      auto &hosts = lossy.hosts;
      auto &network = lossy.network;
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
        const tvn::test::Applied applied = tvn::test::appliedEvents(*h);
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
