// The host page as the coach sees it, driven with the mouse on the real page:
// where each slot lies at the window sizes, the bottom navigation, the cut
// studio with its rotate prompt, the status row and the layers above.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_page_view.h"
#include "host_test_access.h"
#include "tvn_paths.h"

#include <QDir>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <cmath>
#include <functional>

using tvn::test::host::HostPageFixture;

namespace {

using Rects = QList<QPair<QString, QRectF>>;

// Rectangles compare to a tenth of a pixel (the flex shares are fractions).
bool near(const QRectF &a, const QRectF &b) {
  return qAbs(a.x() - b.x()) < 0.1 && qAbs(a.y() - b.y()) < 0.1 && qAbs(a.width() - b.width()) < 0.1 &&
         qAbs(a.height() - b.height()) < 0.1;
}

QString describe(const QRectF &r) {
  return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The page booted with two teams, enough for a reorder mode.
bool loadWithTwoTeams(HostPageFixture &f) {
  if (!f.load() || !f.waitForBoot()) return false;
  TvnTestAccess::setTeams(*f.host()->teams(),
                          {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"A"})")),
                           TvnTeam::fromJson(tvn::Json::parse(R"({"id":"b","name":"B"})"))},
                          "a");
  return true;
}

}  // namespace

class HostPageTest : public QObject {
  Q_OBJECT

  static void verifyRects(const HostPageFixture &f, const Rects &rects) {
    for (const auto &[name, expected] : rects)
      QVERIFY2(near(f.rectOf(name), expected),
               qPrintable(name + " is " + describe(f.rectOf(name)) + ", expected " + describe(expected)));
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // Which slots show and where, at the sizes coaches use.
  void slotsAtSizes_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("shownSlots");
    QTest::addColumn<Rects>("rects");
    const QStringList columns{"host-slot-account-pill", "host-slot-cuts", "host-slot-leading", "host-slot-library",
                              "host-slot-middle", "host-slot-player"};
    // Desktop: padding 16, columns 304 | 16 | rest | 16 | 340; compact
    // desktop: padding 10, columns 240 | 10 | rest | 10 | 300. The cuts panel
    // leaves a gap and a strip (10 + 34, compact 6 + 30) at the bottom.
    QTest::newRow("1440x900 desktop") << QSize(1440, 900) << columns
                                      << Rects{{"host-slot-leading", {16, 16, 304, 868}},
                                               {"host-slot-middle", {336, 16, 732, 868}},
                                               {"host-slot-player", {1084, 16, 340, 868}},
                                               {"host-slot-cuts", {336, 16, 732, 824}}};
    QTest::newRow("1280x800 compact desktop") << QSize(1280, 800) << columns
                                              << Rects{{"host-slot-leading", {10, 10, 240, 780}},
                                                       {"host-slot-middle", {260, 10, 700, 780}},
                                                       {"host-slot-player", {970, 10, 300, 780}},
                                                       {"host-slot-cuts", {260, 10, 700, 744}}};
    QTest::newRow("1000x700 compact desktop") << QSize(1000, 700) << columns
                                              << Rects{{"host-slot-leading", {10, 10, 240, 680}},
                                                       {"host-slot-middle", {260, 10, 420, 680}},
                                                       {"host-slot-player", {690, 10, 300, 680}},
                                                       {"host-slot-cuts", {260, 10, 420, 644}}};
    QTest::newRow("1024x768 compact desktop") << QSize(1024, 768) << columns
                                              << Rects{{"host-slot-leading", {10, 10, 240, 748}},
                                                       {"host-slot-middle", {260, 10, 444, 748}},
                                                       {"host-slot-player", {714, 10, 300, 748}},
                                                       {"host-slot-cuts", {260, 10, 444, 712}}};
    QTest::newRow("768x1024 desktop widths, middle 60") << QSize(768, 1024) << columns
                                                        << Rects{{"host-slot-leading", {16, 16, 304, 992}},
                                                                 {"host-slot-middle", {336, 16, 60, 992}},
                                                                 {"host-slot-player", {412, 16, 340, 992}},
                                                                 {"host-slot-cuts", {336, 16, 60, 948}}};
    // Touch landscape: padding 10, gaps 12 and 12, the 856 left shared 90 : 185 : 125.
    QTest::newRow("900x430 touch landscape") << QSize(900, 430) << columns
                                             << Rects{{"host-slot-leading", {10, 10, 192.6, 410}},
                                                      {"host-slot-middle", {214.6, 10, 395.9, 410}},
                                                      {"host-slot-player", {622.5, 10, 267.5, 410}},
                                                      {"host-slot-cuts", {214.6, 10, 395.9, 368}}};
    // Touch portrait: one panel above the bottom navigation.
    QTest::newRow("430x900 touch portrait") << QSize(430, 900) << QStringList{"host-slot-portrait-player"}
                                            << Rects{{"host-slot-portrait-player", {10, 10, 410, 804}},
                                                     {"host-bottom-navigation", {0, 828, 430, 72}}};
  }
  void slotsAtSizes() {
    QFETCH(QSize, size);
    QFETCH(QStringList, shownSlots);
    QFETCH(Rects, rects);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QCOMPARE(f.shownNames("host-slot-"), shownSlots);
    verifyRects(f, rects);
    // Slots are empty until their panels fill them; only the way out of
    // player mode sits at the foot of the leading column. The Main Deck
    // fills the player places: the panel on the desktop, the touch card
    // in the touch layouts; the cuts panel fills the cut places.
    const bool touch = std::min(size.width(), size.height()) < 700;
    const QString deck = touch ? "host-touch-player-card" : "host-player-panel";
    const QStringList filled{"host-slot-cuts", "host-slot-portrait-cuts", "host-slot-cut-studio", "host-slot-library",
                             "host-slot-account-pill"};
    for (const QString &name : shownSlots) {
      if (filled.contains(name)) continue;
      auto *slot = f.find(name);
      if (name == "host-slot-player" || name == "host-slot-portrait-player") {
        QTRY_VERIFY2(slot->findChild<QQuickItem *>(deck) && slot->findChild<QQuickItem *>(deck)->isVisible(),
                     qPrintable(name));
        QCOMPARE(f.rectOf(deck), f.rectOf(name));
        continue;
      }
      const auto inside = slot->findChildren<QQuickItem *>();
      const bool holdsSlots = std::any_of(inside.cbegin(), inside.cend(),
                                          [](QQuickItem *in) { return in->objectName().startsWith("host-slot-"); });
      if (!holdsSlots && !filled.contains(name)) QVERIFY2(slot->childItems().isEmpty(), qPrintable(name));
    }
    if (shownSlots.contains("host-slot-library")) QVERIFY(f.rectOf("host-slot-library").contains(f.rectOf("host-library-panel")));
    // The library's menu and the control center lead out of player mode:
    // the library takes its whole column.
    QVERIFY(!f.shown("host-mode-buttons"));
    if (shownSlots.contains("host-slot-library"))
      QCOMPARE(f.rectOf("host-slot-library").bottom(), f.rectOf("host-slot-leading").bottom());
  }

