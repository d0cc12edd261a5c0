// The control center: one sheet at a time and every way to close it, its size
// from the window, the settings it shows from the copy taken at opening, its
// two tabs driven with the mouse, copying the log, the host's own pages in the
// browser; and the host's keys on the real page.

#include "coaches_tab.h"
#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "season_dialogs.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_dialog_host.h"
#include "tvn_http_client.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"
#include "tvn_url_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using tvn::Json;
using tvn::test::host::HostPageFixture;

namespace {

// Which season dialog the tab's buttons opened, and for which team.
class SeenSeasonDialogs final : public TvnSeasonDialogs {
 public:
  QStringList calls;
  QCoro::Task<std::optional<TvnSeasonChangeResult>> confirmSeasonChange(TvnTeamPtr team, QString, QString) override {
    calls << QStringLiteral("new:") + team->name;
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<TvnSeasonArchive>> showSeasonHistory(
      QString name, std::vector<TvnSeasonArchive> archives, std::function<QCoro::Task<bool>(TvnSeasonArchive)>) override {
    calls << QStringLiteral("history:%1:%2").arg(name).arg(archives.size());
    co_return std::nullopt;
  }
};

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(Json::parse(json)); }

QQuickItem *findIn(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findIn(child, name)) return found;
  return nullptr;
}

QObject *sheet() {
  QObject *dialog = TvnDialogHost::instance().topDialog();
  return dialog && dialog->objectName() == QLatin1String("control-center-sheet") ? dialog : nullptr;
}

QQuickItem *item(const QString &name) {
  QObject *open = sheet();
  return open ? findIn(open->property("contentItem").value<QQuickItem *>(), name) : nullptr;
}

// Every item of the sheet with this name (the cards' buttons repeat theirs).
QList<QQuickItem *> items(const QString &name) {
  QList<QQuickItem *> found;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    if (!at) return;
    if (at->objectName() == name) found << at;
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  if (QObject *open = sheet()) walk(open->property("contentItem").value<QQuickItem *>());
  return found;
}

bool shown(QQuickItem *at) {
  for (QQuickItem *up = at; up; up = up->parentItem())
    if (!up->isVisible() || up->opacity() <= 0) return false;
  return at != nullptr;
}

QString text(QQuickItem *at) { return at ? at->property("text").toString() : QStringLiteral("<none>"); }
QString label(QQuickItem *at) { return at ? at->property("label").toString() : QStringLiteral("<none>"); }
bool enabled(QQuickItem *at) { return at && at->isEnabled(); }
QString tip(QQuickItem *at) { return at ? at->property("tip").toString() : QStringLiteral("<none>"); }

void click(QQuickItem *at) {
  QVERIFY(at);
  tvn::test::clickItem(at->window(), at);
}

// The card of a team, and one of its items.
QQuickItem *cardItem(const QString &teamId, const QString &name) { return findIn(item("coaches-card-" + teamId), name); }

class FakeTeamDialogs final : public TvnTeamDialogs {
 public:
  std::optional<TvnTeamCreateResult> create;
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override {
    co_return std::optional<TvnTeamCreateResult>(create);
  }
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest) override { co_return std::nullopt; }
  QCoro::Task<bool> confirmDelete(TvnTeamPtr) override { co_return true; }
};

// A window with the host's rooms behind it, without booting a page: the sheet
// opens in the window as the program opens it.
struct SheetFixture {
  tvn::test::QmlWindow window;
  TenvaroDesktopPageState host;
  SheetFixture(int width, int height) : window(width, height) {
    window.load(QStringLiteral("Item {}"));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    host.initState();
  }
  ~SheetFixture() {
    if (QObject *open = sheet()) QMetaObject::invokeMethod(open, "close");
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
  }
  TvnControlCenterHost &center() { return *host.controlCenter(); }
  bool openSheet() {
    center().show();
    return QTest::qWaitFor([] { return sheet() && sheet()->property("opened").toBool(); }, 5000);
  }
  void remoteCommand(const char *action) {
    tvn::test::waitFor(host.server()->remoteCommands().executeRemoteCommand(
        Json{{"action", action}, {"cid", "r1"}, {"cname", "Anna"}}));
  }
  void resize(int width, int height) {
    window.view().resize(width, height);
    QCoreApplication::processEvents();
  }
};

}  // namespace

class ControlCenterTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
    tvn::test::host::installFakePlayers();
  }
  void cleanup() {
    tvn::setUrlOpener(nullptr);
    TvnTeamDialogs::setInstance(nullptr);
    TvnTestAccess::resetLocale();
  }

  // --- the handle ----------------------------------------------------------

  // One sheet at a time, however often it is asked for; the close button, a
  // tap outside and the remote command each close it, and a later open makes
  // a fresh one.
  void oneSheetAndEveryWayToCloseIt() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    QObject *first = sheet();
    f.center().show();
    f.remoteCommand("open_control_center");
    QTest::qWait(50);  // a second sheet that must not open has no event to wait for
    QCOMPARE(TvnDialogHost::instance().openCount(), 1);
    QCOMPARE(sheet(), first);
    QVERIFY(f.center().isOpen());

    click(item("control-center-close"));
    QTRY_VERIFY(!f.center().isOpen());
    QVERIFY(!TvnDialogHost::instance().dialogOpen());

    QVERIFY(f.openSheet());
    QTest::mouseClick(&f.window.view(), Qt::LeftButton, {}, QPoint(4, 4));  // outside the sheet
    QTRY_VERIFY(!f.center().isOpen());

    f.remoteCommand("open_control_center");
    QTRY_VERIFY(sheet() && sheet()->property("opened").toBool());
    f.remoteCommand("close_control_center");
    QTRY_VERIFY(!f.center().isOpen());
    f.remoteCommand("close_control_center");  // none open: nothing happens
    QVERIFY(!TvnDialogHost::instance().dialogOpen());

    // After the page ended nothing opens.
    f.host.dispose();
    f.center().show();
    QTest::qWait(50);  // as above
    QVERIFY(!sheet());
  }

  // The sheet's size and tab selector follow the window: 82 % up to 980 × 720
  // from 650 wide, else the window less 24 × 64 with the pill tabs.
  void sizeFollowsTheWindow() {
    SheetFixture f(1440, 900);
    QVERIFY(f.openSheet());
    struct Case {
      int w, h;
      double sheetW, sheetH;
      bool pills;
    };
    const Case cases[] = {{1440, 900, 980, 720, false}, {1280, 800, 980, 656, false}, {1000, 700, 820, 574, false},
                          {650, 800, 533, 656, false},  {649, 800, 625, 736, true},  {430, 900, 406, 836, true}};
    for (const Case &c : cases) {
      f.resize(c.w, c.h);
      const QString at = QStringLiteral("%1x%2").arg(c.w).arg(c.h);
      QTRY_COMPARE_WITH_TIMEOUT(sheet()->property("width").toReal(), c.sheetW, 2000);
      QVERIFY2(qAbs(sheet()->property("height").toReal() - c.sheetH) < 0.5, qPrintable(at));
      QVERIFY2(shown(item("control-center-pill-1")) == c.pills, qPrintable(at));
      QVERIFY2(shown(item("control-center-tab-1")) == !c.pills, qPrintable(at));
    }
    // A pill switches the tab like a segment does.
    click(item("control-center-pill-1"));
    QTRY_VERIFY(shown(item("control-center-settings")));
  }

  // --- the settings tab ---------------------------------------------------------

  // A switch shows the new value at once from the sheet's copy while the page
  // saves it; a value changed behind the open sheet shows at the next opening.
  void settingsShowTheCopyTakenAtOpening() {
    SheetFixture f(1280, 800);
    TvnSettingsModel &saved = TvnTestAccess::playbackSettings(*f.host.playback());
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-intro")));
    QVERIFY(item("control-center-intro")->property("checked").toBool());
    QVERIFY(enabled(item("control-center-intro-slider")));

    click(item("control-center-intro"));
    QTRY_VERIFY(!item("control-center-intro")->property("checked").toBool());
    QVERIFY(!saved.value(tvn::settings::startupIntroEnabled));
    QCOMPARE(TvnPreferenceStore::instance().getBool("tvn_startup_intro_enabled"), std::optional<bool>(false));
    // The volume row dims and ignores input while the intro is off.
    QVERIFY(!enabled(item("control-center-intro-slider")));
    QTRY_COMPARE(item("control-center-intro-volume")->opacity(), 0.45);

    saved.take(tvn::settings::startupIntroEnabled, true);  // changed elsewhere while the sheet is open
    QTest::qWait(50);  // the switch must not follow; nothing to wait for when it does not
    QVERIFY(!item("control-center-intro")->property("checked").toBool());
    QMetaObject::invokeMethod(sheet(), "close");
    QTRY_VERIFY(!f.center().isOpen());
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-intro")));
    QVERIFY(item("control-center-intro")->property("checked").toBool());

    // The slider stops at multiples of 5 and sends whole numbers; a value
    // outside 0..100 (from a sheet given other settings than the room's)
    // puts it at the end while the text shows the value.
    sheet()->setProperty("settings", QVariantMap{{"startupIntroEnabled", true}, {"startupIntroVolume", 130}});
    QTRY_COMPARE(text(item("control-center-intro-volume-value")), QStringLiteral("130%"));
    QCOMPARE(item("control-center-intro-slider")->property("value").toReal(), 100.0);
    sheet()->setProperty("settings", QVariant::fromValue<QObject *>(f.center().shownSettings()));
    QTRY_COMPARE(text(item("control-center-intro-volume-value")), QStringLiteral("45%"));
    QQuickItem *slider = item("control-center-intro-slider");
    tvn::test::scrollIntoView(slider);
    QVERIFY(QQuickTest::qWaitForPolish(&f.window.view()));  // the scrolled content is laid out for the click
    const QPointF at = slider->mapToScene(QPointF(slider->width() * 0.33, slider->height() / 2));
    QTest::mouseClick(&f.window.view(), Qt::LeftButton, {}, at.toPoint());
    const auto shownVolume = [&f] { return f.center().shownSettings()->value("startupIntroVolume").toInt(); };
    QTRY_VERIFY(shownVolume() != 45);
    QCOMPARE(shownVolume() % 5, 0);
    QCOMPARE(f.host.playback()->settings().value(tvn::settings::startupIntroVolume), shownVolume());
  }

  // Which server buttons act while the server starts, runs and is stopped.
  void serverButtonsFollowTheServer() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-server-start")));
    auto &server = TvnTestAccess::server(*f.host.server());
    struct Case {
      const char *name;
      bool starting, running;
      QString status;
      bool start, stop, open;
    };
    const Case cases[] = {{"starting", true, false, "Startet...", false, false, false},
                          {"running", false, true, "Server läuft", false, true, true},
                          {"stopped", false, false, "Server gestoppt", true, false, false}};
    for (const Case &c : cases) {
      server.serverStarting = c.starting;
      server.serverRunning = c.running;
      emit f.host.server()->serverChanged();
      QCOMPARE(text(item("control-center-server-status")), c.status);
      QVERIFY2(enabled(item("control-center-server-start")) == c.start, c.name);
      QVERIFY2(enabled(item("control-center-server-stop")) == c.stop, c.name);
      QVERIFY2(enabled(item("control-center-open-local")) == c.open, c.name);
      QVERIFY2(enabled(item("control-center-sync-debug")) == c.open, c.name);
      QCOMPARE(item("control-center-server-light")->property("pending").toBool(), c.starting);
    }
    TvnTestAccess::resetLocale();
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QCOMPARE(text(item("control-center-server-status")), QStringLiteral("Server stopped"));
  }

  // The start mode: on the host "Musik abspielen" is off; "Fernbedienung"
  // closes the sheet before the application is asked to switch; forgetting
  // keeps the sheet and says what it means.
  void startModeButtons() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-mode-remote")));
    QCOMPARE(label(item("control-center-mode-pill")), QStringLiteral("Aktuell: Musik abspielen"));
    QVERIFY(!enabled(item("control-center-mode-player")));

    QSignalSpy forget(&f.center(), &TvnControlCenterHost::forgetModeRequested);
    click(item("control-center-mode-forget"));
    QCOMPARE(forget.count(), 1);
    QTRY_VERIFY(shown(item("control-center-snack-bar")));
    QCOMPARE(item("control-center-snack-bar")->property("text").toString(),
             QStringLiteral("Startmodus wird nicht gespeichert. Beim nächsten Neustart erscheint die Auswahl."));
    QVERIFY(f.center().isOpen());

    bool closedFirst = false;
    QString chosen;
    // Ends before the locals it writes to: the sender may signal once more while it is torn down.
    QObject listener;
    connect(&f.center(), &TvnControlCenterHost::selectModeRequested, &listener, [&](const QString &mode, bool remember) {
      closedFirst = !sheet()->property("visible").toBool();
      chosen = remember ? mode : QString();
    });
    click(item("control-center-mode-remote"));
    QCOMPARE(chosen, QStringLiteral("remote"));
    QVERIFY(closedFirst);
    QTRY_VERIFY(!f.center().isOpen());
  }

  // The diagnostics: collapsed at every opening and after a tab switch; the
  // copy button shows only when open and acts only on a log with lines;
  // copying puts the lines on the clipboard and says so in the log.
  void diagnosticsAndCopyingTheLog() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-diagnostics")));
    QVERIFY(!shown(item("control-center-copy-logs")));
    click(item("expandable-header"));
    QTRY_VERIFY(shown(item("control-center-copy-logs")));
    QCOMPARE(text(item("control-center-runtime")), QStringLiteral("Runtime: nicht gefunden"));
    QTRY_VERIFY(shown(item("control-center-log-empty")));  // once the body has slid open
    QCOMPARE(text(item("control-center-log-empty")), QStringLiteral("Noch keine Log-Einträge."));
    QVERIFY(!enabled(item("control-center-copy-logs")));

    f.host.log()->appendLog("Erste Zeile");
    f.host.log()->appendLog("<b>Zweite</b> Zeile");
    QTRY_VERIFY(enabled(item("control-center-copy-logs")));
    QVERIFY(!shown(item("control-center-log-empty")));
    click(item("control-center-copy-logs"));
    QTRY_COMPARE(f.host.log()->logLines().size(), 3);
    const QStringList lines = f.host.log()->logLines();
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.mid(0, 2).join('\n'));
    QVERIFY(lines.last().endsWith("] Logs in Zwischenablage kopiert"));
    QTRY_COMPARE(item("control-center-log")->property("count").toInt(), 3);

    // Back from the coaches tab, and at the next opening: collapsed.
    click(item("control-center-tab-0"));
    QTRY_VERIFY(shown(item("control-center-coaches")));
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-diagnostics")));
    QVERIFY(!shown(item("control-center-copy-logs")));
    click(item("expandable-header"));
    QTRY_VERIFY(shown(item("control-center-copy-logs")));
    QMetaObject::invokeMethod(sheet(), "close");
    QTRY_VERIFY(!f.center().isOpen());
    QVERIFY(f.openSheet());
    QVERIFY(shown(item("control-center-coaches")));  // tab 0 at every opening
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-diagnostics")));
    QVERIFY(!shown(item("control-center-copy-logs")));
  }

  // The backup card and the two folder rows: a folder row offers its reset
  // only while a folder of its own is stored; the reset goes back to the
  // default folder.
  void backupCardAndFolderRows() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    click(item("control-center-tab-1"));
    QTRY_VERIFY(shown(item("control-center-folder-tabata")));
    QCOMPARE(text(findIn(item("control-center-backup-card"), "backupFolderText")),
             QStringLiteral("Wird nach dem ersten Speichern angelegt"));
    QQuickItem *tabataReset = findIn(item("control-center-folder-tabata"), "resetFolderButton");
    QQuickItem *sallyReset = findIn(item("control-center-folder-sally"), "resetFolderButton");
    QVERIFY(!enabled(tabataReset));
    QVERIFY(!enabled(sallyReset));

    f.host.playback()->setSpecialFolder("tabata", m_root->path());
    QTRY_VERIFY(enabled(tabataReset));
    QCOMPARE(text(findIn(item("control-center-folder-tabata"), "folderPathText")), m_root->path());
    QVERIFY(!enabled(sallyReset));
    click(tabataReset);
    QTRY_VERIFY(!enabled(tabataReset));
    QCOMPARE(f.host.playback()->settings().value(tvn::settings::specialTabataFolder), QString());

    tvn::test::waitFor(f.host.store()->saveLocalState(true));
    QTRY_VERIFY(text(findIn(item("control-center-backup-card"), "backupFolderText")).endsWith("backups"));
  }

  // The host's own pages open on its loopback address; one that cannot open
  // leaves one log line and nothing else.
  void openingTheHostsPages() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setEndpoint(*host.server(), QHostAddress::LocalHost, 8123);
    QList<QUrl> opened;
    bool accept = true;
    tvn::setUrlOpener([&](const QUrl &url) {
      opened << url;
      return accept;
    });
    tvn::test::waitFor(host.controlCenter()->openUrl("/"));
    accept = false;
    const int lines = host.log()->logLines().size();
    tvn::test::waitFor(host.controlCenter()->openUrl("/api/sync_debug"));
    QCOMPARE(opened, (QList<QUrl>{QUrl("http://127.0.0.1:8123/"), QUrl("http://127.0.0.1:8123/api/sync_debug")}));
    QCOMPARE(host.log()->logLines().size(), lines + 1);
    QVERIFY(host.log()->logLines().last().endsWith("] Konnte URL nicht öffnen: http://127.0.0.1:8123/api/sync_debug"));
  }

  // --- the coaches tab ----------------------------------------------------------

  void cardInfoLine_data() {
    QTest::addColumn<QString>("club");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("info");
    QTest::newRow("club and category") << "TSV" << "Senior" << "TSV / Senior";
    QTest::newRow("neither") << "" << "" << "Kategorie fehlt";
    QTest::newRow("category only") << "" << "Junior" << "Junior";
    QTest::newRow("club only") << "TSV" << "" << "TSV / Kategorie fehlt";
  }
  void cardInfoLine() {
    QFETCH(QString, club);
    QFETCH(QString, category);
    QFETCH(QString, info);
    Json json{{"id", "t"}, {"name", "T"}, {"club", club.toStdString()}, {"category", category.toStdString()}};
    QCOMPARE(TvnTeamCardListModel::infoLine(*TvnTeam::fromJson(json)), info);
  }

  // Marking teams with the mouse: the bar's label and buttons, all and none,
  // a mark of a team deleted elsewhere dropped with the new list, and no
  // marks after leaving and re-entering the marking mode.
  void markingTeams() {
    SheetFixture f(1280, 800);
    TvnTestAccess::setTeams(*f.host.teams(),
                            {team(R"({"id":"t1","name":"Sparks","club":"TSV","category":"Senior"})"),
                             team(R"({"id":"t2","name":"Stars"})"), team(R"({"id":"t3","name":"Comets"})")},
                            "t1");
    QVERIFY(f.openSheet());
    QTRY_VERIFY(shown(item("coaches-card-t3")));
    QCOMPARE(text(cardItem("t1", "coaches-card-info")), QStringLiteral("TSV / Senior"));
    QCOMPARE(text(cardItem("t2", "coaches-card-info")), QStringLiteral("Kategorie fehlt"));
    QVERIFY(!shown(item("coaches-marking-bar")));

    click(item("coaches-selection-mode"));
    QTRY_VERIFY(shown(item("coaches-marking-bar")));
    QCOMPARE(text(item("coaches-marking-label")), QStringLiteral("Teams markieren"));
    QCOMPARE(text(item("coaches-mark-all")), QStringLiteral("Alle"));
    QVERIFY(!enabled(item("coaches-export-marked")));
    QVERIFY(!enabled(item("coaches-send-marked")));

    click(cardItem("t2", "coaches-mark"));
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("1 ausgewählt"));
    QCOMPARE(text(item("coaches-mark-all")), QStringLiteral("Alle"));
    QVERIFY(enabled(item("coaches-export-marked")));
    QCOMPARE(item("coaches-card-t2")->property("border").value<QObject *>()->property("color").value<QColor>(),
             QColor("#2DBF6C"));
    click(item("coaches-mark-all"));
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("3 ausgewählt"));
    QCOMPARE(text(item("coaches-mark-all")), QStringLiteral("Leeren"));
    click(item("coaches-mark-all"));
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("Teams markieren"));

    click(cardItem("t1", "coaches-mark"));
    click(cardItem("t2", "coaches-mark"));
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("2 ausgewählt"));
    f.host.teams()->removeTeam("t2");  // deleted elsewhere
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("1 ausgewählt"));
    QVERIFY(shown(item("coaches-marking-bar")));

    click(item("coaches-selection-mode"));
    QTRY_VERIFY(!shown(item("coaches-marking-bar")));
    click(item("coaches-selection-mode"));
    QTRY_COMPARE(text(item("coaches-marking-label")), QStringLiteral("Teams markieren"));

    // The marked teams go to the send dialog, above the sheet.
    click(cardItem("t3", "coaches-mark"));
    QTRY_VERIFY(enabled(item("coaches-send-marked")));
    click(item("coaches-send-marked"));
    QTRY_VERIFY_WITH_TIMEOUT(TvnDialogHost::instance().openCount() == 2, 10000);
    QObject *send = TvnDialogHost::instance().topDialog();
    QCOMPARE(send->objectName(), QStringLiteral("send-teams-dialog"));
    QMetaObject::invokeMethod(send, "close");
    QTRY_COMPARE(TvnDialogHost::instance().openCount(), 1);
  }

  // The package toolbar without teams, the archive button's tooltip, and the
  // short labels of a tab less than 430 high.
  void toolbarTooltipsAndShortLabels() {
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    QTRY_VERIFY(shown(item("coaches-empty")));
    QCOMPARE(text(item("coaches-empty")), QStringLiteral("Keine Teams geladen."));
    QVERIFY(!enabled(item("coaches-export-all")));
    QVERIFY(!enabled(item("coaches-selection-mode")));
    QVERIFY(!enabled(item("coaches-send-all")));
    QVERIFY(enabled(item("coaches-import")));
    QVERIFY(enabled(item("coaches-legacy")));
    QCOMPARE(text(item("coaches-export-all")), QStringLiteral("Alle exportieren"));

    const QString archives = QStringLiteral(
        R"([{"id":"a1","teamId":"t1","teamName":"Sparks","label":"Saison 2024/2025","filePath":"/x/1.zip"},
            {"id":"a2","teamId":"t1","teamName":"Sparks","label":"Saison 2025/2026","filePath":"/x/2.zip"}])");
    TvnPreferenceStore::instance().setString("tvn_season_archives", archives);
    f.host.teams()->loadSettings();
    TvnTestAccess::setTeams(*f.host.teams(), {team(R"({"id":"t1","name":"Sparks"})"), team(R"({"id":"t2","name":"Stars"})")},
                            "t1");
    QTRY_VERIFY(shown(item("coaches-card-t2")));
    QCOMPARE(tip(cardItem("t1", "coaches-season-history")), QStringLiteral("Saisonarchiv (2)"));
    QCOMPARE(tip(cardItem("t2", "coaches-season-history")), QStringLiteral("Saisonarchiv"));
    QVERIFY(enabled(item("coaches-export-all")));

    // The season buttons open the team's archive history and the new season.
    auto seasons = std::make_shared<SeenSeasonDialogs>();
    TvnSeasonDialogs::setInstance(seasons);
    click(cardItem("t1", "coaches-season-history"));
    QTRY_COMPARE(seasons->calls, QStringList{"history:Sparks:2"});
    click(cardItem("t2", "coaches-new-season"));
    QTRY_COMPARE(seasons->calls, (QStringList{"history:Sparks:2", "new:Stars"}));
    TvnSeasonDialogs::setInstance(nullptr);

    f.resize(900, 430);
    QTRY_COMPARE(text(item("coaches-export-all")), QStringLiteral("Alle"));
    QCOMPARE(text(item("coaches-import")), QStringLiteral("Import"));
    QCOMPARE(text(item("coaches-legacy")), QStringLiteral("Alt"));
    QCOMPARE(text(item("coaches-send-all")), QStringLiteral("Senden"));
    QVERIFY(shown(item("coaches-package-row")));
    QVERIFY(!shown(item("coaches-package-box")));
  }

  // A team created from the tab is listed at once; a create that fails
  // leaves the list as it was.
  void teamActionsRefreshTheList() {
    auto dialogs = std::make_shared<FakeTeamDialogs>();
    TvnTeamDialogs::setInstance(dialogs);
    const QString song = tvn::test::host::writeFile(m_root->path() + "/picked/Song.mp3");
    SheetFixture f(1280, 800);
    QVERIFY(f.openSheet());
    QTRY_VERIFY(shown(item("coaches-empty")));

    QSignalSpy finished(&f.center(), &TvnControlCenterHost::teamActionFinished);
    dialogs->create = TvnTeamCreateResult{"Blue Cats", "TSV", "Senior", "compact", {}, song};
    click(item("coaches-new-team"));
    QTRY_COMPARE(finished.count(), 1);
    QTRY_COMPARE(f.host.teams()->teams().size(), std::size_t(1));
    const QString id = f.host.teams()->teams()[0]->id;
    QTRY_VERIFY(shown(item("coaches-card-" + id)));
    QCOMPARE(text(cardItem(id, "coaches-card-info")), QStringLiteral("TSV / Senior"));

    dialogs->create = TvnTeamCreateResult{"Gone", "", "", "compact", {}, m_root->path() + "/missing.mp3"};
    click(item("coaches-new-team"));
    QTest::qWait(200);  // a team that must not be made has no event to wait for
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.host.teams()->teams().size(), std::size_t(1));
    QCOMPARE(items("coaches-card-info").size(), 1);
  }

  // --- the keys on the real page ------------------------------------------------

  // Each key as the user presses it, with the page's focus on a plain item,
  // on a text field or under the open control center: what it did, and
  // whether it went on to the focused item.
  void keysOnThePage() {
    HostPageFixture f({1280, 800});
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 30);
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/cm.wav", 30);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.host()->server()->serverRunning());
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {team(R"({"id":"a","name":"A","track":"tone.wav","cmTrack":"cm.wav"})")}, "a");

    // A focus target that records what reaches it, and a text field.
    QQmlComponent component(f.window().view().engine());
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "Item { property var keys: []\n"
                      "  Keys.onPressed: function(e) { keys = keys.concat([e.key]) }\n"
                      "  TextField { objectName: \"probe-field\"; y: 300; width: 200 } }",
                      QUrl("qrc:/tvn-test/Probe.qml"));
    auto *probe = qobject_cast<QQuickItem *>(component.create());
    QVERIFY(probe);
    probe->setParentItem(f.page());
    auto *field = probe->findChild<QQuickItem *>("probe-field");
    auto &playback = *f.host()->playback();
    auto reached = [probe] { return probe->property("keys").toList().size(); };

    auto press = [&f](int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) {
      const QString textOf = key == Qt::Key_Space ? " " : key == Qt::Key_P ? "p" : QString();
      QKeyEvent down(QEvent::KeyPress, key, modifiers, textOf, repeat);
      QGuiApplication::sendEvent(&f.window().view(), &down);
      QKeyEvent up(QEvent::KeyRelease, key, modifiers, textOf, repeat);
      QGuiApplication::sendEvent(&f.window().view(), &up);
    };
    auto focusProbe = [&] {
      probe->forceActiveFocus();
      QVERIFY(probe->hasActiveFocus());
    };

    // F5 in a text field, with Ctrl held: a restart, and the server answers again.
    field->forceActiveFocus();
    press(Qt::Key_F5, Qt::ControlModifier);
    QCOMPARE(f.host()->log()->noticeText(), QStringLiteral("F5 erkannt: Server wird neu gestartet..."));
    QTRY_VERIFY(f.host()->log()->logLines().filter("Stoppe nativen Norv-Server...").size() == 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->log()->logLines().last().contains("Nativer Norv-Server läuft auf"), 10000);
    QObject owner;
    const QByteArray ping = tvn::test::waitFor(tvn::loopbackRequest(
        &owner, "GET", QUrl(f.host()->server()->loopbackBase() + "/api/ping"), std::chrono::seconds(3)));
    QVERIFY(!ping.isEmpty());
    QCOMPARE(field->property("text").toString(), QString());

    // Space and P typed into the text field reach it and play nothing.
    press(Qt::Key_Space);
    press(Qt::Key_P);
    QCOMPARE(field->property("text").toString(), QStringLiteral(" p"));
    QVERIFY(!playback.mainPlaying());

    // Repeats, Ctrl+Space and a lone P while idle: the first two go on to the
    // focused item; P is taken but pauses nothing.
    focusProbe();
    press(Qt::Key_Space, {}, true);
    press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(reached(), 2);
    press(Qt::Key_P);
    QCOMPARE(reached(), 2);
    QTest::qWait(100);  // playback that must not start has no event to wait for
    QVERIFY(!playback.mainPlaying());

    // Space idle plays; Ctrl+P goes on and pauses nothing; P pauses.
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(playback.mainPlaying(), 10000);
    QCOMPARE(reached(), 2);
    press(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(reached(), 3);
    QVERIFY(playback.mainPlaying());
    press(Qt::Key_P);
    QTRY_VERIFY(!playback.mainPlaying());

    // While the count-master plays, Space is taken and starts nothing; P pauses it.
    tvn::test::waitFor(playback.playCountmaster());
    QTRY_VERIFY_WITH_TIMEOUT(playback.cmPlaying(), 10000);
    press(Qt::Key_Space);
    QTest::qWait(200);  // as above
    QVERIFY(!playback.mainPlaying());
    QCOMPARE(reached(), 3);
    press(Qt::Key_P);
    QTRY_VERIFY(!playback.cmPlaying());

    // F6 is no key of the coach's program: it shows nothing and goes on to the focused item.
    const QString noticeBefore = f.host()->log()->noticeText();
    focusProbe();
    press(Qt::Key_F6);
    QCOMPARE(reached(), 4);
    QCOMPARE(f.host()->log()->noticeText(), noticeBefore);

    // With the control center open neither key acts.
    f.host()->controlCenter()->show();
    QTRY_VERIFY(sheet() && sheet()->property("opened").toBool());
    press(Qt::Key_Space);
    QTest::qWait(200);  // as above
    QVERIFY(!playback.mainPlaying());
    QMetaObject::invokeMethod(sheet(), "close");
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    delete probe;
  }
};

QObject *makeControlCenterTest() { return new ControlCenterTest; }
#include "tst_control_center.moc"
