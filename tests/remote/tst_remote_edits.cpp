// Edits and mode switches of the remote against a stand-in host that records
// the commands: what the mirror shows at once, whether the change is held
// against older answers, what is sent, and what is refused here. Cuts are
// found again after a dialog or while a card is open, so a list changed
// meanwhile never makes the host edit another cut.

#include "remote_test_support.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;

namespace {

// A host whose /api/cmd answers ok and whose state is what the test last set.
struct Host {
  StandInHost stand;
  Json state = Json::object();
  StandInHost::Answer command = StandInHost::json(R"({"ok":true})");
  Host() {
    stand.answerAlways([this](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/cmd")) command(socket, request);
      else StandInHost::json(tvn::jsonToBytes(state))(socket, request);
    });
  }
  // The bodies of the commands received, in order.
  QList<Json> commands() const {
    QList<Json> out;
    for (const auto &r : stand.received)
      if (r.target == "/api/cmd") out << tvn::parseJson(QByteArrayView(r.body)).value_or(Json());
    return out;
  }
  QStringList actions() const {
    QStringList out;
    for (const Json &body : commands()) out << tvn::qstr(body["action"]);
    return out;
  }
};

Json cut(const char *name, double start, std::optional<double> end, const char *syncId) {
  Json c = {{"name", name}, {"start", start}, {"syncId", syncId}};
  if (end) c["end"] = *end;
  return c;
}

// Team "a": "Intro" 1:40-2:10 and "Mitte" from 0:10 to the end, one extra
// track, two main programs (p1 active); team "b"; the song 200 s long.
Json document(Json extra = Json::object()) {
  Json cuts = {cut("Intro", 100, 130.0, "a-0"), cut("Mitte", 10, std::nullopt, "a-1")};
  Json doc = {{"teams",
               {{{"id", "a"},
                 {"name", "A"},
                 {"track", "a.mp3"},
                 {"segments", cuts},
                 {"extraTracks", {{{"id", "e1"}, {"name", "E1"}, {"track", "e1.mp3"}}}},
                 {"mainPrograms",
                  {{{"id", "p1"}, {"name", "Kür"}, {"track", "a.mp3"}, {"segments", cuts}},
                   {{"id", "p2"}, {"name", "Pflicht"}, {"track", "b.mp3"}, {"segments", Json::array()}}}},
                 {"activeProgramId", "p1"}},
                {{"id", "b"}, {"name", "B"}}}},
              {"currentId", "a"},
              {"duration", 200},
              {"currentTime", 42},
              {"activeSegment", 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return doc;
}

TvnTeamPtr teamA(RemoteRig &rig) { return rig.mirror().teamById(QStringLiteral("a")); }

QStringList cutNames(const TvnTeamPtr &team) {
  QStringList out;
  for (const auto &c : team->segments) out << c.name;
  return out;
}

// The card of cut `index` of team "a" as the mirror shows it now.
TvnRemoteCutRef card(RemoteRig &rig, int index) {
  return TvnRemoteCutRef::of(teamA(rig)->segments.at(std::size_t(index)), index);
}

// Each dialog is answered by `answer`, which may change the world first.
class ScriptedDialogs final : public TvnDialogService {
 public:
  std::function<bool()> answer = [] { return true; };
  QList<TvnConfirmRequest> asked;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    asked << request;
    auto pause = tvn::sleepFor(1ms);
    co_await pause;
    co_return answer();
  }
};

// `rig` connected to `host` and showing `doc`.
void showOn(RemoteRig &rig, Host &host, const Json &doc) {
  host.state = doc;
  rig.connection().switchServer(host.stand.url());
  rig.mirror().applyState(doc, 0);
}

// The commands an edit sent: `expected` of them are waited for, then a
// marker command, so one the edit should not have sent has arrived too.
QList<Json> sentBefore(RemoteRig &rig, Host &host, int expected = 0) {
  auto edits = [&] {
    QList<Json> out;
    for (const Json &body : host.commands())
      if (body["action"] != "marker") out << body;
    return out;
  };
  // Too few edits is for the caller to find in what this returns.
  (void)QTest::qWaitFor([&] { return edits().size() >= expected; }, 5000);
  tvn::runToEnd(rig.actions().dispatchRemoteAction(QStringLiteral("marker")));
  return edits();
}

// A command started the way a screen starts it, without waiting.
void started(QCoro::Task<> task) { tvn::startDetached(std::move(task), QStringLiteral("test")); }

}  // namespace

class RemoteEditsTest : public QObject {
  Q_OBJECT
  std::shared_ptr<ScriptedDialogs> m_dialogs;

