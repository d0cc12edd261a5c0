// Remote access from the host's side: the QR address read back from the
// host's own server, the remote-access dialog with its open and stop actions,
// and the connected remotes with the master choice, on a real loopback server
// and the real page.

#include "host_page_fixture.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"

#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>

using tvn::Json;
using namespace tvn::test::server;
using tvn::test::host::HostPageFixture;

namespace {

// Items of an open dialog (a popup) by name, delegates included.
QQuickItem *findIn(QQuickItem *root, const QString &name) {
  // Null in gives null out, so callers may pass the content item of a dialog that has none yet.
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  // Walks the visual tree depth first, not the QObject tree: delegates hang under their visual
  // parent, where findChild may miss them. The first match wins and hidden items are found too, so
  // visibility needs shownItem.
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findIn(child, name)) return found;
  return nullptr;
}

// Answers only for the dialog on top. One that is open under another gives null, so waiting for a
// lower dialog by name also waits until the one above it has closed.
QObject *topDialog(const QString &objectName) {
  QObject *dialog = TvnDialogHost::instance().topDialog();
  return dialog && dialog->objectName() == objectName ? dialog : nullptr;
}

// Searches anew on each call and gives null while the dialog is not on top or the item does not
// exist yet. That lets QTRY macros poll it, and no pointer is kept across a reload that may
// replace the delegates. The item tree is entered through the contentItem property because a popup
// is no item itself.
QQuickItem *dialogItem(const QString &dialogName, const QString &name) {
  QObject *dialog = topDialog(dialogName);
  if (!dialog) return nullptr;
  return findIn(dialog->property("contentItem").value<QQuickItem *>(), name);
}

// A null item counts as not shown: the loop does not run and the last line gives false. Only the
// visible flags are looked at, so an item that is transparent, covered or scrolled out of view
// still passes.
bool shownItem(QQuickItem *item) {
  for (QQuickItem *up = item; up; up = up->parentItem())
    if (!up->isVisible()) return false;
  return item != nullptr;
}

// Sends the press to the window at the item's centre instead of calling a handler, so an item
// lying above it would take the click. On a null item QVERIFY marks the test failed but returns
// from this helper alone; the calling test goes on with its next line.
void clickItem(QQuickItem *item) {
  QVERIFY(item);
  const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, at);
}

// Same centre point as clickItem, sent as one double click so that the pace of the test machine
// does not decide whether two clicks belong together.
void doubleClickItem(QQuickItem *item) {
  QVERIFY(item);
  const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseDClick(item->window(), Qt::LeftButton, {}, at);
}

QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

}  // namespace

