// Answers the I/O thread gives on its own: a plain read of the state document
// is answered there while nothing on this thread could have changed it. The
// tests block this thread in a raw exchange, so whatever answers then is the
// I/O thread; what it says must be what the route says, and never a document
// from before a change.

#include "host_test_support.h"
#include "raw_http.h"
#include "http_client.h"
#include "server_test_support.h"
#include "tvn_http_standing.h"

#include <QTemporaryDir>
#include <QTimer>

using tvn::Json;
using namespace tvn::test::server;
using namespace std::chrono_literals;

namespace {

bool oneAnswer(const QByteArray &bytes) { return !parseResponses(bytes).isEmpty(); }
bool oneHeadAnswer(const QByteArray &bytes) { return !parseResponses(bytes, {true}).isEmpty(); }

QByteArray request(const QByteArray &line, const QByteArray &fields = {}) {
  return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

// Lets the route answer `plain` (this thread running), then asks again with
// this thread blocked: the answer the I/O thread gave, or nothing when the
// route's answer no longer stood. A standing answer holds for a short while
// only, so a slow machine may need a few rounds.
struct Stood {
  RawExchange route, io;
};
Stood standingRound(quint16 port, const QByteArray &plain, const QByteArray &asked) {
  Stood s;
  const auto enough = [](const QByteArray &sent) { return sent.startsWith("HEAD ") ? oneHeadAnswer : oneAnswer; };
  for (int round = 0; round < 20; ++round) {
    tvn::http::endStandingAnswers();  // what answers next is the route
    s.route = rawExchangeServing(port, {{plain}}, 10s, enough(plain));
    s.io = rawExchange(INADDR_LOOPBACK, port, {{asked}}, 1s, enough(asked));
    if (!s.io.received.isEmpty()) return s;
    QTest::qWait(0);  // the unanswered request reaches the route, which lets its answer stand anew
  }
  return s;
}

}  // namespace

class StandingAnswersTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() { m_root.reset(); }

  // The transport alone: an answer stands while this thread handles nothing;
  // any event here, or an end asked for, makes the next request reach the
  // route again, and requests the answer does not take always reach it.
  void answerStandsUntilThisThreadHandlesAnything() {
    int handled = 0;
    TvnHostHttpServer server([&](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) {
      ++handled;
      reply->setHeader("X-Handled", QByteArray::number(handled));
      reply->send(QByteArray("doc"));
      tvnLetStand(*reply, [answer = TvnHttpAnswer{reply->status, reply->headers, QByteArray("doc")}](
                              const TvnHttpRequest &later) -> std::optional<TvnHttpAnswer> {
        if (later.path != QLatin1String("/doc")) return std::nullopt;
        return answer;
      });
    });
    server.bindShared(QHostAddress::LocalHost, 0);
    const QByteArray doc = request("GET /doc?t=2");
    const Stood stood = standingRound(server.boundPort(), doc, doc);
    QVERIFY(!stood.io.received.isEmpty());
    QCOMPARE(stood.io.received, stood.route.received);  // the very answer of the route, header for header
    QCOMPARE(stood.io.responses().value(0).header("X-Handled"), QByteArray::number(handled));

    auto reachesRoute = [&](const QByteArray &asked) {
      const int before = handled;
      const RawExchange answer = rawExchangeServing(server.boundPort(), {{asked}}, 10s, oneAnswer);
      return handled == before + 1 && answer.responses().value(0).header("X-Handled") == QByteArray::number(handled);
    };
    // Something for this thread to handle ends it...
    QVERIFY(!standingRound(server.boundPort(), doc, doc).io.received.isEmpty());
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents();
    QVERIFY(reachesRoute(doc));
    // ...as does an end asked for outside any event...
    QVERIFY(!standingRound(server.boundPort(), doc, doc).io.received.isEmpty());
    tvn::http::endStandingAnswers();
    QVERIFY(reachesRoute(doc));
    // ...and a request it does not take is the route's, standing or not.
    QVERIFY(!standingRound(server.boundPort(), doc, doc).io.received.isEmpty());
    QVERIFY(reachesRoute(request("GET /other")));
    // A closed server's answer no longer stands.
    server.closeForcibly();
    QVERIFY(rawExchange(INADDR_LOOPBACK, server.boundPort(), {{doc}}, 200ms, oneAnswer).received.isEmpty());
  }

