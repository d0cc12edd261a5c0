// The remote's menu: the card and chip sizes for the space it has, which
// host can be powered off, and the real menu driven with the mouse over a
// real remote page state talking to a stand-in host.

#include "dialog_test_support.h"
#include "remote_menu.h"
#include "remote_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_test_support.h"

#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace tvn::test::remote;

// Notes, when an entry's action shows, whether the menu had begun to close.
class ActionProbe : public QObject {
  Q_OBJECT
 public:
  QSignalSpy *closing = nullptr;
  QList<int> closedBefore;
 public slots:
  void hit() { closedBefore << int(closing->size()); }
};

class RemoteMenuTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  std::unique_ptr<RemoteRig> m_rig;
  std::unique_ptr<StandInHost> m_host;
  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }

  // A remote that polled the stand-in host once, its menu in a window.
  QObject *showMenu(int width, int height, Json state = Json::object()) {
    m_host = std::make_unique<StandInHost>();
    m_host->answerAlways(StandInHost::json(StandInHost::stateWith(state)));
    m_rig->connection().switchServer(m_host->url());
    m_rig->connection().setServerAddressText(m_host->url().toString());
    m_rig->poll();
    m_window = std::make_unique<tvn::test::QmlWindow>(width, height);
    m_window->view().rootContext()->setContextProperty("rig", m_rig->page.get());
    if (!m_window->load("TvnBackdrop { RemoteMenu { remote: rig } }")) return nullptr;
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
    return m_window->find("remote-menu");
  }
  bool openMenu(QObject *menu) {
    QMetaObject::invokeMethod(menu, "openMenu");
    return QTest::qWaitFor([menu] { return menu->property("opened").toBool(); });
  }

 private slots:
  void initTestCase() { TvnLocaleController::instance().setLanguage(TvnLanguage::German); }
  void init() {
    tvn::test::failOnQmlWarnings();
    m_rig = std::make_unique<RemoteRig>();
  }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_window.reset();
    m_rig.reset();
    m_host.reset();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  // The card keeps 18 to each side between 286 and 390 wide and never gets
  // lower than 280; three chip boxes and their gaps share what is left.
  void layoutForTheSpace() {
    struct Row {
      double width, height;
      TvnRemoteMenuLayout expected;
    };
    const Row rows[] = {
        {320, 900, {286, 872, (320.0 - 84) / 3, 80}},
        {430, 900, {390, 872, 104, 80}},
        {1280, 800, {390, 772, 104, 80}},
        {340, 250, {304, 280, (340.0 - 84) / 3, 80}},
        {60, 120, {286, 280, 0, 80}},
    };
    for (const Row &row : rows) {
      const TvnRemoteMenuLayout got = TvnRemoteMenuLayout::compute(row.width, row.height);
      QVERIFY2(got == row.expected, qPrintable(QStringLiteral("%1x%2: %3 %4 %5")
                                                   .arg(row.width)
                                                   .arg(row.height)
                                                   .arg(got.cardWidth)
                                                   .arg(got.cardMaxHeight)
                                                   .arg(got.chipWidth)));
    }
  }

  void powerOffByPlatform() {
    for (const char *can : {"", "desktop", "macos", "Windows", "linux"})
      QVERIFY2(TvnRemoteMenu::remoteHostCanPowerOff(QString::fromUtf8(can)), can);
    for (const char *cannot : {"android", "  Android-Tablet ", "iOS", "iPhone", "iPadOS"})
      QVERIFY2(!TvnRemoteMenu::remoteHostCanPowerOff(QString::fromUtf8(cannot)), cannot);
  }

  // Entries and their order, the card and chips sized for the window, and
  // "Power" only for a host that can be powered off.
  void entriesAtEachSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("power");
    QTest::newRow("phone 320") << 320 << 900 << "desktop" << true;
    QTest::newRow("phone 430, android host") << 430 << 900 << " Android " << false;
    QTest::newRow("desktop 1280, ipad host") << 1280 << 800 << "iPadOS" << false;
  }
  void entriesAtEachSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, platform);
    QFETCH(bool, power);
    QObject *menu = showMenu(width, height, Json{{"hostPlatform", platform.toStdString()}});
    QVERIFY(menu);
    QVERIFY(openMenu(menu));
    const TvnRemoteMenuLayout layout = TvnRemoteMenuLayout::compute(width, height);
    QCOMPARE(menu->property("width").toDouble(), layout.cardWidth);

    const QStringList order{"remote-menu-title",          "remote-menu-tabata",
                            "remote-menu-sally",          "remote-menu-control-center",
                            "remote-menu-stage-player",   "remote-menu-chip-reconnect",
                            "remote-menu-chip-switch-server", "remote-menu-chip-disconnect",
                            "remote-menu-chip-standalone", "remote-menu-chip-power",
                            "remote-menu-footer"};
    double lastY = -1, lastX = -1;
    for (const QString &name : order) {
      QQuickItem *item = shown(name);
      if (name == "remote-menu-chip-power" && !power) {
        QVERIFY(!item);
        continue;
      }
      QVERIFY2(item, qPrintable(name));
      const QPointF at = item->mapToScene({0, 0});
      // Top to bottom; chips of one row left to right.
      QVERIFY2(at.y() > lastY || (at.y() == lastY && at.x() > lastX), qPrintable(name));
      lastY = at.y();
      lastX = at.x();
      if (name.startsWith("remote-menu-chip-")) {
        QCOMPARE(item->width(), layout.chipWidth);
        QCOMPARE(item->height(), 80.0);
        QVERIFY(item->isEnabled());
      }
    }
    QCOMPARE(shown("remote-menu-title")->property("text").toString(), QStringLiteral("Remote-Menü"));
    QCOMPARE(shown("remote-menu-footer")->property("text").toString(), QStringLiteral("Tenvaro v3.9"));
    QCOMPARE(shown("remote-menu-chip-switch-server")->property("label").toString(), QStringLiteral("Server wechseln"));
    QCOMPARE(shown("remote-menu-stage-player")->property("badge").toString(), QStringLiteral("Live"));
    QVERIFY(shown("remote-menu-tabata")->isEnabled());
    // Escape closes it; so does a tap on the barrier, and nothing else happens.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(openMenu(menu));
    const int before = int(m_host->received.size());
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!menu->property("visible").toBool());
    QTest::qWait(50);  // an action that must not start has no event to wait for
    QCOMPARE(m_host->received.size(), before);
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // While the host plays anything but an extra track, both training modes
  // are dimmed; the flags are those of the moment the menu opened.
  void specialModesOnlyWhileIdle_data() {
    QTest::addColumn<QString>("flag");
    QTest::newRow("main") << "mainPlaying";
    QTest::newRow("count-master") << "isCmPlaying";
    QTest::newRow("special") << "specialPlaying";
  }
  void specialModesOnlyWhileIdle() {
    QFETCH(QString, flag);
    QObject *menu = showMenu(430, 900, Json{{flag.toStdString(), true}});
    QVERIFY(menu);
    QVERIFY(openMenu(menu));
    for (const char *name : {"remote-menu-tabata", "remote-menu-sally"}) {
      QQuickItem *tile = shown(name);
      QVERIFY(tile && !tile->isEnabled());
      QVERIFY(tvn::test::itemIn(tile, "menu-tile-label")->property("color").value<QColor>().alphaF() < 1);
    }
    for (const char *name : {"remote-menu-control-center", "remote-menu-stage-player", "remote-menu-chip-reconnect",
                             "remote-menu-chip-standalone", "remote-menu-chip-power"})
      QVERIFY2(shown(name)->isEnabled(), name);
    // Nothing plays any more: the open menu stays as it was.
    m_rig->mirror().applyState(Json{{flag.toStdString(), false}}, 0);
    QVERIFY(!m_rig->mirror().anyPlaying());
    QVERIFY(!shown("remote-menu-tabata")->isEnabled());
    menu->setProperty("visible", false);
    QTRY_VERIFY(!menu->property("opened").toBool());
    QVERIFY(openMenu(menu));
    QVERIFY(shown("remote-menu-tabata")->isEnabled());
  }

  // Each entry closes the menu, then acts: what the host is asked for.
  void everyEntryClosesFirst() {
    struct Row {
      const char *name;
      QStringList asked;
    };
    const Row rows[] = {
        {"remote-menu-tabata", {"set_special_mode"}},
        {"remote-menu-sally", {"set_special_mode"}},
        {"remote-menu-stage-player", {"enter_stage_player"}},
        {"remote-menu-control-center", {"open_control_center"}},
        {"remote-menu-chip-disconnect", {"POST /api/remote_disconnect"}},
        {"remote-menu-chip-power", {"POST /api/power_dialog"}},
    };
    for (const Row &row : rows) {
      init();
      // This remote is the host's master: the power question is its to ask.
      QObject *menu = showMenu(430, 900, {{"masterRemoteId", m_rig->connection().remoteId().toStdString()}});
      QVERIFY(menu);
      QVERIFY(openMenu(menu));
      QSignalSpy closing(menu, SIGNAL(aboutToHide()));
      ActionProbe probe;
      probe.closing = &closing;
      // What each entry changes first on this side.
      QObject::connect(m_rig->page->mirror(), SIGNAL(stateApplied()), &probe, SLOT(hit()));
      QObject::connect(m_rig->page->controlCenter(), SIGNAL(openChanged()), &probe, SLOT(hit()));
      QObject::connect(m_rig->page->connection(), SIGNAL(serverChanged()), &probe, SLOT(hit()));
      QObject::connect(&TvnDialogHost::instance(), SIGNAL(openChanged()), &probe, SLOT(hit()));
      tvn::test::clickItem(window(), shown(row.name));
      QTRY_VERIFY2(!probe.closedBefore.isEmpty(), row.name);
      QVERIFY2(!probe.closedBefore.contains(0), row.name);
      QTRY_VERIFY2(m_host->posts().size() >= row.asked.size(), row.name);
      QCOMPARE(m_host->posts().mid(0, row.asked.size()), row.asked);
      QObject::disconnect(&TvnDialogHost::instance(), nullptr, &probe, nullptr);
      cleanup();
      if (QTest::currentTestFailed()) return;
    }
  }

  // "Standalone" tells the host first, then asks for player mode, which the
  // page remembers; "Neu verbinden" connects to the field's address again.
  void standaloneAndReconnect() {
    QObject *menu = showMenu(430, 900);
    QVERIFY(menu);
    QVERIFY(openMenu(menu));
    QSignalSpy player(m_rig->page.get(), &TenvaroAndroidNativeRemotePageState::playerModeWanted);
    tvn::test::clickItem(window(), shown("remote-menu-chip-standalone"));
    QTRY_COMPARE(player.size(), 1);
    QCOMPARE(m_host->posts(), QStringList{"POST /api/remote_disconnect"});
    QVERIFY(!m_rig->connection().hostSet());

    m_rig->connection().setServerAddressText(m_host->url().toString());
    QVERIFY(openMenu(menu));
    // A finger on the chip, as on a tablet.
    QQuickItem *chip = shown("remote-menu-chip-reconnect");
    const QPoint at = chip->mapToScene({chip->width() / 2, chip->height() / 2}).toPoint();
    std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    QTest::touchEvent(window(), finger.get()).press(0, at);
    QTest::touchEvent(window(), finger.get()).release(0, at);
    QTRY_VERIFY(m_rig->connection().connected());
    QCOMPARE(m_rig->connection().serverAddress(), m_host->url().toString());
  }

  // The menu speaks English; "Switch server" opens the server selection.
  void switchServerInEnglish() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QObject *menu = showMenu(1280, 800);
    QVERIFY(menu);
    QVERIFY(openMenu(menu));
    QCOMPARE(shown("remote-menu-chip-switch-server")->property("label").toString(), QStringLiteral("Switch server"));
    QCOMPARE(shown("remote-menu-control-center")->property("label").toString(), QStringLiteral("Control center"));
    tvn::test::clickItem(window(), shown("remote-menu-chip-switch-server"));
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QVERIFY(!menu->property("visible").toBool() || !menu->property("opened").toBool());
  }
};

QObject *makeRemoteMenuTest() { return new RemoteMenuTest; }

#include "tst_remote_menu.moc"
