// Start, stop and F5 restart of the host's server, the change markers across
// them, a port held by another program, and a second server of this process
// joining the first.

#include "host_test_support.h"
#include "raw_http.h"
#include "server_test_support.h"
#include "tvn_clock.h"
#include "tvn_paths.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <map>

using tvn::Json;
using namespace tvn::test::server;

namespace {
// Sockets of this network namespace listening on 127.0.0.1:`port`.
int listeningSockets(quint16 port) {
  QFile table("/proc/net/tcp");
  if (!table.open(QIODevice::ReadOnly)) return -1;
  const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  int count = 0;
  for (const QByteArray &line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") ++count;  // 0A: LISTEN
  }
  return count;
}
}  // namespace

class ServerLifecycleTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
  }

  void startStopAndRestart() {
    auto host = startedHost();
    const auto &f = host->server()->fields();
    QVERIFY(f.serverRunning && !f.serverStarting);
    QCOMPARE(logMessages(*host), QStringList({"Starte nativen Norv-Server...",
                                              "Nativer Norv-Server läuft auf " + f.serverUrl}));
    // The first start sets both markers to one value; nothing later moves them.
    const auto serverTs = f.lastServerTs;
    QVERIFY(serverTs && *serverTs > 1.6e9);
    QCOMPARE(f.lastTeamsTs, serverTs);

    // A start while running only reloads the host address.
    const int lines = host->log()->logLines().size();
    tvn::test::waitFor(host->server()->startServer());
    QCOMPARE(host->log()->logLines().size(), lines);

    // F5 while a start runs does nothing; the start finishes normally.
    TenvaroDesktopPageState other;
    TvnTestAccess::setEndpoint(*other.server(), QHostAddress::LocalHost, 0);
    auto starting = other.server()->startServer(true);
    QVERIFY(other.server()->fields().serverStarting);
    tvn::test::waitFor(other.server()->restartServerFromShortcut());
    tvn::test::waitFor(std::move(starting));
    QCOMPARE(logMessages(other).first(), QStringLiteral("Starte nativen Norv-Server automatisch..."));
    QVERIFY(!logMessages(other).contains("F5: Server wird neu gestartet..."));
    // A second start while the first runs returns at once and logs nothing.
    auto first = other.server()->startServer();
    tvn::test::waitFor(other.server()->startServer());
    tvn::test::waitFor(std::move(first));

    tvn::test::waitFor(host->server()->restartServerFromShortcut());
    QCOMPARE(logMessages(*host).mid(2),
             QStringList({"F5: Server wird neu gestartet...", "Stoppe nativen Norv-Server...",
                          "Starte nativen Norv-Server...", "Nativer Norv-Server läuft auf " + f.serverUrl}));
    QVERIFY(f.serverRunning);
    QCOMPARE(f.lastServerTs, serverTs);
    QCOMPARE(f.lastTeamsTs, serverTs);
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/ping").status, 200);

    tvn::test::waitFor(host->server()->stopServer());
    QVERIFY(!f.serverRunning && !f.server);
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/ping").status, 0);  // nothing answers
    tvn::test::waitFor(host->server()->stopServer());
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Server ist bereits gestoppt."));
  }

  void portTakenByAnotherProgram() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    auto host = startedHost(other.serverPort());
    QVERIFY(!host->server()->fields().serverRunning);
    QVERIFY(!host->server()->fields().server);
    QVERIFY(!host->server()->fields().serverStarting);
    QVERIFY2(logMessages(*host).last().startsWith("Nativer Server konnte nicht gestartet werden: "),
             qPrintable(logMessages(*host).last()));
    // The page keeps working without a server: a team edit still saves.
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    tvn::test::waitFor(host->server()->pushTeamsState());
    QVERIFY(QFile::exists(tvn::paths::localConfigFile()));
    // Once the port is free, a later start succeeds.
    other.close();
    tvn::test::waitFor(host->server()->startServer());
    QVERIFY(host->server()->fields().serverRunning);
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/ping").status, 200);
  }

  // A second server of this process on the same port joins the first: one
  // listening socket, new connections taken by both in turn; it stays open
  // while either server runs.
  void secondServerOfTheProcessJoins() {
    auto first = startedHost();
    const quint16 port = first->server()->fields().boundPort;
    auto second = startedHost(port);
    QVERIFY(second->server()->fields().serverRunning);
    QCOMPARE(listeningSockets(port), 1);
    TvnTestAccess::server(*first->server()).hostName = "Erster";
    TvnTestAccess::server(*second->server()).hostName = "Zweiter";
    auto namesAnswering = [&] {
      QSet<QString> names;
      for (int i = 0; i < 8; ++i) {
        const HttpResult r = http("GET", first->server()->loopbackBase() + "/api/host_name");
        if (r.status != 200) return QSet<QString>{"status " + QString::number(r.status)};
        names << tvn::qstr(r.json()["hostName"]);
      }
      return names;
    };
    QCOMPARE(namesAnswering(), (QSet<QString>{"Erster", "Zweiter"}));

    tvn::test::waitFor(first->server()->stopServer());
    QCOMPARE(listeningSockets(port), 1);
    QCOMPARE(namesAnswering(), QSet<QString>{"Zweiter"});
    tvn::test::waitFor(second->server()->stopServer());
    QCOMPARE(listeningSockets(port), 0);
    tvn::test::waitFor(first->server()->startServer());  // the port is free again at once
    QCOMPARE(namesAnswering(), QSet<QString>{"Erster"});
  }

  // An answer that is still being worked on when its connection or the whole
  // server goes away is dropped quietly.
  void answersOutliveTheirConnection() {
    // The two requests race to the server: each answer is found by its request.
    std::map<QString, std::shared_ptr<TvnHttpReply>> pending;
    auto server = std::make_unique<TvnHostHttpServer>([&pending](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
      pending[request.queryValue("n").value_or(QString())] = std::move(reply);
    });
    server->bindShared(QHostAddress::LocalHost, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/ping?n=").arg(server->boundPort());
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *first = manager.get(QNetworkRequest{QUrl(url + "1")});
    QNetworkReply *second = manager.get(QNetworkRequest{QUrl(url + "2")});
    QTRY_COMPARE(pending.size(), std::size_t(2));
    QCOMPARE(server->openConnections(), 2);
    first->abort();  // the client gives up
    QTRY_COMPARE(server->openConnections(), 1);  // and the server has seen it go
    pending.at("1")->send("{}");
    server->closeForcibly();
    server.reset();  // the host stops
    pending.at("2")->send("{}");
    QVERIFY(pending.at("1")->sent() && pending.at("2")->sent());
    pending.clear();
    QTRY_VERIFY(second->isFinished());
    QVERIFY(second->error() != QNetworkReply::NoError);
    delete first;
    delete second;
  }

  // An answer the transport cannot put on the wire makes its code throw on
  // the I/O thread (Beast refuses a header value of 64 KiB or more). That costs
  // the connection it was for: the process lives on and the next connection,
  // even a pipelined request behind the failed one, is answered as usual.
  void answerThatCannotBeFramedCostsOnlyItsConnection() {
    TvnHostHttpServer server([](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
      if (request.path == QLatin1String("/huge-header")) reply->setHeader("X-Huge", QByteArray(70000, 'h'));
      reply->send("{\"ok\":true}");
    });
    server.bindShared(QHostAddress::LocalHost, 0);
    const QByteArray huge = "GET /huge-header HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray ping = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int round = 0; round < 2; ++round) {
      const RawExchange failed = rawExchangeServing(server.boundPort(), {{huge + ping}}, std::chrono::seconds(10));
      QVERIFY(failed.connected);
      QVERIFY(failed.closed);
      QVERIFY2(failed.responses().isEmpty(), failed.received.left(200).constData());
      const RawExchange next = rawExchangeServing(server.boundPort(), {{ping}}, std::chrono::seconds(10),
                                                  [](const QByteArray &bytes) { return !parseResponses(bytes).isEmpty(); });
      QCOMPARE(next.responses().value(0).status, 200);
      QCOMPARE(next.responses().value(0).body, QByteArray("{\"ok\":true}"));
    }
    QTRY_COMPARE(server.openConnections(), 0);
  }

  // Requests whose route waits for ever (a command waiting for a person at
  // the host), more of them than the server has slots, from clients that leave
  // at once: each slot is freed as its client goes, the server goes on
  // answering, and the answers that come late go nowhere.
  void connectionsWhoseClientLeftAreReleasedWhileTheirRouteWaits() {
    std::vector<std::shared_ptr<TvnHttpReply>> waiting;
    TvnHostHttpServer server([&waiting](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
      if (request.path == QLatin1String("/api/ping")) return reply->send("{\"ok\":true}");
      waiting.push_back(std::move(reply));
    });
    server.bindShared(QHostAddress::LocalHost, 0);
    const QByteArray waits = "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
    const int clients = int(tvn::http::kMaxConnections) + 8;
    for (int i = 0; i < clients; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(server.boundPort());
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
      QCOMPARE(::send(fd, waits.constData(), size_t(waits.size()), MSG_NOSIGNAL), ssize_t(waits.size()));
      ::close(fd);
      if (i % 64 == 63) QTRY_COMPARE(server.openConnections(), 0);  // freed as the clients go
    }
    QTRY_COMPARE(int(waiting.size()), clients);
    QTRY_COMPARE(server.openConnections(), 0);
    const RawExchange ping = rawExchangeServing(server.boundPort(), {{"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}},
                                                std::chrono::seconds(10),
                                                [](const QByteArray &bytes) { return !parseResponses(bytes).isEmpty(); });
    QCOMPARE(ping.responses().value(0).status, 200);
    for (const auto &reply : waiting) reply->send("{\"ok\":true}");  // dropped
    waiting.clear();
    const RawExchange again = rawExchangeServing(server.boundPort(), {{"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}},
                                                 std::chrono::seconds(10),
                                                 [](const QByteArray &bytes) { return !parseResponses(bytes).isEmpty(); });
    QCOMPARE(again.responses().value(0).status, 200);
    QTRY_COMPARE(server.openConnections(), 0);
  }

  void pageEndClosesTheServer() {
    auto host = startedHost();
    const QString base = host->server()->loopbackBase();
    host.reset();
    QCOMPARE(http("GET", base + "/api/ping").status, 0);
  }
};

QObject *makeServerLifecycleTest() { return new ServerLifecycleTest; }

#include "tst_server_lifecycle.moc"