// Table tests check the parsing and labels of a remote without a server, others run a host without
// a page, and the dialog tests load the page through HostPageFixture. The clock, the language and
// the dialog host are shared by the whole process, so a test that changes one or opens a dialog
// has to leave it as it was for the next.
class RemoteAccessTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Runs before each test function and each data row. The new directory is made before the
  // assignment drops the old one, whose destructor removes it from disk.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
  }
  // Runs after a failed check too, so the manual clock of one test does not reach the next.
  void cleanup() { TvnClock::setInstance(nullptr); }

  // A role, when given, decides over the master flag. A missing name is made from the last four
  // characters of the id: "abcdefgh" gives "Remote-efgh", and "ab" is short enough to be used
  // whole.
  void remoteFromJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("liveIp");
    QTest::addColumn<double>("lastSeen");
    QTest::newRow("master without role") << QByteArray(R"({"id":"abcdefgh","master":true,"source":"x"})") << "Remote-efgh"
                                         << true << false << "" << 0.0;
    QTest::newRow("role wins over master") << QByteArray(R"({"id":"ab","role":"follower","master":true})") << "Remote-ab"
                                           << false << false << "" << 0.0;
    // Without an id there is nothing to append, so the name is "Remote" with no dash.
    QTest::newRow("no name, empty id") << QByteArray(R"({"id":""})") << "Remote" << false << false << "" << 0.0;
    // A null name counts as none, and the text "true" does not make a remote online; only the JSON
    // boolean does.
    QTest::newRow("no id at all") << QByteArray(R"({"name":null,"online":"true"})") << "Remote" << false << false << ""
                                  << 0.0;
    QTest::newRow("online with ip") << QByteArray(R"({"id":"r1","name":"Anna","ip":"10.0.0.2","online":true,"role":"master"})")
                                    << "Anna" << true << true << "10.0.0.2" << 0.0;
    // The number 7 is taken as the name "7". The address is in the document, but liveIp gives it
    // out only for a remote that is online.
    QTest::newRow("offline keeps no live ip") << QByteArray(R"({"id":"r1","name":7,"ip":"10.0.0.2","online":false})") << "7"
                                              << false << false << "" << 0.0;
    // A text holding a number is read with the blanks around it ignored; one that holds none falls
    // back to 0, the value for never seen.
    QTest::newRow("lastSeen as text") << QByteArray(R"({"id":"r1","lastSeen":" 1760000000.5 "})") << "Remote-r1" << false
                                      << false << "" << 1760000000.5;
    QTest::newRow("lastSeen unreadable") << QByteArray(R"({"id":"r1","lastSeen":"gestern"})") << "Remote-r1" << false << false
                                         << "" << 0.0;
    QTest::newRow("lastSeen a number") << QByteArray(R"({"id":"r1","lastSeen":12})") << "Remote-r1" << false << false << ""
                                       << 12.0;
  }
  void remoteFromJson() {
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(bool, master);
    QFETCH(bool, online);
    QFETCH(QString, liveIp);
    QFETCH(double, lastSeen);
    const RemoteDeviceInfo info = RemoteDeviceInfo::fromJson(Json::parse(json.constData()));
    QCOMPARE(info.name, name);
    QCOMPARE(info.master(), master);
    QCOMPARE(info.online, online);
    QCOMPARE(info.liveIp(), liveIp);
    QCOMPARE(info.lastSeen, lastSeen);
  }

  // Ages are cut down to whole units, not rounded: 5400 s is 1.5 h and reads 1 h, 86340 s is one
  // minute short of a day and still reads 23 h, and 93600 s is 26 h and reads 1 d.
  void lastSeenLabels_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<double>("secondsAgo");
    QTest::addColumn<QString>("label");
    // Being online wins over the age: 5000 s alone would read as 1 h.
    QTest::newRow("online") << true << 5000.0 << "online";
    QTest::newRow("never seen") << false << -1.0 << "zuletzt: unbekannt";
    QTest::newRow("59 s") << false << 59.0 << "zuletzt: gerade eben";
    QTest::newRow("60 s") << false << 60.0 << "zuletzt: vor 1 min";
    QTest::newRow("90 min") << false << 5400.0 << "zuletzt: vor 1 h";
    QTest::newRow("23 h 59") << false << 86340.0 << "zuletzt: vor 23 h";
    QTest::newRow("26 h") << false << 93600.0 << "zuletzt: vor 1 d";
    // A time ahead of the clock, as from a device whose clock runs fast, reads as just now and not
    // as a negative age.
    QTest::newRow("in the future") << false << -3600.0 << "zuletzt: gerade eben";
  }
  void lastSeenLabels() {
    QFETCH(bool, online);
    QFETCH(double, secondsAgo);
    QFETCH(QString, label);
    const qint64 now = 1'760'000'000'000;
    RemoteDeviceInfo info;
    info.online = online;
    // lastSeen is in seconds while now is in milliseconds, hence the division: 60 s ago gives
    // 1760000000 - 60 = 1759999940. The marker -1 becomes 0, which stands for never seen.
    info.lastSeen = secondsAgo == -1.0 ? 0 : double(now) / 1000 - secondsAgo;
    QCOMPARE(TvnRemoteDevicesDialogState::lastSeenLabel(info, now), label);
  }

  // The QR address reloaded: a new address is logged with the old one, the
  // same one as checked; with the server stopped only a notice.
  void refreshQrHostInfo() {
    auto host = startedHost();
    TvnRemoteAccess &access = *host->server()->remoteAccess();
    // The port is read from the running server, so the expected texts hold whichever port it got.
    const QString port = QString::number(host->server()->fields().boundPort);
    QCOMPARE(host->server()->serverAddress(), "10.1.2.3:" + port);
    tvn::test::waitFor(access.refreshQrHostInfo());
    QCOMPARE(logMessages(*host).last(), "QR-IP geprüft: 10.1.2.3:" + port);
    QCOMPARE(host->log()->noticeText(), QStringLiteral("QR-IP geprüft"));
    // From here the host sees another network address. The server keeps running on its port; only
    // the address it shows is read again, by the next refresh.
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"wlan0", "192.168.4.7"}}; });
    tvn::test::waitFor(access.refreshQrHostInfo());
    QCOMPARE(logMessages(*host).last(), "QR-IP aktualisiert: 10.1.2.3:" + port + " -> 192.168.4.7:" + port);
    QCOMPARE(host->log()->noticeText(), QStringLiteral("QR-IP aktualisiert"));
    QCOMPARE(host->server()->serverUrl(), "http://192.168.4.7:" + port + "/");
    tvn::test::waitFor(host->server()->stopServer());
    // Counted after the stop, so lines logged by stopping do not count against the refresh.
    const int lines = logMessages(*host).size();
    tvn::test::waitFor(access.refreshQrHostInfo());
    QCOMPARE(host->log()->noticeText(), QStringLiteral("Server läuft nicht"));
    QCOMPARE(logMessages(*host).size(), lines);
  }

  // The remotes of the host's own state document; master changes through
  // the host's own dialog move the master, a refusal changes nothing.
  void remotesAndMasterOnALoopbackServer() {
    // The clock takes microseconds, hence the factor 1000 on the milliseconds. It starts at the
    // real time and stands still, so the remotes do not age while the test runs. It is set before
    // the host is created.
    auto clock = std::make_shared<TvnManualClock>(QDateTime::currentMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    auto host = startedHost();
    TvnRemoteAccess &access = *host->server()->remoteAccess();
    const QString base = host->server()->loopbackBase();
    // A state request carrying cid and cname is what puts a remote on the list.
    QCOMPARE(http("GET", base + "/api/state?cid=r1&cname=Anna").status, 200);
    QCOMPARE(http("GET", base + "/api/state?cid=r2&cname=Bert").status, 200);
    // This list is a snapshot used for the rest of the test. The master changes below do not
    // update its entries, so results are read from the server's masterRemoteId.
    std::vector<RemoteDeviceInfo> remotes = tvn::test::waitFor(access.fetchRemoteDevices());
    QCOMPARE(remotes.size(), std::size_t(2));  // the host's own request is never listed
    QCOMPARE(remotes[0].name, QStringLiteral("Anna"));
    QCOMPARE(remotes[1].liveIp(), QStringLiteral("127.0.0.1"));

    tvn::test::waitFor(access.setRemoteMaster(remotes[0], true));
    QCOMPARE(host->server()->masterRemoteId(), QStringLiteral("r1"));
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Anna als Master-Remote gesetzt"));
    // The server holds a single master id, so naming Bert replaces Anna without taking the role
    // from her first.
    tvn::test::waitFor(access.setRemoteMaster(remotes[1], true));
    QCOMPARE(host->server()->masterRemoteId(), QStringLiteral("r2"));
    tvn::test::waitFor(access.setRemoteMaster(remotes[0], false));  // not the master: nothing changes
    QCOMPARE(host->server()->masterRemoteId(), QStringLiteral("r2"));
    tvn::test::waitFor(access.setRemoteMaster(remotes[1], false));
    QVERIFY(host->server()->masterRemoteId().isEmpty());
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Bert ist kein Master-Remote mehr"));

    // A refused change throws (the dialog drops it); with the server stopped
    // the list is empty and changes do nothing.
    host->server()->routes().add({.row = 0,
                                  .paths = {QStringLiteral("/api/remote_profile")},
                                  .handler = [](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                                    reply->status = 403;
                                    reply->send("{}");
                                    // Needed even with nothing to return: without it the lambda
                                    // would be no coroutine and could not yield a Task.
                                    co_return;
                                  }});
    QVERIFY_THROWS_EXCEPTION(std::exception, tvn::test::waitFor(access.setRemoteMaster(remotes[0], true)));
    // Still empty after the refusal, so the new master is not taken over ahead of the server's
    // answer.
    QVERIFY(host->server()->masterRemoteId().isEmpty());
    tvn::test::waitFor(host->server()->stopServer());
    QVERIFY(tvn::test::waitFor(access.fetchRemoteDevices()).empty());
    // The refusing route is still registered, so a request that reached it would throw as above.
    // That this call returns shows the stopped server is noticed first.
    tvn::test::waitFor(access.setRemoteMaster(remotes[0], true));
    QVERIFY(host->server()->masterRemoteId().isEmpty());
  }

  // An answer that is no JSON object fails the load with its own message.
  void badRemotesAnswer() {
    auto host = startedHost();
    host->server()->routes().add({.row = 0,
                                  .paths = {QStringLiteral("/api/state")},
                                  .handler = [](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                                    // Valid JSON on purpose: parsing succeeds, and it is the check
                                    // for an object that has to reject the list.
                                    reply->send("[1,2]");
                                    co_return;
                                  }});
    try {
      // waitFor passes on the exception of the awaited task. A fetch that returns normally runs
      // into QFAIL instead.
      tvn::test::waitFor(host->server()->remoteAccess()->fetchRemoteDevices());
      QFAIL("no failure");
    } catch (const std::exception &error) {
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Ungueltige Remote-Antwort"));
    }
  }

  // The connected-remotes dialog on the real page: "Als Master" by mouse
  // moves the master, a double tap on a gone remote's IP chip reports it, the
  // reload button and the close button.
  void connectedRemotesDialog() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    // The base address below contains the port, so it is read only once the server runs.
    QTRY_VERIFY(f.host()->server()->serverRunning());
    const QString base = f.host()->server()->loopbackBase();
    // Both remotes report before the dialog opens, because it shows the list as loaded then. Anna
    // becomes row 0 and Bert row 1.
    http("GET", base + "/api/state?cid=r1&cname=Anna");
    http("GET", base + "/api/state?cid=r2&cname=Bert");
    f.host()->server()->remoteAccess()->openRemoteDevices();
    QTRY_VERIFY(topDialog("remote-devices-dialog"));
    const QString name = QStringLiteral("remote-devices-dialog");
    // Waiting for the second row makes sure both remotes are in the list before a row is clicked.
    QTRY_VERIFY(shownItem(dialogItem(name, "remote-device-1")));
    QCOMPARE(text(dialogItem(name, "remote-device-master-0")), QStringLiteral("Als Master"));

    clickItem(dialogItem(name, "remote-device-master-1"));
    QTRY_COMPARE(f.host()->server()->masterRemoteId(), QStringLiteral("r2"));
    QTRY_COMPARE(text(dialogItem(name, "remote-devices-message")), QStringLiteral("Bert: aktuelle IP 127.0.0.1."));
    QTRY_COMPARE(text(dialogItem(name, "remote-device-master-1")), QStringLiteral("Master"));
    QCOMPARE(text(dialogItem(name, "remote-device-master-0")), QStringLiteral("Als Master"));
    clickItem(dialogItem(name, "remote-device-master-0"));
    QTRY_COMPARE(f.host()->server()->masterRemoteId(), QStringLiteral("r1"));
    QTRY_COMPARE(text(dialogItem(name, "remote-device-master-1")), QStringLiteral("Als Master"));
    // Compared without waiting: once row 1 has lost the label, row 0 must already carry it.
    QCOMPARE(text(dialogItem(name, "remote-device-master-0")), QStringLiteral("Master"));

    // Anna leaves: her chip still shows the old list until asked.
    http("POST", base + "/api/remote_disconnect", R"({"cid":"r1"})");
    // The row is still there because the list has not been reloaded. The answer comes from asking
    // the server now, not from the row, which still has Anna online.
    doubleClickItem(dialogItem(name, "remote-device-ip-0"));
    QTRY_COMPARE(text(dialogItem(name, "remote-devices-message")),
                 QStringLiteral("Anna ist gerade offline oder ohne Live-IP."));
    clickItem(dialogItem(name, "remote-devices-reload"));
    QTRY_COMPARE(text(dialogItem(name, "remote-devices-message")), QStringLiteral("Remote-Liste aktualisiert."));

    clickItem(dialogItem(name, "remote-devices-close"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // With the server stopped the dialog opens empty; a reload that fails
  // shows why and keeps the list.
  void connectedRemotesWithoutServer() {
    HostPageFixture f({430, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    // Stopped only after the boot, which brings the server up itself.
    tvn::test::waitFor(f.host()->server()->stopServer());
    f.host()->server()->remoteAccess()->openRemoteDevices();
    QTRY_VERIFY(topDialog("remote-devices-dialog"));
    const QString name = QStringLiteral("remote-devices-dialog");
    QTRY_VERIFY(shownItem(dialogItem(name, "remote-devices-empty")));
    // The card keeps 16 to every side of a narrow window.
    auto *card = qobject_cast<QObject *>(topDialog(name));
    // 430 - 2 * 16 = 398, so the window limits the width. The height is the card's own: 900 - 32 =
    // 868 would leave room for more than 560.
    QCOMPARE(card->property("width").toReal(), 398.0);
    QCOMPARE(card->property("height").toReal(), 560.0);
    QTest::keyClick(&f.window().view(), Qt::Key_Escape);
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // The remote-access dialog: running with the QR code of the server URL,
  // stopped and opened again by its own action; a start that fails shows
  // the placeholder and the green action.
  void remoteAccessDialog() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.host()->server()->serverRunning());
    TvnRemoteAccess &access = *f.host()->server()->remoteAccess();
    access.openRemotePairing();
    const QString name = QStringLiteral("remote-access-dialog");
    QTRY_VERIFY(topDialog(name));
    QTRY_VERIFY(shownItem(dialogItem(name, "remote-access-qr-card")));
    QCOMPARE(text(dialogItem(name, "remote-access-title")), QStringLiteral("Remote-Zugang"));
    QCOMPARE(text(dialogItem(name, "remote-access-headline")), QStringLiteral("Remote-Zugang ist bereit"));
    // The QR code carries the full URL with scheme and closing slash, the label below it only
    // address and port.
    QCOMPARE(dialogItem(name, "remote-access-qr")->property("text").toString(), f.host()->server()->serverUrl());
    QCOMPARE(text(dialogItem(name, "remote-access-address")), f.host()->server()->serverAddress());
    // The regular width; the small window of the compact test gets 380.
    QCOMPARE(topDialog(name)->property("width").toReal(), 420.0);

    clickItem(dialogItem(name, "remote-access-action"));
    // The server is awaited before the labels, which follow its state. The same button then serves
    // as the action to open.
    QTRY_VERIFY(!f.host()->server()->serverRunning());
    QTRY_VERIFY(shownItem(dialogItem(name, "remote-access-placeholder")));
    QVERIFY(!shownItem(dialogItem(name, "remote-access-qr-card")));
    QCOMPARE(text(dialogItem(name, "remote-access-action")), QStringLiteral("Remote-Zugang öffnen"));
    QCOMPARE(text(dialogItem(name, "remote-access-headline")), QStringLiteral("Nur dieses Gerät steuert die Musik"));

    clickItem(dialogItem(name, "remote-access-action"));
    QTRY_VERIFY(f.host()->server()->serverRunning());
    QTRY_VERIFY(shownItem(dialogItem(name, "remote-access-qr-card")));
    QCOMPARE(text(dialogItem(name, "remote-access-action")), QStringLiteral("Remote-Zugang beenden"));

    // A tap on the QR card opens the connected remotes above it.
    clickItem(dialogItem(name, "remote-access-qr-card"));
    QTRY_VERIFY(topDialog("remote-devices-dialog"));
    // The access dialog stays open beneath, so closing the remotes leads back to it.
    QCOMPARE(TvnDialogHost::instance().openCount(), 2);
    clickItem(dialogItem("remote-devices-dialog", "remote-devices-close"));
    QTRY_VERIFY(topDialog(name));
    clickItem(dialogItem(name, "remote-access-close"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());

    // The port is taken: the start fails and the dialog offers to open.
    tvn::test::waitFor(f.host()->server()->stopServer());
    QTcpServer other;
    // Port 0 lets the system pick a free port. The socket holds it until the end of the test, so
    // the host's start on the same port has to fail.
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    TvnTestAccess::setEndpoint(*f.host()->server(), QHostAddress::LocalHost, other.serverPort());
    // Opening the dialog tries to start a stopped server. That attempt is over once the dialog
    // shows, so the checks after it need no waiting.
    access.openRemotePairing();
    QTRY_VERIFY(topDialog(name));
    QVERIFY(!f.host()->server()->serverRunning());
    QVERIFY(shownItem(dialogItem(name, "remote-access-placeholder")));
    QCOMPARE(text(dialogItem(name, "remote-access-action")), QStringLiteral("Remote-Zugang öffnen"));
    // Only the fixed start of the message is compared, since the reason comes from the system, and
    // the whole log is searched because other lines may follow.
    QVERIFY(logMessages(*f.host()).join('\n').contains("Nativer Server konnte nicht gestartet werden: "));
    clickItem(dialogItem(name, "remote-access-close"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // Compact at a small window, in English when English is on.
  void remoteAccessDialogCompactInEnglish() {
    HostPageFixture f({900, 430});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    // Switched after the boot, so the dialog is created with English already on.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    f.host()->server()->remoteAccess()->openRemotePairing();
    const QString name = QStringLiteral("remote-access-dialog");
    QTRY_VERIFY(topDialog(name));
    QTRY_COMPARE(text(dialogItem(name, "remote-access-action")), QStringLiteral("Stop remote access"));
    QCOMPARE(text(dialogItem(name, "remote-access-title")), QStringLiteral("Remote access"));
    QCOMPARE(topDialog(name)->property("width").toReal(), 380.0);
    // The same margin of 16 above and below: 430 - 32 = 398 is the most the dialog may take.
    QVERIFY(topDialog(name)->property("height").toReal() <= 430 - 32);
    // Put back while the dialog is open: its title has to change at once, without being opened
    // again.
    TvnTestAccess::resetLocale();
    QCOMPARE(text(dialogItem(name, "remote-access-title")), QStringLiteral("Remote-Zugang"));
    QTest::keyClick(&f.window().view(), Qt::Key_Escape);
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }
};

// The object has no parent, so it belongs to the caller.
QObject *makeRemoteAccessTest() { return new RemoteAccessTest; }
#include "tst_remote_access.moc"
