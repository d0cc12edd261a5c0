// Playback on the host: the one-source rule, the seek chain, pause and rewind,
// volumes and their push, the live analyzer bands and the main-track warm-up.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;

Q_DECLARE_METATYPE(std::function<void(TenvaroDesktopPageState &)>)

namespace {
using tvn::test::host::writeFile;
TvnTeamPtr team(const QString &json) { return TvnTeam::fromJson(Json::parse(json.toStdString())); }
// The playback fields as the test sets them, past the room's own rules.
TvnPlaybackFields &playbackOf(TenvaroDesktopPageState &host) { return TvnTestAccess::playback(*host.playback()); }
}  // namespace

class PlaybackTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  // A started host with one team whose main track exists in the library.
  std::unique_ptr<TenvaroDesktopPageState> hostWithTrack(bool pauseReset = false) {
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    writeFile(tvn::paths::localLibraryRoot() + "/teams/A/main/song.mp3", QByteArray(4096, 'x'));
    TvnTestAccess::setTeams(*host->teams(),
                            {team(QStringLiteral(R"({"id":"a","name":"A","track":"teams/A/main/song.mp3","pauseResetMode":%1})")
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
    QTest::newRow("main plays") << F([](auto &h) { playbackOf(h).mainPlaying = true; });
    QTest::newRow("extra plays") << F([](auto &h) { playbackOf(h).extraTrackPlaying = true; });
    QTest::newRow("count-master plays") << F([](auto &h) { playbackOf(h).isCmPlaying = true; });
    QTest::newRow("special plays") << F([](auto &h) { playbackOf(h).specialPlaying = true; });
    QTest::newRow("cut active") << F([](auto &h) { playbackOf(h).activeCutIndex = 0; });
    QTest::newRow("extra armed") << F([](auto &h) { playbackOf(h).activeExtraTrackId = QStringLiteral("x"); });
    QTest::newRow("capture runs") << F([](auto &h) { playbackOf(h).cutCaptureStart = 1s; });
  }
  void oneSourceAtATime() {
    QFETCH(std::function<void(TenvaroDesktopPageState &)>, busy);
    auto host = hostWithTrack();
    busy(*host);
    tvn::test::waitFor(host->playback()->playMain());
    QVERIFY(!fake(host->playback()->mainPlayer())->ops.contains("play"));
    if (!playbackOf(*host).cutCaptureStart) return;
    // The capture itself starts the main track with its permission.
    tvn::test::waitFor(host->playback()->playMain(true));
    QVERIFY(fake(host->playback()->mainPlayer())->ops.contains("play"));
  }

  // Extra tracks get their played mark from position reports past the
  // threshold and at their end; the player reports "stopped" just before the
  // end, so the end's mark is taken from the length all the same.
  void extraTrackPlayedMarks() {
    auto host = hostWithTrack();
    auto *extra = fake(host->playback()->extraPlayer());
    auto armed = [&host](const QString &id) {
      playbackOf(*host).activeExtraTrackId = id;
      playbackOf(*host).extraTrackDuration = 10s;
      TvnTestAccess::setPlaying(*host->playback(), false, true, false, false);
    };
    auto marked = [&host] {
      QStringList ids;
      for (const auto &mark : host->playback()->fields().playedExtraTrackIds) ids << mark.first;
      return ids;
    };
    armed("x1");
    extra->report(4s);
    QVERIFY(marked().isEmpty());  // below half
    extra->report(5s);
    QCOMPARE(marked(), QStringList{"x1"});
    armed("x2");
    extra->report(1s);
    extra->finish();  // "stopped", then the end
    QCOMPARE(marked(), (QStringList{"x1", "x2"}));
    QVERIFY(!host->playback()->fields().activeExtraTrackId);
    QCOMPARE(host->playback()->fields().extraTrackPosition, std::chrono::microseconds(0));
  }

  void playStartsAfterEveryQueuedSeek() {
    auto host = hostWithTrack();
    auto *main = fake(host->playback()->mainPlayer());
    tvn::startDetached(host->playback()->seekMain(1s));
    tvn::startDetached(host->playback()->seekMain(-5s));  // negative goes to 0
    tvn::startDetached(host->playback()->seekMain(12345ms));
    tvn::test::waitFor(host->playback()->playMain());
    QStringList seeksAndPlay;
    for (const QString &op : main->ops)
      if (op.startsWith("seek") || op == "play") seeksAndPlay << op;
    // The first seek loads the track (and rewinds it) before it seeks.
    QCOMPARE(seeksAndPlay, (QStringList{"seek 0", "seek 1000000", "seek 0", "seek 12345000", "play"}));
    QVERIFY(host->playback()->fields().mainPlaying);
    QCOMPARE(main->volume, 1.0);
    QVERIFY(!host->playback()->fields().cmPlaybackAllowed);
    QVERIFY(fake(host->playback()->cmPlayer())->ops.contains("pause"));
  }

  void missingTrackPlaysNothing() {
    TenvaroDesktopPageState host;
    host.initState();
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A","track":"teams/A/none.mp3"})")}, "a");
    tvn::test::waitFor(host.playback()->playMain());
    QVERIFY(!fake(host.playback()->mainPlayer())->ops.contains("play"));
    QVERIFY(!host.playback()->fields().mainPlaying);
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
    tvn::test::waitFor(host->playback()->playMain());
    fake(host->playback()->mainPlayer())->report(20s);
    if (deckSplit) host->screens()->toggleHostDeckSplitMode();
    if (cutActive) playbackOf(*host).activeCutIndex = 0;
    fake(host->playback()->mainPlayer())->ops.clear();
    host->flows()->pausePlaybackGlobal(preserve);
    QCOMPARE(fake(host->playback()->mainPlayer())->ops.contains("seek 0"), rewound);
    QCOMPARE(host->playback()->fields().mainPosition == 0us, rewound);
    QVERIFY(!host->playback()->fields().mainPlaying);
    QVERIFY(!host->playback()->fields().activeCutIndex);
  }

  // A pause during a cut capture hands the capture over; that is tested with the cut commands.

  void resetOnlyWhileStopped() {
    auto host = hostWithTrack();
    tvn::test::waitFor(host->playback()->playMain());
    fake(host->playback()->mainPlayer())->ops.clear();
    tvn::test::waitFor(host->playback()->resetMain());
    QVERIFY(fake(host->playback()->mainPlayer())->ops.isEmpty());
    host->playback()->pausePlaybackWithoutReset();
    tvn::test::waitFor(host->playback()->resetMain());
    QVERIFY(fake(host->playback()->mainPlayer())->ops.contains("seek 0"));
  }

  void countMasterMayNotStartOnItsOwn() {
    auto host = hostWithTrack();
    auto *cm = fake(host->playback()->cmPlayer());
    playbackOf(*host).isCmPlaying = true;
    cm->setState(TvnAudioPlayer::State::Playing);
    QVERIFY(cm->ops.contains("pause"));
    QVERIFY(cm->ops.contains("seek 0"));
    QVERIFY(!host->playback()->fields().isCmPlaying);
  }

  void endOfTheMainTrack() {
    auto host = hostWithTrack();
    tvn::test::waitFor(host->playback()->playMain());
    playbackOf(*host).activeCutIndex = 1;
    fake(host->playback()->mainPlayer())->finish();
    QVERIFY(!host->playback()->fields().mainPlaying);
    QCOMPARE(host->playback()->fields().mainPosition, 0us);
    QVERIFY(!host->playback()->fields().activeCutIndex);
    QVERIFY(host->playback()->mainLiveAnalyzerBands().isEmpty());
  }

  void volumesAreDebouncedAndPerTeam() {
    auto host = hostWithTrack();
    TvnTestAccess::setTeams(*host->teams(), {host->teams()->teams()[0], team(R"({"id":"b","name":"B"})")}, "a");
    TvnTestAccess::setServerId(*host->peerSync(), "tvn-me");
    host->peerSync()->noteStageLinkPeerServerId("tvn-peer", "http://10.0.0.7:8000");
    for (int v : {10, 20, 30, 40, 140}) host->flows()->setMainVolume(v);
    QCOMPARE(host->playback()->fields().volMain, 100);
    QCOMPARE(fake(host->playback()->mainPlayer())->volume, 1.0);
    QTRY_COMPARE(host->playback()->volumePushes(), 1);
    // Pushes that must not come have no event to wait for: longer than the push's gathering.
    QTest::qWait(300);
    QCOMPARE(host->playback()->volumePushes(), 1);  // five changes, one push
    host->flows()->setMainVolume(100);              // nothing changes: no push
    QTest::qWait(250);  // as above
    QCOMPARE(host->playback()->volumePushes(), 1);

    // Another team by id: only its record changes; each team gets its own event.
    host->flows()->setCmVolume(33, "b");
    host->flows()->setMainVolume(50);
    QTRY_COMPARE(host->playback()->volumePushes(), 2);
    QCOMPARE(host->teams()->teams()[1]->volCm, 33);
    QCOMPARE(host->playback()->fields().volCm, 100);
    QCOMPARE(host->playback()->fields().volMain, 50);
    QCOMPARE(fake(host->playback()->mainPlayer())->volume, 0.5);
    // The events follow the push's save.
    auto volumeEventCount = [&host] {
      return std::count_if(host->peerSync()->fields().stageLinkOutbox.begin(), host->peerSync()->fields().stageLinkOutbox.end(),
                           [](const auto &e) { return tvn::qstr(e["type"]) == "team.volumes"; });
    };
    QTRY_COMPARE(volumeEventCount(), 2);
    int volumeEvents = 0;
    for (const auto &e : host->peerSync()->fields().stageLinkOutbox)
      if (tvn::qstr(e["type"]) == "team.volumes") {
        ++volumeEvents;
        const auto t = host->teams()->teamById(tvn::qstr(e["teamId"]));
        QCOMPARE(e["payload"]["volMain"].get<int>(), t->volMain);
        QCOMPARE(e["payload"]["volCm"].get<int>(), t->volCm);
      }
    QCOMPARE(volumeEvents, 2);

    TvnTestAccess::setCompetitionMode(*host->playback(), true);  // the Stage Player plays at full volume
    host->flows()->setMainVolume(30);
    QCOMPARE(host->playback()->fields().volMain, 30);
    QCOMPARE(fake(host->playback()->mainPlayer())->volume, 1.0);
  }

  void playbackSettingsAreStored() {
    TenvaroDesktopPageState host;
    host.playback()->setAnalyzerDelayMs(2500);
    QCOMPARE(host.playback()->settings().value(tvn::settings::analyzerDelayMs), 2000);
    QCOMPARE(*TvnPreferenceStore::instance().getInt("tvn_analyzer_delay_ms"), 2000);
    host.playback()->setStartupViewStagePlayer(true);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_startup_view"), QStringLiteral("stage_player"));
    host.playback()->setAudioOutputDevice("  USB Interface ");
    QVERIFY(host.log()->logLines().last().endsWith("Audio-Ausgang gesetzt: USB Interface"));
    host.playback()->setAudioOutputDevice("");
    QVERIFY(host.log()->logLines().last().endsWith("Audio-Ausgang: Systemstandard"));
    host.playback()->setStartupIntroVolume(-5);
    QCOMPARE(host.playback()->settings().value(tvn::settings::startupIntroVolume), 0);
  }

  void liveBands() {
    auto clock = std::make_shared<TvnManualClock>(QDateTime::currentMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    TenvaroDesktopPageState host;
    const QList<double> bands = host.playback()->fallbackAnalyzerBands(12345ms);
    QCOMPARE(bands.size(), 18);
    for (double b : bands) QVERIFY(b >= 0.02 && b <= 0.96);
    playbackOf(host).volMain = 0;
    for (double b : host.playback()->fallbackAnalyzerBands(3s)) QCOMPARE(b, 0.02);

    const QList<double> low(18, 0.2), high(18, 0.7);
    host.playback()->handleSpectrumBands(low);
    QCOMPARE(host.playback()->mainLiveAnalyzerBands(), low);  // the first update is shown as it is
    clock->advanceMs(20);
    host.playback()->handleSpectrumBands(high);  // 20 ms later: dropped
    QCOMPARE(host.playback()->mainLiveAnalyzerBands(), low);
    clock->advanceMs(20);
    host.playback()->handleSpectrumBands(high);
    QVERIFY(qAbs(host.playback()->mainLiveAnalyzerBands()[0] - (0.2 + 0.5 * 0.96)) < 1e-9);  // rise: 96 %
    clock->advanceMs(40);
    host.playback()->handleSpectrumBands(low);
    QVERIFY(qAbs(host.playback()->mainLiveAnalyzerBands()[0] - (0.68 - 0.48 * 0.68)) < 1e-9);  // fall: 68 %
    clock->advanceMs(40);
    host.playback()->handleSpectrumBands(QList<double>(18, 0.0));  // silence clears
    QVERIFY(host.playback()->mainLiveAnalyzerBands().isEmpty());

    host.playback()->setAnalyzerDelayMs(200);
    clock->advanceMs(40);
    host.playback()->handleSpectrumBands(high);
    QVERIFY(host.playback()->mainLiveAnalyzerBands().isEmpty());
    QTRY_COMPARE(host.playback()->mainLiveAnalyzerBands(), high);  // shown after the delay
    clock->advanceMs(40);
    host.playback()->handleSpectrumBands(low);
    host.playback()->setAnalyzerDelayMs(100);  // a new delay drops the waiting update and clears the bands
    QVERIFY(host.playback()->mainLiveAnalyzerBands().isEmpty());
    // The dropped update's timer runs on the real clock: past its 200 ms.
    QTest::qWait(400);
    QVERIFY(host.playback()->mainLiveAnalyzerBands().isEmpty());
    TvnClock::setInstance(nullptr);
  }

  void warmupReadsEachFileOnceAndPausesForPlayback() {
    TenvaroDesktopPageState host;
    host.initState();
    const QString lib = tvn::paths::localLibraryRoot();
    writeFile(lib + "/shared.mp3", QByteArray(2 * 1048576, 'a'));
    writeFile(lib + "/other.mp3", QByteArray(1048576, 'b'));
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"a","name":"A","track":"shared.mp3"})"),
                             team(R"({"id":"b","name":"B","track":"shared.mp3"})"),
                             team(R"({"id":"c","name":"C","track":"other.mp3"})"),
                             team(R"({"id":"d","name":"D","track":"gone.mp3"})")},
                            "a");
    QCOMPARE(host.playback()->allMainTrackPaths(), (QStringList{"shared.mp3", "other.mp3", "gone.mp3"}));
    tvn::test::waitFor(host.playback()->warmAllMainTracksInBackground());
    const QString log = host.log()->logLines().join('\n');
    QVERIFY2(QRegularExpression("Hauptlieder im Arbeitsspeicher: 2/3, 3\\.0 MB \\(\\d+ ms\\), 1 nicht verfügbar").match(log).hasMatch(),
             qPrintable(log));
    QCOMPARE(log.count("Hauptlied im Arbeitsspeicher: shared.mp3"), 1);
    QCOMPARE(host.playback()->fields().mainTrackMemory.size(), 2);

    // The same set of tracks again: nothing to do.
    const int lines = host.log()->logLines().size();
    tvn::test::waitFor(host.playback()->warmAllMainTracksInBackground());
    QCOMPARE(host.log()->logLines().size(), lines);

    // A changed file has a new identity; the old bytes go with the next pass.
    const QString oldIdentity = host.playback()->fields().mainTrackMemory.keys().filter("other.mp3").first();
    const QDateTime oldModified = QFileInfo(lib + "/other.mp3").lastModified();
    writeFile(lib + "/other.mp3", QByteArray(1048577, 'c'));
    {
      QFile rewritten(lib + "/other.mp3");  // a later modification time whatever the clock's grain
      QVERIFY(rewritten.open(QIODevice::ReadWrite));
      QVERIFY(rewritten.setFileTime(oldModified.addSecs(1), QFileDevice::FileModificationTime));
    }
    TvnTestAccess::setTeams(*host.teams(), {host.teams()->teams()[0], host.teams()->teams()[2]}, "a");  // a new key
    tvn::test::waitFor(host.playback()->warmAllMainTracksInBackground());
    QVERIFY(!host.playback()->fields().mainTrackMemory.contains(oldIdentity));
    QCOMPARE(host.playback()->fields().mainTrackMemory.size(), 2);

    // Playback pauses the warm-up; it stays off while anything plays.
    tvn::test::waitFor(host.playback()->stopMainTrackWarmupForPlayback());
    QVERIFY(host.playback()->fields().mainTrackWarmupPaused);
    tvn::test::waitFor(host.playback()->playMain());
    QVERIFY(host.playback()->fields().mainTrackWarmupPaused);
    host.flows()->pausePlaybackGlobal();
    QVERIFY(!host.playback()->fields().mainTrackWarmupPaused);  // the idle push resumes it
  }

  // The preload puts the current team's count-master track into its player,
  // stopped at 0 at the team's count-master volume, once; a missing file is
  // logged by its stored text and leaves the player alone.
  void preloadLoadsTheCountmasterTrack() {
    TenvaroDesktopPageState host;
    host.initState();
    const QString lib = tvn::paths::localLibraryRoot();
    writeFile(lib + "/teams/A/main/song.mp3", QByteArray(4096, 'x'));
    const QString beat = QDir::cleanPath(writeFile(lib + "/teams/A/countmaster/beat.mp3"));
    TvnTestAccess::setTeams(
        *host.teams(),
        {team(R"({"id":"a","name":"A","track":"teams/A/main/song.mp3","cmTrack":"teams/A/countmaster/beat.mp3"})"),
         team(R"({"id":"b","name":"B","track":"teams/A/main/song.mp3","cmTrack":"Countmaster/gone.mp3"})")},
        "a");
    playbackOf(host).volCm = 40;
    auto *cm = fake(host.playback()->cmPlayer());
    tvn::test::waitFor(host.playback()->preloadCurrentTeamTracks());
    QCOMPARE(cm->ops, (QStringList{"stop", "source " + beat, "pause", "seek 0", "volume 0.4"}));
    QCOMPARE(host.playback()->fields().loadedCmTrackPath, std::optional<QString>(beat));
    QVERIFY(!host.playback()->fields().cmPlaybackAllowed);

    cm->ops.clear();
    tvn::test::waitFor(host.playback()->preloadCurrentTeamTracks());
    QVERIFY(cm->ops.isEmpty());

    TvnTestAccess::setTeams(*host.teams(), host.teams()->teams(), "b");
    tvn::test::waitFor(host.playback()->preloadCurrentTeamTracks());
    QVERIFY(cm->ops.isEmpty());
    const QStringList missing = host.log()->logLines().filter("Countmaster-Track nicht gefunden");
    QCOMPARE(missing.size(), 1);
    QVERIFY(missing[0].endsWith("Countmaster-Track nicht gefunden: Countmaster/gone.mp3"));
  }

  void stagePlayerReadiness() {
    auto host = hostWithTrack();
    TvnTestAccess::setCompetitionMode(*host->playback(), true);
    QVERIFY(!host->playback()->competitionTrackReady());
    tvn::test::waitFor(host->playback()->prepareCompetitionTrack());
    QVERIFY(host->playback()->competitionTrackReady());
    host->playback()->invalidateCompetitionTrackReady();
    QVERIFY(!host->playback()->competitionTrackReady());
    tvn::test::waitFor(host->playback()->playMain());  // prepares once more and plays
    QVERIFY(host->playback()->fields().mainPlaying);
  }
};

QObject *makePlaybackTest() { return new PlaybackTest; }
#include "tst_playback.moc"
