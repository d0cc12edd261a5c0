// What moves the change markers (pushes and the push_state intake), what the
// host's own loopback poll applies, and the routes refused while booting.

#include "host_test_support.h"
#include "server_test_support.h"
#include "tvn_clock.h"
#include "tvn_paths.h"

#include <QTcpServer>
#include <QTemporaryDir>

using tvn::Json;
using namespace tvn::test::server;
using Check = std::function<void(TenvaroDesktopPageState &)>;
Q_DECLARE_METATYPE(Check)

class PushAndPollTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::shared_ptr<TvnManualClock> m_clock;

  static constexpr double kBefore = 1000.0;
  void useManualClock() {
    m_clock = std::make_shared<TvnManualClock>(1'760'000'000'000'000LL);
    TvnClock::setInstance(m_clock);
  }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
  }
  void cleanup() { TvnClock::setInstance(nullptr); }

  void pushStateIntake_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("teamsMarker");
    QTest::addColumn<Check>("check");
    QTest::newRow("isPlaying with an extra track") << QByteArray(R"({"isPlaying":true,"activeExtraTrackId":"x"})") << false
                                                    << Check([](auto &h) {
                                                         QVERIFY(!h.playback().mainPlaying);
                                                         QCOMPARE(h.playback().activeExtraTrackId, std::optional<QString>("x"));
                                                       });
    QTest::newRow("isPlaying alone") << QByteArray(R"({"isPlaying":true})") << false
                                     << Check([](auto &h) { QVERIFY(h.playback().mainPlaying); });
    QTest::newRow("teams not a list") << QByteArray(R"({"teams":"x"})") << false << Check([](auto &h) {
      QCOMPARE(h.teamFields().teams.size(), 1u);
      QCOMPARE(h.teamFields().teams[0]->id, QStringLiteral("a"));
    });
    QTest::newRow("teams replaced") << QByteArray(R"({"teams":[{"id":" "},5,{"id":"n","name":"N"}],"currentId":"n"})")
                                    << true << Check([](auto &h) {
                                         QCOMPARE(h.teamFields().teams.size(), 1u);
                                         QCOMPARE(h.teamFields().teams[0]->id, QStringLiteral("n"));
                                         QCOMPARE(h.teamFields().currentId, std::optional<QString>("n"));
                                       });
    QTest::newRow("no playing cut") << QByteArray(R"({"activeSegment":-1})") << false
                                    << Check([](auto &h) { QVERIFY(!h.playback().activeCutIndex); });
    QTest::newRow("cut index rounded") << QByteArray(R"({"activeSegment":2.6})") << false
                                       << Check([](auto &h) { QCOMPARE(h.playback().activeCutIndex, std::optional<int>(3)); });
    QTest::newRow("volumes and repeat") << QByteArray(R"({"volMain":"70","volCm":250,"volSally":"x","cmRepeat":"∞"})")
                                        << false << Check([](auto &h) {
                                             QCOMPARE(h.playback().volMain, 70);
                                             QCOMPARE(h.playback().volCm, 100);
                                             QCOMPARE(h.playback().volSally, 50);
                                             QCOMPARE(h.playback().cmRepeat, QStringLiteral("Infinity"));
                                           });
    QTest::newRow("extra-track settings") << QByteArray(R"({"extraTrackPlayedThresholdPercent":"23",)"
                                                        R"("extraTrackFadeOutSeconds":99,"extraTrackPlayedVisibleMinutes":0})")
                                          << false << Check([](auto &h) {
                                               QCOMPARE(h.settings().extraTrackPlayedThresholdPercent, 25);
                                               QCOMPARE(h.settings().extraTrackFadeOutSeconds, 10);
                                               QCOMPARE(h.settings().extraTrackPlayedVisibleMinutes, 1);
                                             });
    QTest::newRow("flags only from true") << QByteArray(R"({"competitionMode":"true","specialPlaying":true,"activeOverlay":" sally "})")
                                          << false << Check([](auto &h) {
                                               QVERIFY(!h.playback().competitionMode);
                                               QVERIFY(h.playback().specialPlaying);
                                               QCOMPARE(h.playback().activeOverlay, std::optional<QString>("sally"));
                                             });
  }
  void pushStateIntake() {
    QFETCH(QByteArray, body);
    QFETCH(bool, teamsMarker);
    QFETCH(Check, check);
    useManualClock();
    TenvaroDesktopPageState host;
    host.setLocalStateLoadedForTests(true);
    host.setTeamsForTests({team(R"({"id":"a","name":"A"})")}, "a");
    host.playbackForTests().activeCutIndex = 1;
    host.serverFieldsForTests().lastServerTs = kBefore;
    host.serverFieldsForTests().lastTeamsTs = kBefore;
    const auto reply = ask(host, "POST", "/api/push_state", {}, body);
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->body, QByteArray(R"({"status":"ok"})"));
    check(host);
    QCOMPARE(host.serverFields().lastServerTs, std::optional<double>(1760000000.0));
    QCOMPARE(host.serverFields().lastTeamsTs, std::optional<double>(teamsMarker ? 1760000000.0 : kBefore));
    QVERIFY(QFile::exists(host.localConfigFile()));
  }

  // Only the host itself may push state, and only once its own document is loaded.
  void pushStateRefusals() {
    TenvaroDesktopPageState host;
    host.setTeamsForTests({team(R"({"id":"a","name":"A"})")}, "a");
    const QByteArray wipe = R"({"teams":[]})";
    auto refused = ask(host, "POST", "/api/push_state", {}, wipe, "192.168.1.9");
    QCOMPARE(refused->status, 403);
    QCOMPARE(refused->body, QByteArray(R"({"ok":false,"error":"push_state_forbidden"})"));
    refused = ask(host, "POST", "/api/push_state", {}, wipe);
    QCOMPARE(refused->status, 503);
    QCOMPARE(refused->body, QByteArray(R"({"ok":false,"error":"booting"})"));
    QCOMPARE(ask(host, "POST", "/api/host_name", {}, R"({"name":"X"})")->status, 503);
    QCOMPARE(host.teamFields().teams.size(), 1u);
    QCOMPARE(ask(host, "GET", "/api/state")->status, 200);  // reading is fine while booting
    tvn::test::waitFor(host.loadLocalState());
    QCOMPARE(ask(host, "POST", "/api/host_name", {}, R"({"name":"X"})")->status, 200);
  }

  void pushesMoveTheMarkers() {
    useManualClock();
    TenvaroDesktopPageState host;
    host.setTeamsForTests({team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    // Without a server a team edit saves, but the markers stay.
    tvn::test::waitFor(host.pushTeamsState());
    QVERIFY(!host.serverFields().lastServerTs);
    QVERIFY(QFile::exists(host.localConfigFile()));

    auto running = startedHost();
    running->setTeamsForTests({team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    const double start = *running->serverFields().lastServerTs;
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->pushPlaybackState());
    QCOMPARE(*running->serverFields().lastServerTs, start + 1.0);
    QCOMPARE(*running->serverFields().lastTeamsTs, start);
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->pushTeamsState());
    QCOMPARE(*running->serverFields().lastTeamsTs, start + 2.0);
    // The current-team push moves only the server marker, and only for a new id.
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->pushCurrentTeam("b"));
    QCOMPARE(*running->serverFields().lastServerTs, start + 3.0);
    QCOMPARE(*running->serverFields().lastTeamsTs, start + 2.0);
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->pushCurrentTeam("b"));
    QCOMPARE(*running->serverFields().lastServerTs, start + 3.0);
  }

  // The host's screens take a polled document only when it is newer than what
  // they have; a one-off reload always applies it, and no marker goes back.
  void pollAppliesOnlyNewerDocuments() {
    auto source = startedHost();
    source->setTeamsForTests({team(R"({"id":"s","name":"S"})")}, "s");
    TenvaroDesktopPageState reader;
    reader.serverFieldsForTests().serverRunning = true;
    reader.serverFieldsForTests().boundPort = source->serverFields().boundPort;
    reader.setTeamsForTests({team(R"({"id":"r","name":"R"})")}, "r");
    const double newer = *source->serverFields().lastServerTs + 100.0;
    reader.serverFieldsForTests().lastServerTs = newer;
    reader.serverFieldsForTests().lastTeamsTs = newer;

    tvn::test::waitFor(reader.loadServerState(true));
    QCOMPARE(reader.teamFields().teams[0]->id, QStringLiteral("r"));  // older document: left alone
    tvn::test::waitFor(reader.loadServerState());
    QCOMPARE(reader.teamFields().teams[0]->id, QStringLiteral("s"));  // a one-off reload applies
    QCOMPARE(reader.teamStatusText(), QStringLiteral("Server: 1 Teams geladen"));
    QCOMPARE(reader.serverFields().lastServerTs, std::optional<double>(newer));

    // Equal markers: nothing to apply.
    reader.setTeamsForTests({team(R"({"id":"r","name":"R"})")}, "r");
    reader.serverFieldsForTests().lastServerTs = source->serverFields().lastServerTs;
    reader.serverFieldsForTests().lastTeamsTs = source->serverFields().lastTeamsTs;
    tvn::test::waitFor(reader.loadServerState(true));
    QCOMPARE(reader.teamFields().teams[0]->id, QStringLiteral("r"));
    // A newer document is applied and its markers taken.
    source->serverFieldsForTests().lastServerTs = *source->serverFields().lastServerTs + 1.0;
    source->serverFieldsForTests().lastTeamsTs = source->serverFields().lastServerTs;
    tvn::test::waitFor(reader.loadServerState(true));
    QCOMPARE(reader.teamFields().teams[0]->id, QStringLiteral("s"));
    QCOMPARE(reader.serverFields().lastTeamsTs, source->serverFields().lastTeamsTs);
  }

  void pollFailuresAreLoggedAsSpecifiedOnlyOutsidePolling() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TenvaroDesktopPageState host;
    host.serverFieldsForTests().serverRunning = true;
    host.serverFieldsForTests().boundPort = port;
    tvn::test::waitFor(host.pollServerState());
    QStringList log = logMessages(host);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith("Remote-Befehle konnten nicht gelesen werden: "), qPrintable(log[0]));
    QVERIFY(!host.serverFields().serverPollInFlight);
    QVERIFY(host.serverPollScheduled());  // a failure never ends the loop
    tvn::test::waitFor(host.loadServerState());
    QVERIFY(logMessages(host).last().startsWith("Server-State konnte nicht geladen werden: "));
  }

  // The loop runs while the server runs, stops with it, and comes back after
  // a restart once the boot is over.
  void pollLoopFollowsTheServer() {
    auto host = startedHost();
    host->setBootCompleteForTests(true);
    host->startStatePolling();
    QVERIFY(host->serverPollScheduled());
    QTRY_VERIFY(host->serverFields().serverPollInFlight);
    QTRY_VERIFY(host->serverPollScheduled());  // the cycle scheduled the next one
    QCOMPARE(host->logLines().size(), 2);       // and found nothing to complain about

    tvn::test::waitFor(host->stopServer());
    QVERIFY(!host->serverPollScheduled());
    QTRY_VERIFY(!host->serverFields().serverPollInFlight);
    QTest::qWait(700);
    QVERIFY(!host->serverPollScheduled());
    tvn::test::waitFor(host->startServer());
    QTRY_VERIFY(host->serverPollScheduled() || host->serverFields().serverPollInFlight);
    tvn::test::waitFor(host->restartServerFromShortcut());
    QTRY_VERIFY(host->serverPollScheduled() || host->serverFields().serverPollInFlight);
  }

  // A reload still on its way when the page ends finds the page gone.
  void pageEndsDuringAReload() {
    auto host = startedHost();
    auto reload = host->loadServerState();
    auto poll = host->pollServerState();
    QVERIFY(!reload.isReady() && !poll.isReady());
    host.reset();
    QTRY_VERIFY(reload.isReady() && poll.isReady());
  }

  void pauseResetTogglePostsToTheOwnServer() {
    auto host = startedHost();
    host->setTeamsForTests({team(R"({"id":"a","name":"A","pauseResetMode":false})")}, "a");
    const double before = *host->serverFields().lastTeamsTs;
    QTest::qWait(5);
    tvn::test::waitFor(host->togglePauseResetMode());
    QVERIFY(host->currentTeam()->pauseResetMode);
    QVERIFY(*host->serverFields().lastTeamsTs > before);
    QCOMPARE(host->teamStatusText(), QStringLiteral("Server: 1 Teams geladen"));  // reloaded once
    QTRY_VERIFY(QFile::exists(host->localConfigFile()));

    // A refused post is logged, the local change stays.
    host->setLocalStateLoadedForTests(false);
    tvn::test::waitFor(host->togglePauseResetMode());
    QVERIFY(!host->currentTeam()->pauseResetMode);
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Pause-Reset-Modus konnte nicht gesendet werden: Status 503"));
  }
};

QObject *makePushAndPollTest() { return new PushAndPollTest; }

#include "tst_push_and_poll.moc"
