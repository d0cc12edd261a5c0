// The peer-sync section of the control center's settings: what its view
// model shows for the values it is given, the team choice stored and
// published, and the section in the real sheet driven by mouse and keys.

#include "coaches_tab.h"
#include "dialog_test_support.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "stage_link_peer_editor.h"
#include "tvn_dialog_host.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using tvn::Json;

namespace {

std::vector<TvnTeamPtr> teams(int n) {
  std::vector<TvnTeamPtr> out;
  for (int i = 1; i <= n; ++i)
    out.push_back(TvnTeam::fromJson(Json{{"id", "t" + std::to_string(i)},
                                         {"name", "Team " + std::to_string(i)},
                                         {"category", i == 1 ? "  " : "Senior"}}));
  return out;
}

QQuickItem *sheetItem(const QString &name) {
  QObject *top = TvnDialogHost::instance().topDialog();
  QObject *sheet = top && top->objectName() == QLatin1String("control-center-sheet") ? top : nullptr;
  return sheet ? tvn::test::itemIn(sheet->property("contentItem").value<QQuickItem *>(), name) : nullptr;
}

}  // namespace

class PeerSettingsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() { TvnTestAccess::resetLocale(); }

  // Pills, labels and which buttons work, for the values the control center passes.
  void sectionModel() {
    TvnTeamCardListModel list;
    list.reset(teams(6));
    TvnStageLinkPeerEditorModel m;
    m.setTeams(&list);
    QCOMPARE(m.teamsText(), QString("Keine Teams ausgewählt"));
    QVERIFY(!m.teamsLit());
    // Known teams in list order, unknown ids ignored.
    m.setSelectedTeamIds({"t5", "gone", "t2"});
    QCOMPARE(m.teamsText(), QString("Team 2, Team 5"));
    m.setSelectedTeamIds({"t6", "t1", "t3", "t2", "t5", "gone"});
    QCOMPARE(m.teamsText(), QString("Team 1, Team 2 +3"));
    QVERIFY(m.teamsLit());
    m.setSelectedTeamIds({"gone"});
    QVERIFY(!m.teamsLit());

    struct Status {
      const char *status;
      const char *german, *english;
      bool lit;
    };
    for (const Status &s : {Status{"Synchron", "Synchron", "Synced", true},
                            Status{"Teilweise erreichbar", "Teilweise erreichbar", "Partially reachable", true},
                            Status{"Nicht erreichbar", "Nicht erreichbar", "Unavailable", false},
                            Status{"Nicht verbunden", "Nicht verbunden", "Disconnected", false},
                            Status{"Adresse ungültig", "Adresse ungültig", "Adresse ungültig", false}}) {
      m.setStatus(s.status);
      QCOMPARE(m.statusText(), QString(s.german));
      QCOMPARE(m.statusLit(), s.lit);
      TvnLocaleController::instance().setLanguage(TvnLanguage::English);
      QCOMPARE(m.statusText(), QString(s.english));
      TvnTestAccess::resetLocale();
    }

    struct Counts {
      int devices, decisions;
      const char *devicesDe, *devicesEn, *decisionsDe, *decisionsEn, *noticeDe, *noticeEn;
    };
    for (const Counts &c : {Counts{0, 0, "0 Geräte", "0 devices", "", "", "Letzte Meldung anzeigen", "Show last notice"},
                            Counts{1, 1, "1 Gerät", "1 device", "1 Entscheidung offen", "1 decision pending",
                                   "Offene Meldung anzeigen", "Show pending notice"},
                            Counts{2, 3, "2 Geräte", "2 devices", "3 Entscheidungen offen", "3 decisions pending",
                                   "Offene Meldung anzeigen", "Show pending notice"}}) {
      m.setConnectedPeerCount(c.devices);
      m.setPendingDecisionCount(c.decisions);
      QCOMPARE(m.devicesText(), QString(c.devicesDe));
      QCOMPARE(m.decisionsText(), QString(c.decisionsDe));
      QCOMPARE(m.noticeLabel(), QString(c.noticeDe));
      TvnLocaleController::instance().setLanguage(TvnLanguage::English);
      QCOMPARE(m.devicesText(), QString(c.devicesEn));
      QCOMPARE(m.decisionsText(), QString(c.decisionsEn));
      QCOMPARE(m.noticeLabel(), QString(c.noticeEn));
      TvnTestAccess::resetLocale();
    }

    QCOMPARE(m.syncTimeText(), QString("Noch kein Abgleich"));
    m.setLastSyncAt(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 30)));
    QCOMPARE(m.syncTimeText(), QString("09:05:30"));

    // Sync needs a shown peer; disconnect a peer or a stored automatic one.
    QVERIFY(!m.syncEnabled());
    QVERIFY(!m.disconnectEnabled());
    m.setAutoConnectCount(1);
    QVERIFY(m.disconnectEnabled());
    m.setAutoConnectCount(0);
    m.setPeerAddress(" http://10.0.0.2:8000 ");
    QVERIFY(m.syncEnabled());
    QVERIFY(m.disconnectEnabled());
    QVERIFY(m.selectTeamsEnabled());
    list.reset({});
    QVERIFY(!m.selectTeamsEnabled());
  }

  // The field follows a new peer address until the coach types into it;
  // "Alle trennen" empties it whatever was typed.
  void fieldKeepsTypedText() {
    TvnStageLinkPeerEditorModel m;
    QSignalSpy submitted(&m, &TvnStageLinkPeerEditorModel::peerAddressSubmitted);
    m.setPeerAddress("http://10.0.0.2:8000");
    QCOMPARE(m.fieldText(), QString("http://10.0.0.2:8000"));
    m.setPeerAddress("http://10.0.0.3:8000");
    QCOMPARE(m.fieldText(), QString("http://10.0.0.3:8000"));
    m.setFieldText("10.0.0.9");
    m.setPeerAddress("http://10.0.0.4:8000");
    QCOMPARE(m.fieldText(), QString("10.0.0.9"));
    m.disconnectAll();
    QCOMPARE(m.fieldText(), QString());
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted[0][0].toString(), QString());
  }

  // The team choice: trimmed, stored sorted in the preference both modes
  // share, published to peers, told on the page; no pass without a peer.
  void teamChoiceStoredAndPublished() {
    TenvaroDesktopPageState host;
    host.initState();
    TvnTestAccess::setTeams(*host.teams(), teams(3), QString("t1"));
    QSignalSpy snacks(host.flows(), &TvnHostFlows::snackBar);
    tvn::test::waitFor(host.flows()->songTakeFlows()->setStageLinkSelectedTeamIds({" t3", "t1", "", "gone"}));
    QCOMPARE(TvnPreferenceStore::instance().getStringList("tvn_remote_standalone_team_ids").value_or(QStringList()),
             (QStringList{"gone", "t1", "t3"}));
    QCOMPARE(snacks.last()[0].toString(), QString("Stage-Link-Team-Auswahl gespeichert."));
    QVERIFY(!host.peerSync()->stageLinkSyncRunning());
    const Json state = tvn::test::waitFor(host.server()->nativeStatePayload(QString()));
    QVERIFY(state["stageLinkSelectedTeamIds"] == Json::array({"gone", "t1", "t3"}));
    // The dialog cannot confirm an empty set; the operation can.
    tvn::test::waitFor(host.flows()->songTakeFlows()->setStageLinkSelectedTeamIds({}));
    QCOMPARE(snacks.last()[0].toString(), QString("Stage-Link-Team-Auswahl geleert."));
    QVERIFY(host.peerSync()->selectedTeamIds().isEmpty());
  }

  // The section in the real control center: typing a partner and Enter, the
  // team dialog above the sheet (a tap outside leaves it, confirming stores
  // the choice), and the notice button.
  void sectionInTheSheet() {
    tvn::test::failOnQmlWarnings();
    tvn::test::host::installFakePlayers();
    tvn::test::QmlWindow window(1280, 800);
    window.load(QStringLiteral("Item {}"));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    {
      TenvaroDesktopPageState host;
      host.initState();
      TvnTestAccess::setTeams(*host.teams(), teams(5), QString("t1"));
      host.controlCenter()->show();
      QTRY_VERIFY(sheetItem("control-center-tab-1"));
      tvn::test::clickItem(&window.view(), sheetItem("control-center-tab-1"));
      QTRY_VERIFY(sheetItem("stage-link-peer-field") && sheetItem("stage-link-peer-field")->isVisible());
      QCOMPARE(sheetItem("stage-link-pill-teams")->property("label").toString(), QString("Keine Teams ausgewählt"));
      QVERIFY(!sheetItem("stage-link-sync")->isEnabled());

      tvn::test::typeInto(&window.view(), sheetItem("stage-link-peer-field"), "127.0.0.9:8123");
      QTest::keyClick(&window.view(), Qt::Key_Return);
      QTRY_COMPARE(host.peerSync()->peerAddress(), QString("http://127.0.0.9:8123"));
      QTRY_VERIFY(sheetItem("stage-link-sync")->isEnabled());
      // The device's row; once its host refuses this one's events, the row says why.
      QTRY_VERIFY(sheetItem("stage-link-peer-row-0") && sheetItem("stage-link-peer-row-0")->isVisible());
      QVERIFY(!sheetItem("stage-link-peer-note-0")->isVisible());
      auto &fields = TvnTestAccess::peerSync(*host.peerSync());
      fields.stageLinkPeerNames["http://127.0.0.9:8123"] = QStringLiteral("Halle 9");
      fields.stageLinkPeersRefusingUs.insert("http://127.0.0.9:8123");
      emit host.peerSync()->peerSyncChanged();
      QTRY_VERIFY(sheetItem("stage-link-peer-note-0")->isVisible());
      QCOMPARE(sheetItem("stage-link-peer-note-0")->property("text").toString(),
               QString("Dieses Gerät ist bei Halle 9 nicht gekoppelt"));

      // A tap outside the team dialog leaves it and keeps the sheet.
      tvn::test::clickItem(&window.view(), sheetItem("stage-link-teams"));
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), 2);
      QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), 1);
      QVERIFY(host.peerSync()->selectedTeamIds().isEmpty());

      tvn::test::clickItem(&window.view(), sheetItem("stage-link-teams"));
      QTRY_VERIFY(tvn::test::shownItem(&window.view(), "teams-dialog-toggle-all"));
      tvn::test::clickItem(&window.view(), tvn::test::shownItem(&window.view(), "teams-dialog-toggle-all"));
      tvn::test::clickItem(&window.view(), tvn::test::shownItem(&window.view(), "teams-dialog-confirm"));
      QTRY_COMPARE(host.peerSync()->selectedTeamIds(), (QStringList{"t1", "t2", "t3", "t4", "t5"}));
      QTRY_COMPARE(sheetItem("stage-link-pill-teams")->property("label").toString(), QString("Team 1, Team 2 +3"));

      tvn::test::clickItem(&window.view(), sheetItem("stage-link-notice"));
      // The pass the partner entry started may log its own failure meanwhile.
      auto logged = [&host] {
        const QStringList lines = host.log()->logLines();
        return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
          return l.endsWith(" Vozad Idod: Keine Synchronisationsmeldung vorhanden.");
        });
      };
      QTRY_VERIFY(logged());
      tvn::test::clickItem(&window.view(), sheetItem("stage-link-disconnect"));
      QTRY_COMPARE(host.peerSync()->peerAddress(), QString());
      QCOMPARE(sheetItem("stage-link-peer-field")->property("text").toString(), QString());
      tvn::test::closeDialogsAndLeaveWindow();
    }
  }
};

QObject *makePeerSettingsTest() { return new PeerSettingsTest; }
#include "tst_peer_settings.moc"