  // Every kind of plain read gets from the I/O thread the bytes the route
  // writes for it: the plain document, 304 for the current tag, the full
  // document for a stale one, gzip, HEAD, and the other path of the route.
  void ioThreadAnswersWhatTheRouteAnswers() {
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"Anna"})")}, "a");
    const quint16 port = host->server()->fields().boundPort;
    const RawExchange tagged =
        rawExchangeServing(port, {{request("GET /api/state", "If-None-Match: \"old\"\r\n")}}, 10s, oneAnswer);
    const QByteArray etag = tagged.responses().value(0).header("ETag");
    QVERIFY(!etag.isEmpty());
    const QByteArray gzip = "Accept-Encoding: gzip, deflate\r\n";
    struct Case {
      const char *name;
      QByteArray asked;
      int status;
      bool head = false;
    };
    const QList<Case> cases = {
        {"plain", request("GET /api/state"), 200},
        {"cache-busting query", request("GET /api/state?t=12345&last_ts=1.5"), 200},
        {"teams path", request("GET /api/teams"), 200},
        {"current tag", request("GET /api/state", "If-None-Match: " + etag + "\r\n"), 304},
        {"weak current tag", request("GET /api/state", "If-None-Match: \"x\", W/" + etag + "\r\n"), 304},
        {"stale tag", request("GET /api/state", "If-None-Match: \"stale\"\r\n"), 200},
        {"gzip", request("GET /api/state", gzip), 200},
        {"gzip and current tag", request("GET /api/state", gzip + "If-None-Match: " + etag + "\r\n"), 304},
        {"head", request("HEAD /api/state"), 200, true},
        {"head gzip", request("HEAD /api/state", gzip), 200, true},
    };
    for (const Case &c : cases) {
      // The gzip form exists once a reader took it; before, such reads are the route's.
      const Stood stood = standingRound(port, c.asked, c.asked);
      QVERIFY2(!stood.io.received.isEmpty(), c.name);
      QVERIFY2(stood.io.received == stood.route.received, c.name);
      QCOMPARE(stood.io.responses({c.head}).value(0).status, c.status);
    }
    // Gzip inflates to the plain document.
    const Stood zipped = standingRound(port, request("GET /api/state", gzip), request("GET /api/state", gzip));
    const Stood plain = standingRound(port, request("GET /api/state"), request("GET /api/state"));
    QCOMPARE(zipped.io.responses().value(0).header("Content-Encoding"), QByteArray("gzip"));
    QCOMPARE(tvn::http::gunzip(zipped.io.responses().value(0).body), plain.io.responses().value(0).body);
    // A reader that asks for nothing more gets today's answer: no tag, no caching headers.
    QCOMPARE(plain.io.responses().value(0).header("ETag"), QByteArray());
    QCOMPARE(plain.io.responses().value(0).body,
             tvn::test::waitFor(host->server()->nativeStateDocument(QString())).joined());
  }

  // Reads that register a remote, ask for more, or change something always
  // reach the route, even while a plain read's answer stands.
  void otherRequestsReachTheRoute_data() {
    QTest::addColumn<QByteArray>("asked");
    QTest::newRow("client id") << request("GET /api/state?cid=r1");
    QTest::newRow("client name") << request("GET /api/state?cname=Anna");
    QTest::newRow("web remote") << request("GET /api/state?remote=1");
    QTest::newRow("stage link") << request("GET /api/state?stageLink=1");
    QTest::newRow("poll") << request("GET /api/poll");
    QTest::newRow("post") << QByteArray("POST /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");
    QTest::newRow("preflight") << request("OPTIONS /api/state");
  }
  void otherRequestsReachTheRoute() {
    QFETCH(QByteArray, asked);
    auto host = startedHost();
    const quint16 port = host->server()->fields().boundPort;
    const QByteArray plain = request("GET /api/state");
    QVERIFY(!standingRound(port, plain, plain).io.received.isEmpty());
    // While this thread is blocked only the I/O thread could answer: nothing comes.
    QVERIFY(rawExchange(INADDR_LOOPBACK, port, {{asked}}, 300ms, oneAnswer).received.isEmpty());
    QVERIFY(!rawExchangeServing(port, {{asked}}, 10s, oneAnswer).received.isEmpty());
  }

  // After any change, no plain read gets the document from before it: the I/O
  // thread answers with the new one or not at all. The changes are made as the
  // application makes them, also straight from this function, outside any event.
  void noPlainReadIsStaleAfterAChange_data() {
    QTest::addColumn<std::function<void(TenvaroDesktopPageState &)>>("change");
    QTest::addColumn<QByteArray>("shows");
    using Change = std::function<void(TenvaroDesktopPageState &)>;
    QTest::newRow("team edited") << Change([](TenvaroDesktopPageState &host) {
      host.flows()->replaceCurrentTeam(team(R"({"id":"a","name":"Anna Neu"})"));
    }) << QByteArray(R"("name":"Anna Neu")");
    QTest::newRow("library pushed") << Change([](TenvaroDesktopPageState &host) {
      const QString url = host.server()->loopbackBase() + "/api/push_state";
      QCOMPARE(http("POST", url, R"({"teams":[{"id":"c","name":"Carla"}],"currentId":"c"})").status, 200);
    }) << QByteArray(R"("name":"Carla")");
    QTest::newRow("remote registered") << Change([](TenvaroDesktopPageState &host) {
      http("GET", host.server()->loopbackBase() + "/api/state?cid=r1&cname=Rita");
    }) << QByteArray(R"("name":"Rita")");
    QTest::newRow("host renamed") << Change([](TenvaroDesktopPageState &host) {
      http("POST", host.server()->loopbackBase() + "/api/host_name", R"({"name":"Halle Neun"})");
    }) << QByteArray("Halle Neun");
    QTest::newRow("deck split") << Change([](TenvaroDesktopPageState &host) {
      host.server()->setRemoteDeckSplitMode(true);
    }) << QByteArray(R"("remoteDeckSplitMode":true)");
    QTest::newRow("state marked changed") << Change([](TenvaroDesktopPageState &host) {
      TvnTestAccess::playback(*host.playback()).mainPosition = std::chrono::seconds(42);
      host.server()->markNativeStateChanged();
    }) << QByteArray(R"("currentTime":42)");
    QTest::newRow("playback moved in an event") << Change([](TenvaroDesktopPageState &host) {
      QMetaObject::invokeMethod(
          host.playback(), [&host] { TvnTestAccess::playback(*host.playback()).mainPosition = std::chrono::seconds(17); },
          Qt::QueuedConnection);
      QCoreApplication::processEvents();
    }) << QByteArray(R"("currentTime":17)");
  }
  void noPlainReadIsStaleAfterAChange() {
    QFETCH(std::function<void(TenvaroDesktopPageState &)>, change);
    QFETCH(QByteArray, shows);
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"Anna"})")}, "a");
    const quint16 port = host->server()->fields().boundPort;
    const QByteArray get = request("GET /api/state");
    const Stood before = standingRound(port, get, get);
    QVERIFY(!before.io.received.isEmpty());
    QVERIFY(!before.io.responses().value(0).body.contains(shows));
    change(*host);
    const RawExchange during = rawExchange(INADDR_LOOPBACK, port, {{get}}, 300ms, oneAnswer);
    if (!during.received.isEmpty()) QVERIFY(during.responses().value(0).body.contains(shows));
    QTRY_VERIFY(rawExchangeServing(port, {{get}}, 10s, oneAnswer).responses().value(0).body.contains(shows));
  }
};

QObject *makeStandingAnswersTest() { return new StandingAnswersTest; }

#include "tst_standing_answers.moc"
