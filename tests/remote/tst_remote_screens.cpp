// What the remote's screens show of the mirror and what their controls send,
// read from the view models without QML: the Main Deck and the cut list, the
// Stage Player, the page around them (connect view, warning, status bar,
// library column, clock) and the tabata/sally overlay.

#include "competition_team_sheet.h"
#include "tvn_settings_table.h"
#include "remote_deck_view.h"
#include "remote_page_view.h"
#include "remote_stage_player_view.h"
#include "remote_test_support.h"
#include "time_format.h"
#include "tvn_async.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace tvn::test::remote;

namespace {

// Team "a" with a track, the pause-reset mode on, three cuts and extra
// track "e1"; team "b" without anything.
Json teamsDocument(Json extra = Json::object()) {
  Json doc = {{"teams",
               {{{"id", "a"},
                 {"name", "A"},
                 {"track", "a.wav"},
                 {"pauseResetMode", true},
                 {"segments",
                  {{{"name", "S1"}, {"start", 12.5}, {"end", 20}, {"syncId", "s1"}},
                   {{"name", "S2"}, {"start", 20}, {"end", 31}, {"syncId", "s2"}},
                   {{"name", "S3"}, {"start", 31}, {"syncId", "s3"}}}},
                 {"extraTracks", {{{"id", "e1"}, {"name", "E1"}, {"track", "e1.mp3"}}}}},
                {{"id", "b"}, {"name", "B"}}}},
              {"currentId", "a"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

// A remote showing `state`, connected to a host on loopback that keeps every
// command and answers it.
struct Commanded {
  StandInHost host;
  RemoteRig rig;
  explicit Commanded(const Json &state) {
    host.answerAlways(StandInHost::json(R"({"ok":true})"));
    rig.connection().switchServer(host.url());
    rig.mirror().applyState(state, 0);
  }
  QList<Json> commands() const {
    QList<Json> out;
    for (const auto &r : host.received)
      if (r.target == "/api/cmd") out << tvn::parseJson(QByteArrayView(r.body)).value_or(Json());
    return out;
  }
  // Runs `call` and returns the command it made, or null when it made none.
  // Requests travel on connections of their own, so the marker sent right
  // behind may arrive first; a command still under way follows shortly.
  Json sentBy(const std::function<void()> &call) {
    const auto before = commands().size();
    call();
    rig.actions().dispatch(QStringLiteral("marker"));
    auto markerIn = [&] {
      const auto all = commands();
      for (auto i = before; i < all.size(); ++i)
        if (all[i]["action"] == Json("marker")) return true;
      return false;
    };
    if (!QTest::qWaitFor(markerIn, 5000)) return Json("timeout");
    // A command sent besides the marker, if any; none is as good an answer.
    (void)QTest::qWaitFor([&] { return commands().size() >= before + 2; }, 300);
    const auto all = commands();
    for (auto i = before; i < all.size(); ++i)
      if (all[i]["action"] != Json("marker")) return all[i];
    return Json();
  }
};

// The arguments of a command: its body without the four keys every one has.
Json argumentsOf(Json body) {
  if (!body.is_object()) return Json("no command");
  for (const char *key : {"action", "cid", "cname", "sentAt"}) body.erase(key);
  return body;
}

class FakeTeamSheet : public TvnCompetitionTeamSheet {
 public:
  std::optional<QString> answer;
  QStringList offered;
  std::optional<QString> offeredCurrent;
  QCoro::Task<std::optional<QString>> chooseTeam(std::vector<TvnTeamPtr> teams, std::optional<QString> current) override {
    offered.clear();
    for (const auto &team : teams) offered << team->id;
    offeredCurrent = current;
    // A copy: QCoro's co_return moves from any lvalue it is given.
    co_return std::optional<QString>(answer);
  }
};

}  // namespace

class RemoteScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // The Main Deck and the cut list from the mirror, by what plays and the
  // split view.
  void deckValues_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("mainActive");
    QTest::addColumn<bool>("seekEnabled");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("captureAllowed");
    QTest::addColumn<QVariant>("cutStart");
    QTest::addColumn<QVariant>("cutEnd");
    QTest::addColumn<bool>("cutsPauseReset");
    QTest::addColumn<double>("positionUs");
    QTest::addColumn<double>("durationUs");
    const QVariant none;
    QTest::newRow("main plays") << QByteArray(R"({"mainPlaying":true,"currentTime":10,"duration":100})") << false
                                << true << true << false << true << none << none << true << 10e6 << 100e6;
    QTest::newRow("extra track armed, stopped")
        << QByteArray(R"({"activeExtraTrackId":"e1","currentTime":10,"extraTrackCurrentTime":3,"extraTrackDuration":30})")
        << false << false << false << false << false << none << none << true << 3e6 << 30e6;
    QTest::newRow("extra track plays") << QByteArray(R"({"activeExtraTrackId":"e1","extraTrackPlaying":true})") << false
                                       << true << false << false << false << none << none << true << 0.0 << 0.0;
    QTest::newRow("count-master plays") << QByteArray(R"({"isCmPlaying":true})") << false << false << false << false
                                        << false << none << none << true << 0.0 << 0.0;
    QTest::newRow("split view, idle") << QByteArray("{}") << true << false << true << true << true << none << none
                                      << false << 0.0 << 0.0;
    QTest::newRow("split view, cut 2 plays") << QByteArray(R"({"mainPlaying":true,"activeSegment":1})") << true << true
                                             << true << false << false << QVariant(20.0) << QVariant(31.0) << false
                                             << 0.0 << 0.0;
    QTest::newRow("last cut without end") << QByteArray(R"({"activeSegment":2})") << false << false << true << false
                                          << false << QVariant(31.0) << none << true << 0.0 << 0.0;
    QTest::newRow("cut 5 of 3") << QByteArray(R"({"activeSegment":5})") << false << false << true << false << false
                                << none << none << true << 0.0 << 0.0;
    QTest::newRow("special plays in split view") << QByteArray(R"({"specialPlaying":true})") << true << false << true
                                                 << false << false << none << none << false << 0.0 << 0.0;
  }
  void deckValues() {
    QFETCH(QByteArray, state);
    QFETCH(bool, split);
    RemoteRig rig;
    rig.page->screens()->setDeckSplitMode(split);
    rig.mirror().applyState(teamsDocument(*tvn::parseJson(QByteArrayView(state))), 0);
    TvnRemoteDeckView view;
    view.setRemote(rig.page.get());
    QTEST(view.mainActive(), "mainActive");
    QTEST(view.seekEnabled(), "seekEnabled");
    QTEST(view.eightCountBadgeEnabled(), "badge");
    QTEST(view.canStartCutCapture(), "captureAllowed");
    QTEST(view.activeCutStart(), "cutStart");
    QTEST(view.activeCutEnd(), "cutEnd");
    QTEST(view.pauseResetMode(), "cutsPauseReset");
    QTEST(view.positionUs(), "positionUs");
    QTEST(view.durationUs(), "durationUs");
    // The player's pause-reset switch is off in the split view.
    QCOMPARE(view.showPauseResetMode(), !split);
    QCOMPARE(view.pauseResetToggleAvailable(), !split);
    QVERIFY(view.teamPauseResetMode());
  }

  // A poll that only moves the music changes the positions and nothing else;
  // one that only moves a volume changes the volumes and nothing else.
  void positionsHaveTheirOwnSignal() {
    RemoteRig rig;
    rig.mirror().applyState(teamsDocument({{"mainPlaying", true}, {"currentTime", 1}, {"volMain", 50}}), 0);
    TvnRemoteDeckView view;
    view.setRemote(rig.page.get());
    QSignalSpy values(&view, &TvnRemoteDeckView::viewChanged);
    QSignalSpy volumes(&view, &TvnRemoteDeckView::volumesChanged);
    QSignalSpy positions(&view, &TvnRemoteDeckView::positionsChanged);
    rig.mirror().applyState(teamsDocument({{"mainPlaying", true}, {"currentTime", 2}, {"volMain", 50}}), 0);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(volumes.size(), 0);
    QCOMPARE(values.size(), 0);
    QCOMPARE(view.position(), 2.0);
    rig.mirror().applyState(teamsDocument({{"mainPlaying", true}, {"currentTime", 2}, {"volMain", 51}}), 0);
    QCOMPARE(volumes.size(), 1);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(values.size(), 0);
    QCOMPARE(view.mainVolume(), 51);
  }

  // What the two panels send, in the shapes the host takes.
  void deckCommands() {
    Commanded remote(teamsDocument());
    RemoteRig &rig = remote.rig;
    TvnRemoteDeckView view;
    view.setRemote(rig.page.get());
    auto send = [&](const std::function<void()> &call) { return remote.sentBy(call); };

    // Cut timeline (seconds) and scrubber (milliseconds) send the same shape,
    // whole milliseconds as seconds.
    QVERIFY(send([&] { view.seek(83.4567); }) == Json({{"action", "seek_main"}, {"cid", "linux-test"}, {"cname", "Tablet 1"},
                                                     {"sentAt", rig.clock->epochMilliseconds()}, {"pos", 83.456}}));
    QVERIFY(argumentsOf(send([&] { view.seekMain(83456); })) == Json({{"pos", 83.456}}));
    QVERIFY(argumentsOf(send([&] { view.seek(0.29); })) == Json({{"pos", 0.29}}));
    QVERIFY(argumentsOf(send([&] { view.setMainVolume(40); })) == Json({{"teamId", "a"}, {"val", 40}}));
    QVERIFY(argumentsOf(send([&] { view.setCmVolume(0); })) == Json({{"teamId", "a"}, {"val", 0}}));
    QVERIFY(argumentsOf(send([&] { view.pauseMain(); })) == Json({{"preservePosition", false}}));
    QVERIFY(argumentsOf(send([&] { view.setCmRepeat("Infinity"); })) == Json({{"val", "Infinity"}}));
    QVERIFY(argumentsOf(send([&] { view.playCut(1); })) == Json({{"index", 1}}));
    QVERIFY(argumentsOf(send([&] { view.playExtraTrack("e1"); })) == Json({{"id", "e1"}}));
    Json toggle = send([&] { view.togglePauseResetMode(); });
    QVERIFY(toggle["action"] == Json("toggle_pause_reset_mode") && argumentsOf(toggle) == Json({{"teamId", "a"}}));
    toggle = send([&] { view.togglePauseResetModeFromCuts(); });
    QVERIFY(toggle["action"] == Json("toggle_pause_reset_mode") && argumentsOf(toggle) == Json::object());

    // The split view keeps the place on pause and offers no pause-reset mode.
    view.toggleCutStudio();
    QVERIFY(view.cutStudioMode());
    QVERIFY(argumentsOf(send([&] { view.pauseMain(); })) == Json({{"preservePosition", true}}));
    QVERIFY(send([&] { view.togglePauseResetMode(); }).is_null());
    QVERIFY(send([&] { view.togglePauseResetModeFromCuts(); }).is_null());
  }

  // A typed cut end goes to the cut the card showed, found again by its sync
  // id after a cut was put in front of it.
  void cutEditFollowsTheSyncId() {
    Commanded remote(teamsDocument());
    RemoteRig &rig = remote.rig;
    TvnRemoteDeckView view;
    view.setRemote(rig.page.get());
    Json moved = teamsDocument();
    moved["teams"][0]["segments"].insert(moved["teams"][0]["segments"].begin(),
                                         Json{{"name", "S0"}, {"start", 1}, {"end", 2}, {"syncId", "s0"}});
    rig.mirror().applyState(moved, 0);
    const Json sent = remote.sentBy([&] { view.setCutTime(1, "s2", "0:40", true); });
    QVERIFY(sent["action"] == Json("update_segment"));
    QVERIFY(sent["index"] == Json(2));
  }

  // The view switches are this remote's own: nothing goes to the host.
  void viewSwitches() {
    RemoteRig rig;
    TvnRemoteDeckView view;
    view.setRemote(rig.page.get());
    QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);

    // Reorder without a team: only off.
    view.toggleReorderMode();
    QVERIFY(!view.reorderMode());
    rig.page->screens()->setSegmentReorderMode(true);
    view.toggleReorderMode();
    QVERIFY(!view.reorderMode());
    rig.mirror().applyState(teamsDocument(), 0);
    view.toggleReorderMode();
    QVERIFY(view.reorderMode());

    // No split view switch while the host captures a cut.
    rig.mirror().applyState(teamsDocument({{"cutCaptureActive", true}, {"cutCaptureStart", 4}}), 0);
    QCOMPARE(view.cutCaptureStartUs(), 4e6);
    view.toggleCutStudio();
    QVERIFY(!view.cutStudioMode());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(), QStringLiteral("Cut-Aufnahme zuerst beenden"));