 private slots:
  void init() {
    m_dialogs = std::make_shared<ScriptedDialogs>();
    TvnDialogService::setInstance(m_dialogs);
  }
  void cleanup() { TvnDialogService::setInstance(nullptr); }

  // Every edit: the change the mirror shows at once, whether it is held as
  // the pending team, the command and its arguments, or nothing at all.
  void editTable() {
    struct Row {
      const char *name;
      Json state;           // over the document
      bool reorderMode;     // the cut list's reorder mode before
      std::function<void(RemoteRig &)> edit;
      const char *action;   // "" = nothing is sent
      Json arguments;       // expected to be among the command's
      const char *notice;   // "" = none
      bool held;            // the changed team is the pending local team
      std::function<void(RemoteRig &)> check;
    };
    auto time = [](int index, const char *text, bool isEnd) {
      return [=](RemoteRig &rig) { rig.actions().setRemoteSegmentTime(card(rig, index), text, isEnd); };
    };
    const std::vector<Row> rows = {
        {"end 1:30 before the start 1:40", {}, false, time(0, "1:30", true), "", {},
         "Das Cut-Ende muss nach dem Start liegen.", false, nullptr},
        {"start 3:20 on a 200 s song", {}, false, time(1, "3:20", false), "", {},
         "Die Cut-Zeit liegt außerhalb des Liedes.", false, nullptr},
        {"start after the end", {}, false, time(0, "2:20", false), "", {},
         "Der Cut-Start muss vor dem Ende liegen.", false, nullptr},
        {"unreadable time", {}, false, time(0, "1:3x", false), "", {},
         "Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30.", false, nullptr},
        {"end cleared on a cut with an end", {}, false, time(0, "  ", true), "update_segment",
         {{"teamId", "a"}, {"index", 0}, {"name", "Intro"}, {"start", 100.0}, {"end", nullptr}}, "", false,
         [](RemoteRig &rig) { QVERIFY(!teamA(rig)->segments[0].end); }},
        {"end cleared on a cut without one", {}, false, time(1, "", true), "", {}, "", false, nullptr},
        {"the stored start again", {}, false, time(0, "1:40", false), "", {}, "", false, nullptr},
        {"a new end", {}, false, time(1, "2:00", true), "update_segment",
         {{"index", 1}, {"name", "Mitte"}, {"start", 10.0}, {"end", 120.0}}, "", false,
         [](RemoteRig &rig) {
           QCOMPARE(teamA(rig)->segments[1].end, std::optional<double>(120.0));
           QCOMPARE(rig.mirror().cuts()->data(rig.mirror().cuts()->index(1), TvnCutListModel::EndRole).toDouble(),
                    120.0);
           QVERIFY(teamA(rig)->teamModified);
         }},
        {"a time edit while main plays", {{"isPlaying", true}}, false, time(1, "2:00", true), "", {}, "", false,
         nullptr},
        {"rename to its own name with blanks", {}, false,
         [](RemoteRig &rig) { rig.actions().setRemoteSegmentName(card(rig, 0), "  Intro "); }, "", {}, "", false,
         nullptr},
        {"rename, trimmed", {}, false,
         [](RemoteRig &rig) { rig.actions().setRemoteSegmentName(card(rig, 1), " Finale  "); }, "update_segment",
         {{"teamId", "a"}, {"index", 1}, {"name", "Finale"}, {"start", 10.0}, {"end", nullptr}}, "", false,
         [](RemoteRig &rig) { QCOMPARE(cutNames(teamA(rig)), QStringList({"Intro", "Finale"})); }},
        {"deleting the second of two cuts", {}, true,
         [](RemoteRig &rig) { tvn::runToEnd(rig.actions().deleteRemoteSegment(card(rig, 1))); }, "delete_segment",
         {{"teamId", "a"}, {"index", 1}}, "", true,
         [](RemoteRig &rig) {
           QCOMPARE(cutNames(teamA(rig)), QStringList({"Intro"}));
           QVERIFY2(!rig.page->screens()->segmentReorderMode(), "nothing is left to reorder");
         }},
        {"deleting outside reorder mode", {}, false,
         [](RemoteRig &rig) { tvn::runToEnd(rig.actions().deleteRemoteSegment(card(rig, 1))); }, "", {}, "", false,
         nullptr},
        {"adding in reorder mode", {}, true, [](RemoteRig &rig) { rig.actions().addRemoteSegment(); }, "add_segment",
         {{"teamId", "a"}}, "", true,
         [](RemoteRig &rig) {
           QCOMPARE(cutNames(teamA(rig)), QStringList({"Intro", "Mitte", ""}));
           QCOMPARE(teamA(rig)->segments[2].start, std::optional<double>(0.0));
           QVERIFY(!teamA(rig)->segments[2].end);
           QVERIFY(!rig.page->screens()->segmentReorderMode());
         }},
        {"adding while the count-master plays", {{"isCmPlaying", true}}, false,
         [](RemoteRig &rig) { rig.actions().addRemoteSegment(); }, "", {}, "", false, nullptr},
        {"a reorder while the main track plays", {{"isPlaying", true}}, false,
         [](RemoteRig &rig) { rig.actions().reorderRemoteSegments(1, 0); }, "reorder_segment",
         {{"teamId", "a"}, {"oldIndex", 1}, {"newIndex", 0}}, "", true,
         [](RemoteRig &rig) { QCOMPARE(cutNames(teamA(rig)), QStringList({"Mitte", "Intro"})); }},
        {"a reorder onto itself", {}, false, [](RemoteRig &rig) { rig.actions().reorderRemoteSegments(1, 1); }, "",
         {}, "", false, nullptr},
        {"an extra track moved past the end", {}, false,
         [](RemoteRig &rig) { rig.actions().reorderRemoteExtraTracks(0, 1); }, "", {}, "", false, nullptr},
        {"a pick while the count-master plays", {{"isCmPlaying", true}}, false,
         [](RemoteRig &rig) { started(rig.actions().selectTeam("b")); }, "", {}, "", false,
         [](RemoteRig &rig) { QCOMPARE(rig.mirror().currentTeamIdText(), QStringLiteral("a")); }},
        {"a pick while an extra track plays", {{"extraTrackPlaying", true}, {"activeExtraTrackId", "e1"}}, false,
         [](RemoteRig &rig) { started(rig.actions().selectTeam("b")); }, "select_team", {{"id", "b"}}, "",
         false,
         [](RemoteRig &rig) {
           QCOMPARE(rig.mirror().currentTeamIdText(), QStringLiteral("b"));
           QCOMPARE(rig.mirror().pendingCurrentId(), std::optional<QString>("b"));
         }},
        {"a pick of an unknown id", {}, false, [](RemoteRig &rig) { started(rig.actions().selectTeam("x")); },
         "", {}, "", false, nullptr},
        {"the active program again", {}, false,
         [](RemoteRig &rig) { started(rig.actions().selectRemoteMainProgram("a", "p1")); }, "", {}, "", false,
         nullptr},
        {"a program of another team", {}, false,
         [](RemoteRig &rig) { started(rig.actions().selectRemoteMainProgram("b", "p2")); }, "", {}, "", false,
         nullptr},
        {"the other program", {}, false,
         [](RemoteRig &rig) { started(rig.actions().selectRemoteMainProgram("a", "p2")); },
         "select_main_program", {{"teamId", "a"}, {"programId", "p2"}}, "", false,
         [](RemoteRig &rig) {
           QCOMPARE(teamA(rig)->resolvedActiveProgramId(), QStringLiteral("p2"));
           QCOMPARE(rig.mirror().mainPositionMs(), 0.0);
           QCOMPARE(rig.mirror().mainDurationMs(), 0.0);
           QCOMPARE(rig.mirror().activeCutIndexOrNone(), -1);
           QCOMPARE(rig.mirror().cuts()->rowCount(), 0);
         }},
    };
    for (const Row &row : rows) {
      Host host;
      RemoteRig rig;
      showOn(rig, host, document(row.state));
      rig.page->screens()->setSegmentReorderMode(row.reorderMode);
      QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);
      const TvnTeamPtr before = teamA(rig);
      row.edit(rig);
      // What shows at once, before the host answered.
      if (row.check) row.check(rig);
      QVERIFY2(bool(rig.mirror().pendingLocalTeam()) == row.held, row.name);
      if (QString(row.action).isEmpty()) QVERIFY2(teamA(rig) == before, row.name);
      const QList<Json> sent = sentBefore(rig, host, QString(row.action).isEmpty() ? 0 : 1);
      if (QString(row.action).isEmpty()) {
        QVERIFY2(sent.isEmpty(), row.name);
      } else {
        QVERIFY2(sent.size() == 1, row.name);
        QCOMPARE(tvn::qstr(sent[0]["action"]), QString(row.action));
        for (auto it = row.arguments.begin(); it != row.arguments.end(); ++it)
          QVERIFY2(sent[0][it.key()] == it.value(), (QByteArray(row.name) + ": " + it.key().c_str()).constData());
      }
      QCOMPARE(notices.count(), QString(row.notice).isEmpty() ? 0 : 1);
      if (notices.count()) QCOMPARE(notices.at(0).at(0).toString(), QString(row.notice));
      if (QTest::currentTestFailed()) {
        qWarning() << "row:" << row.name;
        return;
      }
    }
  }

