// The host page state: its values at start, the clock, the orderly end, the
// diagnostics log, notices, activity marks and the time formats.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "records.h"
#include "time_format.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_test_support.h"

#include <QRegularExpression>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimer>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Qt tests build a host page state, drive it through its parts (boot, log, playback, server,
// screens, keyboard) and read the results back from the same parts. Fake players write their
// creation and disposal into one shared log, which is emptied before each test and read as the
// record of order. Tests that depend on the time of day install a manual clock before they build
// the host, while notices and waits run on real timers. The last lines join this suite with those
// from the factory functions into one test program.
QStringList &g_log = tvn::test::host::playerLog();

void installFakePlayers() { tvn::test::host::installFakePlayers(); }

// 2026-12-16 14:05:09.250 local time.
std::shared_ptr<TvnManualClock> manualClock() {
  // The time is given in local time, so expected texts such as "14:05" hold in whatever time zone
  // the test runs. The factor 1000 turns Qt's milliseconds into the microseconds the clock counts
  // in.
  const QDateTime at(QDate(2026, 12, 16), QTime(14, 5, 9, 250));
  auto clock = std::make_shared<TvnManualClock>(at.toMSecsSinceEpoch() * 1000);
  // The clock is installed globally and also returned, so a test that advances its pointer moves
  // the time the host reads.
  TvnClock::setInstance(clock);
  return clock;
}

}  // namespace

class HostTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and each data row. The fakes have to be in place
  // before a test builds its host, because the constructor already creates the players. Replacing
  // the clock keeps a manual one from the previous test out of the next.
  void init() {
    tvn::test::failOnQmlWarnings();
    g_log.clear();
    installFakePlayers();
    TvnClock::setInstance(nullptr);
  }

  void freshPageHasItsInitialValues() {
    TenvaroDesktopPageState host;
    // Building the host is enough to create the four players, and their order is fixed. The list
    // is compared whole, so an extra or repeated creation fails too.
    QCOMPARE(g_log, (QStringList{"create main", "create extra", "create countmaster", "create special"}));
    QCOMPARE(host.boot()->bootText(), QStringLiteral("Tenvaro wird vorbereitet..."));
    QCOMPARE(host.boot()->bootProgress(), 0.08);
    QVERIFY(!host.boot()->bootComplete());
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("Lade Teamdaten..."));
    QVERIFY(host.log()->logLines().isEmpty());
    QVERIFY(!host.log()->noticeVisible());
    // Epoch 0 stands for no interaction so far.
    QCOMPARE(host.log()->lastHostInteractionAt().toMSecsSinceEpoch(), 0);
    QCOMPARE(host.playback()->settings().value(tvn::settings::startupIntroVolume), 45);
    QCOMPARE(host.playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), 50);
    QVERIFY(host.boot()->startupFullscreenEnabled());
    QCOMPARE(host.server()->hostName(), QStringLiteral("Tenvaro"));
    QVERIFY(!host.teams()->currentId());
    QCOMPARE(host.playback()->fields().volMain, 100);
    QCOMPARE(host.playback()->fields().volTabata, 50);
    QCOMPARE(host.playback()->fields().cmRepeat, QStringLiteral("Infinity"));
    QCOMPARE(host.server()->fields().serverUrl, QStringLiteral("http://127.0.0.1:8000/"));
    QCOMPARE(host.server()->fields().serverAddress, QStringLiteral("127.0.0.1:8000"));
    QCOMPARE(host.server()->power()->powerDialogSource(), QStringLiteral("Remote"));
    QCOMPARE(host.peerSync()->fields().stageLinkStatus, QStringLiteral("Nicht verbunden"));
    QVERIFY(host.screens()->hostPanel() == TvnHostPanel::player);
    QVERIFY(!host.boot()->clockRunning());  // runs from the start of the page on
  }

  void clockTicksEverySecond() {
    auto clock = manualClock();
    TenvaroDesktopPageState host;
    host.initState();
    QVERIFY(host.boot()->clockRunning());
    QCOMPARE(host.boot()->clockText(), QStringLiteral("14:05"));
    QSignalSpy ticks(host.boot(), &TvnHostBoot::clockChanged);
    // Only the time of day jumps, from 14:05:09 to 14:06:09. The tick that picks it up is driven
    // by real time, hence the wait of up to 3 s instead of an immediate comparison.
    clock->advanceMs(60'000);
    QTRY_COMPARE_WITH_TIMEOUT(host.boot()->clockText(), QStringLiteral("14:06"), 3000);
    QVERIFY(ticks.count() >= 1);
  }

  // The end of the page, as the host does it: main tracks in memory dropped,
  // the clock stopped, the export progress removed, the keyboard handler
  // removed, the analyzer bands let go, the players' subscriptions cancelled,
  // the players disposed (main, extra, count-master, special), and last the
  // server closed. Each fact is watched, so the order is the host's, whatever
  // the steps are called.
  void endRunsItsStepsInOrderOnce() {
    {
      // The inner block destroys the host before the last check of the player log, so a second
      // disposal by the destructor would show there.
      TenvaroDesktopPageState host;
      host.initState();
      // Port 0 lets the system pick a free port, so the test cannot collide with a server already
      // running on the machine.
      TvnTestAccess::setEndpoint(*host.server(), QHostAddress::LocalHost, 0);
      host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
      tvn::test::waitFor(host.server()->startServer());
      QVERIFY(host.server()->hasServer());
      // From here the test sets up what the end has to undo. A fact that already held before the
      // end could prove nothing about when its step ran.
      TvnTestAccess::playback(*host.playback()).mainTrackMemory.insert("x", "bytes");
      host.screens()->showExportProgress("Export", 0.5);
      host.playback()->setMainLiveAnalyzerBands({0.5, 0.5});
      auto *main = tvn::test::host::fake(host.playback()->mainPlayer());
      // The list is in the order the end must follow, and the checks below address facts by index,
      // so inserting one shifts 0, 5, 6 and 10. The conditions are read again after dispose(), so
      // the fake main player has to outlive its own disposal.
      const std::vector<std::pair<QString, std::function<bool()>>> facts = {
          {"main tracks dropped", [&] { return host.playback()->fields().mainTrackMemory.isEmpty(); }},
          {"clock stopped", [&] { return !host.boot()->clockRunning(); }},
          {"export progress removed", [&] { return !host.screens()->exportProgressShown(); }},
          {"keyboard handler removed", [&] { return !host.keyboard()->installed(); }},
          {"bands let go", [&] { return host.playback()->mainLiveAnalyzerBands().isEmpty(); }},
          {"subscriptions cancelled", [&] { return main->positionListeners() == 0; }},
          {"main disposed", [&] { return g_log.contains("dispose main"); }},
          {"extra disposed", [&] { return g_log.contains("dispose extra"); }},
          {"count-master disposed", [&] { return g_log.contains("dispose countmaster"); }},
          {"special disposed", [&] { return g_log.contains("dispose special"); }},
          {"server closed", [&] { return !host.server()->hasServer(); }},
      };
      // Which facts hold, seen at each step and once more after the end.
      std::vector<std::vector<bool>> seen;
      // Each snapshot evaluates the whole list, so a step that takes effect too early is noticed
      // even while another one is being watched.
      auto look = [&] {
        std::vector<bool> now;
        for (const auto &fact : facts) now.push_back(fact.second());
        seen.push_back(now);
      };
      TvnTestAccess::setDisposeObserver(host, [&](const QString &) { look(); });
      // Dropping the "create" entries leaves room for an exact comparison with the four "dispose"
      // entries later.
      g_log.clear();
      look();
      // The facts lie contiguously in the vector and are iterated by reference, so the pointer
      // difference is the index of the fact.
      for (const auto &fact : facts) QVERIFY2(!seen.front()[&fact - &facts[0]], qPrintable(fact.first));
      host.dispose();
      // This last snapshot catches what became true only after the observer's final call.
      look();
      // Gives the index of the first snapshot in which fact i holds, or -1 if it never did.
      // Snapshot 0 was taken before the end began.
      auto firstSeen = [&](std::size_t i) {
        for (std::size_t k = 0; k < seen.size(); ++k)
          if (seen[k][i]) return int(k);
        return -1;
      };
      int previous = 0;
      for (std::size_t i = 0; i < facts.size(); ++i) {
        const int at = firstSeen(i);
        // Being above 0 rules out both -1, never seen, and 0, true from the start.
        QVERIFY2(at > 0, qPrintable(facts[i].first + " never happened"));
        // Equal values pass, because two steps may finish between the same two snapshots: 1, 1, 2
        // is accepted, 1, 2, 1 is not.
        QVERIFY2(at >= previous, qPrintable(facts[i].first + " came too early"));
        previous = at;
      }
      // The players go in their order, after the subscriptions.
      QCOMPARE(g_log, (QStringList{"dispose main", "dispose extra", "dispose countmaster", "dispose special"}));
      // The loop above lets neighbours share a snapshot, so two orders are checked strictly:
      // subscriptions (5) before the main player's disposal (6), and dropped tracks (0) before the
      // closed server (10).
      QVERIFY(firstSeen(5) < firstSeen(6));
      QVERIFY(firstSeen(0) < firstSeen(10));
      QVERIFY(!host.mounted());
      g_log.clear();
      // An unchanged number of snapshots shows that a second dispose() runs no observed step
      // again, and the empty player log that no player is disposed twice.
      const auto steps = seen.size();
      host.dispose();
      host.log()->appendLog("after the end");
      host.log()->showShortcutNotice("after the end");
      QCOMPARE(seen.size(), steps);
      QVERIFY(g_log.isEmpty());
      QVERIFY(!host.log()->noticeVisible());
      QVERIFY(!host.log()->logLines().contains(QRegularExpression("after the end")));
    }
    QVERIFY(g_log.isEmpty());  // the destructor does not end the page twice
  }

  void logLinesAreStampedAndCapped() {
    manualClock();
    TenvaroDesktopPageState host;
    host.log()->appendLog(QStringLiteral("Runtime erkannt: /srv/tenvaro_runtime"));
    QCOMPARE(host.log()->logLines().first(), QStringLiteral("[14:05:09] Runtime erkannt: /srv/tenvaro_runtime"));
    // Together with the line above this makes 501 entries. The log keeps 500 and drops the oldest,
    // so "1" becomes the first. The manual clock stands still, so the stamps stay equal however
    // long the loop takes.
    for (int i = 1; i <= 500; ++i) host.log()->appendLog(QString::number(i));
    QCOMPARE(host.log()->logLines().size(), 500);
    QCOMPARE(host.log()->logLines().first(), QStringLiteral("[14:05:09] 1"));
    QCOMPARE(host.log()->logLines().last(), QStringLiteral("[14:05:09] 500"));
  }

  void newerNoticeReplacesOlderAndLivesItsOwnThreeSeconds() {
    TenvaroDesktopPageState host;
    host.log()->showSuccessNotice(QStringLiteral("Gespeichert"));
    QVERIFY(host.log()->noticeVisible());
    QVERIFY(host.log()->noticeSuccess());
    QCOMPARE(host.log()->noticeGeneration(), 1);
    // The notice's timer is a real one: the second notice comes half a second
    // later, and a probe looks just past the first notice's 3 s (a coarse timer
    // fires within 5 %). Timers fire in the order of their deadlines, and the
    // probe reads the notice inside its own timeout, so a loaded machine cannot
    // let the second notice's end slip in before it.
    QTimer::singleShot(500, Qt::PreciseTimer, host.log(),
                       [&host] { host.log()->showShortcutNotice(QStringLiteral("Cut-Aufnahme zuerst beenden")); });
    // Stays empty until the probe has run, which tells "not looked yet" apart from "looked and
    // found no notice", stored as an empty string.
    std::optional<QString> shownAfterFirstEnd;
    // The first notice would end at 3000 ms, or 3150 ms with 5 % delay. The second, shown at 500
    // ms, ends around 3500 ms, or 3350 ms if 5 % early. At 3200 ms only the second can still be
    // up.
    QTimer::singleShot(3200, Qt::PreciseTimer, host.log(),
                       [&] { shownAfterFirstEnd = host.log()->noticeVisible() ? host.log()->noticeText() : QString(); });
    QTRY_COMPARE(host.log()->noticeGeneration(), 2);
    QCOMPARE(host.log()->noticeText(), QStringLiteral("Cut-Aufnahme zuerst beenden"));
    QVERIFY(!host.log()->noticeSuccess());
    QTRY_VERIFY_WITH_TIMEOUT(shownAfterFirstEnd.has_value(), 5000);
    QCOMPARE(*shownAfterFirstEnd, QStringLiteral("Cut-Aufnahme zuerst beenden"));
    QTRY_VERIFY_WITH_TIMEOUT(!host.log()->noticeVisible(), 2000);
    QVERIFY(!host.log()->noticeSuccess());
  }

  void pollingPaceFollowsTheActivityMarks_data() {
    QTest::addColumn<qint64>("interactionAgoMs");  // -1: never
    QTest::addColumn<qint64>("playbackAgoMs");
    QTest::addColumn<int>("delay");
    // The two marks age differently: an interaction 5 s old already counts as idle, while playback
    // 60 s old still shortens the delay to 200 ms. The rows use one mark at a time, so each delay
    // can be traced to its mark.
    QTest::newRow("idle") << qint64(-1) << qint64(-1) << 500;
    QTest::newRow("interaction just now") << qint64(500) << qint64(-1) << 50;
    QTest::newRow("playback just started") << qint64(-1) << qint64(1999) << 50;
    QTest::newRow("interaction 3 s ago") << qint64(3000) << qint64(-1) << 100;
    QTest::newRow("playback 60 s ago") << qint64(-1) << qint64(60'000) << 200;
    QTest::newRow("interaction 5 s ago") << qint64(5000) << qint64(-1) << 500;
    QTest::newRow("playback 2 min ago") << qint64(-1) << qint64(120'000) << 500;
  }
  void pollingPaceFollowsTheActivityMarks() {
    QFETCH(qint64, interactionAgoMs);
    QFETCH(qint64, playbackAgoMs);
    QFETCH(int, delay);
    auto clock = manualClock();
    TenvaroDesktopPageState host;
    // Has to exceed the largest age in the table, 120'000 ms, so that each mark lies after the
    // rolled-back base time.
    const qint64 horizon = 1'000'000;
    clock->advanceMs(-horizon);
    if (interactionAgoMs >= 0) {
      // For playback 60 s ago, the matching block below goes forward 940'000 ms, marks, and
      // returns to the base. The final advance of 1'000'000 ms then leaves the mark exactly 60'000
      // ms old. Returning to the base keeps the two marks independent of each other.
      clock->advanceMs(horizon - interactionAgoMs);
      host.log()->markHostInteraction();
      clock->advanceMs(-(horizon - interactionAgoMs));
    }
    if (playbackAgoMs >= 0) {
      clock->advanceMs(horizon - playbackAgoMs);
      host.log()->markHostPlaybackActivity();
      clock->advanceMs(-(horizon - playbackAgoMs));
    }
    clock->advanceMs(horizon);
    QCOMPARE(int(host.log()->nextServerPollDelay(host.playback()->anyPlayerPlaying()).count()), delay);
  }

  void timeFormats_data() {
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00";
    // Fractions of a second are cut off, not rounded: 61.9 s stays at 1:01.
    QTest::newRow("61.9 s") << qint64(61'900'000) << "1:01";
    // Minutes run on past 59 instead of turning into hours.
    QTest::newRow("an hour") << qint64(3'600'000'000) << "60:00";
    QTest::newRow("-30 s") << qint64(-30'000'000) << "0:30";
    QTest::newRow("-90 s") << qint64(-90'000'000) << "-1:30";
  }
  void timeFormats() {
    QFETCH(qint64, micros);
    QFETCH(QString, text);
    QCOMPARE(formatTime(std::chrono::microseconds(micros)), text);
  }

  void secondsAndClockFormats() {
    QCOMPARE(formatSeconds(std::nullopt), QStringLiteral("--:--"));
    QCOMPARE(formatSeconds(0.0), QStringLiteral("0:00"));
    // The two values differ at the millisecond: 59.9996 rounds to 60.000 and shows 1:00, while
    // 59.9994 rounds to 59.999, whose whole seconds are 59.
    QCOMPARE(formatSeconds(59.9996), QStringLiteral("1:00"));
    QCOMPARE(formatSeconds(59.9994), QStringLiteral("0:59"));
    // 9.0e12 s are 9.0e18 microseconds, just inside a signed 64-bit integer, whose limit is about
    // 9.22e18. Both inputs have to give the same text.
    QCOMPARE(formatSeconds(1e300), formatSeconds(9.0e12));  // huge values never overflow
    QCOMPARE(formatClock(QDateTime(QDate(2026, 1, 1), QTime(7, 5))), QStringLiteral("07:05"));
  }

  void hostStampsItsEdits() {
    auto clock = manualClock();
    TenvaroDesktopPageState host;
    const qint64 micros = clock->epochMicroseconds();
    // The marker counts seconds at millisecond resolution: the integer division drops the
    // remaining microseconds before the value becomes a fraction.
    QCOMPARE(tvn::records::nowMarker(), double(micros / 1000) / 1000.0);
    const auto team = TvnTeam::fromJson(tvn::Json::parse(R"({"id":"t1"})"));
    const auto stamped = tvn::records::stampTeamModified(team);
    QCOMPARE(*stamped->teamModified, tvn::records::nowMarker());
    QVERIFY(!team->teamModified);  // the record itself never changes

    // Without a peer-sync server id the host signs as "local".
    const TvnSegment fresh = tvn::records::newSyncedCut(host.peerSync()->stageLinkServerId());
    // Only the beginning of the id is compared, as more text follows the time. The revision below
    // has no such tail and is compared whole.
    QVERIFY(fresh.syncId.startsWith(QStringLiteral("cut-") + tvn::toBase36(quint64(micros)) + "-"));
    QCOMPARE(fresh.revision, QStringLiteral("local-") + tvn::toBase36(quint64(micros)));
    QCOMPARE(*fresh.start, 0.0);
    // Moves the time on so that the edit's stamp differs from the creation's. QCOMPARE takes
    // doubles with a relative tolerance of 1e-12, about 0.0018 s at this epoch value, so a step of
    // 0.005 s is still told apart.
    clock->advanceMs(5);
    const TvnSegment edited = tvn::records::markCutChanged(fresh, host.peerSync()->stageLinkServerId());
    // The edit records the revision it was made from as its ancestor, which links the two
    // versions.
    QCOMPARE(edited.ancestorRevisions, QStringList{fresh.revision});
    QCOMPARE(edited.modifiedBy, QStringLiteral("local"));
    QCOMPARE(*edited.modifiedAt, *fresh.modifiedAt + 0.005);
  }

  // F5 anywhere restarts the server while the page lives; repeats and other
  // keys go on to the focused view, and the handler leaves with the page.
  void f5RestartsTheServerWhileThePageLives() {
    tvn::test::QmlWindow window(640, 480);
    QVERIFY(window.load("Item { focus: true }"));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, 0);
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
    // The filter matches part of a line, so the time stamp in front of the text does not matter.
    auto restarts = [&] { return host->log()->logLines().filter("F5: Server wird neu gestartet...").size(); };

    // The last argument marks the event as an auto-repeat. False from the handler means the key is
    // not consumed.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QVERIFY(!host->keyboard()->handleKeyboardEvent(repeat));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QVERIFY(!host->keyboard()->handleKeyboardEvent(other));
    // This press goes through the window instead of straight to the handler, so it also proves
    // that the handler is installed. Control is held to show that a modifier does not stop the
    // restart.
    QTest::keyClick(&window.view(), Qt::Key_F5, Qt::ControlModifier);
    QCOMPARE(host->log()->noticeText(), QStringLiteral("F5 erkannt: Server wird neu gestartet..."));
    // Exactly one, although a click sends a press and a release and two other events were offered
    // before.
    QTRY_COMPARE(restarts(), 1);
    // Lets the restart finish before the page ends, so the end does not meet a server that is
    // still starting.
    QTRY_VERIFY(host->server()->serverRunning());

    host->dispose();
    QVERIFY(!host->keyboard()->installed());
    QTest::keyClick(&window.view(), Qt::Key_F5);
    QTest::qWait(50);  // a restart that must not come has no event to wait for
    QCOMPARE(restarts(), 1);
  }

  void pageShowsTheHostState() {
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.load("TenvaroDesktopPage {}"));
    // Here the page creates the host state itself. The test does not call initState(), so the
    // running clock shows that the page did.
    auto *host = window.find<TenvaroDesktopPageState>("host-state");
    QVERIFY(host);
    QVERIFY(host->boot()->clockRunning());
    QCOMPARE(window.find<QQuickItem>("boot-overlay-step")->property("text").toString(),
             QStringLiteral("Tenvaro wird vorbereitet..."));
    host->log()->showShortcutNotice(QStringLiteral("Hallo"));
    // The notice is up; its layer stands above every sheet, so it keeps out of
    // sight only while the boot overlay covers the page.
    QVERIFY(window.find<QQuickItem>("host-notice")->property("active").toBool());
    QVERIFY(!window.find<QQuickItem>("host-notice-layer")->isVisible());
  }
};

// Each suite's class stays in its own source file, where moc handles it, and only a factory
// returning a plain QObject is shared.
QObject *makeTeamLibraryTest();
QObject *makePlaybackTest();

QObject *makeBootTest();
QObject *makeHostOverlaysTest();
QObject *makeRoomsTest();
QObject *makeStageDialogTest();
QObject *makeHostLayoutTest();
QObject *makeHostPageTest();
QObject *makeSourceFlowsTest();
QObject *makeAnalyzerViewsTest();
QObject *makeHostToolRailTest();
QObject *makeStagePlayerHostTest();
QObject *makeStageGuideHostTest();
QObject *makeMainDeckTest();
QObject *makeControlCenterTest();
QObject *makeHostCutsPanelTest();
QObject *makeHostPanelsTest();
QObject *makeCoachRoadTest();
QObject *makeFirstStartTest();
QObject *makePageMessagesTest();
QObject *makeFailureLogsTest();
QObject *makeLayoutCheckTest();
QObject *makePeerExchangeTest();
QObject *makeSyncPassTest();
QObject *makeSongTakeTest();
QObject *makePeerSettingsTest();
QObject *makePeerDiscoveryTest();
QObject *makeHostilePeersTest();
// Declaring a factory above does not run its suite; it has to be called in this list as well.
TVN_TEST_MAIN(new HostTest, makeTeamLibraryTest(), makePlaybackTest(), makeBootTest(), makeHostOverlaysTest(), makeRoomsTest(), makeStageDialogTest(), makeHostLayoutTest(), makeHostPageTest(), makeAnalyzerViewsTest(), makeSourceFlowsTest(), makeHostToolRailTest(), makeStagePlayerHostTest(), makeStageGuideHostTest(), makeMainDeckTest(), makeControlCenterTest(), makeHostCutsPanelTest(), makeHostPanelsTest(), makeCoachRoadTest(), makeFirstStartTest(), makePageMessagesTest(), makeFailureLogsTest(), makeLayoutCheckTest(), makePeerExchangeTest(), makeSyncPassTest(), makeSongTakeTest(), makePeerSettingsTest(), makePeerDiscoveryTest(), makeHostilePeersTest())
#include "tst_host.moc"
