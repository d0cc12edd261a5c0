// The playback room alone, with fakes of its neighbours: a team source that
// resolves stored tracks to files of the test, a log that keeps its lines,
// and players that follow their commands at once.

#include "host_test_access.h"
#include "host_test_support.h"
#include "log_sink.h"
#include "playback_room_fakes.h"
#include "notify_audit.h"
#include "playback_engine.h"
#include "playback_setting_limits.h"
#include "runtime_folder.h"
#include "team_source.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using tvn::test::host::fake;

namespace {

using tvn::test::audio::FakeLog;
using tvn::test::audio::FakeRuntime;
using tvn::test::audio::FakeTeams;

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

}  // namespace

class PlaybackEngineTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  FakeLog m_log;
  FakeRuntime m_runtime;
  FakeTeams m_teams;
  std::unique_ptr<TvnPlaybackEngine> m_engine;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_log = {};
    m_teams = {};
    m_teams.folder = m_root->path();
    tvn::test::host::writeFile(m_root->path() + "/a.mp3");
    tvn::test::host::writeFile(m_root->path() + "/b.mp3");
    m_teams.list = {team(R"({"id":"a","name":"A","track":"a.mp3","volMain":80,"volCm":70})"),
                    team(R"({"id":"b","name":"B","track":"b.mp3","volMain":0,"volCm":100})")};
    m_teams.current = "a";
    m_engine = std::make_unique<TvnPlaybackEngine>(m_log, m_runtime, m_teams);
    m_engine->wireAudioPlayers();
    m_engine->configureAudioPlayers();
  }
  void cleanup() { m_engine.reset(); }

  // A team whose main volume is 0 raises the no-output warning once the boot
  // is over, and every property that moved says so.
  void followingATeamNotifiesItsVolumes() {
    m_engine->setBootComplete(true);
    QVERIFY(!m_engine->showNoOutputOverlay());
    tvn::test::NotifyAudit audit({m_engine.get()});
    m_engine->followSelectedTeam(m_teams.list[1]);
    QVERIFY(m_engine->showNoOutputOverlay());
    QCOMPARE(m_engine->volMain(), 0);
    QVERIFY(audit.changedProperties().contains("TvnPlaybackEngine.showNoOutputOverlay"));
    QCOMPARE(audit.staleProperties(), QStringList());
  }

  // Every row of the settings table: its default lies within its bounds and is
  // what the screens are told; for the playback room's rows, a screen's edit
  // beyond either bound keeps the bound in the room, in what the screens read
  // and in the preference; a stored value beyond them loads held to them; a
  // value in the state document goes out under the row's key and comes back.
  void everySettingKeepsItsRow_data() {
    QTest::addColumn<int>("index");
    int index = 0;
    for (const tvn::settings::Row &row : tvn::settings::table)
      QTest::newRow(tvn::settings::nameOf(row)) << index++;
  }
  void everySettingKeepsItsRow() {
    QFETCH(int, index);
    const tvn::settings::Row &row = tvn::settings::table[index];
    const QString name = QString::fromLatin1(tvn::settings::nameOf(row));
    QCOMPARE(TvnPlaybackSettingLimits().of(name), tvn::settings::limitsOf(row));
    QCOMPARE(tvn::settings::find(name), &row);
    // A row in the document has a key there, and only such a row.
    QCOMPARE(tvn::settings::documentKeyOf(row) != nullptr,
             tvn::settings::documentOf(row) != TvnSettingDocument::none);
    if (tvn::settings::syncedToRemotes(row)) QVERIFY(tvn::settings::documentKeyOf(row));
    const bool ours = tvn::settings::ownerOf(row) == TvnSettingOwner::playback;
    QCOMPARE(m_engine->settingValues().contains(name), ours);
    if (ours) QCOMPARE(m_engine->settingValues().value(name), tvn::settings::fallbackOf(row));

    std::visit(
        [&](const auto *setting) {
          using S = std::decay_t<decltype(*setting)>;
          const QString key = QString::fromLatin1(setting->preferenceKey);
          if constexpr (std::is_same_v<S, TvnIntSetting>) {
            QVERIFY(setting->min <= setting->fallback && setting->fallback <= setting->max);
            QCOMPARE(setting->clamp(setting->fallback), setting->fallback);
            if (!ours) return;
            for (const auto &[input, held] :
                 {std::pair{setting->max + 7, setting->max}, std::pair{setting->min - 7, setting->min}}) {
              m_engine->setSetting(name, input);
              QCOMPARE(m_engine->settings().value(*setting), held);
              QCOMPARE(m_engine->settingValues().value(name).toInt(), held);
              QCOMPARE(TvnPreferenceStore::instance().getInt(key), std::optional<qint64>(held));
            }
            TvnPreferenceStore::instance().setInt(key, qint64(setting->max) + 1'000'000'000'000LL);
            m_engine->loadSettings();
            QCOMPARE(m_engine->settings().value(*setting), setting->max);
            if (!setting->documentKey) return;
            const int other = setting->min;
            m_engine->setSetting(name, other);
            tvn::Json doc = tvn::Json::object();
            m_engine->writeSettingsState(doc, setting->document);
            QCOMPARE(doc.value(setting->documentKey, -1), other);
            m_engine->setSetting(name, setting->max);
            QVERIFY(m_engine->readSettingsState(doc, TvnSettingDocument::none));
            QCOMPARE(m_engine->settings().value(*setting), other);
            doc[setting->documentKey] = setting->max + 1;  // a document beyond the bound is held to it
            m_engine->readSettingsState(doc, TvnSettingDocument::none);
            QCOMPARE(m_engine->settings().value(*setting), setting->max);
          } else if constexpr (std::is_same_v<S, TvnBoolSetting>) {
            if (!ours) return;
            m_engine->setSetting(name, !setting->fallback);
            QCOMPARE(m_engine->settings().value(*setting), !setting->fallback);
            m_engine->loadSettings();
            QCOMPARE(m_engine->settings().value(*setting), !setting->fallback);
          } else {
            if (!ours) return;
            m_engine->setSetting(name, QStringLiteral("  kept trimmed "));
            QCOMPARE(m_engine->settings().value(*setting), QStringLiteral("kept trimmed"));
            QCOMPARE(TvnPreferenceStore::instance().getString(key), std::optional<QString>("kept trimmed"));
          }
        },
        row);
  }
  // The threshold keeps to its steps of 5; a name no row has changes nothing.
  void settingsOutsideTheRows() {
    m_engine->setSetting("extraTrackPlayedThresholdPercent", 23);
    QCOMPARE(m_engine->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), 25);
    const QVariantMap before = m_engine->settingValues();
    m_engine->setSetting("noSuchSetting", 3);
    QCOMPARE(m_engine->settingValues(), before);
    QVERIFY(TvnPlaybackSettingLimits().of("noSuchSetting").isEmpty());
  }

  // A state document changes volumes and playing flags; the screens hear of each.
  void readingADocumentNotifiesWhatMoved() {
    tvn::test::NotifyAudit audit({m_engine.get()});
    m_engine->readState(tvn::Json::parse(R"({"volTabata":20,"volSally":30,"cmRepeat":"3","isPlaying":true,"isCmPlaying":"yes"})"),
                        nullptr, false);
    QVERIFY(m_engine->mainPlaying());
    QVERIFY(m_engine->cmPlaying());
    QCOMPARE(m_engine->volTabata(), 20);
    QCOMPARE(m_engine->cmRepeat(), QStringLiteral("3"));
    QCOMPARE(audit.staleProperties(), QStringList());
    // Kept playback: the flags stay.
    m_engine->readState(tvn::Json::parse(R"({"isPlaying":false})"), nullptr, true);
    QVERIFY(m_engine->mainPlaying());
  }

  // Play loads the current team's file, the gate then refuses a second source,
  // and the global pause rewinds in pause-reset mode only while no deck is split.
  void playGateAndPause_data() {
    QTest::addColumn<bool>("deckSplit");
    QTest::addColumn<qint64>("positionAfterPause");
    QTest::newRow("whole deck rewinds") << false << qint64(0);
    QTest::newRow("split deck keeps its place") << true << qint64(5'000'000);
  }
  void playGateAndPause() {
    QFETCH(bool, deckSplit);
    QFETCH(qint64, positionAfterPause);
    m_teams.list[0] = team(R"({"id":"a","name":"A","track":"a.mp3","pauseResetMode":true})");
    tvn::test::waitFor(m_engine->playMain());
    auto *main = fake(m_engine->mainPlayer());
    QVERIFY(main->ops.contains("source " + m_root->path() + "/a.mp3"));
    QVERIFY(m_engine->mainPlaying());
    QVERIFY(m_engine->stagePlaybackActive());
    QVERIFY(m_engine->playbackBlocksTeamChange());
    main->report(seconds(5));
    const int plays = int(main->ops.count("play"));
    tvn::test::waitFor(m_engine->playMain());
    QCOMPARE(int(main->ops.count("play")), plays);

    m_engine->pausePlaybackGlobal(false, deckSplit);
    QVERIFY(!m_engine->mainPlaying());
    QCOMPARE(qint64(m_engine->fields().mainPosition.count()), positionAfterPause);
  }

  // A main track whose file is gone plays nothing.
  void missingTrackPlaysNothing() {
    m_teams.list[0] = team(R"({"id":"a","name":"A","track":"gone.mp3"})");
    tvn::test::waitFor(m_engine->playMain());
    QVERIFY(!m_engine->mainPlaying());
    QVERIFY(!fake(m_engine->mainPlayer())->ops.contains("play"));
  }

  // Quick volume changes of two teams end in one push naming both.
  void volumePushIsDebounced() {
    QSignalSpy due(m_engine.get(), &TvnPlaybackEngine::volumePushDue);
    m_engine->scheduleVolumePush("a");
    m_engine->scheduleVolumePush("b");
    m_engine->scheduleVolumePush("a");
    QVERIFY(due.wait(2000));
    QCOMPARE(due.count(), 1);
    QCOMPARE(due.first().first().value<QSet<QString>>(), (QSet<QString>{"a", "b"}));
  }

  // A warm-up pass that throws still ends: its caller gets the error, the
  // warm-up no longer runs, and a play, which first waits for it, starts.
  void warmupThatThrowsStillEnds() {
    m_teams.broken = "b.mp3";  // the pass reads a.mp3, then fails on b.mp3
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, tvn::test::waitFor(m_engine->warmAllMainTracksInBackground()));
    QVERIFY(!m_engine->fields().mainTrackWarmupRunning);
    auto play = m_engine->playMain();
    QTRY_VERIFY(play.isReady());
    QVERIFY(m_engine->mainPlaying());
  }

  // The live part of the state document follows the players.
  void liveStateFollowsThePlayers() {
    tvn::test::waitFor(m_engine->playMain());
    fake(m_engine->mainPlayer())->report(milliseconds(12345));
    tvn::Json head = tvn::Json::object(), tail = tvn::Json::object();
    m_engine->writeLiveHead(head);
    m_engine->writeLiveTail(tail);
    QCOMPARE(head["mainPlaying"].get<bool>(), true);
    QCOMPARE(head["currentTime"].get<double>(), 12.345);
    QCOMPARE(head.begin().key(), std::string("locked"));
    QCOMPARE(tail["activeSegment"].get<int>(), -1);
  }
};

QObject *makePlaybackEngineTest() { return new PlaybackEngineTest; }
#include "tst_playback_engine.moc"