  // The delete asks in German with a red "Löschen"; dismissed is no.
  void deleteAsksFirst() {
    Host host;
    RemoteRig rig;
    showOn(rig, host, document());
    rig.page->screens()->setSegmentReorderMode(true);
    m_dialogs->answer = [] { return false; };
    tvn::runToEnd(rig.actions().deleteRemoteSegment(card(rig, 0)));
    QCOMPARE(m_dialogs->asked.size(), 1);
    const TvnConfirmRequest &asked = m_dialogs->asked[0];
    QCOMPARE(asked.title, QStringLiteral("Cut löschen?"));
    QCOMPARE(asked.message, QStringLiteral("Dieser Cut wird auf dem Host entfernt."));
    QCOMPARE(asked.cancelLabel, QStringLiteral("Abbrechen"));
    QCOMPARE(asked.confirmLabel, QStringLiteral("Löschen"));
    QVERIFY(asked.destructive);
    QVERIFY(sentBefore(rig, host).isEmpty());
    QCOMPARE(teamA(rig)->segments.size(), std::size_t(2));
  }

  // Polls go on while the delete dialog is open or a card is being typed
  // in: the cut is found again in the mirror as it is when the edit lands.
  void editsFindTheirCutAgain() {
    // The host put a cut in front of "Mitte" meanwhile.
    const Json inserted = document({{"teams",
                                     {{{"id", "a"},
                                       {"name", "A"},
                                       {"segments",
                                        {cut("Neu", 0, 5.0, "a-new"), cut("Intro", 100, 130.0, "a-0"),
                                         cut("Mitte", 10, std::nullopt, "a-1")}}}}}});
    {
      Host host;
      RemoteRig rig;
      showOn(rig, host, document());
      rig.page->screens()->setSegmentReorderMode(true);
      m_dialogs->answer = [&] {
        rig.mirror().applyState(inserted, 0);
        return true;
      };
      tvn::runToEnd(rig.actions().deleteRemoteSegment(card(rig, 1)));
      const QList<Json> sent = sentBefore(rig, host);
      QCOMPARE(sent.size(), 1);
      QVERIFY(sent[0]["index"] == 2);
      QCOMPARE(cutNames(teamA(rig)), QStringList({"Neu", "Intro"}));
    }
    {
      // The cut was deleted elsewhere meanwhile: nothing changes, nothing goes.
      Host host;
      RemoteRig rig;
      showOn(rig, host, document());
      rig.page->screens()->setSegmentReorderMode(true);
      m_dialogs->answer = [&] {
        rig.mirror().applyState(
            document({{"teams", {{{"id", "a"}, {"name", "A"}, {"segments", {cut("Intro", 100, 130.0, "a-0")}}}}}}), 0);
        return true;
      };
      tvn::runToEnd(rig.actions().deleteRemoteSegment(card(rig, 1)));
      QVERIFY(sentBefore(rig, host).isEmpty());
      QCOMPARE(cutNames(teamA(rig)), QStringList({"Intro"}));
      QVERIFY(!rig.mirror().pendingLocalTeam());
    }
    {
      // A name typed into the second card while the host inserts at the top.
      Host host;
      RemoteRig rig;
      showOn(rig, host, document());
      const TvnRemoteCutRef second = card(rig, 1);
      rig.mirror().applyState(inserted, 0);
      rig.actions().setRemoteSegmentName(second, "Schluss");
      const QList<Json> sent = sentBefore(rig, host);
      QCOMPARE(sent.size(), 1);
      QVERIFY(sent[0]["index"] == 2);
      QVERIFY(sent[0]["name"] == "Schluss");
      QCOMPARE(cutNames(teamA(rig)), QStringList({"Neu", "Intro", "Schluss"}));
    }
    {
      // Cuts without a sync id are known by name, start and end.
      Host host;
      RemoteRig rig;
      const Json plain = document({{"teams",
                                    {{{"id", "a"},
                                      {"name", "A"},
                                      {"segments", {{{"name", "X"}, {"start", 1}}, {{"name", "Y"}, {"start", 2}}}}}}}});
      showOn(rig, host, plain);
      // A card that carries no sync id.
      const TvnRemoteCutRef y{1, QString(), QStringLiteral("Y"), 2.0, std::nullopt};
      rig.mirror().applyState(document({{"teams",
                                         {{{"id", "a"},
                                           {"name", "A"},
                                           {"segments",
                                            {{{"name", "Y"}, {"start", 2}}, {{"name", "X"}, {"start", 1}}}}}}}}),
                              0);
      rig.actions().setRemoteSegmentTime(y, "0:30", true);
      const QList<Json> sent = sentBefore(rig, host);
      QCOMPARE(sent.size(), 1);
      QVERIFY(sent[0]["index"] == 0);
      QVERIFY(sent[0]["end"] == 30.0);
    }
  }

