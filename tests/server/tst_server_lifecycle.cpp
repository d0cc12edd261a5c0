// Start, stop and F5 restart of the host's server, the change markers across
// them, a port held by another program, and a second server of this process
// joining the first.

#include "host_test_support.h"
#include "server_test_support.h"
#include "tvn_clock.h"
#include "tvn_paths.h"

#include <QTcpServer>
#include <QTemporaryDir>

using tvn::Json;
using namespace tvn::test::server;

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
    QVERIFY(QFile::exists(TvnLocalStateStore::localConfigFile()));
    // Once the port is free, a later start succeeds.
    other.close();
    tvn::test::waitFor(host->server()->startServer());
    QVERIFY(host->server()->fields().serverRunning);
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/ping").status, 200);
  }

  // A second server of this process on the same port joins the first.
  void secondServerOfTheProcessJoins() {
    auto first = startedHost();
    auto second = startedHost(first->server()->fields().boundPort);
    QVERIFY(second->server()->fields().serverRunning);
    for (int i = 0; i < 8; ++i) QCOMPARE(http("GET", first->server()->loopbackBase() + "/api/ping").status, 200);
  }

  // An answer that is still being worked on when its connection or the whole
  // server goes away is dropped quietly.
  void answersOutliveTheirConnection() {
    std::vector<std::shared_ptr<TvnHttpReply>> pending;
    auto server = std::make_unique<TvnHostHttpServer>(
        [&pending](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) { pending.push_back(std::move(reply)); });
    server->bindShared(QHostAddress::LocalHost, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/ping").arg(server->boundPort());
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *first = manager.get(QNetworkRequest{QUrl(url)});
    QNetworkReply *second = manager.get(QNetworkRequest{QUrl(url)});
    QTRY_COMPARE(pending.size(), 2u);
    first->abort();  // the client gives up
    QTest::qWait(50);
    pending[0]->send("{}");
    server->closeForcibly();
    server.reset();  // the host stops
    pending[1]->send("{}");
    QVERIFY(pending[0]->sent() && pending[1]->sent());
    pending.clear();
    QTRY_VERIFY(second->isFinished());
    QVERIFY(second->error() != QNetworkReply::NoError);
    delete first;
    delete second;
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
