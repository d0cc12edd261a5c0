// Commands of the remote against a stand-in host that records them: what is
// sent, what is refused here, what each answer leads to, and the effect the
// screen shows before the host answers.

#include "remote_test_support.h"
#include "tvn_remote_command.h"
#include "tvn_test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;

namespace {

const char *kMaster = "Nur das Master-Remote darf diese Aktion ausführen.";
const char *kNotMaster = "Dieses Remote ist nicht als Master freigegeben.";
const char *kSendFailed = "Remote-Befehl konnte nicht gesendet werden.";

// A host whose /api/cmd answers as the test says and whose state is `{}`.
struct Host {
  StandInHost stand;
  StandInHost::Answer command = StandInHost::json(R"({"ok":true})");
  Host() {
    stand.answerAlways([this](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/cmd")) command(socket, request);
      else StandInHost::json("{}")(socket, request);
    });
  }
  QList<StandInHost::Received> commands() const {
    QList<StandInHost::Received> out;
    for (const auto &r : stand.received)
      if (r.target == "/api/cmd") out << r;
    return out;
  }
  int polls() const {
    int n = 0;
    for (const auto &r : stand.received) n += r.target.startsWith("/api/state");
    return n;
  }
};

QStringList keysOf(const Json &body) {
  QStringList out;
  for (auto it = body.begin(); it != body.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

// A remote whose mirror shows team "a" with two cuts (the first starting at
// 12.3456 s, the second without a start) and extra track "e1".
void showTeam(RemoteRig &rig, Json extra = Json::object()) {
  Json doc = {{"teams",
               {{{"id", "a"},
                 {"name", "A"},
                 {"volMain", 70},
                 {"segments", {{{"name", "S1"}, {"start", 12.3456}, {"end", 20}}, {{"name", "S2"}}}},
                 {"extraTracks", {{{"id", "e1"}, {"name", "E1"}, {"track", "e1.mp3"}}}}}}},
              {"currentId", "a"},
              {"volMain", 70}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  rig.mirror().applyState(doc, 0);
}

}  // namespace

class RemoteActionsTest : public QObject {
  Q_OBJECT

 private slots:
  // The body: action, cid, cname, sentAt in whole milliseconds, then the
  // arguments; an argument named like one of the four replaces it in place.
  // Every sent command is followed by a poll.
  void commandBodyAndFollowingPoll() {
    Host host;
    RemoteRig rig;
    rig.connection().switchServer(host.stand.url());
    tvn::runToEnd(rig.actions().dispatchRemoteAction("seek_main", {{"pos", 12.345}}));
    QTRY_COMPARE(host.polls(), 1);
    QTRY_VERIFY(!rig.connection().pollInFlight());
    tvn::runToEnd(rig.actions().dispatchRemoteAction("set_cm_repeat", {{"cid", "other"}, {"val", ""}}));
    QTRY_COMPARE(host.polls(), 2);

    const auto sent = host.commands();
    QCOMPARE(sent.size(), 2);
    const Json first = tvn::parseJson(QByteArrayView(sent[0].body)).value_or(Json());
    QCOMPARE(keysOf(first), QStringList({"action", "cid", "cname", "sentAt", "pos"}));
    QCOMPARE(tvn::jsonToBytes(first).left(60), QByteArray(R"({"action":"seek_main","cid":"linux-test","cname":"Tablet 1",)"));
    QVERIFY(first["sentAt"].is_number_integer());
    QCOMPARE(first["sentAt"].get<std::int64_t>(), rig.clock->epochMilliseconds());
    QVERIFY(first["pos"] == Json(12.345));
    QVERIFY(sent[0].headers.value("content-type").startsWith("application/json"));
    const Json second = tvn::parseJson(QByteArrayView(sent[1].body)).value_or(Json());
    QCOMPARE(keysOf(second), QStringList({"action", "cid", "cname", "sentAt", "val"}));
    QVERIFY(second["cid"] == Json("other"));
    // An empty repeat changes nothing here, and is still sent.
    QCOMPARE(rig.mirror().cmRepeat(), QStringLiteral("Infinity"));
  }

  // A remote the host does not let steer is told so at once: no effect, no
  // request, no poll. Commands open to every remote still go out.
  void refusedHereWhenNotMaster_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("notice");
    QTest::newRow("another remote is master") << "m" << kMaster;
    QTest::newRow("no master named") << "" << kNotMaster;
  }
  void refusedHereWhenNotMaster() {
    QFETCH(QString, master);
    QFETCH(QString, notice);
    Host host;
    RemoteRig rig;
    rig.connection().switchServer(host.stand.url());
    showTeam(rig, {{"remoteControlAllowed", false}, {"masterRemoteId", master.toStdString()}});
    QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);
    const auto before = rig.mirror().fields();
    tvn::runToEnd(rig.actions().dispatchRemoteAction("play_cut", {{"index", 0}}));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), notice);
    QVERIFY(rig.mirror().fields() == before);
    QVERIFY(!rig.connection().pollInFlight());
    tvn::runToEnd(rig.actions().dispatchRemoteAction("exit_stage_player"));
    QTRY_COMPARE(host.polls(), 1);
    QCOMPARE(host.commands().size(), 1);
    QVERIFY(host.commands()[0].body.startsWith(R"({"action":"exit_stage_player",)"));
    QCOMPARE(notices.count(), 1);
  }

  // What the host's answer leads to: 423 is the master notice; other
  // failures, a starting host's 503 among them, are a debug line only; no
  // answer in time is a debug line and a notice. A poll follows each.
  void answers_data() {
    QTest::addColumn<int>("status");  // 0: never answers
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("debugLine");
    QTest::newRow("423") << 423 << kMaster << "";
    QTest::newRow("500") << 500 << "" << R"(Remote command failed: HTTP 500: {"ok":false})";
    QTest::newRow("503 booting") << 503 << "" << R"(Remote command failed: HTTP 503: {"ok":false})";
    QTest::newRow("no answer") << 0 << kSendFailed << "Remote command failed: ";
  }
  void answers() {
    QFETCH(int, status);
    QFETCH(QString, notice);
    QFETCH(QString, debugLine);
    Host host;
    host.command = status ? StandInHost::json(R"({"ok":false})", status) : StandInHost::silent();
    RemoteRig rig;
    TvnRemoteTestAccess::setCommandAnswerTimeout(rig.actions(), 300ms);
    rig.connection().switchServer(host.stand.url());
    QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);
    if (!debugLine.isEmpty())
      QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(debugLine)));
    tvn::runToEnd(rig.actions().dispatchRemoteAction("play_main"));
    QCOMPARE(host.commands().size(), 1);
    QTRY_COMPARE(host.polls(), 1);
    QCOMPARE(notices.count(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) QCOMPARE(notices.at(0).at(0).toString(), notice);
    // The effect stays until the host's state replaces it.
    QVERIFY(rig.mirror().mainPlaying());
  }

  // The effect each command shows at once, each with its guard.
  void effects() {
    struct Row {
      const char *name;
      Json state;  // applied before the command
      const char *action;
      Json arguments;
      std::function<void(RemoteRig &)> check;
    };
    const std::vector<Row> rows = {
        {"play_main while the count-master plays: unchanged, flags held",
         {{"isCmPlaying", true}},
         "play_main",
         Json::object(),
         [](RemoteRig &rig) {
           QVERIFY(!rig.mirror().mainPlaying());
           QVERIFY(rig.mirror().isCmPlaying());
           showTeam(rig, {{"isCmPlaying", false}});
           QVERIFY2(rig.mirror().isCmPlaying(), "the host's flags are held for 900 ms");
           rig.clock->advanceMs(900);
           showTeam(rig, {{"isCmPlaying", false}});
           QVERIFY(!rig.mirror().isCmPlaying());
         }},
        {"cue_main_start: main plays with the sound check",
         Json::object(),
         "cue_main_start",
         Json::object(),
         [](RemoteRig &rig) {
           QVERIFY(rig.mirror().mainPlaying());
           QVERIFY(rig.mirror().competitionCueActive());
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), -1);
         }},
        {"play_cut with an extra track active: unchanged",
         {{"activeExtraTrackId", "e1"}},
         "play_cut",
         {{"index", 0}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), -1);
           QVERIFY(!rig.mirror().mainPlaying());
         }},
        {"play_cut: the cut's start rounded to ms",
         Json::object(),
         "play_cut",
         {{"index", 0}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), 0);
           QVERIFY(rig.mirror().mainPlaying());
           QCOMPARE(rig.mirror().mainPositionMs(), 12346.0);
         }},
        {"play_cut of a cut without a start: position zero",
         {{"currentTime", 30}},
         "play_cut",
         {{"index", "1"}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), 1);
           QCOMPARE(rig.mirror().mainPositionMs(), 0.0);
         }},
        {"play_extra_track: main counts as playing",
         {{"currentTime", 30}, {"activeSegment", -1}},
         "play_extra_track",
         {{"id", "e1"}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().activeExtraTrackIdText(), QStringLiteral("e1"));
           QVERIFY(rig.mirror().mainPlaying());
           QCOMPARE(rig.mirror().mainPositionMs(), 0.0);
         }},
        {"vol_main \"abc\": kept, still pending",
         Json::object(),
         "vol_main",
         {{"val", "abc"}, {"teamId", "a"}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().volMain(), 70);
           showTeam(rig, {{"volMain", 40}});
           QCOMPARE(rig.mirror().volMain(), 70);
         }},
        {"vol_main 30: shown at once, in the team too",
         Json::object(),
         "vol_main",
         {{"val", 30}, {"teamId", "a"}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().volMain(), 30);
           QCOMPARE(rig.mirror().teams().front()->volMain, 30);
         }},
        {"set_cm_repeat \"\": unchanged",
         {{"cmRepeat", "3"}},
         "set_cm_repeat",
         {{"val", ""}},
         [](RemoteRig &rig) { QCOMPARE(rig.mirror().cmRepeat(), QStringLiteral("3")); }},
        {"toggle_pause_reset_mode: flipped and stamped",
         Json::object(),
         "toggle_pause_reset_mode",
         {{"teamId", "a"}},
         [](RemoteRig &rig) {
           const TvnTeamPtr team = rig.mirror().teams().front();
           QVERIFY(team->pauseResetMode);
           QCOMPARE(team->teamModified, std::optional<double>(double(rig.clock->epochMilliseconds()) / 1000.0));
           QCOMPARE(rig.mirror().pendingLocalTeam(), team);
         }},
        {"special_play: special plays alone",
         {{"mainPlaying", true}, {"activeSegment", 0}},
         "special_play",
         Json::object(),
         [](RemoteRig &rig) {
           QVERIFY(rig.mirror().specialPlaying());
           QVERIFY(!rig.mirror().mainPlaying());
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), -1);
         }},
        {"set_special_mode null: overlay closed, all stop",
         {{"activeOverlay", "tabata"}, {"specialPlaying", true}},
         "set_special_mode",
         {{"val", nullptr}},
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().activeOverlayText(), QString());
           QVERIFY(!rig.mirror().specialPlaying());
           // The overlay hold keeps an older answer from opening it again.
           showTeam(rig, {{"activeOverlay", "tabata"}});
           QCOMPARE(rig.mirror().activeOverlayText(), QString());
         }},
    };
    for (const Row &row : rows) {
      RemoteRig rig;
      showTeam(rig, row.state);
      rig.mirror().applyOptimisticCommand(QString::fromUtf8(row.action), row.arguments);
      row.check(rig);
      if (QTest::currentTestFailed()) {
        qWarning("row: %s", row.name);
        return;
      }
    }
  }

  // The remote refuses exactly the commands the host's gate refuses.
  void masterOnlySet() {
    QStringList names = tvn::masterOnlyRemoteCommands();
    names.sort();
    QCOMPARE(names.size(), 40);
    QCOMPARE(names.removeDuplicates(), 0);
    for (const char *open : {"toggle_pause_reset_mode", "reorder_extra_track", "exit_stage_player",
                             "open_control_center", "close_control_center"})
      QVERIFY2(!tvn::isMasterOnlyRemoteCommand(open), open);
  }
};

QObject *makeRemoteActionsTest() { return new RemoteActionsTest; }

#include "tst_remote_actions.moc"