  // The range picker: two time edits, the end first when the new start is
  // at or after the current end, each sent after the previous was answered.
  void rangeSendsInAnOrderTheHostTakes() {
    struct Row {
      const char *name;
      const char *start;
      const char *end;
      QList<std::pair<double, Json>> sent;  // start and end of each update
    };
    const std::vector<Row> rows = {
        {"later than the current end", "2:30", "3:00", {{100.0, 180.0}, {150.0, 180.0}}},
        {"earlier", "0:20", "0:50", {{20.0, 130.0}, {20.0, 50.0}}},
        {"only the end moves", "1:40", "2:40", {{100.0, 160.0}}},
    };
    for (const Row &row : rows) {
      Host host;
      RemoteRig rig;
      showOn(rig, host, document());
      tvn::runToEnd(rig.actions().setRemoteSegmentRange(card(rig, 0), row.start, row.end));
      const QList<Json> sent = sentBefore(rig, host);
      QVERIFY2(sent.size() == row.sent.size(), row.name);
      for (qsizetype i = 0; i < sent.size(); ++i) {
        QVERIFY2(sent[i]["start"] == row.sent[i].first, row.name);
        QVERIFY2(sent[i]["end"] == row.sent[i].second, row.name);
      }
    }
  }

  // A poll answer the host built before it took the first edit lands while
  // that edit is on its way and shows the old cut again: the second edit was
  // planned with the first and goes out as picked, with no refusal here.
  void rangeWithAStalePollInBetween() {
    struct Row {
      const char *name;
      const char *start;
      const char *end;
      QList<std::pair<double, double>> sent;  // start and end of each update
    };
    const std::vector<Row> rows = {
        {"earlier: the start goes first", "0:20", "0:50", {{20.0, 130.0}, {20.0, 50.0}}},
        {"later: the end goes first", "2:30", "3:00", {{100.0, 180.0}, {150.0, 180.0}}},
    };
    for (const Row &row : rows) {
      Host host;
      RemoteRig rig;
      showOn(rig, host, document());
      QStringList notices;
      QObject::connect(&rig.actions(), &TvnRemoteActions::remoteNotice, [&](const QString &t) { notices << t; });
      int commands = 0;
      host.command = [&](QTcpSocket *socket, const StandInHost::Received &request) {
        // The older document arrives first, then the command's answer.
        if (++commands == 1) rig.mirror().applyState(document(), 0);
        StandInHost::json(R"({"ok":true})")(socket, request);
      };
      tvn::runToEnd(rig.actions().setRemoteSegmentRange(card(rig, 0), row.start, row.end));
      const QList<Json> sent = sentBefore(rig, host);
      QVERIFY2(notices.isEmpty(), qPrintable(QString::fromUtf8(row.name) + ": " + notices.join(" | ")));
      QVERIFY2(sent.size() == row.sent.size(), row.name);
      for (qsizetype i = 0; i < sent.size(); ++i) {
        QVERIFY2(sent[i]["index"] == 0, row.name);
        QVERIFY2(sent[i]["start"] == row.sent[i].first, row.name);
        QVERIFY2(sent[i]["end"] == row.sent[i].second, row.name);
      }
    }
  }