  // The window follows a resize at once; only the cut studio animates.
  void resizeFollowsAtOnce() {
    HostPageFixture f({1440, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    f.resize(1280, 800);
    verifyRects(f, {{"host-slot-leading", {10, 10, 240, 780}}, {"host-slot-player", {970, 10, 300, 780}}});
    f.resize(900, 430);
    verifyRects(f, {{"host-slot-leading", {10, 10, 192.6, 410}}});
    f.resize(430, 900);
    QCOMPARE(f.shownNames("host-slot-"), QStringList{"host-slot-portrait-player"});
  }

  // Library, player, cuts: each tap shows its panel and marks its item.
  void portraitNavigation() {
    HostPageFixture f({430, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    auto *navigation = f.find("host-bottom-navigation");
    const std::pair<const char *, const char *> taps[] = {{"host-nav-library", "host-slot-portrait-library"},
                                                          {"host-nav-cuts", "host-slot-portrait-cuts"},
                                                          {"host-nav-player", "host-slot-portrait-player"}};
    for (const auto &[item, slot] : taps) {
      f.click(item);
      QCOMPARE(f.shownNames("host-slot-"), QStringList{slot});
      QCOMPARE(navigation->property("currentIndex").toInt(), QString(item) == "host-nav-library" ? 0
                                                             : QString(item) == "host-nav-player" ? 1
                                                                                                   : 2);
    }
    // The library panel's place ends above the navigation.
    f.click("host-nav-library");
    QVERIFY(f.shown("host-library-panel"));
    QCOMPARE(f.rectOf("host-library-panel"), f.rectOf("host-slot-portrait-library"));
    QVERIFY(f.rectOf("host-slot-portrait-library").bottom() <= f.rectOf("host-bottom-navigation").top());

    // After the Stage Player opened the cut list, the player item returns to it.
    f.host()->playback()->enterCompetitionMode();
    QVERIFY(!f.shown("host-bottom-navigation"));
    QCOMPARE(f.shownNames("host-slot-"), QStringList{"host-slot-stage-player"});
    f.host()->flows()->openCompetitionCuts();
    QCOMPARE(f.shownNames("host-slot-"), QStringList{"host-slot-portrait-cuts"});
    f.click("host-nav-player");
    QVERIFY(f.host()->playback()->competitionMode());
    QCOMPARE(f.shownNames("host-slot-"), QStringList{"host-slot-stage-player"});
    QCOMPARE(f.host()->screens()->hostPanel(), TvnHostPanel::cuts);
  }

  // The cut studio on and off at a desktop, a phone held upright and a phone
  // held sideways.
  void cutStudio_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("shownSlots");
    QTest::addColumn<Rects>("rects");
    QTest::newRow("1440x900: tool rail, workspace, no player")
        << QSize(1440, 900)
        << QStringList{"host-slot-account-pill", "host-slot-cut-studio", "host-slot-leading", "host-slot-middle", "host-slot-tool-rail"}
        << Rects{{"host-slot-leading", {16, 16, 228, 868}},
                 {"host-slot-tool-rail", {16, 16, 228, 868}},  // the whole leading column
                 {"host-slot-middle", {260, 16, 1164, 868}},
                 {"host-slot-cut-studio", {260, 16, 1164, 824}},
                 {"host-player-column", {1424, 16, 0, 868}}};
    QTest::newRow("1280x800 compact") << QSize(1280, 800)
                                      << QStringList{"host-slot-account-pill", "host-slot-cut-studio", "host-slot-leading",
                                                     "host-slot-middle", "host-slot-tool-rail"}
                                      << Rects{{"host-slot-leading", {10, 10, 190, 780}},
                                               {"host-slot-middle", {210, 10, 1060, 780}}};
    // Sideways the workspace fills the middle: 868 shared 58 : 334 : 1.
    QTest::newRow("900x430: the workspace fills the middle")
        << QSize(900, 430) << QStringList{"host-slot-cut-studio", "host-slot-leading", "host-slot-middle", "host-slot-tool-rail"}
        << Rects{{"host-slot-middle", {10 + 868.0 * 58 / 393 + 12, 10, 868.0 * 334 / 393, 410}},
                 {"host-slot-cut-studio", {10 + 868.0 * 58 / 393 + 12, 10, 868.0 * 334 / 393, 410}}};
    QTest::newRow("430x900: the rotate prompt") << QSize(430, 900) << QStringList() << Rects{};
  }
  void cutStudio() {
    QFETCH(QSize, size);
    QFETCH(QStringList, shownSlots);
    QFETCH(Rects, rects);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    const QStringList before = f.shownNames("host-slot-");
    const bool upright = size.height() > size.width() && size.width() < 700;

    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_COMPARE(f.shownNames("host-slot-"), shownSlots);
    for (const auto &[name, expected] : rects)  // once the columns have moved
      QTRY_VERIFY2(near(f.rectOf(name), expected),
                   qPrintable(name + " is " + describe(f.rectOf(name)) + ", expected " + describe(expected)));
    QCOMPARE(f.shown("host-rotate-prompt"), upright);
    QVERIFY(!f.shown("host-bottom-navigation"));
    QCOMPARE(f.shown("host-status-row"), size.width() > 1000);

    if (upright) {
      const QRectF card = f.rectOf("cut-studio-prompt-card");
      QCOMPARE(card.width(), 382.0);  // 24 from the window's edges, at most 420
      QCOMPARE(card.center(), QPointF(215, 450));
      f.click("cut-studio-prompt-leave");
    } else {
      f.host()->screens()->toggleHostDeckSplitMode();
    }
    QVERIFY(!f.host()->screens()->hostDeckSplitMode());
    QTRY_COMPARE(f.shownNames("host-slot-"), before);
    QTRY_VERIFY(!f.find("host-slot-player") || f.find("host-slot-player")->opacity() == 1);
    QCOMPARE(f.shown("host-bottom-navigation"), upright);
  }

  // The columns start where the layout puts them and move only when the cut
  // studio switches: desktop widths smoothly, flex weights in whole steps.
  void cutStudioAnimatesTheColumns_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("desktop leading width") << QSize(1440, 900) << "leadingWidth" << 304.0 << 228.0;
    QTest::newRow("desktop player width") << QSize(1440, 900) << "playerWidth" << 340.0 << 0.0;
    QTest::newRow("sideways middle weight") << QSize(900, 430) << "middleFlex" << 185.0 << 334.0;
    QTest::newRow("sideways player weight") << QSize(900, 430) << "playerFlex" << 125.0 << 1.0;
  }
  void cutStudioAnimatesTheColumns() {
    QFETCH(QSize, size);
    QFETCH(QString, property);
    QFETCH(double, from);
    QFETCH(double, to);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    auto *row = f.find("host-row");
    const auto value = [&] { return row->property(qPrintable(property)).toDouble(); };
    QCOMPARE(value(), from);
    QVERIFY(f.waitForBoot());
    QCOMPARE(value(), from);
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(value() > std::min(from, to) && value() < std::max(from, to));
    if (property.endsWith("Flex")) QCOMPARE(value(), std::round(value()));
    QTRY_COMPARE(value(), to);
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(value() > std::min(from, to) && value() < std::max(from, to));
    QTRY_COMPARE(value(), from);
  }

  // The row under the columns: its wide form on the desktop, compact in the
  // middle column held sideways, none held upright.
  void statusRow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("quiet");
    QTest::addColumn<QString>("twoRemotes");
    QTest::newRow("desktop") << QSize(1440, 900) << "Server gestartet - Remote-Zugang bereit"
                             << "Server gestartet - 2 Remotes verbunden";
    QTest::newRow("sideways") << QSize(900, 430) << "Server bereit" << "2 Remotes";
    QTest::newRow("upright") << QSize(430, 900) << "" << "";
  }
  void statusRow() {
    QFETCH(QSize, size);
    QFETCH(QString, quiet);
    QFETCH(QString, twoRemotes);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.host()->server()->serverRunning());
    QCOMPARE(f.shown("host-status-row"), !quiet.isEmpty());
    if (quiet.isEmpty()) return;
    auto *connection = f.find("remote-host-status-bar");
    auto *label = connection->findChild<QQuickItem *>("collapsible-status-pill-label");
    QCOMPARE(label->property("text").toString(), quiet);
    QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    const QRectF row = f.rectOf("host-status-row");
    if (size.width() > 1000) {  // bottom centre over the row, its foot strip kept clear
      QCOMPARE(row.center().x(), 720.0);
      QVERIFY(row.bottom() <= 884 && row.top() >= f.rectOf("host-slot-cuts").bottom());
      QVERIFY(row.width() <= 760);
    } else {
      QVERIFY(f.rectOf("host-middle-foot").contains(row));
      QVERIFY(qAbs(row.center().x() - f.rectOf("host-slot-middle").center().x()) < 1);
    }
    // The pill shows its dot only while the server runs; pointing at it tells more.
    QVERIFY(!label->isVisible());
    QTest::mouseMove(&f.window().view(), f.rectOf("remote-host-status-bar").center().toPoint());
    QTRY_VERIFY(label->isVisible());
    f.host()->flows()->applyStateData(tvn::Json::parse(R"({"remoteOnlineCount":2})"), "Server");
    QCOMPARE(label->property("text").toString(), twoRemotes);
  }

