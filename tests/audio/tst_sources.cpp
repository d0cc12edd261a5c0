// The playback room's other sources beside the main track: the count-master
// with its repeat, extra tracks with their fade and played marks, and the
// tabata and sally folders. Fake players follow their commands at once; the
// test plays the end of a file, the clock and the tabata draw.

#include "extra_track_fade.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "notify_audit.h"
#include "playback_engine.h"
#include "playback_room_fakes.h"
#include "state_values.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using tvn::test::audio::FakeLog;
using tvn::test::audio::FakeRuntime;
using tvn::test::audio::FakeTeams;
using tvn::test::host::fake;
using tvn::test::host::FakePlayer;

namespace {

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

QStringList onlyOps(const FakePlayer *player, const QString &prefix) { return player->ops.filter(QRegularExpression("^" + prefix)); }

// An instant step wait that keeps what it was asked, and lets the test act
// after a given step.
struct RecordedWaits {
  QList<int> steps;
  std::function<void(int step)> after;
  std::function<QCoro::Task<>(milliseconds)> wait() {
    return [this](milliseconds step) -> QCoro::Task<> {
      steps << int(step.count());
      if (after) after(int(steps.size()));
      co_return;
    };
  }
};

}  // namespace

class SourcesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  FakeLog m_log;
  FakeRuntime m_runtime;
  FakeTeams m_teams;
  std::unique_ptr<TvnPlaybackEngine> m_engine;
  std::shared_ptr<TvnManualClock> m_clock;
  TvnExtraTrack m_x1, m_x2;

  FakePlayer *cm() const { return fake(m_engine->cmPlayer()); }
  FakePlayer *extra() const { return fake(m_engine->extraPlayer()); }
  FakePlayer *special() const { return fake(m_engine->specialPlayer()); }
  TvnPlaybackFields &fields() const { return TvnTestAccess::playback(*m_engine); }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_clock = std::make_shared<TvnManualClock>(1'750'000'000'000'000);
    TvnClock::setInstance(m_clock);
    m_log = {};
    m_teams = {};
    m_teams.folder = m_root->path();
    for (const char *name : {"a.mp3", "cm.mp3", "x1.mp3", "x2.mp3"}) tvn::test::host::writeFile(m_root->path() + "/" + name);
    m_teams.list = {team(R"({"id":"a","name":"A","track":"a.mp3","cmTrack":"cm.mp3","volMain":80,"volCm":70,
                             "extraTracks":[{"id":"x1","name":"Warm-up","track":"x1.mp3"},
                                            {"id":"x2","name":" ","track":"x2.mp3"},
                                            {"id":"x3","name":"Gone","track":"gone.mp3"}]})")};
    m_teams.current = "a";
    m_x1 = m_teams.list[0]->extraTracks[0];
    m_x2 = m_teams.list[0]->extraTracks[1];
    m_engine = std::make_unique<TvnPlaybackEngine>(m_log, m_runtime, m_teams);
    m_engine->wireAudioPlayers();
    m_engine->configureAudioPlayers();
    m_engine->followSelectedTeam(m_teams.list[0]);
  }
  void cleanup() {
    m_engine.reset();
    TvnClock::setInstance(nullptr);
  }

  // --- count-master -----------------------------------------------------------

  void repeatNormalisation_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("repeat");
    QTest::newRow("infinity sign") << QByteArray(R"("∞")") << "Infinity";
    QTest::newRow("capitals") << QByteArray(R"("INFINITY")") << "Infinity";
    QTest::newRow("mixed") << QByteArray(R"("iNfInItY")") << "Infinity";
    QTest::newRow("absent") << QByteArray("null") << "Infinity";
    QTest::newRow("zero") << QByteArray(R"("0")") << "1";
    QTest::newRow("negative") << QByteArray(R"("-3")") << "1";
    QTest::newRow("too many") << QByteArray(R"("7")") << "5";
    QTest::newRow("not a number") << QByteArray(R"("abc")") << "1";
    QTest::newRow("the number 3") << QByteArray("3") << "3";
  }
  void repeatNormalisation() {
    QFETCH(QByteArray, value);
    QFETCH(QString, repeat);
    QCOMPARE(tvn::state::normalizeCmRepeat(tvn::Json::parse(value.toStdString())), repeat);
  }

  // Each end of a pass replays the track until the setting's count is done;
  // then it rests at 0 and may not start by itself.
  void repeatPlaysThenRests_data() {
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("plays");  // -1: still playing after many passes
    QTest::newRow("once") << "1" << 1;
    QTest::newRow("three times") << "3" << 3;
    QTest::newRow("endless") << "Infinity" << -1;
  }
  void repeatPlaysThenRests() {
    QFETCH(QString, repeat);
    QFETCH(int, plays);
    if (repeat != m_engine->cmRepeat()) m_engine->setCmRepeat(repeat);
    fake(m_engine->mainPlayer())->ops.clear();
    tvn::test::waitFor(m_engine->playCountmaster());
    QVERIFY(cm()->ops.contains("source " + m_root->path() + "/cm.mp3"));
    QCOMPARE(cm()->volume, 0.7);
    QVERIFY(fake(m_engine->mainPlayer())->ops.contains("pause"));
    QVERIFY(m_engine->cmPlaying());
    const int passes = plays < 0 ? 6 : plays;
    for (int pass = 1; pass <= passes; ++pass) {
      cm()->report(seconds(20));
      cm()->finish();
    }
    QCOMPARE(int(cm()->ops.count("play")), plays < 0 ? passes + 1 : plays);
    if (plays < 0) {
      QVERIFY(m_engine->cmPlaying());
      return;
    }
    QVERIFY(!m_engine->cmPlaying());
    QVERIFY(!fields().cmPlaybackAllowed);
    QCOMPARE(fields().cmPosition, microseconds(0));
    QCOMPARE(cm()->ops.last(), QStringLiteral("seek 0"));
    QCOMPARE(fields().cmRepeatsLeft, plays);  // ready for the next start

    // A start nobody asked for (the player on its own) is stopped and rewound.
    cm()->ops.clear();
    cm()->play();
    QCOMPARE(cm()->ops, (QStringList{"play", "pause", "seek 0"}));
    QVERIFY(!m_engine->cmPlaying());
  }

  // A new setting while the track plays counts the plays left from it; the
  // same setting again changes nothing and saves nothing.
  void changingRepeatRestartsTheCount() {
    QSignalSpy saves(m_engine.get(), &TvnPlaybackEngine::localStateChanged);
    tvn::test::NotifyAudit audit({m_engine.get()});
    m_engine->setCmRepeat("3");
    QCOMPARE(saves.count(), 1);
    QVERIFY(audit.changedProperties().contains("TvnPlaybackEngine.cmRepeat"));
    m_engine->setCmRepeat(" 3");
    QCOMPARE(saves.count(), 1);
    tvn::test::waitFor(m_engine->playCountmaster());
    cm()->finish();  // first pass over: two left
    m_engine->setCmRepeat("2");
    QCOMPARE(fields().cmRepeatsLeft, 2);
    cm()->finish();
    QVERIFY(m_engine->cmPlaying());
    cm()->finish();
    QVERIFY(!m_engine->cmPlaying());
    QCOMPARE(int(cm()->ops.count("play")), 3);
    QCOMPARE(audit.staleProperties(), QStringList());
  }

  // Another source blocks the start; a missing file logs and plays nothing;
  // a reset rewinds only a stopped track.
  void countmasterStartsOnlyWhenIdle() {
    TvnTestAccess::setPlaying(*m_engine, true, false, false, false);
    tvn::test::waitFor(m_engine->playCountmaster());
    QVERIFY(!cm()->ops.contains("play"));
    TvnTestAccess::setPlaying(*m_engine, false, false, false, false);

    m_teams.list[0] = team(R"({"id":"a","name":"A","cmTrack":"gone.mp3"})");
    tvn::test::waitFor(m_engine->playCountmaster());
    QVERIFY(!cm()->ops.contains("play"));
    QCOMPARE(m_log.lines.last(), QStringLiteral("Countmaster-Track nicht gefunden: gone.mp3"));

    m_teams.list[0] = team(R"({"id":"a","name":"A","cmTrack":"cm.mp3"})");
    tvn::test::waitFor(m_engine->playCountmaster());
    cm()->report(seconds(4));
    tvn::test::waitFor(m_engine->resetCountmaster());
    QCOMPARE(fields().cmPosition, seconds(4));  // playing: nothing
    m_engine->pausePlaybackGlobal(false, false);
    tvn::test::waitFor(m_engine->resetCountmaster());
    QCOMPARE(fields().cmPosition, microseconds(0));
    QCOMPARE(cm()->ops.last(), QStringLiteral("seek 0"));
  }

  // --- extra tracks -------------------------------------------------------------

  void fadePlans_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stepMs");
    QTest::newRow("3 s") << 3 << 21 << 142;
    QTest::newRow("1 s") << 1 << 7 << 142;
    QTest::newRow("10 s") << 10 << 71 << 140;
  }
  // The fade lowers the volume along the curve in its steps, then pauses
  // and rewinds the track and gives the player its volume back.
  void fadePlans() {
    QFETCH(int, seconds);
    QFETCH(int, steps);
    QFETCH(int, stepMs);
    RecordedWaits waits;
    TvnTestAccess::setFadeStepWait(*m_engine, waits.wait());
    m_engine->setExtraTrackFadeOutSeconds(seconds);
    tvn::test::waitFor(m_engine->playExtraTrack(m_x1));
    QCOMPARE(extra()->volume, 0.8);
    extra()->ops.clear();
    tvn::test::waitFor(m_engine->fadeOutExtraTrack(m_x1));
    QCOMPARE(waits.steps, QList<int>(steps, stepMs));
    const QStringList volumes = onlyOps(extra(), "volume");
    QCOMPARE(volumes.size(), steps + 1);
    for (int i = 1; i <= steps; ++i) {
      const double expected = (1 - tvn::audio::extraTrackFadeCurve(double(i) / steps)) * 0.8;
      QVERIFY(qAbs(volumes[i - 1].mid(7).toDouble() - expected) < 1e-5);  // as the log writes it
    }
    QCOMPARE(volumes[steps - 1].mid(7).toDouble(), 0.0);
    QCOMPARE(extra()->ops.mid(extra()->ops.size() - 3), (QStringList{"pause", "seek 0", "volume 0.8"}));
    QVERIFY(!m_engine->extraTrackPlaying());
    QVERIFY(m_engine->activeExtraTrackId().isEmpty());
  }

  // The curve itself, against values worked out apart from the code.
  void fadeCurveValues() {
    using tvn::audio::extraTrackFadeCurve;
    QCOMPARE(extraTrackFadeCurve(0), 0.0);
    QCOMPARE(extraTrackFadeCurve(1), 1.0);
    const std::pair<double, double> points[] = {{0.25, 0.038683}, {0.5, 0.145268}, {0.75, 0.446686}, {0.9, 0.758316}};
    for (const auto &[t, e] : points) QVERIFY2(qAbs(extraTrackFadeCurve(t) - e) < 1e-5, qPrintable(QString::number(t)));
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
      const double e = extraTrackFadeCurve(i / 100.0);
      QVERIFY(e >= last);
      last = e;
    }
  }

  // A reset of the fading track stops the fade where it is: the track rests
  // armed at 0 with the volume of the last step. A fade of a track that does
  // not play does nothing.
  void resetDuringAFadeAndAFadeOfAnotherTrack() {
    RecordedWaits waits;
    TvnTestAccess::setFadeStepWait(*m_engine, waits.wait());
    tvn::test::waitFor(m_engine->playExtraTrack(m_x1));
    tvn::test::waitFor(m_engine->fadeOutExtraTrack(m_x2));
    QVERIFY(waits.steps.isEmpty());
    QVERIFY(m_engine->extraTrackPlaying());

    waits.after = [this](int step) {
      if (step == 5) tvn::startDetached(m_engine->resetExtraTrack(m_x1));
    };
    extra()->report(seconds(30));
    extra()->ops.clear();
    tvn::test::waitFor(m_engine->fadeOutExtraTrack(m_x1));
    QCOMPARE(waits.steps.size(), 5);
    QCOMPARE(onlyOps(extra(), "volume").size(), 5);
    QCOMPARE(extra()->ops.mid(extra()->ops.size() - 2), (QStringList{"pause", "seek 0"}));
    QVERIFY(extra()->volume < 0.8);
    QCOMPARE(m_engine->activeExtraTrackId(), QStringLiteral("x1"));
    QVERIFY(!m_engine->extraTrackPlaying());
    QCOMPARE(fields().extraTrackPosition, microseconds(0));
  }

  // An armed track keeps the host busy: another extra track is refused, the
  // armed one starts from 0 at the team's volume, and a pause disarms.
  void armedRules() {
    tvn::test::waitFor(m_engine->resetExtraTrack(m_x1));
    QCOMPARE(m_engine->activeExtraTrackId(), QStringLiteral("x1"));
    QVERIFY(m_engine->stagePlaybackActive());
    QCOMPARE(extra()->ops, (QStringList{"stop", "source " + m_root->path() + "/x1.mp3", "volume 0.8"}));
    tvn::test::waitFor(m_engine->playExtraTrack(m_x2));
    tvn::test::waitFor(m_engine->playCountmaster());
    QVERIFY(!extra()->ops.contains("play"));
    QVERIFY(!cm()->ops.contains("play"));

    tvn::test::waitFor(m_engine->playExtraTrack(m_x1));
    QVERIFY(m_engine->extraTrackPlaying());
    QCOMPARE(onlyOps(extra(), "seek").last(), QStringLiteral("seek 0"));
    // While it plays, resetting another track is refused.
    tvn::test::waitFor(m_engine->resetExtraTrack(m_x2));
    QCOMPARE(m_engine->activeExtraTrackId(), QStringLiteral("x1"));
    tvn::test::waitFor(m_engine->resetExtraTrack(m_x1));  // playing to armed
    QVERIFY(!m_engine->extraTrackPlaying());
    m_engine->pausePlaybackGlobal(false, false);
    QVERIFY(m_engine->activeExtraTrackId().isEmpty());
    QVERIFY(!m_engine->stagePlaybackActive());

    // A missing file names the track, or its stored text without a name.
    const TvnExtraTrack gone = m_teams.list[0]->extraTracks[2];
    tvn::test::waitFor(m_engine->playExtraTrack(gone));
    QCOMPARE(m_log.lines.last(), QStringLiteral("Einspieler nicht gefunden: Gone"));
    tvn::test::waitFor(m_engine->resetExtraTrack(TvnExtraTrack{"x9", "  ", "nowhere.mp3"}));
    QCOMPARE(m_log.lines.last(), QStringLiteral("Einspieler nicht gefunden: nowhere.mp3"));
    QVERIFY(m_engine->activeExtraTrackId().isEmpty());
  }

  void playedThreshold_data() {
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("threshold");
    QTest::newRow("7") << 7 << 5;
    QTest::newRow("8") << 8 << 10;
    QTest::newRow("0") << 0 << 5;
    QTest::newRow("60") << 60 << 50;
  }
  void playedThreshold() {
    QFETCH(int, input);
    QFETCH(int, threshold);
    m_engine->setExtraTrackPlayedThresholdPercent(input);
    QCOMPARE(m_engine->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), threshold);
    QCOMPARE(*TvnPreferenceStore::instance().getInt("tvn_extra_track_played_threshold_percent"), qint64(threshold));
  }

  // At 50 % a 3:00 track gets its mark at 1:30; the mark goes 20 minutes after
  // it was last heard there, or at once when the visible minutes shrink.
  void playedMarkComesAndGoes() {
    tvn::test::waitFor(m_engine->playExtraTrack(m_x1));
    emit extra()->durationChanged(seconds(180));
    extra()->report(milliseconds(89'999));
    QVERIFY(m_engine->playedExtraTrackIds().isEmpty());
    tvn::test::NotifyAudit audit({m_engine.get()});
    extra()->report(seconds(90));
    QCOMPARE(m_engine->playedExtraTrackIds(), QStringList{"x1"});
    QVERIFY(audit.changedProperties().contains("TvnPlaybackEngine.playedExtraTrackIds"));
    extra()->finish();
    QVERIFY(m_engine->activeExtraTrackId().isEmpty());

    m_clock->advanceMs(20 * 60'000);
    m_engine->prepareLiveState();
    QCOMPARE(m_engine->playedExtraTrackIds(), QStringList{"x1"});
    m_clock->advanceMs(1);
    m_engine->prepareLiveState();
    QVERIFY(m_engine->playedExtraTrackIds().isEmpty());

    tvn::test::waitFor(m_engine->playExtraTrack(m_x2));
    extra()->report(seconds(120));
    QCOMPARE(m_engine->playedExtraTrackIds(), QStringList{"x2"});
    m_clock->advanceMs(2 * 60'000);
    m_engine->setExtraTrackPlayedVisibleMinutes(1);
    QVERIFY(m_engine->playedExtraTrackIds().isEmpty());
    QCOMPARE(audit.staleProperties(), QStringList());
  }

  // --- tabata and sally ---------------------------------------------------------

  void opensWithTheDrawOrTheFirstFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("index");
    QTest::newRow("tabata draws") << "tabata" << 3;
    QTest::newRow("sally starts at the first") << "sally" << 0;
  }
  void opensWithTheDrawOrTheFirstFile() {
    QFETCH(QString, kind);
    QFETCH(int, index);
    m_teams.tabata = m_teams.sally = {"/t/0.mp3", "/t/1.mp3", "/t/2.mp3", "/t/3.mp3", "/t/4.mp3"};
    QList<int> draws;
    TvnTestAccess::setSpecialRandomIndex(*m_engine, [&draws](int count) {
      draws << count;
      return 3;
    });
    fields().volSally = 20;
    fields().volTabata = 60;
    tvn::test::NotifyAudit audit({m_engine.get()});
    tvn::test::waitFor(m_engine->openHostSpecialMode(kind));
    QCOMPARE(m_engine->activeOverlay(), kind);
    QCOMPARE(m_engine->hostSpecialIndex(), index);
    QCOMPARE(draws, kind == "tabata" ? QList<int>{5} : QList<int>{});
    QCOMPARE(special()->ops, (QStringList{"stop", QStringLiteral("source /t/%1.mp3").arg(index),
                                          kind == "sally" ? "volume 0.2" : "volume 0.6"}));
    QVERIFY(!m_engine->specialPlaying());  // opening plays nothing
    QVERIFY(audit.changedProperties().contains("TvnPlaybackEngine.activeOverlay"));
    QCOMPARE(audit.staleProperties(), QStringList());
  }

  // Next plays the following file and wraps at the end of the sally folder;
  // tabata draws again. Opening is refused while another source plays.
  void nextWrapsAndOpeningWaitsForIdle() {
    m_teams.sally = {"/s/0.mp3", "/s/1.mp3", "/s/2.mp3"};
    m_teams.tabata = {"/t/0.mp3", "/t/1.mp3"};
    TvnTestAccess::setPlaying(*m_engine, false, true, false, false);
    tvn::test::waitFor(m_engine->openHostSpecialMode("sally"));
    QVERIFY(m_engine->activeOverlay().isEmpty());
    TvnTestAccess::setPlaying(*m_engine, false, false, false, false);

    tvn::test::waitFor(m_engine->openHostSpecialMode("sally"));
    m_engine->selectHostSpecial(2);
    m_engine->nextHostSpecial();
    QCOMPARE(m_engine->hostSpecialIndex(), 0);
    QCOMPARE(special()->ops.mid(special()->ops.size() - 3), (QStringList{"source /s/0.mp3", "volume 0.5", "play"}));
    QVERIFY(m_engine->specialPlaying());

    m_engine->pausePlaybackGlobal(false, false);
    m_engine->closeHostSpecialMode();
    QVERIFY(m_engine->activeOverlay().isEmpty());
    TvnTestAccess::setSpecialRandomIndex(*m_engine, [](int) { return 1; });
    tvn::test::waitFor(m_engine->openHostSpecialMode("tabata"));
    TvnTestAccess::setSpecialRandomIndex(*m_engine, [](int) { return 0; });
    m_engine->nextHostSpecial();
    QCOMPARE(m_engine->hostSpecialIndex(), 0);
  }

  // Players may end a file early: twice in a row it goes on from where it
  // stood, the third end rewinds it; a short file counts by the time since
  // its start.
  void earlyEnds_data() {
    QTest::addColumn<qint64>("lengthMs");
    QTest::addColumn<qint64>("endsAtMs");   // where the player stands at each end
    QTest::addColumn<qint64>("elapsedMs");  // time from the start, or the last end, to the end
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("resumed");  // how many of them go on
    QTest::newRow("3:00 ending at 1:00 three times") << qint64(180'000) << qint64(60'000) << qint64(60'000) << 3 << 2;
    QTest::newRow("3:00 ending at its end") << qint64(180'000) << qint64(179'500) << qint64(180'000) << 1 << 0;
    QTest::newRow("1.5 s ending 1 s after its start") << qint64(1500) << qint64(1500) << qint64(1000) << 1 << 1;
    QTest::newRow("1.5 s ending 2.5 s after its start") << qint64(1500) << qint64(1500) << qint64(2500) << 1 << 0;
    QTest::newRow("no position or length from the player") << qint64(0) << qint64(0) << qint64(500) << 1 << 1;
  }
  void earlyEnds() {
    QFETCH(qint64, lengthMs);
    QFETCH(qint64, endsAtMs);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, ends);
    QFETCH(int, resumed);
    m_teams.sally = {"/s/long one.mp3"};
    tvn::test::waitFor(m_engine->openHostSpecialMode("sally"));
    special()->length = milliseconds(lengthMs);
    tvn::test::waitFor(m_engine->toggleHostSpecialPlayback());
    QVERIFY(m_engine->specialPlaying());
    for (int end = 1; end <= ends; ++end) {
      m_clock->advanceMs(elapsedMs);
      special()->report(milliseconds(endsAtMs));
      special()->ops.clear();
      special()->finish();
      const bool goesOn = end <= resumed;
      QCOMPARE(m_engine->specialPlaying(), goesOn);
      const QStringList expected =
          goesOn ? QStringList{QStringLiteral("seek %1").arg(endsAtMs * 1000), "play"} : QStringList{"seek 0"};
      QCOMPARE(special()->ops, expected);
    }
    QCOMPARE(m_log.lines.filter("Special-Player: verfruehtes Ende ignoriert (long one.mp3)").size(), resumed);
    QCOMPARE(m_engine->activeOverlay(), QStringLiteral("sally"));  // the mode stays open on its file
  }

  // Each folder has its own volume: a named folder that is not open changes
  // only its value; the open one also the player. Neither is a team's volume,
  // so the push that saves them names no team.
  void volumeByMode() {
    m_teams.tabata = {"/t/0.mp3"};
    tvn::test::waitFor(m_engine->openHostSpecialMode("tabata"));
    QSignalSpy pushes(m_engine.get(), &TvnPlaybackEngine::volumePushDue);
    special()->ops.clear();
    m_engine->setHostSpecialVolume(30, QStringLiteral("sally"));
    QCOMPARE(m_engine->volSally(), 30);
    QCOMPARE(m_engine->volTabata(), 50);
    QVERIFY(special()->ops.isEmpty());
    m_engine->setHostSpecialVolume(140, QStringLiteral("other"));
    QCOMPARE(m_engine->volTabata(), 100);
    QCOMPARE(special()->ops, QStringList{"volume 1"});
    QVERIFY(pushes.wait(2000));
    QCOMPARE(pushes.count(), 1);
    QVERIFY(pushes.first().first().value<QSet<QString>>().isEmpty());
  }

  void selectClamps_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("loaded");
    QTest::newRow("99 of 4") << 99 << 3;
    QTest::newRow("-1") << -1 << 0;
  }
  // Selecting clamps into the list and keeps the music going when it played.
  void selectClamps() {
    QFETCH(int, index);
    QFETCH(int, loaded);
    m_teams.sally = {"/s/0.mp3", "/s/1.mp3", "/s/2.mp3", "/s/3.mp3"};
    tvn::test::waitFor(m_engine->openHostSpecialMode("sally"));
    m_engine->selectHostSpecial(index);
    QCOMPARE(m_engine->hostSpecialIndex(), loaded);
    QCOMPARE(special()->ops.filter("source").last(), QStringLiteral("source /s/%1.mp3").arg(loaded));
    QVERIFY(!special()->ops.contains("play"));
    tvn::test::waitFor(m_engine->toggleHostSpecialPlayback());
    special()->ops.clear();
    m_engine->selectHostSpecial(1);
    QCOMPARE(special()->ops, (QStringList{"source /s/1.mp3", "volume 0.5", "play"}));
    QVERIFY(m_engine->specialPlaying());
    tvn::test::waitFor(m_engine->toggleHostSpecialPlayback());
    QVERIFY(!m_engine->specialPlaying());
  }

  // An empty folder opens the mode without files; its controls do nothing.
  void emptyFolder() {
    tvn::test::waitFor(m_engine->openHostSpecialMode("tabata"));
    QCOMPARE(m_log.lines.last(), QStringLiteral("Power Intervall: keine Audiodateien gefunden"));
    QCOMPARE(m_engine->activeOverlay(), QStringLiteral("tabata"));
    tvn::test::waitFor(m_engine->toggleHostSpecialPlayback());
    m_engine->nextHostSpecial();
    m_engine->selectHostSpecial(2);
    QVERIFY(!special()->ops.contains("play"));
    QVERIFY(!special()->ops.filter("source").size());
    m_engine->closeHostSpecialMode();
    QVERIFY(m_engine->activeOverlay().isEmpty());
  }
};

// The same operations on Qt Multimedia's players and generated WAV files.
class RealSourcesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  FakeLog m_log;
  FakeRuntime m_runtime;
  FakeTeams m_teams;
  std::unique_ptr<TvnPlaybackEngine> m_engine;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::audio::playerFactory() = [](TvnPlayerRole) { return tvn::audio::makeQtAudioPlayer(); };
    m_log = {};
    m_teams = {};
    m_teams.folder = m_root->path();
    tvn::test::host::HostPageFixture::writeTone(m_root->path() + "/one.wav", 1.0);
    tvn::test::host::HostPageFixture::writeTone(m_root->path() + "/long.wav", 6.0);
    m_teams.list = {team(R"({"id":"a","name":"A","cmTrack":"one.wav","volMain":100,"volCm":100,
                             "extraTracks":[{"id":"x","name":"Walk-on","track":"long.wav"}]})")};
    m_teams.current = "a";
    m_engine = std::make_unique<TvnPlaybackEngine>(m_log, m_runtime, m_teams);
    m_engine->wireAudioPlayers();
    m_engine->configureAudioPlayers();
    m_engine->followSelectedTeam(m_teams.list[0]);
  }
  void cleanup() {
    m_engine->disposePlayers();
    m_engine.reset();
    tvn::test::host::installFakePlayers();
  }

  // Repeat "2" on a 1 s file: two passes, then it rests at 0.
  void repeatTwoPlaysTwice() {
    m_engine->setCmRepeat("2");
    QSignalSpy ends(m_engine->cmPlayer(), &TvnAudioPlayer::completed);
    tvn::test::waitFor(m_engine->playCountmaster());
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->cmPlaying(), 5000);
    QTest::qWait(1500);  // a third pass that must not start has no event to wait for
    QCOMPARE(ends.count(), 2);
    QVERIFY(!m_engine->cmPlaying());
    QVERIFY(m_engine->cmPlayer()->state() != TvnAudioPlayer::State::Playing);
    QCOMPARE(m_engine->fields().cmPosition, microseconds(0));
  }

  // A 1 s fade moves the output's own volume down the curve, then the track
  // rests paused at 0 with the volume back where it was.
  void fadeMovesTheRealVolume() {
    m_engine->setExtraTrackFadeOutSeconds(1);
    const TvnExtraTrack track = m_teams.list[0]->extraTracks[0];
    tvn::test::waitFor(m_engine->playExtraTrack(track));
    auto *player = m_engine->extraPlayer();
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > milliseconds(300), 5000);
    QCOMPARE(player->outputVolume(), 1.0);

    QList<double> seen;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      if (m_engine->extraTrackPlaying()) seen << player->outputVolume();
    });
    sampler.start(10);
    QElapsedTimer clock;
    clock.start();
    tvn::test::waitFor(m_engine->fadeOutExtraTrack(track));
    const qint64 tookMs = clock.elapsed();
    sampler.stop();
    qInfo("a 1 s fade took %lld ms", static_cast<long long>(tookMs));

    QList<double> steps;
    for (int i = 1; i <= 7; ++i) steps << 1 - tvn::audio::extraTrackFadeCurve(i / 7.0);
    QVERIFY(seen.size() > 20);
    double last = 1.0;
    QSet<int> stepsSeen;
    for (double v : seen) {
      QVERIFY2(v <= last + 1e-6, qPrintable(QString::number(v)));
      last = v;
      for (int i = 0; i < steps.size(); ++i)
        if (qAbs(v - steps[i]) < 1e-3) stepsSeen.insert(i);
    }
    QVERIFY2(stepsSeen.size() >= 5, qPrintable(QString::number(stepsSeen.size())));
    QVERIFY(tookMs >= 990);  // 7 steps of 142 ms; a precise timer never fires early
    QVERIFY(tookMs < 2000);
    QCOMPARE(player->outputVolume(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), TvnAudioPlayer::State::Paused, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() < milliseconds(50), 3000);
    QVERIFY(!m_engine->extraTrackPlaying());
    QVERIFY(m_engine->activeExtraTrackId().isEmpty());
  }
};

QObject *makeSourcesTest() { return new SourcesTest; }
QObject *makeRealSourcesTest() { return new RealSourcesTest; }
#include "tst_sources.moc"
