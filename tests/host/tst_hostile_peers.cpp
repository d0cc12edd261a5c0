// A peer or a found device that answers as a hostile or broken one would: a
// head that never ends, thousands of header lines, one byte a second, a huge
// announced length, a 60 MB document, a close in the middle of the head. Each
// request ends within its deadline, closes its connection (nothing goes on
// reading), and the next request to the same peer works once it behaves.

#include "host_test_access.h"
#include "hostile_server.h"
#include "peer_discovery.h"
#include "peer_hosts.h"
#include "peer_state_read.h"
#include "tvn_async.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QTest>

using tvn::Json;
using tvn::test::HostileServer;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(HostileServer::Mode)

namespace {

QByteArray stateOf(const char *serverId) {
  return tvn::jsonToBytes(Json{{"serverKind", "norv-native"},
                               {"hostName", "Halle"},
                               {"stageLinkServerId", serverId},
                               {"teams", Json::array()}});
}

struct Fetched {
  std::optional<Json> state;
  QString error;
  qint64 ms = 0;
};

Fetched fetchState(TvnPeerSync &peers, const QUrl &base) {
  Fetched out;
  QElapsedTimer timer;
  timer.start();
  try {
    out.state = tvn::test::waitFor(peers.fetchStageLinkPeerState(base));
  } catch (const std::exception &e) {
    out.error = QString::fromUtf8(e.what());
  }
  out.ms = timer.elapsed();
  return out;
}

}  // namespace

class HostilePeersTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }

  void stateRequests_data() {
    QTest::addColumn<HostileServer::Mode>("mode");
    QTest::addColumn<QString>("failure");  // beginning of the failure; empty: the document arrives
    QTest::newRow("head never ends") << HostileServer::Mode::HeadNeverEnds
                                     << QStringLiteral("Zeitüberschreitung: keine Antwort von 127.0.0.3");
    QTest::newRow("10,000 header lines") << HostileServer::Mode::ManyHeaderLines << QStringLiteral("Antwortkopf zu groß");
    QTest::newRow("one byte a second") << HostileServer::Mode::OneBytePerSecond
                                       << QStringLiteral("Zeitüberschreitung: keine Antwort von 127.0.0.3");
    QTest::newRow("huge announced length") << HostileServer::Mode::HugeLength << QStringLiteral("Antwort zu groß");
    QTest::newRow("60 MB document") << HostileServer::Mode::BigDocument << QString();
    QTest::newRow("closes mid-head") << HostileServer::Mode::ClosesMidHead
                                     << QStringLiteral("Verbindung ohne Antwort geschlossen");
  }
  // The peer's state document as the heartbeat and the sync pass fetch it:
  // 4 s to connect and 6 s for the answer, at most.
  void stateRequests() {
    QFETCH(HostileServer::Mode, mode);
    QFETCH(QString, failure);
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    HostileServer peer(QHostAddress("127.0.0.3"), HostileServer::jsonAnswer(stateOf("tvn-good")));
    peer.mode = mode;
    if (mode == HostileServer::Mode::BigDocument)
      peer.bigAnswer = HostileServer::jsonAnswer(tvn::test::bigStateDocument(60'000'000, "Groß", "tvn-big"));

    const Fetched hostile = fetchState(*host->peerSync(), peer.url());
    QVERIFY2(hostile.ms < 10'000 + 2'000, qPrintable(QString::number(hostile.ms)));
    if (failure.isEmpty()) {
      QVERIFY2(hostile.state, qPrintable(hostile.error));
      QCOMPARE(tvn::jsonValueText((*hostile.state)["stageLinkServerId"]), QStringLiteral("tvn-big"));
      QVERIFY((*hostile.state)["teams"].size() > 10'000);
    } else {
      QVERIFY2(hostile.error.startsWith(failure), qPrintable(hostile.error));
    }
    // Nothing goes on reading what the peer sends.
    QTRY_COMPARE(peer.openConnections(), 0);

    peer.mode = HostileServer::Mode::Good;
    const Fetched next = fetchState(*host->peerSync(), peer.url());
    QVERIFY2(next.state, qPrintable(next.error));
    QCOMPARE(tvn::jsonValueText((*next.state)["stageLinkServerId"]), QStringLiteral("tvn-good"));
  }

  // A device that only answers the search probe: each probe ends within its
  // 350 ms + 650 ms and leaves no connection behind, pass after pass.
  void probesOfAHostileDevice() {
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    for (const HostileServer::Mode mode :
         {HostileServer::Mode::HeadNeverEnds, HostileServer::Mode::ManyHeaderLines,
          HostileServer::Mode::OneBytePerSecond, HostileServer::Mode::HugeLength}) {
      HostileServer device(QHostAddress("127.0.0.3"), HostileServer::jsonAnswer(stateOf("tvn-dev")));
      device.mode = mode;
      for (int pass = 0; pass < 2; ++pass) {
        QElapsedTimer timer;
        timer.start();
        const auto found = tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(device.url()));
        QVERIFY(!found);
        QVERIFY2(timer.elapsed() < 1000 + 1000, qPrintable(QString::number(timer.elapsed())));
        QTRY_COMPARE(device.openConnections(), 0);
      }
      device.mode = HostileServer::Mode::Good;
      const auto found = tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(device.url()));
      QVERIFY(found);
      QCOMPARE(found->stageLinkServerId, QStringLiteral("tvn-dev"));
    }
  }

  // What the heartbeat and a sync pass make of a peer's document on their
  // worker: the heartbeat its id and name only, the pass only the teams this
  // host holds (by trimmed id, later ones of an id too) and their songs, with
  // every other member as sent.
  void partsOfAStateDocument() {
    const QByteArray body = R"({"serverKind":"norv-native","hostName":"Halle","stageLinkServerId":" tvn-b ",
      "teams":[{"id":"a","name":"A"},{"id":" b ","name":"B"},7,{"id":"z","name":"Z"},{"id":"a","name":"A again"}],
      "teamsOrderedAt":5.5,"stageLinkSongs":[{"teamId":"a","slot":"main"},{"teamId":"z","slot":"main"},"x",
      {"teamId":" b ","slot":"main"}],"hostName":"Halle 2"})";
    const QString host = QStringLiteral("127.0.0.3");
    const tvn::peers::PeerStateHead head = tvn::peers::readPeerStateHead(body, host);
    QCOMPARE(head.serverId, QStringLiteral(" tvn-b "));
    QCOMPARE(head.hostName, QStringLiteral("Halle 2"));  // a later member of a name wins, as when built

    const QSet<QString> held{QStringLiteral("a"), QStringLiteral("b")};
    const Json part = tvn::peers::readPeerState(body, host, &held);
    const Json whole = tvn::peers::readPeerState(body, host, nullptr);
    QVERIFY(whole == *tvn::parseJson(QByteArrayView(body)));
    Json expected = whole;
    expected["teams"] = Json::array({whole["teams"][0], whole["teams"][1], whole["teams"][4]});
    expected["stageLinkSongs"] = Json::array({whole["stageLinkSongs"][0]});
    QVERIFY2(part == expected, tvn::jsonToBytes(part).constData());
    const QSet<QString> none;
    QVERIFY(tvn::peers::readPeerState(body, host, &none)["teams"] == Json::array());

    // Refused alike by every reader, with the texts of the state fetch.
    const struct {
      const char *row;
      int status;
      QByteArray body;
      QString failure;
    } refusals[] = {
        {"a list", 200, "[1,2]", "Ungueltige Stage-Link Antwort"},
        {"no JSON", 200, R"({"teams":[)", "Ungueltige Stage-Link Antwort"},
        {"no UTF-8", 200, "{\"hostName\":\"\xff\"}", tvn::peers::invalidUtf8Message(host)},
        {"an error status", 500, "kaputt", "HTTP 500: kaputt"},
    };
    for (const auto &refusal : refusals) {
      const std::function<void()> readers[] = {
          [&] { tvn::peers::readPeerStateHead(refusal.body, host); },
          [&] { tvn::peers::readPeerState(refusal.body, host, nullptr); },
          [&] { tvn::peers::readPeerState(refusal.body, host, &held); },
      };
      for (const auto &read : readers) {
        QString error;
        try {
          tvn::peers::checkPeerStateStatus(refusal.status, refusal.body, host);
          read();
        } catch (const tvn::peers::PeerRequestFailed &e) {
          error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error == refusal.failure, qPrintable(QString(refusal.row) + ": " + error));
      }
    }
  }

 private:
  std::unique_ptr<QTemporaryDir> m_root;
};

QObject *makeHostilePeersTest() { return new HostilePeersTest; }

#include "tst_hostile_peers.moc"
