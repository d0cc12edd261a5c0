// Choosing and removing a team's count-master track, and where the playback
// settings of the count-master, the extra tracks and the special folders are
// kept. The picker dialog is answered by the test.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;
using tvn::test::host::writeFile;

namespace {

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(Json::parse(json)); }

// Only the count-master picker is asked here: it keeps the entries it was
// shown, runs `whileOpen` as if the user did something meanwhile, and answers.
class PickerDialogs final : public TvnTeamDialogs {
 public:
  std::optional<TvnCountmasterPickerResult> answer;
  std::function<void()> whileOpen;
  std::vector<TvnCountmasterTrackEntry> shown;
  int opened = 0;
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override { co_return std::nullopt; }
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest) override { co_return std::nullopt; }
  QCoro::Task<bool> confirmDelete(TvnTeamPtr) override { co_return false; }
  QCoro::Task<std::optional<TvnCountmasterPickerResult>> pickCountmasterTrack(
      std::vector<TvnCountmasterTrackEntry> entries) override {
    ++opened;
    shown = std::move(entries);
    if (whileOpen) whileOpen();
    co_return std::optional<TvnCountmasterPickerResult>(answer);
  }
};

QList<Json> eventsOf(TenvaroDesktopPageState &host, const QString &type) {
  QList<Json> found;
  for (const auto &e : host.peerSync()->fields().stageLinkOutbox)
    if (tvn::qstr(e["type"]) == type) found << e;
  return found;
}

Json savedDocument() {
  QFile file(tvn::paths::localConfigFile());
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return tvn::parseJson(QByteArrayView(file.readAll())).value_or(Json::object());
}

}  // namespace

class SourceFlowsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::shared_ptr<PickerDialogs> m_dialogs;
  std::shared_ptr<tvn::test::host::FakePickers> m_pickers;
  QString m_runtime;

  // A host whose runtime folder holds one shared count-master file; teams a
  // (current) and b.
  std::unique_ptr<TenvaroDesktopPageState> makeHost(const char *teamA = R"({"id":"a","name":"A"})") {
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    TvnTestAccess::setRuntimeSearchDirs(*host->boot(), m_root->path() + "/w", m_root->path() + "/e");
    TvnTestAccess::setTeams(*host->teams(), {team(teamA), team(R"({"id":"b","name":"B"})")}, "a");
    // A paired peer, so that team events are queued (to a closed loopback port).
    TvnTestAccess::setServerId(*host->peerSync(), "tvn-me");
    host->peerSync()->noteStageLinkPeerServerId("tvn-peer", "http://127.0.0.9:9");
    return host;
  }
  QString cmTrackOf(TenvaroDesktopPageState &host, const char *id) { return host.teams()->teamById(QString(id))->cmTrack; }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_runtime = m_root->path() + "/w/tenvaro_runtime";
    writeFile(m_runtime + "/templates/index.html", "<html></html>");
    writeFile(m_runtime + "/library/Countmaster/beat.mp3");
    writeFile(m_runtime + "/secret.mp3");
    m_dialogs = std::make_shared<PickerDialogs>();
    TvnTeamDialogs::setInstance(m_dialogs);
    m_pickers = std::make_shared<tvn::test::host::FakePickers>();
    TvnPickerService::setInstance(m_pickers);
  }
  void cleanup() {
    TvnTeamDialogs::setInstance(nullptr);
    TvnPickerService::setInstance(nullptr);
  }

  // What the picker answers goes to the team it was opened for, and the
  // player loads it only while that team is current.
  void pickGoesToItsTeam_data() {
    QTest::addColumn<QString>("answer");  // "dismissed", "import" or the track text
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("trackOfA");
    QTest::addColumn<QString>("loaded");  // file in the count-master player, or ""
    const QString shared = "Countmaster/beat.mp3";
    QTest::newRow("a shared file") << shared << "" << shared << "/library/Countmaster/beat.mp3";
    QTest::newRow("import") << "import" << "" << "teams/A/countmaster/My Count.mp3" << "";
    QTest::newRow("dismissed") << "dismissed" << "" << "" << "";
    QTest::newRow("team switched meanwhile") << shared << "select b" << shared << "";
    QTest::newRow("team deleted meanwhile") << shared << "delete a" << "-" << "";
    QTest::newRow("a path out of the runtime folder") << "Countmaster/../../secret.mp3" << "" << "Countmaster/../../secret.mp3" << "";
  }
  void pickGoesToItsTeam() {
    QFETCH(QString, answer);
    QFETCH(QString, meanwhile);
    QFETCH(QString, trackOfA);
    QFETCH(QString, loaded);
    auto host = makeHost();
    if (answer == "import") {
      m_dialogs->answer = TvnCountmasterPickerResult{std::nullopt, true};
      m_pickers->file = writeFile(m_root->path() + "/picked/My Count.mp3");
    } else if (answer != "dismissed") {
      m_dialogs->answer = TvnCountmasterPickerResult{answer, false};
    }
    m_dialogs->whileOpen = [&host, meanwhile] {
      if (meanwhile == "select b") host->flows()->selectTeam("b");
      if (meanwhile == "delete a") host->teams()->removeTeam("a");
    };
    tvn::test::waitFor(host->flows()->pickCountmasterTrack());

    QCOMPARE(m_dialogs->opened, 1);
    QCOMPARE(int(m_dialogs->shown.size()), 1);
    QCOMPARE(m_dialogs->shown[0].trackPath, QStringLiteral("Countmaster/beat.mp3"));
    QCOMPARE(m_dialogs->shown[0].label, QStringLiteral("beat"));
    if (trackOfA == "-") {
      QVERIFY(!host->teams()->teamById(QStringLiteral("a")));
      QVERIFY(eventsOf(*host, "team.cmTrack").isEmpty());
      return;
    }
    QCOMPARE(cmTrackOf(*host, "a"), trackOfA);
    QCOMPARE(cmTrackOf(*host, "b"), QString());
    const QList<Json> events = eventsOf(*host, "team.cmTrack");
    QCOMPARE(events.size(), trackOfA.isEmpty() ? 0 : 1);
    if (!events.isEmpty()) {
      QCOMPARE(tvn::qstr(events[0]["teamId"]), QStringLiteral("a"));
      QCOMPARE(tvn::qstr(events[0]["payload"]["cmTrack"]), trackOfA);
    }
    auto sources = [&host] { return fake(host->playback()->cmPlayer())->ops.filter("source"); };
    if (answer == "import") {
      QCOMPARE(sources(), QStringList{"source " + tvn::paths::localLibraryRoot() + "/teams/A/countmaster/My Count.mp3"});
    } else if (!loaded.isEmpty()) {
      QTRY_COMPARE(sources(), QStringList{"source " + m_runtime + loaded});  // loaded without waiting
    } else {
      QTest::qWait(200);  // a load that must not come has no event to wait for
      QCOMPARE(sources(), QStringList{});
    }
    if (answer.contains(".."))
      QVERIFY(host->log()->logLines().last().endsWith("Countmaster-Track nicht gefunden: Countmaster/../../secret.mp3"));
  }

  // Choosing is refused while the main track, the count-master or a special
  // folder plays, not while an extra track plays; clearing likewise.
  void pickAndClearWaitForTheOtherPlayers() {
    auto host = makeHost(R"({"id":"a","name":"A","cmTrack":"Countmaster/beat.mp3"})");
    TvnTestAccess::setPlaying(*host->playback(), false, true, false, false);
    tvn::test::waitFor(host->flows()->pickCountmasterTrack());
    QCOMPARE(m_dialogs->opened, 1);
    for (int player = 0; player < 3; ++player) {
      TvnTestAccess::setPlaying(*host->playback(), player == 0, false, player == 1, player == 2);
      tvn::test::waitFor(host->flows()->pickCountmasterTrack());
      host->flows()->clearCountmasterTrack();
    }
    QCOMPARE(m_dialogs->opened, 1);
    QCOMPARE(cmTrackOf(*host, "a"), QStringLiteral("Countmaster/beat.mp3"));
  }

  // Removing the track stops the player and forgets it, and tells the peers
  // with an empty track.
  void clearSendsAnEmptyTrack() {
    auto host = makeHost(R"({"id":"a","name":"A","cmTrack":"Countmaster/beat.mp3"})");
    QVERIFY(tvn::test::waitFor(host->playback()->ensureCmTrackLoaded()));
    emit fake(host->playback()->cmPlayer())->durationChanged(12s);
    QCOMPARE(host->playback()->fields().cmDuration, std::chrono::microseconds(12s));
    host->flows()->clearCountmasterTrack();
    QCOMPARE(cmTrackOf(*host, "a"), QString());
    QCOMPARE(fake(host->playback()->cmPlayer())->ops.last(), QStringLiteral("stop"));
    const auto &fields = host->playback()->fields();
    QVERIFY(!fields.loadedCmTrackPath);
    QCOMPARE(fields.cmPosition.count(), 0);
    QCOMPARE(fields.cmDuration.count(), 0);
    const QList<Json> events = eventsOf(*host, "team.cmTrack");
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0]["payload"].begin().key(), std::string("cmTrack"));
    QCOMPARE(tvn::qstr(events[0]["payload"]["cmTrack"]), QString());
  }

  // Without a runtime folder nothing opens; a runtime folder where the shared
  // folder cannot be made still offers the picker, for the import.
  void runtimeFolderProblems() {
    {
      auto host = makeHost();
      TvnTestAccess::setRuntimeSearchDirs(*host->boot(), m_root->path() + "/none", m_root->path() + "/none");
      tvn::test::waitFor(host->flows()->pickCountmasterTrack());
      QCOMPARE(m_dialogs->opened, 0);
      QVERIFY(host->log()->logLines().last().endsWith("Runtime nicht gefunden: Countmaster-Ordner nicht gefunden"));
    }
    QVERIFY(QDir(m_runtime + "/library").removeRecursively());
    writeFile(m_runtime + "/library", "a file where the folder belongs");
    auto host = makeHost();
    tvn::test::waitFor(host->flows()->pickCountmasterTrack());
    QCOMPARE(m_dialogs->opened, 1);
    QVERIFY(m_dialogs->shown.empty());
    QVERIFY(!host->log()->logLines().filter("Countmaster-Ordner konnte nicht angelegt werden: " + m_runtime +
                                            "/library/Countmaster").isEmpty());
  }

  // The settings land in the preferences; the repeat, the played threshold
  // and minutes and the folders' volumes also in the local document. The
  // folders' volumes belong to no team: no team event for them.
  void settingsAreKept() {
    auto host = makeHost();
    auto &playback = *host->playback();
    playback.setExtraTrackFadeOutSeconds(0);
    playback.setExtraTrackPlayedThresholdPercent(33);
    playback.setExtraTrackPlayedVisibleMinutes(7);
    playback.setCmRepeat("2");
    playback.setHostSpecialVolume(30, QStringLiteral("sally"));
    auto &prefs = TvnPreferenceStore::instance();
    QCOMPARE(*prefs.getInt("tvn_extra_track_fade_out_seconds"), qint64(1));
    QCOMPARE(*prefs.getInt("tvn_extra_track_played_threshold_percent"), qint64(35));
    QCOMPARE(*prefs.getInt("tvn_extra_track_played_visible_minutes"), qint64(7));
    QTRY_COMPARE(playback.volumePushes(), 1);
    tvn::test::waitFor(host->store()->localSaveIdle());
    const Json saved = savedDocument();
    QCOMPARE(saved.value("extraTrackPlayedThresholdPercent", 0), 35);
    QCOMPARE(saved.value("extraTrackPlayedVisibleMinutes", 0), 7);
    QCOMPARE(saved.value("cmRepeat", std::string()), std::string("2"));
    QCOMPARE(saved.value("volSally", 0), 30);
    QVERIFY(eventsOf(*host, "team.volumes").isEmpty());

    // A new start reads them back.
    host.reset();
    auto again = makeHost();
    again->playback()->loadSettings();
    QCOMPARE(again->playback()->settings().value(tvn::settings::extraTrackFadeOutSeconds), 1);
    QCOMPARE(again->playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 7);
  }

  // A folder picked for the open mode replaces its files at once.
  void pickingAFolderReopensItsOpenMode() {
    writeFile(m_runtime + "/library/tabata/one.mp3");
    auto host = makeHost();
    TvnTestAccess::setSpecialRandomIndex(*host->playback(), [](int) { return 1; });
    tvn::test::waitFor(host->playback()->openHostSpecialMode("tabata"));
    QCOMPARE(host->playback()->fields().hostSpecialTracks.size(), 1);
    m_pickers->folder = m_root->path() + "/own";
    writeFile(*m_pickers->folder + "/a.mp3");
    writeFile(*m_pickers->folder + "/b.mp3");
    tvn::test::waitFor(host->flows()->pickSpecialFolder("tabata"));
    QCOMPARE(host->playback()->activeOverlay(), QStringLiteral("tabata"));
    QCOMPARE(host->playback()->fields().hostSpecialTracks,
             (QStringList{*m_pickers->folder + "/a.mp3", *m_pickers->folder + "/b.mp3"}));
    QCOMPARE(host->playback()->hostSpecialIndex(), 1);
  }
};

QObject *makeSourceFlowsTest() { return new SourceFlowsTest; }
#include "tst_source_flows.moc"