  // Stage Player and special modes on a manual clock against a host that
  // does not show them yet: the windows keep the view, then its state wins.
  void modeWindows() {
    Host host;
    RemoteRig rig;
    showOn(rig, host, document());
    auto hostSays = [&](Json extra) { rig.mirror().applyState(document(std::move(extra)), 0); };

    tvn::runToEnd(rig.actions().openRemoteStagePlayer());
    QCOMPARE(host.actions(), QStringList({"enter_stage_player"}));
    QVERIFY(rig.mirror().stagePlayerActive());
    rig.clock->advanceMs(1999);
    hostSays({{"stagePlayerActive", false}});
    QVERIFY2(rig.mirror().stagePlayerActive(), "held for 2 s");
    rig.clock->advanceMs(1);
    hostSays({{"stagePlayerActive", false}});
    QVERIFY(!rig.mirror().stagePlayerActive());

    hostSays({{"stagePlayerActive", true}});
    tvn::runToEnd(rig.actions().exitRemoteStagePlayer());
    QVERIFY(!rig.mirror().stagePlayerActive());
    rig.clock->advanceMs(2999);
    hostSays({{"stagePlayerActive", true}});
    QVERIFY2(!rig.mirror().stagePlayerActive(), "held for 3 s");
    rig.clock->advanceMs(1);
    hostSays({{"stagePlayerActive", true}});
    QVERIFY(rig.mirror().stagePlayerActive());

    hostSays({});
    tvn::runToEnd(rig.actions().openSpecialMode("tabata"));
    QCOMPARE(rig.mirror().activeOverlayText(), QStringLiteral("tabata"));
    rig.clock->advanceMs(1199);
    hostSays({});
    QCOMPARE(rig.mirror().activeOverlayText(), QStringLiteral("tabata"));
    rig.clock->advanceMs(1);
    hostSays({});
    QCOMPARE(rig.mirror().activeOverlayText(), QString());

    hostSays({{"activeOverlay", "sally"}});
    tvn::runToEnd(rig.actions().closeSpecialMode());
    QCOMPARE(rig.mirror().activeOverlayText(), QString());
    const QList<Json> sent = host.commands();
    QCOMPARE(host.actions(),
             QStringList({"enter_stage_player", "exit_stage_player", "set_special_mode", "set_special_mode"}));
    QVERIFY(sent[2]["val"] == "tabata");
    QVERIFY(sent[3]["val"].is_null());
    QVERIFY(sent[3].contains("val"));

    // Tabata while the main track plays: nothing shown, nothing sent.
    hostSays({{"isPlaying", true}});
    rig.clock->advanceMs(2000);
    hostSays({{"isPlaying", true}});
    tvn::runToEnd(rig.actions().openSpecialMode("tabata"));
    QCOMPARE(rig.mirror().activeOverlayText(), QString());
    QCOMPARE(sentBefore(rig, host).size(), 4);
  }

