// The mirror takes the host's answers as they come, but never lets an older
// answer undo what this remote has just sent: tables over the windows, the
// pending values, the reading rules and the lists the screens show.

#include "notify_audit.h"
#include "remote_mirror.h"
#include "tvn_settings_table.h"
#include "remote_test_support.h"
#include "tvn_test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace std::chrono;

namespace {

constexpr std::int64_t kStart = 1767225600LL * 1000 * 1000;

Json teamJson(const char *id, const char *name, std::initializer_list<const char *> cuts = {}) {
  Json segments = Json::array();
  int start = 0;
  for (const char *cut : cuts) {
    segments.push_back({{"name", cut}, {"start", start}, {"end", start + 5}});
    start += 5;
  }
  return {{"id", id}, {"name", name}, {"segments", segments}};
}

Json twoTeams() {
  return {{"teams", {teamJson("a", "Alpha", {"Intro", "Tumbling"}), teamJson("b", "Beta")}}, {"currentId", "a"}};
}

struct Mirror {
  std::shared_ptr<TvnManualClock> clock = std::make_shared<TvnManualClock>(kStart);
  TvnRemoteMirror mirror{clock};
  TvnRemoteMirror::Applied apply(const Json &doc, double lastTeamsTs = 0) { return mirror.applyState(doc, lastTeamsTs); }
  void after(std::int64_t ms) { clock->advanceMs(ms); }
};

Json with(Json doc, const Json &more) {
  for (auto it = more.begin(); it != more.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

}  // namespace

class RemoteMirrorTest : public QObject {
  Q_OBJECT

 private slots:
  // A main volume sent as 40 while the host still says 70: the 40 holds for
  // 2 s, ends at once when the host reports it, and is only for its team.
  void pendingVolumeAgainstTheHost_data() {
    QTest::addColumn<std::int64_t>("afterMs");
    QTest::addColumn<QString>("hostCurrent");
    QTest::addColumn<int>("hostVolume");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("stillPending");
    QTest::newRow("older answer") << std::int64_t(500) << "a" << 70 << 40 << true;
    QTest::newRow("confirmed") << std::int64_t(500) << "a" << 40 << 40 << false;
    QTest::newRow("window over") << std::int64_t(2000) << "a" << 70 << 70 << true;
    QTest::newRow("other team current") << std::int64_t(500) << "b" << 70 << 70 << true;
  }
  void pendingVolumeAgainstTheHost() {
    QFETCH(std::int64_t, afterMs);
    QFETCH(QString, hostCurrent);
    QFETCH(int, hostVolume);
    QFETCH(int, shown);
    QFETCH(bool, stillPending);
    Mirror m;
    m.apply(with(twoTeams(), {{"volMain", 70}}));
    m.mirror.setPendingVolMain(40, QStringLiteral("a"));
    m.after(afterMs);
    m.apply(with(twoTeams(), {{"volMain", hostVolume}, {"currentId", hostCurrent.toStdString()}}));
    QCOMPARE(m.mirror.volMain(), shown);
    QCOMPARE(m.mirror.pendingVolMain().value.has_value(), stillPending);
    // The current team's record carries the volume shown.
    QCOMPARE(m.mirror.currentTeam()->volMain, shown);
    if (!stillPending) {
      m.apply(with(twoTeams(), {{"volMain", 70}}));
      QCOMPARE(m.mirror.volMain(), 70);
    }
  }

  // Every setting the table marks as mirrored: a property of its name shows
  // its default before the host said anything, then the host's value held
  // to its bounds.
  void everySyncedSettingIsMirrored() {
    int mirrored = 0;
    tvn::settings::forEach([&](const auto &setting) {
      if (!setting.syncedToRemotes) return;
      ++mirrored;
      Mirror m;
      QCOMPARE(m.mirror.property(setting.name), setting.limits().value("fallback"));
      if constexpr (std::is_same_v<std::decay_t<decltype(setting)>, TvnIntSetting>) {
        m.apply(with(twoTeams(), {{setting.documentKey, setting.max + 1}}));
        QCOMPARE(m.mirror.property(setting.name).toInt(), setting.max);
        m.apply(with(twoTeams(), {{setting.documentKey, setting.min - 1}}));
        QCOMPARE(m.mirror.property(setting.name).toInt(), setting.min);
      }
    });
    QVERIFY(mirrored > 0);
  }

  // The settings take the host's value through their bounds, and one sent
  // from here wins in its window.
  void settingsReadThroughTheirBounds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("host");
    QTest::addColumn<int>("shown");
    QTest::newRow("fade 0") << "extraTrackFadeOutSeconds" << 0 << 1;
    QTest::newRow("fade 99") << "extraTrackFadeOutSeconds" << 99 << 10;
    QTest::newRow("threshold 3") << "extraTrackPlayedThresholdPercent" << 3 << 5;
    QTest::newRow("threshold 23") << "extraTrackPlayedThresholdPercent" << 23 << 25;
    QTest::newRow("threshold 70") << "extraTrackPlayedThresholdPercent" << 70 << 50;
    QTest::newRow("minutes 0") << "extraTrackPlayedVisibleMinutes" << 0 << 1;
    QTest::newRow("minutes 30") << "extraTrackPlayedVisibleMinutes" << 30 << 20;
    QTest::newRow("volume 130") << "volCm" << 130 << 100;
    QTest::newRow("special -5") << "volTabata" << -5 << 0;
  }
  void settingsReadThroughTheirBounds() {
    QFETCH(QString, key);
    QFETCH(int, host);
    QFETCH(int, shown);
    Mirror m;
    m.apply(with(twoTeams(), {{key.toStdString(), host}}));
    const QByteArray property = key == "volTabata" ? "specialVolume" : key.toUtf8();
    QCOMPARE(m.mirror.property(property).toInt(), shown);
  }
  void sentSettingsWinInTheirWindow() {
    Mirror m;
    m.apply(twoTeams());
    m.mirror.setPendingExtraTrackFadeOutSeconds(7);
    m.mirror.setPendingExtraTrackPlayedThresholdPercent(23);
    m.mirror.setPendingCmRepeat(QStringLiteral("2"));
    m.mirror.setPendingSpecialVolume(30);
    m.after(1000);
    m.apply(with(twoTeams(), {{"extraTrackFadeOutSeconds", 3}, {"cmRepeat", "Infinity"}, {"volTabata", 50}}));
    QCOMPARE(m.mirror.extraTrackFadeOutSeconds(), 7);
    QCOMPARE(m.mirror.extraTrackPlayedThresholdPercent(), 25);
    QCOMPARE(m.mirror.cmRepeat(), QStringLiteral("2"));
    QCOMPARE(m.mirror.specialVolume(), 30);
    m.after(1000);
    m.apply(with(twoTeams(), {{"extraTrackFadeOutSeconds", 3}, {"cmRepeat", "Infinity"}, {"volTabata", 50}}));
    QCOMPARE(m.mirror.extraTrackFadeOutSeconds(), 3);
    QCOMPARE(m.mirror.cmRepeat(), QStringLiteral("Infinity"));
    QCOMPARE(m.mirror.specialVolume(), 50);
  }

  // Within 4 s of picking B, an answer naming A keeps B; one naming B ends
  // the hold; after 4 s A wins.
  void teamPickHoldsFourSeconds() {
    Mirror m;
    m.apply(twoTeams());
    m.mirror.pickTeam(QStringLiteral("b"));
    m.after(3999);
    m.apply(twoTeams());
    QCOMPARE(m.mirror.currentTeamIdText(), QStringLiteral("b"));
    m.apply(with(twoTeams(), {{"currentId", "b"}}));
    QVERIFY(!m.mirror.pendingCurrentId());
    m.apply(twoTeams());
    QCOMPARE(m.mirror.currentTeamIdText(), QStringLiteral("a"));

    m.mirror.pickTeam(QStringLiteral("b"));
    m.after(4000);
    m.apply(twoTeams());
    QCOMPARE(m.mirror.currentTeamIdText(), QStringLiteral("a"));
  }

  // For 900 ms after a playback command the playing flags of an answer are
  // not taken; positions are, from every answer.
  void playbackHoldKeepsFlagsNotPositions() {
    Mirror m;
    m.apply(twoTeams());
    m.mirror.holdPlaybackFlags();
    m.after(899);
    m.apply(with(twoTeams(), {{"mainPlaying", true}, {"currentTime", 12.5}, {"duration", "90"}, {"activeSegment", 1}}));
    QVERIFY(!m.mirror.mainPlaying());
    QCOMPARE(m.mirror.mainPositionMs(), 12500.0);
    QCOMPARE(m.mirror.mainDurationMs(), 90000.0);
    QCOMPARE(m.mirror.activeCutIndexOrNone(), 1);
    m.after(1);
    m.apply(with(twoTeams(), {{"mainPlaying", true}}));
    QVERIFY(m.mirror.mainPlaying());
    QCOMPARE(m.mirror.mainPositionMs(), 0.0);
    QCOMPARE(m.mirror.activeCutIndexOrNone(), -1);
  }

  // What plays, and the special mode that stays open while its player plays.
  void playingFlagsAndSpecialMode_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<QString>("hold");
    QTest::addColumn<bool>("mainPlaying");
    QTest::addColumn<bool>("extraPlaying");
    QTest::addColumn<QString>("overlay");
    const Json tabata = {{"activeOverlay", "tabata"}};
    QTest::newRow("isPlaying with an extra track") << Json{{"isPlaying", true}, {"activeExtraTrackId", " x1 "}} << ""
                                                   << false << true << "";
    QTest::newRow("isPlaying without one") << Json{{"isPlaying", true}, {"activeExtraTrackId", "  "}} << "" << true
                                           << false << "";
    QTest::newRow("special player plays on") << Json{{"specialPlaying", true}} << "" << false << false << "tabata";
    QTest::newRow("nothing plays") << Json::object() << "" << false << false << "";
    QTest::newRow("overlay held") << Json{{"activeOverlay", "sally"}} << "overlay" << false << false << "tabata";
    QTest::newRow("playback held") << Json::object() << "playback" << false << false << "tabata";
    QTest::newRow("overlay named") << Json{{"activeOverlay", "sally"}} << "" << false << false << "sally";
    QTest::newRow("flag only when true") << Json{{"mainPlaying", "true"}, {"isCmPlaying", 1}} << "" << false << false << "";
  }
  void playingFlagsAndSpecialMode() {
    QFETCH(Json, answer);
    QFETCH(QString, hold);
    QFETCH(bool, mainPlaying);
    QFETCH(bool, extraPlaying);
    QFETCH(QString, overlay);
    Mirror m;
    m.apply(with(twoTeams(), {{"activeOverlay", "tabata"}}));
    if (hold == "overlay") m.mirror.holdOverlay();
    if (hold == "playback") m.mirror.holdPlaybackFlags();
    m.apply(with(twoTeams(), answer));
    QCOMPARE(m.mirror.mainPlaying(), mainPlaying);
    QCOMPARE(m.mirror.extraTrackPlaying(), extraPlaying);
    QCOMPARE(m.mirror.activeOverlayText(), overlay);
    QVERIFY(!m.mirror.isCmPlaying());
  }

