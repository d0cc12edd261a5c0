// Edits and the power question from a remote against a real host page on
// 127.0.0.2: each edit lands in the host's studio_config.json, the mirror
// shows it at once and keeps it against older answers, and the power
// question opens on both screens with the host's power commands recorded,
// never run.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_host_rig.h"
#include "remote_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;

namespace {

class YesDialogs final : public TvnDialogService {
 public:
  QCoro::Task<bool> confirm(TvnConfirmRequest) override { co_return true; }
};

// Team "a" with cuts "Eins" and "Zwei", extra tracks "e1" and "e2" and the
// programs p1 (active) and p2; team "b".
std::vector<TvnTeamPtr> teams() {
  const Json cuts = {{{"name", "Eins"}, {"start", 0}, {"end", 10}, {"syncId", "s1"}},
                     {{"name", "Zwei"}, {"start", 10}, {"end", 20}, {"syncId", "s2"}}};
  const Json a = {{"id", "a"},
                  {"name", "A"},
                  {"segments", cuts},
                  {"extraTracks", {{{"id", "e1"}, {"name", "E1"}}, {{"id", "e2"}, {"name", "E2"}}}},
                  {"mainPrograms",
                   {{{"id", "p1"}, {"name", "Kür"}, {"segments", cuts}},
                    {{"id", "p2"}, {"name", "Pflicht"}, {"segments", Json::array()}}}},
                  {"activeProgramId", "p1"}};
  return {TvnTeam::fromJson(a), TvnTeam::fromJson(Json{{"id", "b"}, {"name", "B"}})};
}

// Team "a" as the host saved it in its studio_config.json.
Json savedTeamA() {
  QFile file(tvn::paths::localDataDir() + QStringLiteral("/studio_config.json"));
  if (!file.open(QIODevice::ReadOnly)) return Json();
  const Json doc = tvn::parseJson(QByteArrayView(file.readAll())).value_or(Json());
  if (!doc.contains("teams")) return Json();
  for (const Json &team : doc["teams"])
    if (team.value("id", std::string()) == "a") return team;
  return Json();
}

// The power question started as its button starts it; true once it ended.
QCoro::Task<bool> poweroffAsked(TvnRemoteActions &actions) {
  auto confirming = actions.confirmPoweroff();
  co_await confirming;
  co_return true;
}

QStringList namesIn(const Json &cuts) {
  QStringList out;
  if (cuts.is_array())
    for (const Json &c : cuts) out << tvn::qstr(c["name"]);
  return out;
}

QStringList cutNames(const TvnTeamPtr &team) {
  QStringList out;
  if (team)
    for (const auto &c : team->segments) out << c.name;
  return out;
}

}  // namespace

class RemoteEditsHostTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<tvn::test::QmlWindow> m_window;

 private slots:
  void init() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
    tvn::test::powerCommands().clear();
  }
  void cleanup() {
    if (m_window) {
      tvn::test::closeDialogsAndLeaveWindow();
      m_window.reset();
    }
    TvnDialogService::setInstance(nullptr);
  }

  // Each edit reaches the host's saved document; the changed team shows here
  // at once and an older answer does not take it back for 2 s.
  void editsLandOnTheHost() {
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), teams(), QStringLiteral("a"));
    TvnDialogService::setInstance(std::make_shared<YesDialogs>());
    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    QVERIFY(rig.connection().connected());
    auto mirrorA = [&] { return rig.mirror().teamById(QStringLiteral("a")); };
    auto hostA = [&] { return host->teams()->teamById(QStringLiteral("a")); };
    auto card = [&](int i) { return TvnRemoteCutRef::of(mirrorA()->segments.at(std::size_t(i)), i); };

    rig.actions().setRemoteSegmentName(card(0), " Start ");
    QTRY_COMPARE(namesIn(savedTeamA()["segments"]), QStringList({"Start", "Zwei"}));
    rig.actions().setRemoteSegmentTime(card(1), "0:50", true);
    QTRY_VERIFY(savedTeamA()["segments"][1]["end"] == 50.0);

    // The answer the host gave before the next edit, replayed late.
    rig.poll();
    const Json stale = tvn::test::waitFor(host->server()->nativeStatePayload(QStringLiteral("linux-test")));
    rig.actions().addRemoteSegment();
    QCOMPARE(cutNames(mirrorA()), QStringList({"Start", "Zwei", ""}));
    rig.mirror().applyState(stale, 0);
    QCOMPARE(cutNames(mirrorA()), QStringList({"Start", "Zwei", ""}));
    QTRY_COMPARE(namesIn(savedTeamA()["segments"]).size(), 3);

    rig.actions().reorderRemoteSegments(2, 0);
    QTRY_COMPARE(namesIn(savedTeamA()["segments"]), QStringList({"", "Start", "Zwei"}));
    rig.actions().reorderRemoteExtraTracks(1, 0);
    QTRY_VERIFY(savedTeamA()["extraTracks"][0]["id"] == "e2");

    rig.page->screens()->setSegmentReorderMode(true);
    tvn::test::waitFor(rig.actions().deleteRemoteSegment(card(0)));
    QTRY_COMPARE(namesIn(savedTeamA()["segments"]), QStringList({"Start", "Zwei"}));
    QCOMPARE(cutNames(hostA()), QStringList({"Start", "Zwei"}));

    // Once the window is over, the host's record is what shows.
    rig.clock->advanceMs(2000);
    rig.mirror().applyState(tvn::test::waitFor(host->server()->nativeStatePayload(QStringLiteral("linux-test"))), 0);
    QVERIFY(!rig.mirror().pendingLocalTeam());
    QCOMPARE(mirrorA()->segments, hostA()->segments);
    QCOMPARE(mirrorA()->extraTracks, hostA()->extraTracks);

    tvn::test::waitFor(rig.actions().selectRemoteMainProgram("a", "p2"));
    QCOMPARE(hostA()->resolvedActiveProgramId(), QStringLiteral("p2"));
    QTRY_VERIFY(savedTeamA()["activeProgramId"] == "p2");
  }

  // A pick of B outlives the host's answers naming A for 4 s.
  void pickOutlivesOlderAnswers() {
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), teams(), QStringLiteral("a"));
    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    const Json namingA = tvn::test::waitFor(host->server()->nativeStatePayload(QStringLiteral("linux-test")));
    tvn::test::waitFor(rig.actions().selectTeam(QStringLiteral("b")));
    QCOMPARE(host->teams()->currentTeam()->id, QStringLiteral("b"));
    rig.clock->advanceMs(3000);
    rig.mirror().applyState(namingA, 0);
    QCOMPARE(rig.mirror().currentTeamIdText(), QStringLiteral("b"));
    rig.clock->advanceMs(1000);
    rig.mirror().applyState(namingA, 0);
    QCOMPARE(rig.mirror().currentTeamIdText(), QStringLiteral("a"));
  }

  // The power question, answered on the remote's dialog.
  void powerQuestion_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("Abbrechen") << "remote-power-cancel" << QStringList();
    QTest::newRow("Neustart from loopback") << "remote-power-reboot" << QStringList({"systemctl reboot"});
  }
  void powerQuestion() {
    QFETCH(QString, button);
    QFETCH(QStringList, commands);
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), teams(), QStringLiteral("a"));
    m_window = std::make_unique<tvn::test::QmlWindow>(430, 900);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(&m_window->view(), m_window->view().engine());
    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    // The coach made this remote the master on the host.
    TvnTestAccess::server(*host->server()).masterRemoteId = rig.connection().remoteId();
    rig.poll();

    bool done = false;
    std::optional<bool> ignored;
    auto answer = tvn::test::collect(poweroffAsked(rig.actions()), ignored, done);
    TvnPowerControl *power = host->server()->power();
    QTRY_VERIFY(power->powerDialogOpen());
    QCOMPARE(power->powerDialogSource(), QStringLiteral("Tablet 1"));
    QQuickItem *choice = nullptr;
    QTRY_VERIFY((choice = tvn::test::shownItem(&m_window->view(), button)));
    QVERIFY(tvn::test::shownItem(&m_window->view(), "remote-power-title"));
    // A tap outside keeps the question open.
    QTest::mouseClick(&m_window->view(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(tvn::test::shownItem(&m_window->view(), button));
    tvn::test::clickItem(&m_window->view(), choice);
    QTRY_VERIFY(done);
    QTRY_VERIFY(!power->powerDialogOpen());
    QTRY_COMPARE(tvn::test::powerCommands(), commands);
  }

  // Without a master, or as another remote than the master, the question does
  // not open: the remote says why, in the language of its screens, and the
  // host's overlay stays closed.
  void powerQuestionOnlyForTheMaster_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("notice");
    const QString de = QStringLiteral("Nur das Master-Remote darf diese Aktion ausführen.");
    const QString en = QStringLiteral("Only the master remote may perform this action.");
    QTest::newRow("no master, German") << "" << int(TvnLanguage::German) << de;
    QTest::newRow("no master, English") << "" << int(TvnLanguage::English) << en;
    QTest::newRow("another master, German") << "another" << int(TvnLanguage::German) << de;
    QTest::newRow("another master, English") << "another" << int(TvnLanguage::English) << en;
  }
  void powerQuestionOnlyForTheMaster() {
    QFETCH(QString, master);
    QFETCH(int, language);
    QFETCH(QString, notice);
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), teams(), QStringLiteral("a"));
    TvnTestAccess::server(*host->server()).masterRemoteId = master;
    m_window = std::make_unique<tvn::test::QmlWindow>(430, 900);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(&m_window->view(), m_window->view().engine());
    RemoteRig rig;
    // As the remote page binds it to the language setting.
    TvnLocaleController::instance().setLanguage(TvnLanguage(language));
    rig.actions().setEnglish(TvnLanguage(language) == TvnLanguage::English);
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    QSignalSpy notices(&rig.actions(), &TvnRemoteActions::remoteNotice);
    QVERIFY(tvn::test::waitFor(poweroffAsked(rig.actions())));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), notice);
    QVERIFY(!tvn::test::shownItem(&m_window->view(), "remote-power-title"));
    QVERIFY(!host->server()->power()->powerDialogOpen());
    QVERIFY(tvn::test::powerCommands().isEmpty());
  }

  // A host that is gone: the master's question still shows and its answer goes nowhere.
  void powerQuestionWithTheHostDown() {
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(&m_window->view(), m_window->view().engine());
    RemoteRig rig;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QUrl gone("http://127.0.0.2:" + QString::number(closed.serverPort()));
    closed.close();
    rig.connection().switchServer(gone);
    // It was the master when the host was last seen.
    rig.mirror().applyState(Json{{"masterRemoteId", rig.connection().remoteId().toStdString()}}, 0);
    bool done = false;
    std::optional<bool> ignored;
    auto answer = tvn::test::collect(poweroffAsked(rig.actions()), ignored, done);
    QQuickItem *poweroff = nullptr;
    QTRY_VERIFY((poweroff = tvn::test::shownItem(&m_window->view(), "remote-power-poweroff")));
    tvn::test::clickItem(&m_window->view(), poweroff);
    QTRY_VERIFY(done);
    QVERIFY(tvn::test::powerCommands().isEmpty());
  }
};

QObject *makeRemoteEditsHostTest() { return new RemoteEditsHostTest; }

#include "tst_remote_edits_host.moc"