  // A remote that is not master switches its own view first; the host
  // refuses, and the view closes with the first answer after its window.
  void notMasterViewOpensThenCloses() {
    Host host;
    RemoteRig rig;
    showOn(rig, host, document({{"remoteControlAllowed", false}, {"masterRemoteId", "m"}}));
    QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);
    tvn::runToEnd(rig.actions().openRemoteStagePlayer());
    QVERIFY(rig.mirror().stagePlayerActive());
    QCOMPARE(notices.count(), 1);
    QVERIFY(host.commands().isEmpty());
    rig.mirror().applyState(document({{"remoteControlAllowed", false}}), 0);
    QVERIFY(rig.mirror().stagePlayerActive());
    rig.clock->advanceMs(2000);
    rig.mirror().applyState(document({{"remoteControlAllowed", false}}), 0);
    QVERIFY(!rig.mirror().stagePlayerActive());

    tvn::runToEnd(rig.actions().openSpecialMode("sally"));
    QCOMPARE(rig.mirror().activeOverlayText(), QStringLiteral("sally"));
    rig.clock->advanceMs(1200);
    rig.mirror().applyState(document({{"remoteControlAllowed", false}}), 0);
    QCOMPARE(rig.mirror().activeOverlayText(), QString());
  }
};

QObject *makeRemoteEditsTest() { return new RemoteEditsTest; }

#include "tst_remote_edits.moc"