  // Left here: the host's Stage Player is not taken for 3 s. Opened here:
  // an answer without it does not close the view for 2 s, one with it
  // confirms it.
  void stagePlayerWindows() {
    Mirror m;
    m.apply(with(twoTeams(), {{"competitionMode", true}}));
    QVERIFY(m.mirror.stagePlayerActive());
    m.mirror.leaveStagePlayerHere();
    m.after(2999);
    m.apply(with(twoTeams(), {{"stagePlayerActive", true}}));
    QVERIFY(!m.mirror.stagePlayerActive());
    m.after(1);
    m.apply(with(twoTeams(), {{"stagePlayerActive", true}}));
    QVERIFY(m.mirror.stagePlayerActive());

    m.apply(twoTeams());
    m.mirror.enterStagePlayerHere();
    m.after(1999);
    m.apply(twoTeams());
    QVERIFY(m.mirror.stagePlayerActive());
    m.after(1);
    m.apply(twoTeams());
    QVERIFY(!m.mirror.stagePlayerActive());

    m.mirror.enterStagePlayerHere();
    m.apply(with(twoTeams(), {{"competitionMode", true}}));
    QVERIFY(!m.mirror.stagePlayerEntering());
  }

  // The team list and the current team through odd answers.
  void teamListAndCurrentTeam() {
    Mirror m;
    QVERIFY(m.apply(with(twoTeams(), {{"teams_ts", 5}})).snapshotDue);
    // A current-team record replaces its team, or joins the list.
    m.apply({{"currentTeam", teamJson("b", "Beta 2")}, {"currentId", "b"}});
    QCOMPARE(m.mirror.teams().size(), std::size_t(2));
    QCOMPARE(m.mirror.currentTeam()->name, QStringLiteral("Beta 2"));
    m.apply({{"currentTeam", teamJson("c", "Gamma")}});
    QCOMPARE(m.mirror.teams().back()->id, QStringLiteral("c"));
    // No list: the list stays, other keys apply, no copy.
    QVERIFY(!m.apply({{"hostName", "Halle 2"}, {"teams_ts", 9}}).snapshotDue);
    QCOMPARE(m.mirror.teams().size(), std::size_t(3));
    QCOMPARE(m.mirror.hostName(), QStringLiteral("Halle 2"));
    // The current team gone: the first one.
    m.apply({{"teams", {teamJson("x", "X"), 7, teamJson("y", "Y")}}, {"currentId", "b"}});
    QCOMPARE(m.mirror.currentTeamIdText(), QStringLiteral("x"));
    QCOMPARE(m.mirror.teams().size(), std::size_t(2));
    // A list that is no list is ignored.
    m.apply({{"teams", "none"}});
    QCOMPARE(m.mirror.teams().size(), std::size_t(2));
    m.apply({{"teams", Json::array()}});
    QVERIFY(!m.mirror.currentId());
  }

