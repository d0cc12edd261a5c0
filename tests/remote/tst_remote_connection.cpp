// The remote's identity, its connection to a host and its heartbeat, against
// stand-in hosts on loopback, with the name dialog answered through the
// dialog host as a user would.

#include "dialog_test_support.h"
#include "remote_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;

namespace {

QByteArray state(const Json &doc) { return tvn::jsonToBytes(doc); }

// A connect started without waiting, whose end the test can wait for.
struct Running {
  bool done = false;
};
std::shared_ptr<Running> startConnect(RemoteRig &rig, const QString &text) {
  auto running = std::make_shared<Running>();
  auto run = [](TvnRemoteFlows *flows, QString text, std::shared_ptr<Running> r) -> QCoro::Task<> {
    auto connecting = flows->connect(text);
    co_await connecting;
    r->done = true;
  };
  tvn::startDetached(run(&rig.flows(), text, running));
  return running;
}

int countOf(const StandInHost &host, const QByteArray &prefix) {
  int n = 0;
  for (const auto &r : host.received) n += r.target.startsWith(prefix);
  return n;
}

}  // namespace

class RemoteConnectionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<tvn::test::QmlWindow> m_window;
  QQuickWindow *window() { return &m_window->view(); }

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
  }
  void cleanup() {
    while (QObject *left = TvnDialogHost::instance().topDialog()) {
      QMetaObject::invokeMethod(left, "close");
      QTRY_VERIFY(TvnDialogHost::instance().topDialog() != left);
    }
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
  }

  void normalizeServerUri_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // "" = none
    QTest::newRow("bare IPv4") << "192.168.1.20" << "http://192.168.1.20:8000";
    QTest::newRow("port 80 kept") << "http://10.0.0.2:80" << "http://10.0.0.2:80";
    QTest::newRow("port 443 kept") << "https://host.local:443" << "https://host.local:443";
    QTest::newRow("path and query dropped") << "http://10.0.0.2:8000/remote?x=1#top" << "http://10.0.0.2:8000";
    QTest::newRow("spaces removed") << " 10.0.0.2 : 8000 " << "http://10.0.0.2:8000";
    QTest::newRow("https 9443 with a path") << "https://host.local:9443/remote/x?y=1" << "https://host.local:9443";
    // Unlike the selection page's rule, another scheme is not refused: the
    // text only gets "http://" in front.
    QTest::newRow("ftp prefixed") << "ftp://10.0.0.2" << "http://ftp:8000";
    QTest::newRow("a bare port") << ":8000" << "";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("no host") << "http://:8000" << "";
  }
  void normalizeServerUri() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const auto uri = TvnRemoteConnection::normalizeServerUri(text);
    QCOMPARE(uri ? TvnRemoteConnection::addressText(*uri) : QString(), stored);
  }

  // The id is made once ("linux-" and the time in base 36) and kept; the
  // legacy name is removed; a name with blanks is used trimmed; the
  // extra-tracks flag and the device selection are read; a stored host is
  // connected to by itself, a blank one is not.
  void startAndIdentity() {
    auto store = std::make_shared<TvnMemoryPreferenceStore>();
    store->setString("tvn_remote_name", "Android Remote");
    store->setStringList("tvn_remote_standalone_team_ids", {" a ", "b", ""});
    store->setBool("tvn_extra_tracks_expanded_v1", false);
    store->setString("tvn_remote_last_server_url", "  ");
    QString firstId;
    {
      RemoteRig rig(store);
      tvn::runToEnd(rig.flows().initRemoteIdentity());
      firstId = rig.connection().remoteId();
      QVERIFY2(QRegularExpression("^linux-[0-9a-z]{8}$").match(firstId).hasMatch(), qPrintable(firstId));
      QCOMPARE(store->getString("tvn_remote_id"), std::optional<QString>(firstId));
      QCOMPARE(rig.connection().remoteName(), QString());
      QVERIFY(!store->contains("tvn_remote_name"));
      QCOMPARE(rig.standalone().standaloneTeamIds(), std::optional<QSet<QString>>(QSet<QString>{"a", "b"}));
      QVERIFY(!rig.page->screens()->extraTracksExpanded());
      QVERIFY(!rig.connection().hostSet());
      QVERIFY(!TvnDialogHost::instance().dialogOpen());
    }
    StandInHost host;
    host.answerAlways(StandInHost::json(state({{"teams", Json::array()}})));
    store->setString("tvn_remote_name", "  Anna  ");
    store->setString("tvn_remote_last_server_url", TvnRemoteConnection::addressText(host.url()));
    RemoteRig rig(store);
    rig.clock->advanceMs(3600 * 1000);
    tvn::runToEnd(rig.flows().initRemoteIdentity());
    QCOMPARE(rig.connection().remoteId(), firstId);
    QCOMPARE(rig.connection().remoteName(), QStringLiteral("Anna"));
    QTRY_VERIFY(rig.connection().connected());
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
    const QUrlQuery query(QUrl(QString::fromUtf8(host.received.first().target)));
    QCOMPARE(query.queryItemValue("cname"), QStringLiteral("Anna"));
  }

  // Without a name the dialog asks: blanks make "Speichern" do nothing, a tap
  // outside keeps it open, "Abbrechen" stops the connection with "Remote-Name
  // fehlt" and stores nothing; a typed name is stored and used.
  void nameDialog() {
    StandInHost host;
    host.answerAlways(StandInHost::json(state({{"teams", Json::array()}})));
    RemoteRig rig;
    rig.connection().setIdentity("linux-test", "");
    auto cancelled = startConnect(rig, host.url().toString());
    QQuickItem *save = nullptr;
    QTRY_VERIFY((save = tvn::test::shownItem(window(), "remote-name-save")));
    QQuickItem *field = tvn::test::shownItem(window(), "remote-name-field");
    QTRY_VERIFY(field->hasActiveFocus());
    tvn::test::typeText(window(), "   ");
    tvn::test::clickItem(window(), save);
    QTest::keyClick(window(), Qt::Key_Return);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::qWait(100);  // nothing to wait for when the dialog rightly stays
    QVERIFY(TvnDialogHost::instance().dialogOpen());
    tvn::test::clickItem(window(), tvn::test::shownItem(window(), "remote-name-cancel"));
    QTRY_VERIFY(cancelled->done);
    QCOMPARE(rig.connection().connectionErrorText(), QStringLiteral("Remote-Name fehlt"));
    QVERIFY(!rig.preferences->contains("tvn_remote_name"));
    QVERIFY(!rig.preferences->contains("tvn_remote_last_server_url"));
    QVERIFY(!rig.connection().hostSet());
    QVERIFY(host.received.isEmpty());

    auto named = startConnect(rig, host.url().toString());
    QTRY_VERIFY((field = tvn::test::shownItem(window(), "remote-name-field")));
    QTRY_VERIFY(field->hasActiveFocus());
    tvn::test::typeText(window(), " Tablet Trainer 1 ");
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(named->done);
    QCOMPARE(rig.preferences->getString("tvn_remote_name"), std::optional<QString>("Tablet Trainer 1"));
    QCOMPARE(rig.connection().remoteName(), QStringLiteral("Tablet Trainer 1"));
    QVERIFY(rig.connection().connected());
  }

  // An address that does not normalise changes nothing but the error.
  void invalidAddress() {
    RemoteRig rig;
    tvn::runToEnd(rig.flows().connect("http:// :8000/x"));
    QCOMPARE(rig.connection().connectionErrorText(), QStringLiteral("Serveradresse ungültig"));
    QVERIFY(!rig.connection().hostSet());
    QVERIFY(!rig.preferences->contains("tvn_remote_last_server_url"));
  }

  // A disconnect while the first poll runs: no team fetch, no offers; the
  // mirror is emptied, the address kept, the host told.
  void disconnectDuringFirstPoll() {
    StandInHost host;
    QPointer<QTcpSocket> held;
    host.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/state?") && !request.target.contains("heartbeat=1")) held = socket;
      else StandInHost::json("{}", request.target.startsWith("/api/state") ? 200 : 204)(socket, request);
    });
    RemoteRig rig;
    rig.mirror().applyState(Json{{"teams", {{{"id", "a"}}}}, {"currentId", "a"}}, 0);
    QSignalSpy offers(&rig.standalone(), &TvnRemoteStandalone::connectedTransfersDue);
    auto connecting = startConnect(rig, host.url().toString());
    QTRY_VERIFY(held);
    tvn::runToEnd(rig.flows().disconnectRemote());
    QCOMPARE(countOf(host, "/api/remote_disconnect"), 1);
    const auto notice = *std::find_if(host.received.begin(), host.received.end(), [](const auto &r) {
      return r.target == "/api/remote_disconnect";
    });
    QCOMPARE(notice.body, QByteArray(R"({"cid":"linux-test","cname":"Tablet 1","native":true})"));
    StandInHost::json(state({{"teams", {{{"id", "b"}}}}}))(held, {});
    QTRY_VERIFY(connecting->done);
    QCOMPARE(countOf(host, "/api/teams"), 0);
    QCOMPARE(offers.count(), 0);
    QVERIFY(!rig.connection().hostSet());
    QVERIFY(rig.mirror().teams().empty());
    QCOMPARE(rig.connection().serverAddressText(), TvnRemoteConnection::addressText(host.url()));
    QCOMPARE(rig.preferences->getString("tvn_remote_last_server_url"),
             std::optional<QString>(TvnRemoteConnection::addressText(host.url())));
    QVERIFY(!rig.heartbeatTimer().active());
    QVERIFY(!rig.pollTimer().active());
  }

  // Heartbeat: a 404 changes nothing, a 204 counts and connects; a tick while
  // one is in flight is skipped; the query keys are in their order.
  void heartbeat() {
    StandInHost host;
    QPointer<QTcpSocket> held;
    host.answerNext(StandInHost::json("{}", 404));
    host.answerNext(StandInHost::json("", 204));
    host.answerNext([&](QTcpSocket *socket, const StandInHost::Received &) { held = socket; });
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    rig.connection().startHeartbeat();
    QVERIFY(rig.heartbeatTimer().active());
    QCOMPARE(rig.heartbeatTimer().delay, 1000ms);
    QTRY_VERIFY(!rig.connection().heartbeatInFlight());
    QCOMPARE(rig.connection().heartbeatCount(), 0);
    QVERIFY(!rig.connection().connected());
    QStringList keys;
    for (const auto &item : QUrlQuery(QUrl(QString::fromUtf8(host.received[0].target))).queryItems()) keys << item.first;
    QCOMPARE(keys, QStringList({"t", "heartbeat", "cid", "cname", "native"}));

    rig.heartbeatTimer().fire();
    QTRY_COMPARE(rig.connection().heartbeatCount(), 1);
    QVERIFY(rig.connection().connected());
    QVERIFY(rig.heartbeatTimer().active());

    rig.heartbeatTimer().fire();
    QTRY_VERIFY(held);
    rig.heartbeatTimer().fire();  // one is in flight: skipped
    QTest::qWait(50);  // a request that rightly is not sent gives nothing to wait for
    QCOMPARE(host.received.size(), 3);
    StandInHost::json("{}")(held, {});
    QTRY_COMPARE(rig.connection().heartbeatCount(), 2);
    QTRY_VERIFY(!rig.connection().heartbeatInFlight());
  }

  // The heartbeat asks with the tag of the document applied last and takes
  // gzip: a host whose document has not changed answers 304 and sends no
  // document, and that counts as answered. Before any document was applied
  // it asks without a tag.
  void heartbeatAsksWithTheAppliedTag() {
    StandInHost host;
    host.answerNext(StandInHost::json("", 204));
    host.answerNext(StandInHost::json(StandInHost::stateWith(), 200, "ETag: \"v1\"\r\n"));
    host.answerAlways(StandInHost::json("", 304, "ETag: \"v1\"\r\n"));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    rig.connection().startHeartbeat();
    QTRY_COMPARE(rig.connection().heartbeatCount(), 1);
    QVERIFY(!host.received[0].headers.contains("if-none-match"));
    QTRY_VERIFY(!rig.connection().heartbeatInFlight());
    rig.poll();
    QCOMPARE(rig.connection().stateEtag(), std::optional<QByteArray>("\"v1\""));

    rig.heartbeatTimer().fire();
    QTRY_COMPARE(rig.connection().heartbeatCount(), 2);
    const auto &beat = host.received.last();
    QVERIFY(beat.target.contains("heartbeat=1"));
    QCOMPARE(beat.headers.value("if-none-match"), QByteArray("\"v1\""));
    QVERIFY(beat.headers.value("accept-encoding").contains("gzip"));
    QVERIFY(rig.connection().connected());
  }

  // A reconnect to the same host keeps the generation, so answers on their
  // way count; a connect to another host while the first hangs starts a new
  // one: the first host's late answer and its failure never reach the new
  // host's mirror.
  void connectGenerations() {
    StandInHost a;
    QList<QPointer<QTcpSocket>> heldA;
    a.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &) { heldA << socket; });
    StandInHost b;
    b.answerAlways(StandInHost::json(state({{"teams", {{{"id", "b1"}}}}, {"hostName", "B"}})));
    RemoteRig rig;
    auto first = startConnect(rig, a.url().toString());
    QTRY_COMPARE(heldA.size(), 2);  // heartbeat and first poll
    const int generation = rig.connection().connectionGeneration();
    auto again = startConnect(rig, a.url().toString());
    QTRY_VERIFY(a.received.size() >= 2);
    QCOMPARE(rig.connection().connectionGeneration(), generation);
    QVERIFY(rig.connection().pollInFlight());

    auto second = startConnect(rig, b.url().toString());
    QTRY_VERIFY(second->done);
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("B"));
    QVERIFY(rig.connection().connectionGeneration() > generation);
    for (const auto &socket : heldA)
      if (socket) StandInHost::json(state({{"teams", {{{"id", "a1"}}}}, {"hostName", "A"}}))(socket, {});
    QTRY_VERIFY(first->done);
    QTRY_VERIFY(again->done);
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("B"));
    QCOMPARE(rig.mirror().teams().front()->id, QStringLiteral("b1"));
    QCOMPARE(rig.connection().connectionErrorText(), QString());
    QVERIFY(rig.connection().connected());
  }

  // The clock ticks each second while the page is shown and stops with it;
  // the page's end tells the host even though the page is gone at once.
  void pageEnd() {
    StandInHost host;
    host.answerAlways(StandInHost::json("{}"));
    auto rig = std::make_unique<RemoteRig>();
    QSignalSpy ticks(rig->page->screens(), &TvnRemoteScreens::clockNowChanged);
    QCOMPARE(rig->clockTimer().delay, 1000ms);
    rig->clockTimer().fire();
    QCOMPARE(ticks.count(), 1);
    rig->connection().switchServer(host.url());
    rig->page->dispose();
    QVERIFY(!rig->clockTimer().active());
    QVERIFY(!rig->heartbeatTimer().active());
    rig.reset();
    QTRY_COMPARE(countOf(host, "/api/remote_disconnect"), 1);
  }
};

QObject *makeRemoteConnectionTest() { return new RemoteConnectionTest; }

#include "tst_remote_connection.moc"
