// The host as rooms: every property a screen binds to announces its changes
// across the main operations, and only the host's own folder reaches the page.

#include "host_test_access.h"
#include "host_test_support.h"
#include "notify_audit.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;
using tvn::test::host::fake;

namespace {

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

std::vector<QObject *> everyRoom(TenvaroDesktopPageState &host) {
  return {&host,          host.log(),      host.boot(),     host.screens(), host.store(),
          host.teams(),   host.playback(), host.peerSync(), host.server(),  host.flows()};
}

}  // namespace

class RoomsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }

  // The page's header is the host's own: rooms know their neighbours through
  // the small interfaces beside each room.
  void onlyTheHostFolderIncludesThePage() {
    const QString src = QStringLiteral(TVN_SOURCE_DIR "/src");
    // "#include" followed by the page's header, in quotes or angle brackets.
    static const QRegularExpression include(QStringLiteral("#\\s*include\\s*.tenvaro_desktop_page_state\\.h."));
    QStringList offenders;
    QDirIterator it(src, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
      const QString path = it.next();
      ++files;
      if (QFileInfo(path).absolutePath() == QDir(src).filePath("host")) continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      if (include.match(QString::fromUtf8(file.readAll())).hasMatch()) offenders << QDir(src).relativeFilePath(path);
    }
    QVERIFY(files > 50);
    QCOMPARE(offenders, QStringList());
  }

  // The rooms write their own keys; the document they make together keeps
  // its bytes, key order and number forms included, in the file and in the
  // preference copy.
  void savedDocumentKeepsItsBytes() {
    auto fixture = [](const QString &name) {
      QFile file(QStringLiteral(TVN_SOURCE_DIR "/tests/host/fixtures/") + name);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TenvaroDesktopPageState host;
    std::vector<TvnTeamPtr> teams;
    for (const auto &entry : tvn::Json::parse(fixture("state_teams.json").toStdString()))
      teams.push_back(TvnTeam::fromJson(entry));
    QCOMPARE(int(teams.size()), 2);
    TvnTestAccess::setTeams(*host.teams(), teams, QStringLiteral("b"));
    auto &p = TvnTestAccess::playback(*host.playback());
    p.volMain = 55;
    p.volCm = 0;
    p.cmRepeat = "3";
    p.volTabata = 20;
    p.volSally = 100;
    auto &s = TvnTestAccess::peerSync(*host.peerSync());
    s.stageLinkServerId = "tvn-x";
    s.stageLinkOutbox = {tvn::Json::parse("{\"id\":\"e1\",\"type\":\"team.upsert\",\"payload\":{\"n\":12.0}}")};
    s.stageLinkSeenEventIds = {"x1", "x2"};
    s.stageLinkSongDecisions = tvn::Json::parse("{\"k\":{\"a\":1}}");
    const qint64 snoozeMs = 1797425632152;
    s.stageLinkNoticeSnoozedUntil = QDateTime::fromMSecsSinceEpoch(snoozeMs);
    s.stageLinkLastNotice = tvn::Json::parse("{\"t\":\"x\"}");
    tvn::test::waitFor(host.store()->saveLocalState());

    const QByteArray snooze = tvnIsoLocal(snoozeMs * 1000).toUtf8();
    QFile saved(TvnLocalStateStore::localConfigFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), fixture("state_document_file.json").replace("@SNOOZE@", snooze));
    const QString copy =
        TvnPreferenceStore::instance().getString(QStringLiteral("tvn_local_player_state")).value_or(QString());
    QCOMPARE(copy.toUtf8(), fixture("state_document_compact.json").replace("@SNOOZE@", snooze));
  }

  // Each main operation, with every room watched: a property that moved
  // without its signal would leave a screen showing the old value.
  void everyChangeIsAnnounced_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("mustChange");
    QTest::newRow("select a team whose main volume is 0")
        << "select" << QStringList{"TvnPlaybackEngine.showNoOutputOverlay", "TvnTeamLibrary.currentTeamId"};
    QTest::newRow("apply a document with volumes, playing flags and remotes")
        << "apply" << QStringList{"TvnPlaybackEngine.volMain", "TvnPlaybackEngine.mainPlaying",
                                   "TvnHostServer.remoteOnlineCount", "TvnHostServer.powerDialogOpen",
                                   "TvnHostBoot.teamStatusText"};
    QTest::newRow("play and pause") << "play" << QStringList{"TvnPlaybackEngine.mainPositionSeconds"};
    QTest::newRow("server start") << "start" << QStringList{"TvnHostServer.serverRunning"};
    QTest::newRow("server stop") << "stop" << QStringList{"TvnHostServer.serverRunning"};
    QTest::newRow("notice") << "notice" << QStringList{"TvnHostLog.noticeText", "TvnHostLog.logLines"};
    QTest::newRow("cut list from the Stage Player, cut studio")
        << "screens" << QStringList{"TvnHostScreens.hostPanel", "TvnHostScreens.cutsOpenedFromStagePlayer",
                                    "TvnHostScreens.hostDeckSplitMode"};
    QTest::newRow("boot") << "boot" << QStringList{"TvnHostBoot.bootComplete", "TvnHostServer.serverRunning"};
  }
  void everyChangeIsAnnounced() {
    QFETCH(QString, operation);
    QFETCH(QStringList, mustChange);
    TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), false);
    tvn::test::host::writeFile(TvnLocalStateStore::localLibraryRoot() + "/a.mp3");
    TenvaroDesktopPageState host;
    host.initState();
    host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"a","name":"A","track":"a.mp3","volMain":80})"),
                             team(R"({"id":"b","name":"B","track":"b.mp3","volMain":0,"volCm":100})")},
                            "a");
    TvnTestAccess::setBootComplete(*host.boot(), true);
    if (operation == "stop") {
      host.server()->setLocalStateLoaded(true);
      tvn::test::waitFor(host.server()->startServer());
    }

    tvn::test::NotifyAudit audit(everyRoom(host));
    if (operation == "select") {
      host.flows()->selectTeam("b");
    } else if (operation == "apply") {
      host.flows()->applyStateData(
          tvn::Json::parse(
              R"({"currentId":"zz","volMain":5,"volCm":6,"isPlaying":true,"remoteOnlineCount":3,"powerDialogOpen":true})"),
          "Server");
    } else if (operation == "play") {
      tvn::test::waitFor(host.playback()->playMain());
      fake(host.playback()->mainPlayer())->report(seconds(3));
      host.flows()->pausePlaybackGlobal();
    } else if (operation == "start") {
      host.server()->setLocalStateLoaded(true);
      tvn::test::waitFor(host.server()->startServer());
    } else if (operation == "stop") {
      tvn::test::waitFor(host.server()->stopServer());
    } else if (operation == "screens") {
      host.playback()->enterCompetitionMode();
      host.flows()->openCompetitionCuts();
      host.screens()->toggleHostDeckSplitMode();
    } else if (operation == "notice") {
      host.log()->showShortcutNotice("Hallo");
      host.log()->appendLog("Hallo");
    } else if (operation == "boot") {
      TenvaroDesktopPageState booting;
      tvn::test::NotifyAudit bootAudit(everyRoom(booting));
      booting.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
      booting.initState();
      booting.startBoot();
      QTRY_VERIFY_WITH_TIMEOUT(booting.boot()->bootComplete(), 10000);
      for (const QString &name : mustChange) QVERIFY2(bootAudit.changedProperties().contains(name), qPrintable(name));
      QCOMPARE(bootAudit.staleProperties(), QStringList());
      return;
    }
    for (const QString &name : mustChange) QVERIFY2(audit.changedProperties().contains(name), qPrintable(name));
    QCOMPARE(audit.staleProperties(), QStringList());
  }
};

QObject *makeRoomsTest() { return new RoomsTest; }
#include "tst_rooms.moc"