  // The music of the real player locks the library's and the cuts' edits
  // through the layout's playback-active flag.
  void playbackActiveFollowsThePlayer() {
    HostPageFixture f({1280, 800});
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 20);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    auto *view = f.find<TvnHostPageView>("host-page-view");
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"A","track":"tone.wav"})"))}, "a");
    QVERIFY(!view->layout().playbackActive);
    tvn::test::waitFor(f.host()->playback()->playMain());
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->mainPlaying(), 10000);
    QVERIFY(view->layout().playbackActive);
    f.host()->flows()->pausePlaybackGlobal();
    QTRY_VERIFY(!view->layout().playbackActive);
  }

  // --- the layers above ----------------------------------------------------------

  void powerRequestDuringBootWaitsForIt() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(!f.host()->boot()->bootComplete());
    f.host()->server()->power()->applyPowerDialogAction("open", tvn::Json::parse(R"({"cname":"Anna"})"), true);
    QVERIFY(f.host()->server()->power()->powerDialogOpen());
    QVERIFY(f.shown("host-boot-overlay"));
    QVERIFY(!f.shown("host-slot-power"));
    QVERIFY(f.waitForBoot());
    QVERIFY(f.shown("host-slot-power"));
    QCOMPARE(f.rectOf("host-slot-power"), QRectF(0, 0, 1280, 800));
  }

  // A save that failed stays on screen until a save succeeds.
  void failedSaveStaysInSight() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    tvn::test::waitFor(f.host()->store()->localSaveIdle());
    QVERIFY(!f.shown("host-save-failure"));
    const QString blocker = tvn::paths::localConfigFile() + ".tmp";
    QVERIFY(QDir().mkpath(blocker));
    tvn::test::waitFor(f.host()->store()->saveLocalState());
    QTRY_VERIFY(f.shown("host-save-failure"));
    QVERIFY(f.find("host-save-failure")->property("text").toString().startsWith("Speichern fehlgeschlagen: "));
    QVERIFY(QDir(blocker).removeRecursively());
    tvn::test::waitFor(f.host()->store()->saveLocalState());
    QTRY_VERIFY(!f.shown("host-save-failure"));
  }

  // The warning lies over the page and the way out beneath it still answers.
  void noOutputWarningLetsClicksThrough() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QVERIFY(!f.shown("host-no-output"));
    f.host()->flows()->setMainVolume(0);
    QVERIFY(f.shown("host-no-output"));
    f.click("library-panel-power");
    QTRY_VERIFY(f.host()->server()->power()->powerDialogOpen());
  }

  // Held upright in a reorder mode the edit notice and the navigation show;
  // the Stage Player removes them and keeps every other layer.
  void stagePlayerKeepsTheOtherLayers() {
    HostPageFixture f({430, 900});
    QVERIFY(loadWithTwoTeams(f));
    f.host()->teams()->toggleTeamReorderMode();
    QVERIFY(f.shown("host-edit-mode-notice"));
    QCOMPARE(f.rectOf("host-edit-mode-notice").left(), 12.0);
    QCOMPARE(f.rectOf("host-edit-mode-notice").right(), 418.0);
    QCOMPARE(f.rectOf("host-edit-mode-notice").bottom(), 900.0 - 74);
    QCOMPARE(f.rectOf("host-slot-portrait-player").bottom(), 900.0 - 140);

    f.host()->playback()->enterCompetitionMode();
    f.host()->server()->power()->openPowerDialogFromHost();
    tvn::test::waitFor(f.host()->flows()->applyNativePushState(tvn::Json::parse(R"({"activeOverlay":"tabata"})")));
    f.host()->flows()->setMainVolume(0);
    f.host()->log()->showShortcutNotice(QStringLiteral("Hallo"));
    QVERIFY(!f.shown("host-edit-mode-notice"));
    QVERIFY(!f.shown("host-bottom-navigation"));
    for (const char *layer : {"host-slot-stage-player", "host-slot-power", "host-slot-special", "host-no-output",
                              "host-notice"})
      QVERIFY2(f.shown(layer), layer);
    // In the order of the stack, from the bottom up.
    QStringList order;
    for (auto *child : f.page()->findChild<QQuickItem *>("host-content")->parentItem()->childItems())
      if (!child->objectName().isEmpty()) order << child->objectName();
    QCOMPARE(order, (QStringList{"host-content", "host-edit-mode-notice", "host-bottom-navigation", "host-slot-power",
                                 "host-slot-special", "host-no-output", "host-boot-overlay", "host-intro",
                                 "host-navigator"}));
    // Notices stand above all of it and above every sheet: on the window's overlay.
    auto *notices = f.page()->findChild<QQuickItem *>("host-notice-layer");
    QVERIFY(notices && notices->parentItem() && notices->parentItem()->inherits("QQuickOverlay"));
  }

  // Held upright, the one panel's title bar fills the top: a notice stands
  // above the navigation instead, and above the edit-mode notice while that shows.
  void uprightNoticeLeavesTheTitleFree() {
    HostPageFixture f({430, 900});
    QVERIFY(loadWithTwoTeams(f));
    f.host()->log()->showShortcutNotice(QStringLiteral("Lied wird einmalig vorbereitet und startet danach automatisch"));
    QTRY_VERIFY(f.shown("host-notice"));
    // The Main Deck is the panel shown first.
    QQuickItem *title = tvn::test::shownItem(&f.window().view(), "bevel-bar-title");
    QVERIFY(title);
    const QRectF titleBar = title->mapRectToScene(title->boundingRect());
    QTRY_VERIFY(f.rectOf("host-notice").height() > 0);
    QVERIFY(!f.rectOf("host-notice").intersects(titleBar));
    QVERIFY(!f.rectOf("host-notice").intersects(f.rectOf("host-bottom-navigation")));

    f.host()->teams()->toggleTeamReorderMode();
    QVERIFY(f.shown("host-edit-mode-notice"));
    QTRY_VERIFY(!f.rectOf("host-notice").intersects(f.rectOf("host-edit-mode-notice")));
    QVERIFY(f.rectOf("host-notice").top() > titleBar.bottom());
  }

  // In columns a long notice hides no fixed button: not the panels' title
  // bars, the timeline's controls or the status row. Only what scrolls may
  // lie under it for the few seconds it shows.
  void noticeLeavesFixedButtonsFree_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("cutStudio");
    for (const QSize size : {QSize(1440, 900), QSize(1280, 800), QSize(1000, 700), QSize(900, 430)})
      for (const bool cutStudio : {false, true})
        QTest::addRow("%dx%d%s", size.width(), size.height(), cutStudio ? " cut studio" : "") << size << cutStudio;
  }
  void noticeLeavesFixedButtonsFree() {
    QFETCH(QSize, size);
    QFETCH(bool, cutStudio);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(loadWithTwoTeams(f));
    if (cutStudio) {
      f.host()->screens()->toggleHostDeckSplitMode();
      QTRY_VERIFY(f.shown("host-tool-rail"));
    }
    QQuickWindow *window = &f.window().view();
    QVERIFY(QQuickTest::qWaitForPolish(window));
    f.host()->log()->showShortcutNotice(QStringLiteral("F6-Build ist nur in der Linux-Entwicklungsumgebung verfügbar."));
    QTRY_VERIFY(f.shown("host-notice"));
    QTRY_VERIFY(f.rectOf("host-notice").height() > 0);
    const QRectF notice = f.rectOf("host-notice");
    QVERIFY2(QRectF(0, 0, size.width(), size.height()).contains(notice), qPrintable(describe(notice)));
    std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
      if (!item->isVisible() || item->opacity() <= 0.01 || item->inherits("QQuickFlickable")) return;
      if (item->inherits("QQuickAbstractButton") && item->isEnabled()) {
        const QRectF r = item->mapRectToScene(item->boundingRect());
        QVERIFY2(!r.intersects(notice), qPrintable(item->objectName() + " " + describe(r) + " under the notice " + describe(notice)));
      }
      for (QQuickItem *child : item->childItems()) look(child);
    };
    look(f.find<QQuickItem>("host-arrangement"));
  }

  // The intro plays inside the page and the boot goes on after it, however it ends.
  void introInThePage_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("skipped") << "skip";
    QTest::newRow("played to its end") << "end";
    QTest::newRow("switched off in the settings") << "off";
  }
  void introInThePage() {
    QFETCH(QString, end);
    HostPageFixture f({1280, 800, true});
    QVERIFY(f.load());
    QTRY_VERIFY_WITH_TIMEOUT(f.shown("startup-intro"), 10000);
    QVERIFY(f.shown("host-boot-overlay"));
    QVERIFY(!f.host()->boot()->bootComplete());
    if (end == "skip") {
      QTRY_VERIFY(f.find("startup-intro")->property("started").toBool());
      f.click("startup-intro-skip");
    } else if (end == "off") {
      f.host()->playback()->setStartupIntroEnabled(false);
      QVERIFY(!f.shown("startup-intro"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.host()->playback()->startupIntroActive(), 10000);
    QVERIFY(f.waitForBoot());
    QVERIFY(!f.find("startup-intro"));
  }
};

QObject *makeHostPageTest() { return new HostPageTest; }
#include "tst_host_page.moc"
