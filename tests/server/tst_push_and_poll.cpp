// What moves the change markers (pushes and the push_state intake), what the
// host's own loopback poll applies, and the routes refused while booting.

#include "host_test_support.h"
#include "server_test_support.h"
#include "state_markers.h"
#include "tvn_clock.h"
#include "tvn_paths.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>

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
                                                         QVERIFY(!h.playback()->fields().mainPlaying);
                                                         QCOMPARE(h.playback()->fields().activeExtraTrackId, std::optional<QString>("x"));
                                                       });
    QTest::newRow("isPlaying alone") << QByteArray(R"({"isPlaying":true})") << false
                                     << Check([](auto &h) { QVERIFY(h.playback()->fields().mainPlaying); });
    QTest::newRow("teams not a list") << QByteArray(R"({"teams":"x"})") << false << Check([](auto &h) {
      QCOMPARE(h.teams()->teams().size(), 1u);
      QCOMPARE(h.teams()->teams()[0]->id, QStringLiteral("a"));
    });
    QTest::newRow("teams replaced") << QByteArray(R"({"teams":[{"id":" "},5,{"id":"n","name":"N"}],"currentId":"n"})")
                                    << true << Check([](auto &h) {
                                         QCOMPARE(h.teams()->teams().size(), 1u);
                                         QCOMPARE(h.teams()->teams()[0]->id, QStringLiteral("n"));
                                         QCOMPARE(h.teams()->currentId(), std::optional<QString>("n"));
                                       });
    QTest::newRow("no playing cut") << QByteArray(R"({"activeSegment":-1})") << false
                                    << Check([](auto &h) { QVERIFY(!h.playback()->fields().activeCutIndex); });
    QTest::newRow("cut index rounded") << QByteArray(R"({"activeSegment":2.6})") << false
                                       << Check([](auto &h) { QCOMPARE(h.playback()->fields().activeCutIndex, std::optional<int>(3)); });
    QTest::newRow("volumes and repeat") << QByteArray(R"({"volMain":"70","volCm":250,"volSally":"x","cmRepeat":"∞"})")
                                        << false << Check([](auto &h) {
                                             QCOMPARE(h.playback()->fields().volMain, 70);
                                             QCOMPARE(h.playback()->fields().volCm, 100);
                                             QCOMPARE(h.playback()->fields().volSally, 50);
                                             QCOMPARE(h.playback()->fields().cmRepeat, QStringLiteral("Infinity"));
                                           });
    QTest::newRow("extra-track settings") << QByteArray(R"({"extraTrackPlayedThresholdPercent":"23",)"
                                                        R"("extraTrackFadeOutSeconds":99,"extraTrackPlayedVisibleMinutes":0})")
                                          << false << Check([](auto &h) {
                                               QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), 25);
                                               QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackFadeOutSeconds), 10);
                                               QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 1);
                                             });
    QTest::newRow("flags only from true") << QByteArray(R"({"competitionMode":"true","specialPlaying":true,"activeOverlay":" sally "})")
                                          << false << Check([](auto &h) {
                                               QVERIFY(!h.playback()->fields().competitionMode);
                                               QVERIFY(h.playback()->fields().specialPlaying);
                                               QCOMPARE(h.playback()->fields().activeOverlay, std::optional<QString>("sally"));
                                             });
  }
  void pushStateIntake() {
    QFETCH(QByteArray, body);
    QFETCH(bool, teamsMarker);
    QFETCH(Check, check);
    useManualClock();
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    TvnTestAccess::playback(*host.playback()).activeCutIndex = 1;
    TvnTestAccess::server(*host.server()).lastServerTs = kBefore;
    TvnTestAccess::server(*host.server()).lastTeamsTs = kBefore;
    const auto reply = ask(host, "POST", "/api/push_state", {}, body);
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->body, QByteArray(R"({"status":"ok"})"));
    check(host);
    QCOMPARE(host.server()->fields().lastServerTs, std::optional<double>(1760000000.0));
    QCOMPARE(host.server()->fields().lastTeamsTs, std::optional<double>(teamsMarker ? 1760000000.0 : kBefore));
    QVERIFY(QFile::exists(tvn::paths::localConfigFile()));
  }

  // Only the host itself may push state, and only once its own document is
  // loaded; until then its state is not read either.
  void pushStateRefusals() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    const QByteArray wipe = R"({"teams":[]})";
    auto refused = ask(host, "POST", "/api/push_state", {}, wipe, "192.168.1.9");
    QCOMPARE(refused->status, 403);
    QCOMPARE(refused->body, QByteArray(R"({"ok":false,"error":"push_state_forbidden"})"));
    refused = ask(host, "POST", "/api/push_state", {}, wipe);
    QCOMPARE(refused->status, 503);
    QCOMPARE(refused->body, QByteArray(R"({"ok":false,"error":"booting"})"));
    QCOMPARE(ask(host, "POST", "/api/host_name", {}, R"({"name":"X"})")->status, 503);
    QCOMPARE(host.teams()->teams().size(), 1u);
    // Reads wait for the document too: before it the library is not the host's yet.
    for (const char *path : {"/api/state", "/api/poll", "/api/teams"}) {
      const auto reading = ask(host, "GET", path);
      QVERIFY2(reading->status == 503, path);
      QCOMPARE(reading->body, QByteArray(R"({"ok":false,"error":"booting"})"));
    }
    QCOMPARE(ask(host, "GET", "/api/ping")->status, 200);
    tvn::test::waitFor(host.flows()->loadLocalState());
    QCOMPARE(ask(host, "POST", "/api/host_name", {}, R"({"name":"X"})")->status, 200);
    for (const char *path : {"/api/state", "/api/poll", "/api/teams"}) QVERIFY2(ask(host, "GET", path)->status == 200, path);
  }

  void pushesMoveTheMarkers() {
    useManualClock();
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    // Without a server a team edit saves, but the markers stay.
    tvn::test::waitFor(host.server()->pushTeamsState());
    QVERIFY(!host.server()->fields().lastServerTs);
    QVERIFY(QFile::exists(tvn::paths::localConfigFile()));

    auto running = startedHost();
    TvnTestAccess::setTeams(*running->teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")},
                            "a");
    const double start = *running->server()->fields().lastServerTs;
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->playback()->pushPlaybackState());
    QCOMPARE(*running->server()->fields().lastServerTs, start + 1.0);
    QCOMPARE(*running->server()->fields().lastTeamsTs, start);
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->server()->pushTeamsState());
    QCOMPARE(*running->server()->fields().lastTeamsTs, start + 2.0);
    // The current-team push moves only the server marker, and only for a new id.
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->server()->pushCurrentTeam("b"));
    QCOMPARE(*running->server()->fields().lastServerTs, start + 3.0);
    QCOMPARE(*running->server()->fields().lastTeamsTs, start + 2.0);
    m_clock->advanceMs(1000);
    tvn::test::waitFor(running->server()->pushCurrentTeam("b"));
    QCOMPARE(*running->server()->fields().lastServerTs, start + 3.0);
  }

  // Selections made while a current-team push still saves are not lost: once
  // that push has ended the newest of them is pushed with the same steps.
  void selectionsDuringACurrentTeamPushArePushedAfterIt() {
    useManualClock();
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(),
                            {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})"),
                             team(R"({"id":"c","name":"C"})"), team(R"({"id":"d","name":"D"})")},
                            "a");
    // The first save waits inside its worker until the test lets it go on.
    QSemaphore gate;
    std::atomic<bool> saving = false;
    TvnTestAccess::setDiskSaveFaultHook(*host->store(), [&gate, &saving](const QString &step) {
      if (step == QLatin1String("rotate") && !saving.exchange(true)) gate.acquire();
    });
    QSignalSpy pushed(host->server(), &TvnHostServer::currentTeamPushed);
    const double start = *host->server()->fields().lastServerTs;

    m_clock->advanceMs(1000);
    host->flows()->selectTeam("b");
    QTRY_VERIFY(saving);
    m_clock->advanceMs(1000);
    host->flows()->selectTeam("c");
    host->flows()->selectTeam("d");
    gate.release();
    QTRY_VERIFY(!host->server()->fields().pushingCurrentTeam);

    QCOMPARE(pushed.size(), 2);  // "c" was overtaken by "d" before its turn
    QCOMPARE(pushed[0][0].toString(), QStringLiteral("b"));
    QCOMPARE(pushed[1][0].toString(), QStringLiteral("d"));
    QCOMPARE(host->server()->fields().lastPushedCurrentId, std::optional<QString>("d"));
    QCOMPARE(*host->server()->fields().lastServerTs, start + 2.0);
    QCOMPARE(*host->server()->fields().lastTeamsTs, start);
    QFile saved(tvn::paths::localConfigFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromStdString(Json::parse(saved.readAll().toStdString()).value("currentId", "")),
             QStringLiteral("d"));
  }

  // The host's screens take a polled document only when it is newer than what
  // they have; a one-off reload always applies it, and no marker goes back.
  void pollAppliesOnlyNewerDocuments() {
    auto source = startedHost();
    TvnTestAccess::setTeams(*source->teams(), {team(R"({"id":"s","name":"S"})")}, "s");
    TvnTestAccess::server(*source->server()).lastServerTs = kBefore;
    TvnTestAccess::server(*source->server()).lastTeamsTs = kBefore;
    TenvaroDesktopPageState reader;
    TvnTestAccess::server(*reader.server()).serverRunning = true;
    TvnTestAccess::server(*reader.server()).boundPort = source->server()->fields().boundPort;
    TvnTestAccess::setTeams(*reader.teams(), {team(R"({"id":"r","name":"R"})")}, "r");
    const double newer = *source->server()->fields().lastServerTs + 100.0;
    TvnTestAccess::server(*reader.server()).lastServerTs = newer;
    TvnTestAccess::server(*reader.server()).lastTeamsTs = newer;

    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("r"));  // older document: left alone
    tvn::test::waitFor(reader.server()->loadServerState());
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("s"));  // a one-off reload applies
    QCOMPARE(reader.boot()->teamStatusText(), QStringLiteral("Server: 1 Teams geladen"));
    QCOMPARE(reader.server()->fields().lastServerTs, std::optional<double>(newer));

    // Equal markers: nothing to apply.
    TvnTestAccess::setTeams(*reader.teams(), {team(R"({"id":"r","name":"R"})")}, "r");
    TvnTestAccess::server(*reader.server()).lastServerTs = source->server()->fields().lastServerTs;
    TvnTestAccess::server(*reader.server()).lastTeamsTs = source->server()->fields().lastTeamsTs;
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("r"));
    // A newer document is applied and its markers taken.
    TvnTestAccess::server(*source->server()).lastServerTs = *source->server()->fields().lastServerTs + 1.0;
    TvnTestAccess::server(*source->server()).lastTeamsTs = source->server()->fields().lastServerTs;
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("s"));
    QCOMPARE(reader.server()->fields().lastTeamsTs, source->server()->fields().lastTeamsTs);
  }

  // Every answer of /api/poll must be JSON: a broken one after a good one of
  // the same length is reported.
  void pollReportsAnAnswerThatIsNoJson() {
    QList<QByteArray> answers{R"({"commands":[]})", R"({"commands":[]})", R"({"commands":[}})"};
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost, 0));
    connect(&fake, &QTcpServer::newConnection, &fake, [&] {
      QTcpSocket *socket = fake.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [socket, body = answers.takeFirst()] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
      });
    });
    TenvaroDesktopPageState host;
    TvnTestAccess::server(*host.server()).serverRunning = true;
    TvnTestAccess::server(*host.server()).boundPort = fake.serverPort();
    for (int cycle = 0; cycle < 3; ++cycle) tvn::test::waitFor(host.server()->pollRemoteCommands());
    QCOMPARE(logMessages(host), QStringList{"Remote-Befehle konnten nicht gelesen werden: Ungültiges JSON"});
  }

  // The host polling its own server revalidates: once it read a document it
  // sends that document's tag, and while nothing changes each cycle reads a
  // few hundred bytes of heads, not the library. A change is read whole again.
  void selfPollRevalidatesItsDocuments() {
    auto host = startedHost();
    const std::string longName(70000, 'n');
    TvnTestAccess::setTeams(*host->teams(), {TvnTeam::fromJson({{"id", "s"}, {"name", longName}})}, "s");
    // Markers of their own: without them each document says "now".
    TvnTestAccess::server(*host->server()).lastServerTs = kBefore;
    TvnTestAccess::server(*host->server()).lastTeamsTs = kBefore;
    const QStringList before = logMessages(*host);
    auto cycleReads = [&] {
      const std::uint64_t start = tvn::loopbackBytesRead();
      tvn::test::waitFor(host->server()->pollServerState());
      return tvn::loopbackBytesRead() - start;
    };
    QVERIFY(cycleReads() > 2 * 70000);  // both documents, whole
    for (int cycle = 0; cycle < 2; ++cycle) {
      QVERIFY(cycleReads() < 1024);
      QVERIFY(TvnTestAccess::pollHoldsTheServedTags(*host->server()));
    }
    TvnTestAccess::setTeams(*host->teams(), {TvnTeam::fromJson({{"id", "t"}, {"name", longName}})}, "t");
    QVERIFY(cycleReads() > 2 * 70000);
    QVERIFY(TvnTestAccess::pollHoldsTheServedTags(*host->server()));
    QVERIFY(cycleReads() < 1024);
    TvnTestAccess::setServerRunning(*host->server(), false);
    QCOMPARE(logMessages(*host), before);
    QCOMPARE(host->teams()->teams()[0]->id, QStringLiteral("t"));
  }

  // A 304 stands for the last document read: when a push moved a marker past
  // the page's while the document stayed the same, nothing is applied; when
  // the page's markers went back below that document's, the poll reads it
  // whole again and applies it.
  void anUnchangedAnswerStandsForTheLastDocument() {
    auto source = startedHost();
    TvnTestAccess::setTeams(*source->teams(), {team(R"({"id":"s","name":"S"})")}, "s");
    TvnTestAccess::server(*source->server()).lastServerTs = kBefore;
    TvnTestAccess::server(*source->server()).lastTeamsTs = kBefore;
    TenvaroDesktopPageState reader;
    auto &seen = TvnTestAccess::server(*reader.server());
    seen.serverRunning = true;
    seen.boundPort = source->server()->fields().boundPort;
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("s"));
    const std::optional<double> markers = seen.lastServerTs;

    TvnTestAccess::setTeams(*reader.teams(), {team(R"({"id":"r","name":"R"})")}, "r");
    const std::uint64_t start = tvn::loopbackBytesRead();
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QVERIFY(tvn::loopbackBytesRead() - start < 1024);  // 304
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("r"));

    seen.lastServerTs = *markers - 1.0;
    seen.lastTeamsTs = *markers - 1.0;
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("s"));
    QCOMPARE(seen.lastServerTs, markers);
  }

  // A polling cycle looks at the markers alone: a document that changed under
  // the same markers is not applied, one whose teams_ts alone moved is.
  void pollDecidesByTheMarkersAlone() {
    auto source = startedHost();
    auto &published = TvnTestAccess::server(*source->server());
    published.lastTeamsTs = published.lastServerTs;
    TvnTestAccess::setTeams(*source->teams(), {team(R"({"id":"s","name":"S"})")}, "s");
    TenvaroDesktopPageState reader;
    auto &seen = TvnTestAccess::server(*reader.server());
    seen.serverRunning = true;
    seen.boundPort = published.boundPort;
    seen.lastServerTs = published.lastServerTs;
    seen.lastTeamsTs = published.lastTeamsTs;
    TvnTestAccess::setTeams(*reader.teams(), {team(R"({"id":"r","name":"R"})")}, "r");

    TvnTestAccess::setTeams(*source->teams(), {team(R"({"id":"t","name":"T"})")}, "t");
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("r"));

    const double serverTs = *published.lastServerTs;
    published.lastTeamsTs = serverTs + 1.0;
    tvn::test::waitFor(reader.server()->loadServerState(true));
    QCOMPARE(reader.teams()->teams()[0]->id, QStringLiteral("t"));
    QCOMPARE(seen.lastTeamsTs, std::optional<double>(serverTs + 1.0));
    QCOMPARE(seen.lastServerTs, std::optional<double>(serverTs));
  }

  // A document that brings back teams the host holds keeps their records: an
  // unchanged team stays the very same object, with the texts made of it, and
  // a library that did not change at all is not joined into its texts again.
  void reloadKeepsTheRecordsOfUnchangedTeams() {
    auto source = startedHost();
    TvnTestAccess::setTeams(*source->teams(),
                            {team(R"({"id":"a","name":"A","category":"Senior","segments":[{"name":"Intro","start":0,"end":1.5}]})"),
                             team(R"({"id":"b","name":"B2"})")},
                            "a");
    TenvaroDesktopPageState reader;
    TvnTestAccess::server(*reader.server()).serverRunning = true;
    TvnTestAccess::server(*reader.server()).boundPort = source->server()->fields().boundPort;
    // The held copies as the reader would have read them from a document.
    const TvnTeamPtr heldA = TvnTeam::fromJson(source->teams()->teams()[0]->toJson());
    const TvnTeamPtr heldB = team(R"({"id":"b","name":"B"})");
    TvnTestAccess::setTeams(*reader.teams(), {heldA, TvnTeam::fromJson(heldB->toJson())}, "a");
    (void)reader.teams()->teamsText();

    tvn::test::waitFor(reader.server()->loadServerState());
    const auto read = reader.teams()->teams();
    QCOMPARE(read.size(), 2u);
    QCOMPARE(read[0].get(), heldA.get());
    QCOMPARE(read[1]->name, QStringLiteral("B2"));

    const int generation = reader.teams()->teamsText().generation;
    TvnTestAccess::server(*source->server()).lastServerTs = *source->server()->fields().lastServerTs + 1.0;
    tvn::test::waitFor(reader.server()->loadServerState());
    QVERIFY(reader.teams()->teams() == read);
    QCOMPARE(reader.teams()->teamsText().generation, generation);
    QCOMPARE(reader.teams()->teamsText().teamsJson.joined(), source->teams()->teamsText().teamsJson.joined());
  }

  // The markers are read from the document's text before it is decoded: only
  // the top-level keys count, as numbers or texts holding one.
  void markersAreReadWithoutDecoding_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<std::optional<double>>("serverTs");
    QTest::addColumn<std::optional<double>>("teamsTs");
    using M = std::optional<double>;
    QTest::newRow("after the teams") << QByteArray(R"({"teams":[{"server_ts":1,"x":{"teams_ts":2}}],"server_ts":10.5,"teams_ts":9})")
                                     << M(10.5) << M(9.0);
    QTest::newRow("nested only") << QByteArray(R"({"teams":[{"server_ts":1,"teams_ts":2}]})") << M() << M();
    QTest::newRow("texts") << QByteArray(R"({"server_ts":" 12.25 ","teams_ts":"x"})") << M(12.25) << M();
    QTest::newRow("not numbers") << QByteArray(R"({"server_ts":{"a":1},"teams_ts":[3],"z":{"server_ts":4}})") << M() << M();
    QTest::newRow("a list") << QByteArray(R"([{"server_ts":1,"teams_ts":2}])") << M() << M();
  }
  void markersAreReadWithoutDecoding() {
    QFETCH(QByteArray, document);
    QFETCH(std::optional<double>, serverTs);
    QFETCH(std::optional<double>, teamsTs);
    const TvnStateMarkers markers = tvn::server::readStateMarkers(QByteArrayView(document));
    QCOMPARE(markers.serverTs, serverTs);
    QCOMPARE(markers.teamsTs, teamsTs);
  }

  void pollFailuresAreLoggedAsSpecifiedOnlyOutsidePolling() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TenvaroDesktopPageState host;
    TvnTestAccess::server(*host.server()).serverRunning = true;
    TvnTestAccess::server(*host.server()).boundPort = port;
    tvn::test::waitFor(host.server()->pollServerState());
    QStringList log = logMessages(host);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith("Remote-Befehle konnten nicht gelesen werden: "), qPrintable(log[0]));
    QVERIFY(!host.server()->fields().serverPollInFlight);
    QVERIFY(host.server()->serverPollScheduled());  // a failure never ends the loop
    tvn::test::waitFor(host.server()->loadServerState());
    QVERIFY(logMessages(host).last().startsWith("Server-State konnte nicht geladen werden: "));
  }

  // The loop runs while the server runs, stops with it, and comes back after
  // a restart once the boot is over.
  void pollLoopFollowsTheServer() {
    auto host = startedHost();
    TvnTestAccess::setBootComplete(*host->boot(), true);
    host->server()->startStatePolling();
    QVERIFY(host->server()->serverPollScheduled());
    QTRY_VERIFY(host->server()->fields().serverPollInFlight);
    QTRY_VERIFY(host->server()->serverPollScheduled());  // the cycle scheduled the next one
    QCOMPARE(host->log()->logLines().size(), 2);       // and found nothing to complain about

    tvn::test::waitFor(host->server()->stopServer());
    QVERIFY(!host->server()->serverPollScheduled());
    QTRY_VERIFY(!host->server()->fields().serverPollInFlight);
    // Nothing marks a cycle that does not come: longer than the idle pace of 500 ms.
    QTest::qWait(700);
    QVERIFY(!host->server()->serverPollScheduled());
    tvn::test::waitFor(host->server()->startServer());
    QTRY_VERIFY(host->server()->serverPollScheduled() || host->server()->fields().serverPollInFlight);
    tvn::test::waitFor(host->server()->restartServerFromShortcut());
    QTRY_VERIFY(host->server()->serverPollScheduled() || host->server()->fields().serverPollInFlight);
  }

  // Every request of the host to its own server has a connection of its own,
  // closed once the answer is in: a poll cycle (two reads) and a post make
  // three connections, and none of them stays open.
  void loopbackRequestsTakeOneConnectionEach() {
    auto host = startedHost();
    const int before = TvnTestAccess::acceptedConnections(*host->server());
    tvn::test::waitFor(host->server()->pollServerState());
    tvn::test::waitFor(host->server()->setHostName(QStringLiteral("Halle 2")));
    TvnTestAccess::setServerRunning(*host->server(), false);  // no further cycle
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Gerätename gespeichert: Halle 2"));
    QCOMPARE(TvnTestAccess::acceptedConnections(*host->server()) - before, 3);
    QTRY_COMPARE(TvnTestAccess::openConnections(*host->server()), 0);
  }

  // A reload still on its way when the page ends finds the page gone.
  void pageEndsDuringAReload() {
    auto host = startedHost();
    auto reload = host->server()->loadServerState();
    auto poll = host->server()->pollServerState();
    QVERIFY(!reload.isReady() && !poll.isReady());
    host.reset();
    QTRY_VERIFY(reload.isReady() && poll.isReady());
  }

  void pauseResetTogglePostsToTheOwnServer() {
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"A","pauseResetMode":false})")}, "a");
    const double before = *host->server()->fields().lastTeamsTs;
    m_clock->advanceMs(1);  // the next stamp falls on a later millisecond
    tvn::test::waitFor(host->flows()->togglePauseResetMode());
    QVERIFY(host->teams()->currentTeam()->pauseResetMode);
    QVERIFY(*host->server()->fields().lastTeamsTs > before);
    QCOMPARE(host->boot()->teamStatusText(), QStringLiteral("Server: 1 Teams geladen"));  // reloaded once
    QTRY_VERIFY(QFile::exists(tvn::paths::localConfigFile()));

    // A refused post is logged, the local change stays.
    host->server()->setLocalStateLoaded(false);
    tvn::test::waitFor(host->flows()->togglePauseResetMode());
    QVERIFY(!host->teams()->currentTeam()->pauseResetMode);
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Pause-Reset-Modus konnte nicht gesendet werden: Status 503"));
  }
};

QObject *makePushAndPollTest() { return new PushAndPollTest; }

#include "tst_push_and_poll.moc"
