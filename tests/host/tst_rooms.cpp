// The host as rooms: every property a screen binds to announces its changes
// across the main operations, and only the host's own folder reaches the page.

#include "host_test_access.h"
#include "host_test_support.h"
#include "notify_audit.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_paths.h"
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

// Tests the host in two ways: as source text, by scanning the tree under TVN_SOURCE_DIR for
// forbidden includes, and as a running object, by driving a TenvaroDesktopPageState and comparing
// what it stores or signals. Each running test puts teams and fields in place through
// TvnTestAccess, runs operations to their end with waitFor, then reads the result from the config
// file, the preference store, the server's document or a NotifyAudit. The data functions feed the
// table-driven tests row by row. init must run first, because it sets up the isolated folder the
// hosts read and write.
TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

// Lists the objects a NotifyAudit watches: the host, its rooms, and the smaller objects that hang
// off a room, such as the server's power control. A room left out here goes unwatched, so a
// missing signal in it would not fail everyChangeIsAnnounced. The pointers are borrowed, so the
// host must outlive any audit built from them.
std::vector<QObject *> everyRoom(TenvaroDesktopPageState &host) {
  return {&host,          host.log(),      host.boot(),     host.screens(), host.store(),
          host.teams(),   host.playback(), host.peerSync(), host.server(),  host.flows(), host.cuts(),
          host.packages(), host.server()->power(), host.server()->remoteAccess(), host.controlCenter(),
          host.playback()->settingsModel(), host.controlCenter()->shownSettings()};
}

}  // namespace