    // The extra-track section's state is kept for the next start.
    QVERIFY(view.extraTracksExpanded());
    view.setExtraTracksExpanded(false);
    QVERIFY(!view.extraTracksExpanded());
    QVERIFY(!tvn::settings::extraTracksExpanded.load(*rig.preferences));
  }

  // The Stage Player: the lock, what counts as other playback, the programs.
  void stagePlayerValues_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("otherPlaying");
    QTest::addColumn<bool>("isPlaying");
    QTest::addColumn<QStringList>("programs");
    QTest::newRow("another remote is master")
        << QByteArray(R"({"masterRemoteId":"m","remoteControlAllowed":false})") << true << true << false
        << QStringList{"a:main"};
    QTest::newRow("master named, this one allowed") << QByteArray(R"({"masterRemoteId":"m"})") << false << false
                                                    << false << QStringList{"a:main"};
    QTest::newRow("count-master plays") << QByteArray(R"({"isCmPlaying":true})") << false << true << false
                                        << QStringList{"a:main"};
    QTest::newRow("extra track plays") << QByteArray(R"({"activeExtraTrackId":"e1","extraTrackPlaying":true})")
                                       << false << false << true << QStringList{"a:main"};
    QTest::newRow("two programs")
        << QByteArray(R"({"teams":[{"id":"a","track":"a.wav","mainPrograms":[{"id":"p1","name":"Kür"},{"id":"p2","name":"Pflicht"}]}]})")
        << false << false << false << QStringList{"p1", "p2"};
    QTest::newRow("no team") << QByteArray(R"({"teams":[],"currentId":null})") << false << false << false
                             << QStringList{};
  }
  void stagePlayerValues() {
    QFETCH(QByteArray, state);
    QFETCH(QStringList, programs);
    RemoteRig rig;
    rig.mirror().applyState(teamsDocument(*tvn::parseJson(QByteArrayView(state))), 0);
    TvnRemoteStagePlayerView view;
    view.setRemote(rig.page.get());
    QTEST(view.locked(), "locked");
    QTEST(view.otherPlaying(), "otherPlaying");
    QTEST(view.isPlaying(), "isPlaying");
    QStringList ids;
    for (const QVariant &program : view.mainPrograms()) ids << program.toMap().value("id").toString();
    QCOMPARE(ids, programs);
    QCOMPARE(view.hasTeam(), !programs.isEmpty());
  }

  // Pause without a kept place, the three settings, the hidden switches, and
  // the team sheet of the visible teams.
  void stagePlayerCommands() {
    Commanded remote(teamsDocument());
    RemoteRig &rig = remote.rig;
    TvnRemoteStagePlayerView view;
    view.setRemote(rig.page.get());
    auto send = [&](const std::function<void()> &call) { return remote.sentBy(call); };

    const Json pause = send([&] { view.pause(); });
    QVERIFY(pause["action"] == Json("pause_main") && argumentsOf(pause) == Json::object());
    QVERIFY(send([&] { view.endCue(); })["action"] == Json("cue_main_end"));
    QVERIFY(send([&] { view.fadeOutExtraTrack("e1"); }) ==
            Json({{"action", "fade_extra_track"}, {"cid", "linux-test"}, {"cname", "Tablet 1"},
                  {"sentAt", rig.clock->epochMilliseconds()}, {"id", "e1"}}));
    const std::vector<std::pair<QString, std::string>> settings{
        {"extraTrackFadeOutSeconds", "set_extra_track_fade_out_seconds"},
        {"extraTrackPlayedThresholdPercent", "set_extra_track_played_threshold_percent"},
        {"extraTrackPlayedVisibleMinutes", "set_extra_track_played_visible_minutes"}};
    for (const auto &[name, action] : settings) {
      const Json sent = send([&] { view.editSetting(name, 7); });
      QVERIFY2(sent["action"] == Json(action) && argumentsOf(sent) == Json({{"val", 7}}), qPrintable(name));
    }
    QVERIFY(send([&] { view.editSetting("startupViewStagePlayer", true); }).is_null());
    QVERIFY(send([&] { view.editSetting("stagePlayerForceMaxVolume", true); }).is_null());

    auto sheet = std::make_shared<FakeTeamSheet>();
    TvnCompetitionTeamSheet::setInstance(sheet);
    auto restore = qScopeGuard([] { TvnCompetitionTeamSheet::setInstance(nullptr); });
    rig.mirror().setDeviceSelection(QSet<QString>{"b"});
    rig.mirror().setDeviceSelection(std::nullopt);
    QVERIFY(send([&] { view.openTeams(); }).is_null());
    QCOMPARE(sheet->offered, QStringList({"a", "b"}));
    QCOMPARE(sheet->offeredCurrent, std::optional<QString>("a"));
    sheet->answer = "b";
    const Json picked = send([&] { view.openTeams(); });
    QVERIFY(picked["action"] == Json("select_team") && picked["id"] == Json("b"));
  }

  // Whether the host can be shut down from here, by its platform.
  void powerByHostPlatform_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("offered");
    QTest::newRow("not reported") << "" << true;
    QTest::newRow("default") << "desktop" << true;
    QTest::newRow("linux") << "linux" << true;
    QTest::newRow("macos") << "macos" << true;
    QTest::newRow("windows") << "windows" << true;
    QTest::newRow("tablet with blanks") << " Android-Tablet " << false;
    QTest::newRow("iPadOS") << "iPadOS" << false;
    QTest::newRow("iPhone") << "iPhone" << false;
    QTest::newRow("iOS") << "iOS" << false;
  }
  void powerByHostPlatform() {
    QFETCH(QString, platform);
    QTEST(TvnRemotePageView::remoteHostCanPowerOff(platform), "offered");
    RemoteRig rig;
    rig.mirror().applyState(teamsDocument({{"hostPlatform", platform.toStdString()}}), 0);
    TvnRemotePageView view;
    view.setRemote(rig.page.get());
    QTEST(view.remoteHostCanPowerOff(), "offered");
  }

  // Three clock sizes; a low window always takes the smallest.
  void clockSizes_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QList<int>>("sizes");  // caption, time, spacing, top margin
    QTest::newRow("619, compact") << 619.0 << true << QList<int>{9, 28, 8, 6};
    QTest::newRow("619, full") << 619.0 << false << QList<int>{9, 28, 8, 6};
    QTest::newRow("620, compact") << 620.0 << true << QList<int>{10, 34, 12, 8};
    QTest::newRow("620, full") << 620.0 << false << QList<int>{12, 60, 24, 10};
  }
  void clockSizes() {
    QFETCH(double, height);
    QFETCH(bool, compact);
    const QVariantMap m = TvnRemoteLayout::clockMetrics(height, compact);
    QTEST((QList<int>{m["captionSize"].toInt(), m["timeSize"].toInt(), m["spacing"].toInt(), m["topMargin"].toInt()}),
          "sizes");
  }

  // The upright library's clock is compact on phones and in low windows;
  // the landscape row divides 90:170:140, in the split view 170:160.
  void layoutMeasures() {
    QVERIFY(TvnRemoteLayout::compactPortraitClock(true, 900));
    QVERIFY(TvnRemoteLayout::compactPortraitClock(false, 719));
    QVERIFY(!TvnRemoteLayout::compactPortraitClock(false, 720));
    const QVariantMap normal = TvnRemoteLayout::landscapeFlex(false);
    const QVariantMap split = TvnRemoteLayout::landscapeFlex(true);
    QCOMPARE((QList<int>{normal["library"].toInt(), normal["cuts"].toInt(), normal["player"].toInt()}),
             (QList<int>{90, 170, 140}));
    QCOMPARE((QList<int>{split["library"].toInt(), split["cuts"].toInt(), split["player"].toInt()}),
             (QList<int>{0, 170, 160}));
    QCOMPARE(TvnRemoteLayout::contentInset(true), 12);
    QCOMPARE(TvnRemoteLayout::contentInset(false), 10);
  }

  // Connect view or screens, the no-output warning and the status text, as
  // the connection comes and goes.
  void pageByConnection() {
    RemoteRig rig;
    TvnRemotePageView view;
    view.setRemote(rig.page.get());
    QVERIFY(view.showConnectView());

    // A host set, connected, with teams.
    rig.connection().switchServer(QUrl("http://127.0.0.9:1"));
    rig.connection().pollSucceeded();
    rig.mirror().applyState(teamsDocument({{"hostName", "Halle A"}, {"volMain", 0}, {"volCm", 100}}), 0);
    QVERIFY(!view.showConnectView());
    QVERIFY(view.showNoOutputOverlay());
    QCOMPARE(view.statusLabel(), QStringLiteral("Verbunden mit Halle A"));
    rig.mirror().applyState(teamsDocument({{"volMain", 100}, {"volCm", 0}}), 0);
    QVERIFY(view.showNoOutputOverlay());
    rig.mirror().applyState(teamsDocument({{"volMain", 100}, {"volCm", 100}}), 0);
    QVERIFY(!view.showNoOutputOverlay());

    // The host stops answering: the screens stay, the warning never shows.
    rig.mirror().applyState(teamsDocument({{"volMain", 0}}), 0);
    rig.connection().pollFailed();
    QVERIFY(!view.connected());
    QVERIFY(!view.showConnectView());
    QVERIFY(!view.showNoOutputOverlay());
    QCOMPARE(view.statusLabel(), QStringLiteral("Momentan keine Verbindung zum Server"));

    // No teams from a host that does not answer: the connect view.
    rig.mirror().applyState(Json{{"teams", Json::array()}}, 0);
    QVERIFY(view.showConnectView());
  }

  // The clock's tick changes the clock text and nothing else; the upright
  // panel starts at the player.
  void clockAndPanel() {
    RemoteRig rig;
    TvnRemotePageView view;
    view.setRemote(rig.page.get());
    QCOMPARE(view.panelIndex(), 1);
    QCOMPARE(view.clockText(), formatClockOf(rig));
    QSignalSpy values(&view, &TvnRemotePageView::viewChanged);
    QSignalSpy clock(&view, &TvnRemotePageView::clockTextChanged);
    rig.clock->advanceMs(60000);
    rig.clockTimer().fire();
    QCOMPARE(clock.size(), 1);
    QCOMPARE(values.size(), 0);
    view.setPanelIndex(2);
    QCOMPARE(rig.page->screens()->remotePanel(), QStringLiteral("cuts"));
    QCOMPARE(view.panelIndex(), 2);
  }

  // The overlay on the remote: the volume shown at once and one
  // `special_vol` with the open mode per change; close sends no mode.
  void specialOverlay() {
    // The volume of the open mode is read once the mode is known.
    Commanded remote(teamsDocument({{"activeOverlay", "sally"}, {"volSally", 30}}));
    RemoteRig &rig = remote.rig;
    rig.mirror().applyState(teamsDocument({{"activeOverlay", "sally"}, {"volSally", 30}}), 0);
    TvnRemotePageView view;
    view.setRemote(rig.page.get());
    QCOMPARE(view.activeOverlay(), QStringLiteral("sally"));
    QCOMPARE(view.specialVolume(), 30);
    const Json first = remote.sentBy([&] {
      view.setSpecialVolume(55);
      QCOMPARE(view.specialVolume(), 55);
    });
    QVERIFY(first["action"] == Json("special_vol") && argumentsOf(first) == Json({{"mode", "sally"}, {"val", 55}}));
    QVERIFY(argumentsOf(remote.sentBy([&] { view.setSpecialVolume(56); })) == Json({{"mode", "sally"}, {"val", 56}}));
    QVERIFY(remote.sentBy([&] { view.toggleSpecialPlayback(); })["action"] == Json("special_play"));
    const Json close = remote.sentBy([&] { view.closeSpecialMode(); });
    QVERIFY(close["action"] == Json("set_special_mode") && close.contains("val") && close["val"].is_null());
    QCOMPARE(view.activeOverlay(), QString());
  }

 private:
  static QString formatClockOf(RemoteRig &rig) { return formatClock(rig.clock->now()); }
};

QObject *makeRemoteScreensTest() { return new RemoteScreensTest; }

#include "tst_remote_screens.moc"
