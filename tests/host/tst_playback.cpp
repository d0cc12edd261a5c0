// Playback on the host: the one-source rule, the seek chain, pause and rewind,
// volumes and their push, the live analyzer bands and the main-track warm-up.

#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;

Q_DECLARE_METATYPE(std::function<void(TenvaroDesktopPageState &)>)

namespace {
using tvn::test::host::writeFile;
TvnTeamPtr team(const QString &json) { return TvnTeam::fromJson(Json::parse(json.toStdString())); }
}  // namespace

class PlaybackTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  // A started host with one team whose main track exists in the library.
  std::unique_ptr<TenvaroDesktopPageState> hostWithTrack(bool pauseReset = false) {
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    writeFile(host->localLibraryRoot() + "/teams/A/main/song.mp3", QByteArray(4096, 'x'));
    host->setTeamsForTests({team(QStringLiteral(R"({"id":"a","name":"A","track":"teams/A/main/song.mp3","pauseResetMode":%1})")
                                     .arg(pauseReset ? "true" : "false"))},
                           "a");
    return host;
  }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    // The analysis is not part of these tests: every request is answered at once.
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                             [](const TvnMethodCall &, const TvnMethodResult &r) { r.success({}); });
  }
  void cleanup() { TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {}); }

  void oneSourceAtATime_data() {
    QTest::addColumn<std::function<void(TenvaroDesktopPageState &)>>("busy");
    using F = std::function<void(TenvaroDesktopPageState &)>;
    QTest::newRow("main plays") << F([](auto &h) { h.playbackForTests().mainPlaying = true; });
    QTest::newRow("extra plays") << F([](auto &h) { h.playbackForTests().extraTrackPlaying = true; });
    QTest::newRow("count-master plays") << F([](auto &h) { h.playbackForTests().isCmPlaying = true; });
    QTest::newRow("special plays") << F([](auto &h) { h.playbackForTests().specialPlaying = true; });
    QTest::newRow("cut active") << F([](auto &h) { h.playbackForTests().activeCutIndex = 0; });
    QTest::newRow("extra armed") << F([](auto &h) { h.playbackForTests().activeExtraTrackId = QStringLiteral("x"); });
    QTest::newRow("capture runs") << F([](auto &h) { h.playbackForTests().cutCaptureStart = 1s; });
  }
  void oneSourceAtATime() {
    QFETCH(std::function<void(TenvaroDesktopPageState &)>, busy);
    auto host = hostWithTrack();
    busy(*host);
    tvn::test::waitFor(host->playMain());
    QVERIFY(!fake(host->mainPlayer())->ops.contains("play"));
    if (!host->playbackForTests().cutCaptureStart) return;
    // The capture itself starts the main track with its permission.
    tvn::test::waitFor(host->playMain(true));
    QVERIFY(fake(host->mainPlayer())->ops.contains("play"));
  }

  void playStartsAfterEveryQueuedSeek() {
    auto host = hostWithTrack();
    auto *main = fake(host->mainPlayer());
    tvn::startDetached(host->seekMain(1s));
    tvn::startDetached(host->seekMain(-5s));  // negative goes to 0
    tvn::startDetached(host->seekMain(12345ms));
    tvn::test::waitFor(host->playMain());
    QStringList seeksAndPlay;
    for (const QString &op : main->ops)
      if (op.startsWith("seek") || op == "play") seeksAndPlay << op;
    // The first seek loads the track (and rewinds it) before it seeks.
    QCOMPARE(seeksAndPlay, (QStringList{"seek 0", "seek 1000000", "seek 0", "seek 12345000", "play"}));
    QVERIFY(host->playback().mainPlaying);
    QCOMPARE(main->volume, 1.0);
    QVERIFY(!host->playback().cmPlaybackAllowed);
    QVERIFY(fake(host->cmPlayer())->ops.contains("pause"));
  }

  void missingTrackPlaysNothing() {
    TenvaroDesktopPageState host;
    host.initState();
    host.setTeamsForTests({team(R"({"id":"a","name":"A","track":"teams/A/none.mp3"})")}, "a");
    tvn::test::waitFor(host.playMain());
    QVERIFY(!fake(host.mainPlayer())->ops.contains("play"));
    QVERIFY(!host.playback().mainPlaying);
  }

  // Pausing rewinds only in pause-reset mode, never with a split deck or when
  // the position is to be kept; after a cut the main track always goes to 0.
  void pauseAndRewindMatrix_data() {
    QTest::addColumn<bool>("pauseReset");
    QTest::addColumn<bool>("deckSplit");
    QTest::addColumn<bool>("cutActive");
    QTest::addColumn<bool>("preserve");
    QTest::addColumn<bool>("rewound");
    QTest::newRow("plain pause keeps") << false << false << false << false << false;
    QTest::newRow("pause-reset rewinds") << true << false << false << false << true;
    QTest::newRow("split deck keeps") << true << true << false << false << false;
    QTest::newRow("preserve keeps") << true << false << false << true << false;
    QTest::newRow("after a cut rewinds") << false << false << true << false << true;
  }
  void pauseAndRewindMatrix() {
    QFETCH(bool, pauseReset);
    QFETCH(bool, deckSplit);
    QFETCH(bool, cutActive);
    QFETCH(bool, preserve);
    QFETCH(bool, rewound);
    auto host = hostWithTrack(pauseReset);
    tvn::test::waitFor(host->playMain());
    fake(host->mainPlayer())->report(20s);
    if (deckSplit) host->setHostDeckSplitModeForTests(true);
    if (cutActive) host->playbackForTests().activeCutIndex = 0;
    fake(host->mainPlayer())->ops.clear();
    host->pausePlaybackGlobal(preserve);
    QCOMPARE(fake(host->mainPlayer())->ops.contains("seek 0"), rewound);
    QCOMPARE(host->playback().mainPosition == 0us, rewound);
    QVERIFY(!host->playback().mainPlaying);
    QVERIFY(!host->playback().activeCutIndex);
  }

  void pauseDuringCaptureLeavesThePlayers() {
    auto host = hostWithTrack();
    tvn::test::waitFor(host->playMain());
    host->playbackForTests().cutCaptureStart = 3s;
    fake(host->mainPlayer())->ops.clear();
    host->pausePlaybackGlobal();
    QVERIFY(fake(host->mainPlayer())->ops.isEmpty());
    QVERIFY(host->playback().mainPlaying);
  }

  void resetOnlyWhileStopped() {
    auto host = hostWithTrack();
    tvn::test::waitFor(host->playMain());
    fake(host->mainPlayer())->ops.clear();
    tvn::test::waitFor(host->resetMain());
    QVERIFY(fake(host->mainPlayer())->ops.isEmpty());
    host->pausePlaybackWithoutReset();
    tvn::test::waitFor(host->resetMain());
    QVERIFY(fake(host->mainPlayer())->ops.contains("seek 0"));
  }

  void countMasterMayNotStartOnItsOwn() {
    auto host = hostWithTrack();
    auto *cm = fake(host->cmPlayer());
    host->playbackForTests().isCmPlaying = true;
    cm->setState(TvnAudioPlayer::State::Playing);
    QVERIFY(cm->ops.contains("pause"));
    QVERIFY(cm->ops.contains("seek 0"));
    QVERIFY(!host->playback().isCmPlaying);
  }

  void endOfTheMainTrack() {
    auto host = hostWithTrack();
    tvn::test::waitFor(host->playMain());
    host->playbackForTests().activeCutIndex = 1;
    fake(host->mainPlayer())->finish();
    QVERIFY(!host->playback().mainPlaying);
    QCOMPARE(host->playback().mainPosition, 0us);
    QVERIFY(!host->playback().activeCutIndex);
    QVERIFY(host->mainLiveAnalyzerBands().isEmpty());
  }

  void volumesAreDebouncedAndPerTeam() {
    auto host = hostWithTrack();
    host->setTeamsForTests({host->teamFields().teams[0], team(R"({"id":"b","name":"B"})")}, "a");
    host->setStageLinkServerId("tvn-me");
    host->noteStageLinkPeerServerId("tvn-peer", "http://10.0.0.7:8000");
    for (int v : {10, 20, 30, 40, 140}) host->setMainVolume(v);
    QCOMPARE(host->playback().volMain, 100);
    QCOMPARE(fake(host->mainPlayer())->volume, 1.0);
    QTRY_COMPARE(host->volumePushes(), 1);
    QTest::qWait(300);
    QCOMPARE(host->volumePushes(), 1);  // five changes, one push
    host->setMainVolume(100);           // nothing changes: no push
    QTest::qWait(250);
    QCOMPARE(host->volumePushes(), 1);

    // Another team by id: only its record changes; each team gets its own event.
    host->setCmVolume(33, "b");
    host->setMainVolume(50);
    QTRY_COMPARE(host->volumePushes(), 2);
    QCOMPARE(host->teamFields().teams[1]->volCm, 33);
    QCOMPARE(host->playback().volCm, 100);
    QCOMPARE(host->playback().volMain, 50);
    QCOMPARE(fake(host->mainPlayer())->volume, 0.5);
    // The events follow the push's save.
    auto volumeEventCount = [&host] {
      return std::count_if(host->peerSync().stageLinkOutbox.begin(), host->peerSync().stageLinkOutbox.end(),
                           [](const auto &e) { return tvn::qstr(e["type"]) == "team.volumes"; });
    };
    QTRY_COMPARE(volumeEventCount(), 2);
    int volumeEvents = 0;
    for (const auto &e : host->peerSync().stageLinkOutbox)
      if (tvn::qstr(e["type"]) == "team.volumes") {
        ++volumeEvents;
        const auto t = host->teamById(tvn::qstr(e["teamId"]));
        QCOMPARE(e["payload"]["volMain"].get<int>(), t->volMain);
        QCOMPARE(e["payload"]["volCm"].get<int>(), t->volCm);
      }
    QCOMPARE(volumeEvents, 2);

    host->setCompetitionModeForTests(true);  // the Stage Player plays at full volume
    host->setMainVolume(30);
    QCOMPARE(host->playback().volMain, 30);
    QCOMPARE(fake(host->mainPlayer())->volume, 1.0);
  }

  void playbackSettingsAreStored() {
    TenvaroDesktopPageState host;
    host.setAnalyzerDelayMs(2500);
    QCOMPARE(host.settings().analyzerDelayMs, 2000);
    QCOMPARE(*TvnPreferenceStore::instance().getInt("tvn_analyzer_delay_ms"), 2000);
    host.setStartupViewStagePlayer(true);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_startup_view"), QStringLiteral("stage_player"));
    host.setAudioOutputDevice("  USB Interface ");
    QVERIFY(host.logLines().last().endsWith("Audio-Ausgang gesetzt: USB Interface"));
    host.setAudioOutputDevice("");
    QVERIFY(host.logLines().last().endsWith("Audio-Ausgang: Systemstandard"));
    host.setStartupIntroVolume(-5);
    QCOMPARE(host.settings().startupIntroVolume, 0);
  }

  void liveBands() {
    auto clock = std::make_shared<TvnManualClock>(QDateTime::currentMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    TenvaroDesktopPageState host;
    const QList<double> bands = host.fallbackAnalyzerBands(12345ms);
    QCOMPARE(bands.size(), 18);
    for (double b : bands) QVERIFY(b >= 0.02 && b <= 0.96);
    host.playbackForTests().volMain = 0;
    for (double b : host.fallbackAnalyzerBands(3s)) QCOMPARE(b, 0.02);

    const QList<double> low(18, 0.2), high(18, 0.7);
    host.handleSpectrumBands(low);
    QCOMPARE(host.mainLiveAnalyzerBands(), low);  // the first update is shown as it is
    clock->advanceMs(20);
    host.handleSpectrumBands(high);  // 20 ms later: dropped
    QCOMPARE(host.mainLiveAnalyzerBands(), low);
    clock->advanceMs(20);
    host.handleSpectrumBands(high);
    QVERIFY(qAbs(host.mainLiveAnalyzerBands()[0] - (0.2 + 0.5 * 0.96)) < 1e-9);  // rise: 96 %
    clock->advanceMs(40);
    host.handleSpectrumBands(low);
    QVERIFY(qAbs(host.mainLiveAnalyzerBands()[0] - (0.68 - 0.48 * 0.68)) < 1e-9);  // fall: 68 %
    clock->advanceMs(40);
    host.handleSpectrumBands(QList<double>(18, 0.0));  // silence clears
    QVERIFY(host.mainLiveAnalyzerBands().isEmpty());

    host.setAnalyzerDelayMs(200);
    clock->advanceMs(40);
    host.handleSpectrumBands(high);
    QVERIFY(host.mainLiveAnalyzerBands().isEmpty());
    QTRY_COMPARE(host.mainLiveAnalyzerBands(), high);  // shown after the delay
    clock->advanceMs(40);
    host.handleSpectrumBands(low);
    host.setAnalyzerDelayMs(100);  // a new delay drops the waiting update and clears the bands
    QVERIFY(host.mainLiveAnalyzerBands().isEmpty());
    QTest::qWait(400);
    QVERIFY(host.mainLiveAnalyzerBands().isEmpty());
    TvnClock::setInstance(nullptr);
  }

  void warmupReadsEachFileOnceAndPausesForPlayback() {
    TenvaroDesktopPageState host;
    host.initState();
    const QString lib = host.localLibraryRoot();
    writeFile(lib + "/shared.mp3", QByteArray(2 * 1048576, 'a'));
    writeFile(lib + "/other.mp3", QByteArray(1048576, 'b'));
    host.setTeamsForTests({team(R"({"id":"a","name":"A","track":"shared.mp3"})"),
                           team(R"({"id":"b","name":"B","track":"shared.mp3"})"),
                           team(R"({"id":"c","name":"C","track":"other.mp3"})"),
                           team(R"({"id":"d","name":"D","track":"gone.mp3"})")},
                          "a");
    QCOMPARE(host.allMainTrackPaths(), (QStringList{"shared.mp3", "other.mp3", "gone.mp3"}));
    tvn::test::waitFor(host.warmAllMainTracksInBackground());
    const QString log = host.logLines().join('\n');
    QVERIFY2(QRegularExpression("Hauptlieder im Arbeitsspeicher: 2/3, 3\\.0 MB \\(\\d+ ms\\), 1 nicht verfügbar").match(log).hasMatch(),
             qPrintable(log));
    QCOMPARE(log.count("Hauptlied im Arbeitsspeicher: shared.mp3"), 1);
    QCOMPARE(host.playback().mainTrackMemory.size(), 2);

    // The same set of tracks again: nothing to do.
    const int lines = host.logLines().size();
    tvn::test::waitFor(host.warmAllMainTracksInBackground());
    QCOMPARE(host.logLines().size(), lines);

    // A changed file has a new identity; the old bytes go with the next pass.
    const QString oldIdentity = host.playback().mainTrackMemory.keys().filter("other.mp3").first();
    QTest::qWait(20);
    writeFile(lib + "/other.mp3", QByteArray(1048577, 'c'));
    host.setTeamsForTests({host.teamFields().teams[0], host.teamFields().teams[2]}, "a");  // a new key
    tvn::test::waitFor(host.warmAllMainTracksInBackground());
    QVERIFY(!host.playback().mainTrackMemory.contains(oldIdentity));
    QCOMPARE(host.playback().mainTrackMemory.size(), 2);

    // Playback pauses the warm-up; it stays off while anything plays.
    tvn::test::waitFor(host.stopMainTrackWarmupForPlayback());
    QVERIFY(host.playback().mainTrackWarmupPaused);
    tvn::test::waitFor(host.playMain());
    QVERIFY(host.playback().mainTrackWarmupPaused);
    host.pausePlaybackGlobal();
    QVERIFY(!host.playback().mainTrackWarmupPaused);  // the idle push resumes it
  }

  void stagePlayerReadiness() {
    auto host = hostWithTrack();
    host->setCompetitionModeForTests(true);
    QVERIFY(!host->competitionTrackReady());
    tvn::test::waitFor(host->prepareCompetitionTrack());
    QVERIFY(host->competitionTrackReady());
    host->invalidateCompetitionTrackReady();
    QVERIFY(!host->competitionTrackReady());
    tvn::test::waitFor(host->playMain());  // prepares once more and plays
    QVERIFY(host->playback().mainPlaying);
  }
};

QObject *makePlaybackTest() { return new PlaybackTest; }
#include "tst_playback.moc"