// The fixture keeps just the temporary folder between tests; hosts are locals of the test
// functions. m_root is also used directly as a folder path by the package and control center
// operations.
class RoomsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // files or preferences left by the one before. The new folder is made before the assignment lets
  // go of the old one.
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
      // Compares the file's own folder, so just the files directly in src/host are exempt. A file
      // in src/host/sub would have the folder src/host/sub and be checked like the others.
      if (QFileInfo(path).absolutePath() == QDir(src).filePath("host")) continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      if (include.match(QString::fromUtf8(file.readAll())).hasMatch()) offenders << QDir(src).relativeFilePath(path);
    }
    // Guards against a scan that found nothing: with a wrong source path the loop would not run,
    // offenders would stay empty and the test would pass without having looked at a file.
    QVERIFY(files > 50);
    QCOMPARE(offenders, QStringList());
  }

  // The remote page stands beside the host page: it includes no room, view
  // or page of the host or of the rooms' folders, only their plain types.
  void theRemoteIncludesNoRoom() {
    const QDir src(QStringLiteral(TVN_SOURCE_DIR "/src"));
    // Folders whose headers the remote may include even when they declare a QObject. The
    // comparison is with the whole folder path relative to src, so src/common/x.h is skipped as
    // "common", while a header in src/common/sub would be collected.
    const QStringList lower{"remote", "common", "core", "model", "widgets"};
    QSet<QString> rooms;
    QDirIterator headers(src.path(), {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
      const QString path = headers.next();
      if (lower.contains(src.relativeFilePath(QFileInfo(path).absolutePath()))) continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // A header counts as a room, view or page when the text Q_OBJECT occurs anywhere in it,
      // comments included. Plain structs without the macro stay out of the set, which is what lets
      // the remote share them.
      if (file.readAll().contains("Q_OBJECT")) rooms.insert(QFileInfo(path).fileName());
    }
    // Two known headers prove that the collection worked. An empty set would make the search below
    // find no offenders whatever the remote includes.
    QVERIFY(rooms.contains("team_library.h") && rooms.contains("tenvaro_desktop_page_state.h"));
    static const QRegularExpression include(QStringLiteral("#\\s*include\\s*[<\"]([^>\"]+)[>\"]"));
    QStringList offenders;
    QDirIterator it(src.filePath("remote"), {"*.h", "*.cpp"}, QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
      while (matches.hasNext()) {
        // Cuts the folder off the included path, because the set holds bare file names: "host/a.h"
        // and "a.h" are both looked up as "a.h". Two headers with the same name in different
        // folders are therefore not told apart.
        const QString header = QFileInfo(matches.next().captured(1)).fileName();
        if (rooms.contains(header)) offenders << src.relativeFilePath(path) + ": " + header;
      }
    }
    QCOMPARE(offenders, QStringList());
  }

  // The rooms write their own keys; the document they make together keeps
  // its bytes, key order and number forms included, in the file and in the
  // preference copy.
  void savedDocumentKeepsItsBytes() {
    // A fixture that cannot be opened is returned as empty bytes instead of stopping the test
    // here; the comparisons with the saved text then fail.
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
    // The values are written straight into the fields of two rooms, so the saved document has to
    // gather parts from playback, peer sync and the team library.
    auto &p = TvnTestAccess::playback(*host.playback());
    p.volMain = 55;
    p.volCm = 0;
    p.cmRepeat = "3";
    p.volTabata = 20;
    p.volSally = 100;
    auto &s = TvnTestAccess::peerSync(*host.peerSync());
    s.stageLinkServerId = "tvn-x";
    // 12.0 is a whole number in floating-point form, the case where rewriting the payload could
    // change its text. The fixture decides which form has to be stored.
    s.stageLinkOutbox = {tvn::Json::parse("{\"id\":\"e1\",\"type\":\"team.upsert\",\"payload\":{\"n\":12.0}}")};
    s.stageLinkSeenEventIds = {"x1", "x2"};
    s.stageLinkSongDecisions = tvn::Json::parse("{\"k\":{\"a\":1}}");
    const qint64 snoozeMs = 1797425632152;
    s.stageLinkNoticeSnoozedUntil = QDateTime::fromMSecsSinceEpoch(snoozeMs);
    s.stageLinkLastNotice = tvn::Json::parse("{\"t\":\"x\"}");
    tvn::test::waitFor(host.store()->saveLocalState());

    // The snooze text is made at run time and put in place of the marker in the fixtures, since
    // the field holds a local time whose text can differ between machines. The field takes
    // milliseconds, this function microseconds, hence the factor of 1000.
    const QByteArray snooze = tvnIsoLocal(snoozeMs * 1000).toUtf8();
    QFile saved(tvn::paths::localConfigFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), fixture("state_document_file.json").replace("@SNOOZE@", snooze));
    const QString copy =
        TvnPreferenceStore::instance().getString(QStringLiteral("tvn_local_player_state")).value_or(QString());
    QCOMPARE(copy.toUtf8(), fixture("state_document_compact.json").replace("@SNOOZE@", snooze));
  }

  // Saves made one right after the other store their copies and files in
  // call order: the last one's document stays, in both.
  void quickSavesKeepTheLastDocument() {
    TenvaroDesktopPageState host;
    std::vector<QCoro::Task<>> saves;
    for (int volume = 1; volume <= 3; ++volume) {
      TvnTestAccess::playback(*host.playback()).volMain = volume;
      // A QCoro task starts running when it is called, so each save begins with its own volume of
      // 1, 2 or 3, and none has been awaited when the next one starts. Awaiting inside the loop
      // would finish them one by one and no longer test overlapping saves.
      saves.push_back(host.store()->saveLocalState());
    }
    for (auto &save : saves) tvn::test::waitFor(std::move(save));
    const QString copy = TvnPreferenceStore::instance().getString(QStringLiteral("tvn_local_player_state")).value_or("");
    // Unreadable text falls back to an empty object and a missing key to -1, so a lost save shows
    // up as a plain mismatch with 3.
    QCOMPARE(tvn::parseJson(copy).value_or(tvn::Json::object()).value("volMain", -1), 3);
    QFile saved(tvn::paths::localConfigFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(tvn::parseJson(QByteArrayView(saved.readAll())).value_or(tvn::Json::object()).value("volMain", -1), 3);
  }

  // Each record keeps its own JSON text and fingerprint piece, and the team
  // texts are joined from them. The state document, the saved file and the
  // preference copy keep the bytes of texts made afresh from all records the
  // way they always were, also after one team was edited, the list reordered
  // and a team removed.
  void teamTextsKeepTheDocumentsBytes_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("empty") << QByteArray("[]");
    QTest::newRow("one team") << QByteArray(R"([{"id":"a","name":"A"}])");
    // Builds 100 teams with 40 cuts each, 4000 cuts in all. The ids run through t * 37 % 100,
    // which gives 0, 37, 74, 11 and so on: each id occurs once, but not in list order. Cut times
    // step by 3.75, so cut 2 runs from 7.5 to 11.0.
    tvn::Json hundred = tvn::Json::array();
    for (int t = 0; t < 100; ++t) {
      tvn::Json cuts = tvn::Json::array();
      for (int c = 0; c < 40; ++c)
        cuts.push_back({{"name", "Cut " + std::to_string(c)}, {"start", c * 3.75}, {"end", c * 3.75 + 3.5},
                        {"syncId", "s" + std::to_string(t * 40 + c)}, {"modifiedAt", 1718000000.125}});
      hundred.push_back({{"id", "team-" + std::to_string(t * 37 % 100)}, {"name", "Team " + std::to_string(t)},
                         {"volMain", 60 + t % 40}, {"teamModified", 1718000000.5 + t}, {"segments", cuts}});
    }
    QTest::newRow("100 teams") << tvn::jsonToBytes(hundred);
    QTest::newRow("two programs")
        << QByteArray(R"([{"id":"p","name":"P","mainPrograms":[{"id":"p1","name":"Eins","track":"one.mp3",)"
                      R"("segments":[{"name":"A","start":1.0}]},{"id":"p2","name":"Zwei","track":"two.mp3",)"
                      R"("eightCountAnchors":[0.5,4.25]}],"activeProgramId":"p2"},{"id":"q","name":"Q"}])");
    // Besides quotes, backslashes, control characters and text beyond ASCII, the ids order
    // differently by different rules: as text "10" comes before "9", as numbers after it.
    QTest::newRow("names that need escaping")
        << QByteArray("[{\"id\":\"z\\\"1\",\"name\":\"Quote \\\" slash \\\\ / tab \\t line \\n bell \\u0007 \\u2028 </b> "
                      "\xC3\xBC \xF0\x9F\x8E\xB5\"},{\"id\":\"\xC3\x84\",\"name\":\"Umlaut\"},{\"id\":\"B\",\"name\":\"upper\"},"
                      "{\"id\":\"10\",\"name\":\"ten\"},{\"id\":\"9\",\"name\":\"nine\"}]");
    // Covers whole numbers in floating-point form, very small and very large values that may be
    // written with an exponent, and a fraction that binary floating point holds exactly. The
    // second team has no name.
    QTest::newRow("numbers") << QByteArray(
        R"([{"id":"n","name":"N","teamModified":12.0,"seasonEpoch":1e-7,"volMain":12.0,"eightCountAnchors":[12.0,1e-7],)"
        R"("segments":[{"name":"C","start":1e-7,"end":12.0,"modifiedAt":1e21}]},{"id":"m","seasonEpoch":123456789.125}])");
  }
  void teamTextsKeepTheDocumentsBytes() {
    QFETCH(QByteArray, library);
    TenvaroDesktopPageState host;
    // Replaces the machine's network interfaces with one fixed address, so the result does not
    // depend on where the test runs.
    host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    std::vector<TvnTeamPtr> teams;
    for (const auto &entry : tvn::Json::parse(library.toStdString())) teams.push_back(TvnTeam::fromJson(entry));
    // An empty library has no first team to select, and front() on an empty vector is undefined,
    // so that row passes no current id.
    TvnTestAccess::setTeams(*host.teams(), teams,
                            teams.empty() ? std::nullopt : std::optional<QString>(teams.front()->id));

    // Builds the expected texts from the records as they are at the time of the call, so it can be
    // run again after each edit. A failed check returns from this lambda alone: the test function
    // goes on, though the failure is recorded.
    auto sameBytesAsMadeAfresh = [&host] {
      tvn::Json list = tvn::Json::array();
      for (const auto &team : host.teams()->teams()) list.push_back(team->toJson());
      const QByteArray teamsText = tvn::jsonToBytes(list);
      const QByteArray fingerprint =
          tvn::jsonToBytes(tvn::Json(TvnTeamLibrary::teamsFingerprintFromJson(list).toStdString()));

      const QByteArray document = tvn::test::waitFor(host.server()->nativeStateDocument(QString())).joined();
      const QByteArray start = "{\"teams\":" + teamsText + ",";
      QVERIFY2(document.startsWith(start), document.left(300).constData());
      // The search starts behind the teams text, so the same characters inside a team cannot
      // satisfy it. Since that start already includes the comma after the teams, at least one
      // other key has to stand between the teams and the fingerprint.
      QVERIFY(document.indexOf(",\"teamsFingerprint\":" + fingerprint + ",", start.size()) > 0);

      tvn::test::waitFor(host.store()->saveLocalState());
      // mid(1) drops the opening brace of the remaining state so that it can follow the teams:
      // {"a":1} becomes {"teams":[],"a":1} for an empty list. This needs at least one key in the
      // remaining state.
      const QByteArray compact =
          "{\"teams\":" + teamsText + "," + tvn::jsonToBytes(host.store()->localStatePayloadWithoutTeams()).mid(1);
      QFile saved(tvn::paths::localConfigFile());
      QVERIFY(saved.open(QIODevice::ReadOnly));
      // The file is the preference copy's document in another layout: parsing the compact text and
      // writing it with an indent of 2 must give the file's exact bytes.
      QCOMPARE(saved.readAll(), tvn::jsonToBytesIndented(*tvn::parseJson(QByteArrayView(compact)), 2));
      const auto copy = TvnPreferenceStore::instance().getString(QStringLiteral("tvn_local_player_state"));
      QCOMPARE(copy.value_or(QString()).toUtf8(), compact);
    };
    sameBytesAsMadeAfresh();
    if (teams.empty()) return;

    const TvnTeamPtr current = host.teams()->currentTeam();
    // The new name carries quotes, so the edited record's text also needs fresh escaping. Waiting
    // for the store to be idle keeps a save set off by the edit from overlapping the comparison.
    host.flows()->replaceCurrentTeam(current->copyWith({.name = QStringLiteral("Renamed \"%1\"").arg(current->name)}));
    tvn::test::waitFor(host.store()->localSaveIdle());
    sameBytesAsMadeAfresh();
    if (teams.size() < 2) return;
    host.flows()->reorderTeams(0, int(teams.size()) - 1);
    // teams is still the list as first loaded, so this removes the library's second team by id,
    // wherever the reorder put it. The renamed team was the first one and stays in the last
    // comparison.
    host.teams()->removeTeam(teams[1]->id);
    tvn::test::waitFor(host.store()->localSaveIdle());
    sameBytesAsMadeAfresh();
  }

  // Each main operation, with every room watched: a property that moved
  // without its signal would leave a screen showing the old value.
  void everyChangeIsAnnounced_data() {
    // The operation picks a branch in the test. mustChange names properties as Class.property that
    // have to move, which proves that the operation took effect; one that did nothing would leave
    // no stale property either.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("mustChange");
    QTest::newRow("select a team whose main volume is 0")
        << "select" << QStringList{"TvnPlaybackEngine.showNoOutputOverlay", "TvnTeamLibrary.currentTeamId"};
    QTest::newRow("apply a document with volumes, playing flags and remotes")
        << "apply" << QStringList{"TvnPlaybackEngine.volMain", "TvnPlaybackEngine.mainPlaying",
                                   "TvnHostServer.remoteOnlineCount",
                                   "TvnHostBoot.teamStatusText"};
    QTest::newRow("power dialog opened by a remote")
        << "power" << QStringList{"TvnPowerControl.powerDialogOpen", "TvnPowerControl.powerDialogSource"};
    QTest::newRow("play and pause") << "play" << QStringList{"TvnPlaybackEngine.mainPositionSeconds"};
    QTest::newRow("server start") << "start" << QStringList{"TvnHostServer.serverRunning"};
    QTest::newRow("server stop") << "stop" << QStringList{"TvnHostServer.serverRunning"};
    QTest::newRow("notice") << "notice" << QStringList{"TvnHostLog.noticeText", "TvnHostLog.logLines"};
    QTest::newRow("cut list from the Stage Player, cut studio")
        << "screens" << QStringList{"TvnHostScreens.hostPanel", "TvnHostScreens.cutsOpenedFromStagePlayer",
                                    "TvnHostScreens.hostDeckSplitMode"};
    QTest::newRow("boot") << "boot" << QStringList{"TvnHostBoot.bootComplete", "TvnHostServer.serverRunning"};
    QTest::newRow("package export and import")
        << "packages" << QStringList{"TvnTeamLibrary.teamCount", "TvnHostBoot.teamStatusText"};
    QTest::newRow("cut reorder mode and capture")
        << "cuts" << QStringList{"TvnCutStudio.segmentReorderMode", "TvnPlaybackEngine.cutCaptureActive"};
    QTest::newRow("count-master repeat, an armed extra track, a special folder, the fade, the folded section")
        << "sources" << QStringList{"TvnPlaybackEngine.cmRepeat", "TvnPlaybackEngine.activeExtraTrackId",
                                    "TvnPlaybackEngine.activeOverlay", "TvnPlaybackEngine.settingValues",
                                    "TvnSettingsModel.extraTrackFadeOutSeconds", "TvnPlaybackEngine.volSally",
                                    "TvnSettingsModel.extraTracksExpanded"};
    QTest::newRow("control center settings and a special folder")
        << "control center" << QStringList{"TvnSettingsModel.startupIntroEnabled", "TvnPlaybackEngine.settingValues",
                                           "TvnSettingsModel.analyzerDelayMs", "TvnControlCenterHost.specialSallyFolder"};
    QTest::newRow("new season with its archive")
        << "season" << QStringList{"TvnTeamLibrary.seasonArchiveCount", "TvnHostLog.noticeText"};
  }
  void everyChangeIsAnnounced() {
    QFETCH(QString, operation);
    QFETCH(QStringList, mustChange);
    TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), false);
    // Only team a's track gets a file. It also serves as the extra track in the "sources"
    // operation.
    tvn::test::host::writeFile(tvn::paths::localLibraryRoot() + "/a.mp3");
    TenvaroDesktopPageState host;
    host.initState();
    host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"a","name":"A","track":"a.mp3","volMain":80})"),
                             team(R"({"id":"b","name":"B","track":"b.mp3","volMain":0,"volCm":100})")},
                            "a");
    TvnTestAccess::setBootComplete(*host.boot(), true);
    // The server has to be running before the audit begins, so that stopping it is the change
    // being watched.
    if (operation == "stop") {
      host.server()->setLocalStateLoaded(true);
      tvn::test::waitFor(host.server()->startServer());
    }

    QByteArray package;  // of both teams, imported back when only one is left
    if (operation == "packages") {
      package = tvn::test::waitFor(host.packages()->buildTeamPackage(std::nullopt)).bytes;
      // Leaves one team while the package holds both, so importing it has to raise the team count.
      host.teams()->removeTeam("b");
    }
    // Built after the preparation above, so that the changes watched are those of the operation
    // itself.
    tvn::test::NotifyAudit audit(everyRoom(host));
    if (operation == "select") {
      host.flows()->selectTeam("b");
    } else if (operation == "apply") {
      // The id "zz" belongs to neither team. The volume and the playing flag must arrive all the
      // same, as the row's expected properties show.
      host.flows()->applyStateData(
          tvn::Json::parse(
              R"({"currentId":"zz","volMain":5,"volCm":6,"isPlaying":true,"remoteOnlineCount":3,"powerDialogOpen":true})"),
          "Server");
    } else if (operation == "play") {
      tvn::test::waitFor(host.playback()->playMain());
      // The fake player moves its position only when told to, so this report is what changes
      // mainPositionSeconds.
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
    } else if (operation == "cuts") {
      host.cuts()->addCurrentSegment();
      host.cuts()->addCurrentSegment();
      host.cuts()->toggleSegmentReorderMode();
      tvn::test::waitFor(host.cuts()->startCutCapture());
    } else if (operation == "power") {
      host.server()->power()->applyPowerDialogAction("open", tvn::Json::parse(R"({"cname":"Anna"})"), true);
    } else if (operation == "notice") {
      host.log()->showShortcutNotice("Hallo");
      host.log()->appendLog("Hallo");
    } else if (operation == "sources") {
      host.playback()->setCmRepeat("3");
      // The special mode has to be open before the volume is set: the call below names no source,
      // yet the row expects 20 to arrive in volSally.
      tvn::test::waitFor(host.playback()->openHostSpecialMode("sally"));
      host.playback()->setHostSpecialVolume(20);
      tvn::test::waitFor(host.playback()->resetExtraTrack(TvnExtraTrack{"x", "Walk-on", "a.mp3"}));
      host.playback()->setExtraTrackFadeOutSeconds(5);
      host.playback()->setExtraTracksExpanded(false);
    } else if (operation == "control center") {
      // The edits go in through the control center's settings, and the row expects them to show in
      // the playback engine's settingValues too.
      host.controlCenter()->shownSettings()->edit("startupIntroEnabled", false);
      host.controlCenter()->shownSettings()->edit("analyzerDelayMs", 120);
      host.playback()->setSpecialFolder("sally", m_root->path());
    } else if (operation == "packages") {
      const QByteArray home = qgetenv("HOME");
      // Points the home folder into the test's own folder for the export and puts the old value
      // back before the import.
      qputenv("HOME", QFile::encodeName(m_root->path() + "/home"));
      tvn::test::waitFor(host.packages()->exportTeamZip());
      qputenv("HOME", home);
      tvn::test::waitFor(host.packages()->importTeamZipBytes(package, "Test", false));
    } else if (operation == "season") {
      tvn::test::waitFor(host.flows()->seasonFlows()->archiveAndResetSeason(host.teams()->teamById(QStringLiteral("a")), true,
                                                             "Saison 2026/2027", 1234.5, QStringLiteral("Alt")));
    } else if (operation == "boot") {
      // Boot needs a host of its own, since the one above is already marked as booted and
      // bootComplete could not change there. The audit is attached before initState, so the whole
      // start is watched, and the branch returns early because the outer audit saw none of it.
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
    for (const QString &name : mustChange)
      QVERIFY2(audit.changedProperties().contains(name),
               qPrintable(name + " not among " + audit.changedProperties().join(", ")));
    // mustChange is a lower limit: other properties may move as well, but in every watched room
    // each one that moved must have sent its signal.
    QCOMPARE(audit.staleProperties(), QStringList());
  }
};

// Lets a runner create the test without seeing the class, which is defined in this source file.
// The object has no parent, so the caller owns it.
QObject *makeRoomsTest() { return new RoomsTest; }
#include "tst_rooms.moc"
