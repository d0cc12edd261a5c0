// Restart and shut-down of the host: the route every remote posts to (and its
// gate for other devices), the overlay's 30 s countdown on the clock seam,
// and the host's own choice, which starts the command exactly once. Every
// command is recorded by the test process's runner and never run.

#include "host_page_fixture.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "tvn_clock.h"

#include <QQmlContext>
#include <QTemporaryDir>

using tvn::Json;
using namespace tvn::test::server;
using tvn::test::host::HostPageFixture;

namespace {

QStringList &commands() { return tvn::test::powerCommands(); }

// The master remote on the LAN: it polls the host, then asks for the power dialog.
void openFromRemote(TenvaroDesktopPageState &host, const char *name) {
  ask(host, "GET", "/api/poll", {{"cid", "r-anna"}}, {}, "10.1.1.1");
  TvnTestAccess::server(*host.server()).masterRemoteId = QStringLiteral("r-anna");
  ask(host, "POST", "/api/power_dialog", {},
      QByteArray(R"({"action":"open","cid":"r-anna","cname":")") + name + R"("})", "10.1.1.1");
}

// By name among the drawn items, the repeated buttons included.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findItem(child, name)) return found;
  return nullptr;
}

// The overlay alone in a window, for a host's power room.
struct OverlayWindow {
  tvn::test::QmlWindow window{900, 600};
  QQuickItem *overlay = nullptr;
  TvnPowerOverlayState *state = nullptr;
  explicit OverlayWindow(TvnPowerControl *power) {
    window.view().rootContext()->setContextProperty(QStringLiteral("testPower"), power);
    overlay = window.load(QStringLiteral("PowerControlOverlay { width: 900; height: 600; power: testPower }"));
    if (overlay) state = overlay->property("countdownState").value<TvnPowerOverlayState *>();
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
  }
  QQuickItem *item(const char *name) { return findItem(overlay, QString::fromLatin1(name)); }
  void click(const char *name) {
    QQuickItem *target = item(name);
    QVERIFY2(target, name);
    window.click(target);
  }
};

}  // namespace

class PowerControlTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::shared_ptr<TvnManualClock> m_clock;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_clock = std::make_shared<TvnManualClock>(1'760'000'000'000'000LL);
    TvnClock::setInstance(m_clock);
    commands().clear();
    tvn::test::failPowerCommands({});
    tvn::test::failOnQmlWarnings();
  }
  void cleanup() {
    TvnClock::setInstance(nullptr);
    tvn::test::failPowerCommands({});
  }

  // Route 17 through the handler, with the peer's address: what each action
  // does to the dialog and which command it starts.
  void route_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("openAfter");
    QTest::addColumn<QString>("sourceAfter");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("refused");
    const QString lan = QStringLiteral("10.9.9.9");
    const QString local = QStringLiteral("127.0.0.1");
    const QStringList none;
    // "r1" and "m1" are online remotes, "gone" was seen 6 s ago.
    QTest::newRow("open with cname") << false << "r1" << lan
                                     << QByteArray(R"({"action":"open","cid":"r1","cname":" Anna ","source":"Web"})") << true
                                     << "Anna" << none << false;
    QTest::newRow("open with source") << false << "r1" << lan << QByteArray(R"({"action":"open","cid":"r1","source":" Handy "})")
                                      << true << "Handy" << none << false;
    QTest::newRow("open with neither") << false << "r1" << lan << QByteArray(R"({"action":"open","cid":"r1"})") << true << "Remote"
                                       << none << false;
    QTest::newRow("open with a blank cname") << false << "r1" << lan << QByteArray(R"({"action":"open","cid":"r1","cname":"  "})")
                                             << true << "Remote" << none << false;
    QTest::newRow("open from loopback, no cid") << false << "" << local << QByteArray(R"({"action":"open","cname":"Host"})")
                                                << true << "Host" << none << false;
    QTest::newRow("open from the LAN, no cid") << false << "" << lan << QByteArray(R"({"action":"open","cname":"X"})") << false
                                               << "Remote" << none << true;
    QTest::newRow("open from the LAN, unknown cid") << false << "" << lan
                                                    << QByteArray(R"({"action":"open","cid":"nobody","cname":"X"})") << false
                                                    << "Remote" << none << true;
    // Any device becomes an online remote with one poll: without a master
    // nobody off the host opens the overlay that powers the computer off.
    QTest::newRow("open from the LAN, online remote, no master") << false << "" << lan
                                                                 << QByteArray(R"({"action":"open","cid":"r1","cname":"X"})")
                                                                 << false << "Remote" << none << true;
    QTest::newRow("open from the LAN, remote gone offline") << false << "gone" << lan
                                                            << QByteArray(R"({"action":"open","cid":"gone","cname":"X"})")
                                                            << false << "Remote" << none << true;
    QTest::newRow("open, master set, another online remote") << false << "m1" << lan
                                                             << QByteArray(R"({"action":"open","cid":"r1","cname":"X"})")
                                                             << false << "Remote" << none << true;
    QTest::newRow("open, master set, the master") << false << "m1" << lan
                                                  << QByteArray(R"({"action":"open","cid":"m1","cname":"Coach"})") << true
                                                  << "Coach" << none << false;
    QTest::newRow("cancel") << true << "" << lan << QByteArray(R"({"action":"cancel"})") << false << "Remote" << none << false;
    QTest::newRow("poweroff from loopback") << false << "" << local << QByteArray(R"({"action":"poweroff"})") << false
                                            << "Remote" << QStringList{"systemctl poweroff"} << false;
    QTest::newRow("shutdown from loopback") << false << "" << local << QByteArray(R"({"action":"shutdown"})") << false
                                            << "Remote" << QStringList{"systemctl poweroff"} << false;
    QTest::newRow("reboot from loopback") << false << "" << local << QByteArray(R"({"action":"reboot"})") << false << "Remote"
                                          << QStringList{"systemctl reboot"} << false;
    QTest::newRow("poweroff from the LAN, dialog closed") << false << "" << lan << QByteArray(R"({"action":"poweroff"})")
                                                          << false << "Remote" << none << true;
    QTest::newRow("reboot from the LAN, dialog open") << true << "" << lan << QByteArray(R"({"action":"reboot"})") << false
                                                      << "Remote" << QStringList{"systemctl reboot"} << false;
    QTest::newRow("master set, another remote") << true << "m1" << lan
                                                << QByteArray(R"({"action":"poweroff","cid":"other"})") << true << "Remote"
                                                << none << true;
    QTest::newRow("master set, no cid") << true << "m1" << lan << QByteArray(R"({"action":"poweroff"})") << true << "Remote"
                                        << none << true;
    QTest::newRow("master set, the master") << true << "m1" << lan << QByteArray(R"({"action":"shutdown","cid":" m1 "})")
                                            << false << "Remote" << QStringList{"systemctl poweroff"} << false;
    QTest::newRow("master set, from loopback") << false << "m1" << local << QByteArray(R"({"action":"reboot"})") << false
                                               << "Remote" << QStringList{"systemctl reboot"} << false;
    QTest::newRow("unknown action") << true << "" << lan << QByteArray(R"({"action":"explode"})") << true << "Remote" << none
                                    << false;
  }
  void route() {
    QFETCH(bool, openBefore);
    QFETCH(QString, master);
    QFETCH(QString, peer);
    QFETCH(QByteArray, body);
    QFETCH(bool, openAfter);
    QFETCH(QString, sourceAfter);
    QFETCH(QStringList, started);
    QFETCH(bool, refused);
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    TvnPowerControl &power = *host.server()->power();
    ask(host, "GET", "/api/poll", {{"cid", "gone"}}, {}, "10.9.9.7");
    m_clock->advanceMs(6000);
    for (const char *cid : {"r1", "m1"}) ask(host, "GET", "/api/poll", {{"cid", cid}}, {}, "10.9.9.8");
    if (openBefore) ask(host, "POST", "/api/power_dialog", {}, R"({"action":"open"})");
    TvnTestAccess::server(*host.server()).masterRemoteId = master;
    QSignalSpy changed(&power, &TvnPowerControl::powerDialogChanged);

    const auto reply = ask(host, "POST", "/api/power_dialog", {}, body, peer);
    const Json action = Json::parse(body.constData())["action"];
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->body, QByteArray(R"({"ok":true,"action":)") + tvn::jsonToBytes(action) + R"(,"supported":true})");
    QCOMPARE(power.powerDialogOpen(), openAfter);
    QCOMPARE(power.powerDialogSource(), sourceAfter);
    QCOMPARE(commands(), started);
    const bool noMaster = master.isEmpty() && action == Json("open") && !peer.startsWith(QLatin1String("127."));
    const bool loggedRefusal = logMessages(host).contains("Power-Aktion abgelehnt: " + tvn::qstr(action) +
                                                          (noMaster ? " (kein Master-Remote)" : ""));
    QCOMPARE(loggedRefusal, refused);
    if (refused) QCOMPARE(changed.count(), 0);  // a refused action changes nothing at all
    // The state document tells every remote.
    const Json document = ask(host, "GET", "/api/state")->json();
    QCOMPARE(document["powerDialogOpen"], Json(openAfter));
    QCOMPARE(document["powerDialogSource"], Json(sourceAfter.toStdString()));
  }

  // Any other method reads no body: no action, nothing changes.
  void otherMethodsChangeNothing() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    openFromRemote(host, "Anna");
    const auto reply = ask(host, "GET", "/api/power_dialog", {{"action", "reboot"}});
    QCOMPARE(reply->body, QByteArray(R"({"ok":true,"action":"","supported":true})"));
    QVERIFY(host.server()->power()->powerDialogOpen());
    QVERIFY(commands().isEmpty());
  }

  // The host's own state document, read back by its poll, neither opens nor
  // closes the dialog: a copy taken before a cancel would open it again.
  void readingBackTheStateDocumentLeavesTheDialog() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    TvnPowerControl &power = *host.server()->power();
    openFromRemote(host, "Anna");
    host.flows()->applyStateData(Json::parse(R"({"powerDialogOpen":false,"powerDialogSource":"Remote"})"), "Server");
    QVERIFY(power.powerDialogOpen());
    QCOMPARE(power.powerDialogSource(), QStringLiteral("Anna"));
    ask(host, "POST", "/api/power_dialog", {}, R"({"action":"cancel"})", "10.1.1.1");
    host.flows()->applyStateData(Json::parse(R"({"powerDialogOpen":true,"powerDialogSource":"Anna"})"), "Server");
    QVERIFY(!power.powerDialogOpen());
  }

  // Nobody answers: 30, 29, … 1 on the clock seam, then one "poweroff".
  void countdownEndsInOneShutDown() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    TvnPowerControl &power = *host.server()->power();
    power.openPowerDialogFromHost();
    OverlayWindow w(&power);
    QVERIFY(w.state);
    QCOMPARE(w.state->secondsLeft(), 30);
    auto *text = w.window.find<QQuickItem>("power-overlay-countdown");
    QVERIFY(text->property("text").toString().contains(">30<"));
    QCOMPARE(w.window.find<QQuickItem>("power-overlay-source")->property("text").toString(),
             QStringLiteral("Bitte bestätige, dass dieser PC heruntergefahren werden soll."));
    QList<int> shown;
    // Ends before the locals it writes to: the sender may signal once more while it is torn down.
    QObject listener;
    connect(w.state, &TvnPowerOverlayState::secondsLeftChanged, &listener, [&] { shown << w.state->secondsLeft(); });
    for (int second = 29; second >= 1; --second) {
      m_clock->advanceMs(1000);
      QTRY_COMPARE_WITH_TIMEOUT(w.state->secondsLeft(), second, 5000);
      QVERIFY(commands().isEmpty());
    }
    QVERIFY(text->property("text").toString().contains(">1<"));
    m_clock->advanceMs(1000);
    QTRY_COMPARE_WITH_TIMEOUT(commands(), QStringList{"systemctl poweroff"}, 5000);
    QVERIFY(!power.powerDialogOpen());
    QList<int> expected;
    for (int second = 29; second >= 0; --second) expected << second;
    QCOMPARE(shown, expected);
    // Later ticks send nothing more.
    m_clock->advanceMs(60000);
    // No signal tells that a tick of the overlay's 250 ms countdown ran with
    // the clock moved on: one tick's time, with a coarse timer's slack.
    QTest::qWait(300);
    QCOMPARE(commands(), QStringList{"systemctl poweroff"});
  }

  // The buttons by mouse and touch: the first choice counts, a second tap
  // does nothing; the backdrop cancels and starts nothing.
  void buttonsAndBackdrop() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    TvnPowerControl &power = *host.server()->power();
    openFromRemote(host, "Anna");
    {
      OverlayWindow w(&power);
      QCOMPARE(w.window.find<QQuickItem>("power-overlay-source")->property("text").toString(),
               QStringLiteral("Ausgelöst von Anna. Bitte bestätigen, neu starten oder abbrechen."));
      w.click("power-overlay-reboot");
      QTRY_COMPARE(commands(), QStringList{"systemctl reboot"});
      QVERIFY(!power.powerDialogOpen());
      QVERIFY(w.state->submitted());
      w.click("power-overlay-poweroff");
      w.click("power-overlay-cancel");
      // A second choice would start its command from a detached coroutine, with
      // nothing to wait for when none starts: a short while for it to show.
      QTest::qWait(100);
      QCOMPARE(commands(), QStringList{"systemctl reboot"});
    }
    commands().clear();
    power.openPowerDialogFromHost();
    {
      OverlayWindow w(&power);
      // A tap on the card itself is no choice.
      w.click("power-overlay-card");
      QVERIFY(!w.state->submitted());
      QTest::mouseClick(&w.window.view(), Qt::LeftButton, {}, QPoint(5, 5));
      QTRY_VERIFY(!power.powerDialogOpen());
      QVERIFY(commands().isEmpty());
    }
    power.openPowerDialogFromHost();
    {
      OverlayWindow w(&power);
      auto *button = w.item("power-overlay-poweroff");
      QVERIFY(button);
      const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
      std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
      QTest::touchEvent(&w.window.view(), screen.get()).press(0, at);
      QTest::touchEvent(&w.window.view(), screen.get()).release(0, at);
      QTRY_COMPARE(commands(), QStringList{"systemctl poweroff"});
    }
  }

  // A choice made on the host starts the command once: through its own
  // route while the server runs, directly when it does not.
  void hostChoiceStartsOneCommand_data() {
    QTest::addColumn<bool>("serverRunning");
    QTest::newRow("server running") << true;
    QTest::newRow("server stopped") << false;
  }
  void hostChoiceStartsOneCommand() {
    QFETCH(bool, serverRunning);
    auto host = serverRunning ? startedHost() : std::make_unique<TenvaroDesktopPageState>();
    QCOMPARE(host->server()->serverRunning(), serverRunning);
    TvnPowerControl &power = *host->server()->power();
    power.openPowerDialogFromHost();
    QVERIFY(tvn::test::waitFor(power.sendPowerDialogAction("poweroff")));
    QTRY_COMPARE(commands(), QStringList{"systemctl poweroff"});
    QVERIFY(!power.powerDialogOpen());
    // A second start would follow the first on the same asynchronous path, and
    // nothing signals that none comes: a short while for it to show.
    QTest::qWait(200);
    QCOMPARE(commands(), QStringList{"systemctl poweroff"});

    // A command that cannot be started is logged; the computer keeps running.
    commands().clear();
    tvn::test::failPowerCommands(QStringLiteral("kein systemd"));
    QVERIFY(tvn::test::waitFor(power.sendPowerDialogAction("reboot")));
    QTRY_VERIFY(logMessages(*host).contains("systemctl konnte nicht gestartet werden: kein systemd"));
    QVERIFY(commands().isEmpty());
  }

  // The host's own POST answered 500: logged, no command, the overlay may
  // send again and its 30 s start over; "Abbrechen" still closes it.
  void failedSendIsRetriedAfterThirtySeconds() {
    auto host = startedHost();
    host->server()->routes().add({.row = 0,
                                  .paths = {QStringLiteral("/api/power_dialog")},
                                  .handler = [](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                                    reply->status = 500;
                                    reply->send("{}");
                                    co_return;
                                  }});
    TvnPowerControl &power = *host->server()->power();
    power.openPowerDialogFromHost();
    OverlayWindow w(&power);
    const QString failure = QStringLiteral("Power-Aktion konnte nicht gesendet werden: Status 500");
    m_clock->advanceMs(30000);
    QTRY_COMPARE_WITH_TIMEOUT(logMessages(*host).count(failure), 1, 10000);
    QTRY_VERIFY(!w.state->submitted());
    QCOMPARE(w.state->secondsLeft(), 30);
    QVERIFY(power.powerDialogOpen());
    QVERIFY(commands().isEmpty());
    // No new try before the new 30 s are over.
    m_clock->advanceMs(29000);
    // The tick that showed 1 s left is the one that would have tried again early;
    // the clock stands still until it is moved, so later ticks decide the same.
    QTRY_COMPARE(w.state->secondsLeft(), 1);
    QCOMPARE(logMessages(*host).count(failure), 1);
    m_clock->advanceMs(1000);
    QTRY_COMPARE_WITH_TIMEOUT(logMessages(*host).count(failure), 2, 10000);
    QTRY_VERIFY(!w.state->submitted());
    w.click("power-overlay-cancel");
    QTRY_VERIFY(!power.powerDialogOpen());
    QVERIFY(commands().isEmpty());
  }

  // On the real page: a remote's "open" during the boot waits for it, and
  // the countdown starts when the overlay shows.
  void overlayOnThePage() {
    HostPageFixture f({1280, 800});
    TvnClock::setInstance(m_clock);  // the fixture starts on the real clock
    QVERIFY(f.load());
    f.host()->server()->power()->applyPowerDialogAction("open", Json::parse(R"({"cname":"Anna"})"), true);
    QVERIFY(!f.find("power-overlay"));
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.shown("power-overlay"));
    auto *state = f.find("power-overlay")->property("countdownState").value<TvnPowerOverlayState *>();
    QVERIFY(state && state->running());
    QCOMPARE(state->secondsLeft(), 30);
    // A further "open" changes only the source.
    m_clock->advanceMs(5000);
    QTRY_COMPARE(state->secondsLeft(), 25);
    f.host()->server()->power()->applyPowerDialogAction("open", Json::parse(R"({"cname":"Bert"})"), true);
    QCOMPARE(f.find("power-overlay")->property("countdownState").value<TvnPowerOverlayState *>(), state);
    QCOMPARE(f.find("power-overlay-source")->property("text").toString(),
             QStringLiteral("Ausgelöst von Bert. Bitte bestätigen, neu starten oder abbrechen."));
    // A restarted countdown would show 30 s from its next tick, and nothing
    // signals a restart that does not come: one tick's time.
    QTest::qWait(300);
    QCOMPARE(state->secondsLeft(), 25);
    // A remote's cancel closes it; the next open counts 30 s again.
    f.host()->server()->power()->applyPowerDialogAction("cancel", Json::object(), false);
    QTRY_VERIFY(!f.find("power-overlay"));
    f.host()->server()->power()->applyPowerDialogAction("open", Json::object(), true);
    QTRY_VERIFY(f.shown("power-overlay"));
    QCOMPARE(f.find("power-overlay")->property("countdownState").value<TvnPowerOverlayState *>()->secondsLeft(), 30);
    QQuickItem *cancel = findItem(f.page(), QStringLiteral("power-overlay-cancel"));
    QVERIFY(cancel);
    // The row places its buttons when the frame is prepared.
    QQuickItem *powerOff = findItem(f.page(), QStringLiteral("power-overlay-poweroff"));
    QTRY_VERIFY(powerOff->x() >= cancel->x() + 2 * cancel->width());
    f.window().click(cancel);
    QTRY_VERIFY(!f.find("power-overlay"));
    QVERIFY2(commands().isEmpty(), qPrintable(commands().join(", ") + " | " + logMessages(*f.host()).join(" | ")));
  }
};

QObject *makePowerControlTest() { return new PowerControlTest; }
#include "tst_power_control.moc"