  void hostIdentityAndMasterRule_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("master");
    QTest::newRow("absent") << Json::object() << true << "";
    QTest::newRow("false") << Json{{"remoteControlAllowed", false}, {"masterRemoteId", "r1"}} << false << "r1";
    QTest::newRow("text false") << Json{{"remoteControlAllowed", "false"}} << true << "";
    QTest::newRow("zero") << Json{{"remoteControlAllowed", 0}, {"masterRemoteId", 12}} << true << "12";
  }
  void hostIdentityAndMasterRule() {
    QFETCH(Json, answer);
    QFETCH(bool, allowed);
    QFETCH(QString, master);
    Mirror m;
    m.apply({{"masterRemoteId", "old"}, {"remoteControlAllowed", false}, {"hostPlatform", "linux"}});
    m.apply(answer);
    QCOMPARE(m.mirror.remoteControlAllowed(), allowed);
    QCOMPARE(m.mirror.masterRemoteId(), master);
    QCOMPARE(m.mirror.hostPlatform(), QStringLiteral("linux"));
  }

  // A team changed here shows as changed for 2 s, even when the host's copy
  // differs from it only in its modification marker.
  void changedTeamShownTwoSeconds() {
    Mirror m;
    Json alpha = teamJson("a", "Alpha");
    alpha["teamModified"] = 100.0;
    m.apply({{"teams", {alpha}}, {"currentId", "a"}});
    Json local = alpha;
    local["teamModified"] = 101.0;
    m.mirror.setPendingLocalTeam(TvnTeam::fromJson(local));
    m.after(1999);
    m.apply({{"teams", {alpha}}});
    QCOMPARE(m.mirror.teams().front()->teamModified, std::optional<double>(101.0));
    QVERIFY(m.mirror.pendingLocalTeam());
    m.after(1);
    m.apply({{"teams", {alpha}}});
    QCOMPARE(m.mirror.teams().front()->teamModified, std::optional<double>(100.0));
    QVERIFY(!m.mirror.pendingLocalTeam());
    // A team made here that the host does not list yet is shown meanwhile.
    m.mirror.setPendingLocalTeam(TvnTeam::fromJson(teamJson("n", "Neu")));
    m.apply({{"teams", {alpha}}});
    QCOMPARE(m.mirror.teams().back()->id, QStringLiteral("n"));
  }

  void readIntRule_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("read");
    QTest::newRow("2.5") << Json(2.5) << qint64(3);
    QTest::newRow("-2.5") << Json(-2.5) << qint64(-3);
    QTest::newRow("text 7") << Json("7") << qint64(7);
    QTest::newRow("text 7.5") << Json("7.5") << qint64(-1);
    QTest::newRow("true") << Json(true) << qint64(-1);
    QTest::newRow("missing") << Json() << qint64(-1);
  }
  void readIntRule() {
    QFETCH(Json, value);
    QFETCH(qint64, read);
    QCOMPARE(TvnRemoteMirror::readInt(value, -1), read);
  }

  // Every shown value announces itself, and an answer that changes nothing
  // shown announces nothing.
  void nothingStaleAndQuietWhenUnchanged() {
    Mirror m;
    const Json busy = with(twoTeams(), {{"hostName", "Halle"}, {"volMain", 20}, {"volCm", 30}, {"mainPlaying", true},
                                        {"activeOverlay", "sally"}, {"volSally", 10}, {"competitionMode", true},
                                        {"masterRemoteId", "m"}, {"currentTime", 3}, {"cutCaptureActive", true},
                                        {"playedExtraTrackIds", {"x", " ", "y"}}, {"activeExtraTrackId", "x"}});
    QCOMPARE(tvn::test::staleAfter({&m.mirror}, [&] { m.apply(busy); }), QStringList());
    // The special volume is read by the mode open before the answer: "sally" now.
    m.apply(busy);
    QCOMPARE(m.mirror.specialVolume(), 10);
    QSignalSpy applied(&m.mirror, &TvnRemoteMirror::stateApplied);
    m.apply(busy);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(m.mirror.playedExtraTrackIdList(), QStringList({"x", "y"}));
  }

  // The cut list follows the current team row by row; only another team
  // resets it. A team whose values did not change stays the same record.
  void cutListChangesRowByRow() {
    Mirror m;
    m.apply(twoTeams());
    TvnCutListModel *cuts = m.mirror.cuts();
    QAbstractItemModelTester tester(cuts, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(cuts, &QAbstractItemModel::modelReset);
    QSignalSpy changed(cuts, &QAbstractItemModel::dataChanged);
    const TvnTeamPtr beta = m.mirror.teams()[1];
    Json renamed = twoTeams();
    renamed["teams"][0]["segments"][1]["name"] = "Pyramide";
    m.apply(renamed);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(cuts->data(cuts->index(1), TvnCutListModel::NameRole).toString(), QStringLiteral("Pyramide"));
    m.apply(with(renamed, {{"currentId", "b"}}));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(cuts->rowCount(), 0);
    Q_UNUSED(beta);
  }

  // With a device selection, the screens list the kept teams and the host's
  // current team, which shows marked when the device does not keep it.
  void deviceSelectionHidesTeams() {
    Mirror m;
    m.apply(twoTeams());
    m.mirror.setDeviceSelection(QSet<QString>{QStringLiteral("b")});
    QCOMPARE(m.mirror.teamList()->rowCount(), 2);
    QVERIFY(m.mirror.currentTeam());
    QCOMPARE(m.mirror.currentTeam()->id, QStringLiteral("a"));
    QCOMPARE(m.mirror.offDeviceTeamId(), QStringLiteral("a"));
    m.apply(with(twoTeams(), {{"currentId", "b"}}));
    QCOMPARE(m.mirror.teamList()->rowCount(), 1);
    QCOMPARE(m.mirror.offDeviceTeamId(), QString());
    m.mirror.setDeviceSelection(QSet<QString>{});
    QCOMPARE(m.mirror.visibleTeams().size(), std::size_t(1));
    m.mirror.setDeviceSelection(std::nullopt);
    QCOMPARE(m.mirror.teamList()->rowCount(), 2);
    QCOMPARE(m.mirror.offDeviceTeamId(), QString());
  }
};

QObject *makeRemoteMirrorTest() { return new RemoteMirrorTest; }

#include "tst_remote_mirror.moc"
