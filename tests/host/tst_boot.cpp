// The boot of the host page with its steps, the desktop settings it reads,
// the runtime folder search, the host name, the Stage Player mode and the
// startup intro.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_files.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QFloat16>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;
using tvn::test::host::writeFile;

using Check = std::function<void(TenvaroDesktopPageState &)>;
Q_DECLARE_METATYPE(Check)

namespace {

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(Json::parse(json)); }

// Drops everything up to the first space of each log line, the part that changes from run to run,
// so that tests can compare the message alone. A line without a space comes out as an empty
// string.
QStringList logMessages(TenvaroDesktopPageState &host) {
  QStringList out;
  for (const QString &line : host.log()->logLines()) out << line.section(QLatin1Char(' '), 1);
  return out;
}

// Answers every confirmation with `answer` and keeps what was asked.
class FakeDialogs final : public TvnDialogService {
 public:
  // Read when confirm() runs, so a test sets it before the call that asks. Left at false, every
  // question counts as declined.
  bool answer = false;
  QList<TvnConfirmRequest> asked;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    asked << request;
    co_return answer;
  }
};

// Fetches a page from the server that runs in this same process. The wait spins the event loop,
// which lets that server answer on the same thread. After ten seconds it gives up and returns
// whatever has arrived, possibly nothing. Proxies are switched off so that a system setting cannot
// redirect the loopback request.
QByteArray getBody(const QString &url) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkReply *reply = manager.get(QNetworkRequest{QUrl(url)});
  QSignalSpy done(reply, &QNetworkReply::finished);
  if (!reply->isFinished()) done.wait(10000);
  const QByteArray body = reply->readAll();
  // The manager is the parent of the reply and lives until the end of the function, so deleting
  // the reply here, before the manager goes, frees it exactly once.
  delete reply;
  return body;
}

}  // namespace

// Tests of two kinds share this fixture. Some build a bare page state and run one step of the boot
// with waitFor; others take bootingHost(), call startBoot() and poll until bootComplete(). Before
// each test, and each data row, init() makes a new isolated folder and puts the dialogs and the
// machine name under the test's control; cleanup() hands both back. Files and preferences the boot
// is to read have to be in place before startBoot().
class BootTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // Shared with the dialog service, so a test can change the answer or read the questions while
  // the host is using the same object.
  std::shared_ptr<FakeDialogs> m_dialogs;

  // A host that boots on loopback at a free port, with no runtime folder.
  std::unique_ptr<TenvaroDesktopPageState> bootingHost(quint16 port = 0) {
    // Prepares the host but does not boot it; the caller does that once its files are written.
    // Port 0 lets the system choose a free port, while a test that needs a certain port passes its
    // number.
    auto host = std::make_unique<TenvaroDesktopPageState>();
    TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, port);
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    TvnTestAccess::setRuntimeSearchDirs(*host->boot(), m_root->filePath("w"), m_root->filePath("e/bin"));
    host->initState();
    return host;
  }

  // The team list is pasted in as it stands, so the caller may pass any text. The current id is
  // null, which means the file itself selects no team.
  void writeConfig(const QString &path, const QByteArray &teamsJson) {
    writeFile(path, "{\"teams\":" + teamsJson + ",\"currentId\":null}");
  }

 private slots:
  void init() {
    // Held for the whole test because the temporary folder is removed with this object. It comes
    // first, since the tests build their paths from it.
    m_root = tvn::test::host::isolatedHost();
    m_dialogs = std::make_shared<FakeDialogs>();
    TvnDialogService::setInstance(m_dialogs);
    // A fixed machine name keeps generated host names independent of the computer the tests run
    // on. Tests that look at the generated name set their own source.
    TvnHostServer::setMachineHostNameSource([] { return QStringLiteral("coach-laptop"); });
  }
  // Runs after a failed test as well, so neither the scripted dialogs nor the fixed name carry
  // over into the next one.
  void cleanup() {
    TvnDialogService::setInstance(nullptr);
    TvnHostServer::setMachineHostNameSource({});
  }

  void desktopSettings_data() {
    // Each row carries two functions: one fills the preference store before the host exists, the
    // other examines the host after the settings have been loaded. A new case needs only a row,
    // not a change to the test body.
    QTest::addColumn<std::function<void(TvnPreferenceStore &)>>("store");
    QTest::addColumn<Check>("check");
    using S = std::function<void(TvnPreferenceStore &)>;
    QTest::newRow("defaults") << S([](auto &) {}) << Check([](auto &h) {
      const auto &s = h.playback()->settings();
      QCOMPARE(s.value(tvn::settings::analyzerDelayMs), 0);
      QVERIFY(s.value(tvn::settings::startupIntroEnabled) && h.boot()->startupFullscreenEnabled() && s.value(tvn::settings::extraTracksExpanded));
      QVERIFY(!s.value(tvn::settings::startupViewStagePlayer) && !h.boot()->desktopAutostartEnabled() && !s.value(tvn::settings::stagePlayerForceMaxVolume));
      QCOMPARE(s.value(tvn::settings::startupIntroVolume), 45);
      QCOMPARE(s.value(tvn::settings::extraTrackFadeOutSeconds), 3);
      QCOMPARE(s.value(tvn::settings::extraTrackPlayedThresholdPercent), 50);
      QCOMPARE(s.value(tvn::settings::extraTrackPlayedVisibleMinutes), 20);
      QVERIFY(h.teams()->seasonArchives().empty());
      QCOMPARE(h.peerSync()->fields().stageLinkStatus, QStringLiteral("Nicht verbunden"));
    });
    // Values out of range are corrected, not refused: 5000 ms comes down to 2000, a fade of 0 s
    // goes up to 1 and a volume of -4 up to 0. The threshold of 33 moves to 35, the nearest
    // multiple of five. The 99 minutes end at 20, which is also the default in the first row, so
    // this row cannot tell a limit from a fallback.
    QTest::newRow("clamped and rounded") << S([](auto &p) {
      p.setInt("tvn_analyzer_delay_ms", 5000);
      p.setInt("tvn_extra_track_played_threshold_percent", 33);
      p.setInt("tvn_extra_track_fade_out_seconds", 0);
      p.setInt("tvn_extra_track_played_visible_minutes", 99);
      p.setInt("tvn_startup_intro_volume", -4);
    }) << Check([](auto &h) {
      QCOMPARE(h.playback()->settings().value(tvn::settings::analyzerDelayMs), 2000);
      QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), 35);
      QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackFadeOutSeconds), 1);
      QCOMPARE(h.playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 20);
      QCOMPARE(h.playback()->settings().value(tvn::settings::startupIntroVolume), 0);
    });
    QTest::newRow("texts trimmed") << S([](auto &p) {
      p.setString("tvn_startup_view", " stage_player ");
      p.setString("tvn_special_sally_folder", "  /music/sally ");
      p.setString("tvn_audio_output_device", " USB ");
      p.setBool("tvn_startup_intro_enabled", false);
    }) << Check([](auto &h) {
      QVERIFY(h.playback()->settings().value(tvn::settings::startupViewStagePlayer));
      QCOMPARE(h.playback()->settings().value(tvn::settings::specialSallyFolder), QStringLiteral("/music/sally"));
      QCOMPARE(h.playback()->settings().value(tvn::settings::audioOutputDevice), QStringLiteral("USB"));
      QVERIFY(!h.playback()->settings().value(tvn::settings::startupIntroEnabled));
    });
    // Entries are trimmed before they are compared, blank ones are dropped and equal ones fall
    // together: the four server ids leave two, since " tvn-a " and "tvn-a" are the same. The
    // stored peer address is expected to be gone from the preferences after the load.
    QTest::newRow("id lists") << S([](auto &p) {
      p.setStringList("tvn_vozad_idod_auto_connect_server_ids_v1", {" tvn-a ", "", "tvn-a", "tvn-b"});
      p.setStringList("tvn_remote_standalone_team_ids", {" t1", "  "});
      p.setString("tvn_vozad_idod_peer", "http://10.0.0.9:8000");
    }) << Check([](auto &h) {
      QCOMPARE(h.peerSync()->fields().stageLinkAutoConnectServerIds, (QSet<QString>{"tvn-a", "tvn-b"}));
      QCOMPARE(h.peerSync()->fields().stageLinkSelectedTeamIds, QSet<QString>{"t1"});
      QVERIFY(!TvnPreferenceStore::instance().contains("tvn_vozad_idod_peer"));
    });
    // An index that does not parse must not stop the load: the archive list stays empty and the
    // log says why. Only the start of the message is compared, as the reason behind it varies.
    QTest::newRow("broken archive index") << S([](auto &p) { p.setString("tvn_season_archives", "[{"); })
                                          << Check([](auto &h) {
                                               QVERIFY(h.teams()->seasonArchives().empty());
                                               QVERIFY(logMessages(h).last().startsWith(
                                                   "Saisonarchiv-Index konnte nicht gelesen werden: "));
                                             });
  }
  void desktopSettings() {
    QFETCH(std::function<void(TvnPreferenceStore &)>, store);
    QFETCH(Check, check);
    // The preferences are written before the host is created, so the host cannot have seen other
    // values first. Only the settings step runs here, without the rest of the boot.
    store(TvnPreferenceStore::instance());
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadDesktopSettings());
    check(host);
    // Name and peer id are made once and kept.
    QVERIFY(host.server()->fields().hostNameLoaded);
    // Holds for every row: whatever the other settings were, the name in use is also the one in
    // the store, so the next start finds it again.
    QCOMPARE(TvnPreferenceStore::instance().getString("tvn_host_name"), std::optional<QString>(host.server()->hostName()));
    QVERIFY(host.peerSync()->stageLinkServerId().startsWith("tvn-"));
  }

  // The first folder of the nine that holds templates/index.html wins, named
  // exactly as it was tried.
  void runtimeFolderSearch_data() {
    QTest::addColumn<QStringList>("present");
    // Relative to the test folder, and empty when nothing should be found. The ".." parts are kept
    // in the expected text: from w/a/b/c three steps up lead to w, yet the result has to read
    // w/a/b/c/../../../tenvaro_runtime, not the shortened path.
    QTest::addColumn<QString>("found");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("working folder first") << QStringList{"w/a/b/tenvaro_runtime", "w/a/b/c/tenvaro_runtime"}
                                          << "w/a/b/c/tenvaro_runtime";
    QTest::newRow("three up from working") << QStringList{"w/tenvaro_runtime"} << "w/a/b/c/../../../tenvaro_runtime";
    // Here the folder beside the program is the nearer one, but a hit three levels above the
    // working folder still wins: the places around the working folder are all tried before those
    // around the program.
    QTest::newRow("working folder before the program") << QStringList{"x/e1/e2/e3/bin/tenvaro_runtime", "w/tenvaro_runtime"}
                                                       << "w/a/b/c/../../../tenvaro_runtime";
    QTest::newRow("beside the program") << QStringList{"x/e1/e2/e3/bin/tenvaro_runtime"} << "x/e1/e2/e3/bin/tenvaro_runtime";
    // Four steps up from x/e1/e2/e3/bin pass e3, e2 and e1 and end in x, the farthest place the
    // rows expect a hit from the program's side.
    QTest::newRow("four up from the program") << QStringList{"x/tenvaro_runtime"} << "x/e1/e2/e3/bin/../../../../tenvaro_runtime";
  }
  void runtimeFolderSearch() {
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    for (const QString &dir : present) writeFile(m_root->filePath(dir + "/templates/index.html"), "<html></html>");
    // Both starting folders have to exist even in rows that put nothing there, because the file
    // system resolves a path through ".." only when the folders before it are real.
    QVERIFY(QDir().mkpath(m_root->filePath("w/a/b/c")) && QDir().mkpath(m_root->filePath("x/e1/e2/e3/bin")));
    TenvaroDesktopPageState host;
    TvnTestAccess::setRuntimeSearchDirs(*host.boot(), m_root->path() + "/w/a/b/c", m_root->path() + "/x/e1/e2/e3/bin");
    const auto result = tvn::test::waitFor(host.boot()->findRuntimeDir());
    const QString expected = found.isEmpty() ? QString() : m_root->path() + "/" + found;
    QCOMPARE(result.value_or(QString()), expected);
    // The same search again, this time through the boot step that logs its outcome. Finding
    // nothing is a normal result with its own message, not an error.
    tvn::test::waitFor(host.boot()->autoDetect());
    QCOMPARE(logMessages(host).last(),
             found.isEmpty() ? QStringLiteral("Keine externe Web-Runtime gefunden; integrierte Web-Assets werden verwendet.")
                             : "Runtime erkannt: " + expected);
  }

  // Generated names: "Tenvaro-", the machine's name cleaned to letters, digits
  // and single hyphens ("Mac" when nothing is left), "-", and four characters
  // of the time in milliseconds written in base 36 (capitals): its fourth to
  // seventh, padded on the left with "0" when the text is short.
  void generatedHostNames_data() {
    QTest::addColumn<qint64>("epochMs");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("name");
    // The time reads MITVFG57 in base 36; without its first three characters and the last one,
    // VFG5 remains. The apostrophe, the spaces and the dot of the machine name each turn into a
    // hyphen.
    QTest::newRow("now: MITVFG57") << qint64(1'765'000'000'123) << "Coach's MacBook Pro.local"
                                   << "Tenvaro-Coach-s-MacBook-Pro-local-VFG5";
    QTest::newRow("only symbols") << qint64(1'765'000'000'123) << "'..'" << "Tenvaro-Mac-VFG5";
    QTest::newRow("hyphens at the ends") << qint64(1'765'000'000'123) << " -halle 3- " << "Tenvaro-halle-3-VFG5";
    // The text has only five characters, so just the fourth and fifth exist. These two, ZZ, are
    // filled up on the left to 00ZZ, which keeps the ending at four characters.
    QTest::newRow("short: ZZZZZ") << qint64(60'466'175) << "pc" << "Tenvaro-pc-00ZZ";
    QTest::newRow("long: 123456789A") << qint64(107'446'288'850'830) << "pc" << "Tenvaro-pc-4567";
  }
  void generatedHostNames() {
    QFETCH(qint64, epochMs);
    QFETCH(QString, machine);
    QFETCH(QString, name);
    // The manual clock takes microseconds while the column holds milliseconds, hence the factor of
    // 1000.
    TvnClock::setInstance(std::make_shared<TvnManualClock>(epochMs * 1000));
    TvnHostServer::setMachineHostNameSource([machine] { return machine; });
    QCOMPARE(TvnHostServer::generateDefaultHostName(), name);
    TvnClock::setInstance(nullptr);
  }

  // A name of an older installation is taken over, except the plain default.
  void hostNameOfAnOlderInstallation() {
    TvnClock::setInstance(std::make_shared<TvnManualClock>(1'765'000'000'123'000LL));
    TvnHostServer::setMachineHostNameSource([] { return QStringLiteral("'..'"); });
    TvnPreferenceStore &store = TvnPreferenceStore::instance();
    store.setString("tvn_local_player_state", R"({"hostName":"Tenvaro"})");
    // The old document holds only the plain default, so a name is generated instead. The machine
    // name consists of symbols alone and therefore gives "Mac".
    QCOMPARE(tvn::test::waitFor(TvnHostServer::loadOrCreateHostName(store)), QStringLiteral("Tenvaro-Mac-VFG5"));
    // The call above has stored the generated name, and a stored name wins over the old document.
    // Without this removal the next call would return it and never look at " Halle 3 ".
    store.remove("tvn_host_name");
    store.setString("tvn_local_player_state", R"({"hostName":" Halle 3 "})");
    QCOMPARE(tvn::test::waitFor(TvnHostServer::loadOrCreateHostName(store)), QStringLiteral("Halle 3"));
    store.setString("tvn_local_player_state", "{broken");
    // The broken document does no harm here because the name taken over by the call before is
    // already stored.
    QCOMPARE(tvn::test::waitFor(TvnHostServer::loadOrCreateHostName(store)), QStringLiteral("Halle 3"));  // stored
    TvnClock::setInstance(nullptr);
  }

  void renameTheHost() {
    // With no server running, a rename still trims the name and stores it, but writes nothing to
    // the log.
    TenvaroDesktopPageState stopped;
    tvn::test::waitFor(stopped.server()->setHostName("  Blaue Matte "));
    QCOMPARE(stopped.server()->hostName(), QStringLiteral("Blaue Matte"));
    QCOMPARE(TvnPreferenceStore::instance().getString("tvn_host_name"), std::optional<QString>("Blaue Matte"));
    QVERIFY(stopped.log()->logLines().isEmpty());

    auto host = bootingHost();
    host->server()->setLocalStateLoaded(true);
    tvn::test::waitFor(host->server()->startServer());
    // Counted after the start, which may log lines of its own, so that the comparison below sees
    // only what the rename adds.
    const int lines = host->log()->logLines().size();
    tvn::test::waitFor(host->server()->setHostName("Tenvaro"));  // the name in use: nothing
    QCOMPARE(host->log()->logLines().size(), lines);
    tvn::test::waitFor(host->server()->setHostName("Rote Matte"));
    QCOMPARE(logMessages(*host).last(), QStringLiteral("Gerätename gespeichert: Rote Matte"));
    QTRY_VERIFY(QFile::exists(tvn::paths::localConfigFile()));  // the route saved the document
  }

  // Fresh folders, player mode: the boot steps in order, then the state on the port.
  // The boot reads the local file one team at a time, the records made on
  // the worker: what it hands on equals what decoding the whole file gives,
  // the document, the records and their texts, and the verdict on its teams.
  // Texts it does not take apart cleanly go to the decoder whole.
  void theBootReadsTheFileAsTheDecoderDoes_data() {
    QTest::addColumn<QByteArray>("text");
    // True when the reader handed the teams over as finished records, false when it left the list
    // inside the document. Rows whose text is no JSON object end before this column is looked at.
    QTest::addColumn<bool>("inParts");
    // Numbers such as 1e-7, -0 and 1718000000.5 would show up in the compared texts if the two
    // ways of reading treated them differently.
    const QByteArray two = R"([{"id":"a","name":"Alpha","teamModified":12.0,"segments":[{"name":"C","start":1e-7}]},)"
                           R"({"id":"b","seasonEpoch":1718000000.5,"volMain":-0}])";
    QTest::newRow("two teams, indented") << tvn::jsonToBytesIndented(
        Json::parse(("{\"teams\":" + two + ",\"currentId\":\"b\",\"volCm\":40}").toStdString()), 2) << true;
    QTest::newRow("no teams") << QByteArray(R"({"teams":[],"currentId":null})") << true;
    // None of the four entries is an object, so the list of records comes out present but empty,
    // which is not the same as having no list.
    QTest::newRow("entries that are no teams") << QByteArray(R"({"teams":[1,"x",null,[]],"volMain":3})") << true;
    QTest::newRow("only entries without anything") << QByteArray(R"({"teams":[{"id":"q"},{}]})") << true;
    QTest::newRow("a team named by cuts only") << QByteArray(R"({"teams":[{"id":"q","segments":[{}]}]})") << true;
    QTest::newRow("repeated keys") << QByteArray(R"({"volMain":1,"teams":[{"id":"a","name":"A","name":"B"}],"volMain":2})")
                                   << true;
    // The escape stands for the letter a, so the key is "teams" once decoded. Comparing the raw
    // bytes of the key would miss the list.
    QTest::newRow("an escaped key") << QByteArray(R"({"te\u0061ms":[{"id":"e","name":"E"}]})") << true;
    QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF{\"teams\":[{\"id\":\"m\",\"name\":\"M\"}]}") << true;
    // A hundred teams of forty cuts make 4000 cuts, enough to show up mistakes at the seams
    // between teams. The quotation marks in the names have to survive being escaped and read
    // again.
    QTest::newRow("a hundred teams") << [] {
      Json list = Json::array();
      for (int t = 0; t < 100; ++t) {
        Json cuts = Json::array();
        for (int c = 0; c < 40; ++c)
          cuts.push_back({{"name", "Cut " + std::to_string(c)}, {"start", c * 3.75}, {"syncId", "s" + std::to_string(c)}});
        list.push_back({{"id", "t" + std::to_string(t)}, {"name", "Team \"" + std::to_string(t) + "\""}, {"segments", cuts}});
      }
      return tvn::jsonToBytesIndented(Json{{"teams", list}, {"currentId", "t7"}}, 2);
    }() << true;
    QTest::newRow("two lists") << QByteArray(R"({"teams":[{"id":"a","name":"A"}],"teams":[{"id":"b","name":"B"}]})")
                               << false;
    QTest::newRow("a list that is no array") << QByteArray(R"({"teams":{"id":"a"},"volMain":5})") << false;
    QTest::newRow("no list at all") << QByteArray(R"({"volMain":5})") << false;
    QTest::newRow("an empty object") << QByteArray("{}") << false;
    // With id, name and k0 to k79 the team has 82 keys, and the file is then decoded whole. The
    // row does not show at which count this begins.
    QTest::newRow("a team of very many keys") << [] {
      QByteArray text = R"({"teams":[{"id":"w","name":"W")";
      for (int k = 0; k < 80; ++k) text += ",\"k" + QByteArray::number(k) + "\":" + QByteArray::number(k);
      return text + "}]}";
    }() << false;
    QTest::newRow("no object") << QByteArray(R"([{"teams":[]}])") << false;
    QTest::newRow("cut off") << QByteArray(R"({"teams":[{"id":"a")") << false;
    // The outer object, the list and the team are three levels, so 254 brackets make 257. The next
    // row has 253 and reaches 256, the deepest that is still taken apart; the pair pins the bound
    // from both sides.
    QTest::newRow("nested too deep in a team")
        << "{\"teams\":[{\"id\":\"a\",\"x\":" + QByteArray(254, '[') + QByteArray(254, ']') + "}]}" << false;
    QTest::newRow("nested to the bound in a team")
        << "{\"teams\":[{\"id\":\"a\",\"x\":" + QByteArray(253, '[') + QByteArray(253, ']') + "}]}" << true;
  }
  void theBootReadsTheFileAsTheDecoderDoes() {
    QFETCH(QByteArray, text);
    QFETCH(bool, inParts);
    // The plain decoder is the reference: everything the faster reader returns is compared with
    // what can be worked out from this result.
    const auto whole = tvn::parseJson(QByteArrayView(text));
    const auto read = tvnReadLocalStateText(QByteArrayView(text));
    QCOMPARE(read.has_value(), whole && whole->is_object());
    // Both readers have refused the text or found no object in it, so there is nothing left to
    // compare.
    if (!read) return;
    QCOMPARE(read->usableTeams, tvnLocalStateHasUsableTeams(&*whole));
    QCOMPARE(read->teams.has_value(), inParts);
    Json rest = *whole;
    if (read->teams) {
      std::vector<TvnTeamPtr> expected;
      for (const auto &entry : (*whole)["teams"])
        if (entry.is_object()) expected.push_back(TvnTeam::fromJson(entry));
      QCOMPARE(read->teams->size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE((*read->teams)[i]->texts().json, expected[i]->texts().json);
        QCOMPARE((*read->teams)[i]->texts().fingerprintPiece, expected[i]->texts().fingerprintPiece);
      }
      // Teams handed over as records are no longer in the document, so the key is taken out of the
      // reference as well. In the other case the document must still hold the list.
      rest.erase("teams");
    }
    QCOMPARE(tvn::jsonToBytes(read->document), tvn::jsonToBytes(rest));
  }

  // The boot begins reading the local file before it searches the runtime
  // and starts the server; the load takes what was read only while the file
  // at the path is the one that was read: same file, size and time.
  void theLoadTakesWhatWasReadAheadOnlyFromTheSameFile() {
    const QString config = tvn::paths::localConfigFile();
    auto readAheadThen = [&](const std::function<void()> &change) {
      writeConfig(config, R"([{"id":"a","name":"First"}])");
      TenvaroDesktopPageState host;
      host.store()->readAhead();
      // The reading runs on the global thread pool. Waiting for it ensures that the old contents
      // have been read before change() touches the file; otherwise the result would depend on
      // which came first.
      QThreadPool::globalInstance()->waitForDone();
      change();
      const auto load = tvn::test::waitFor(host.store()->loadLocalStateFromDiskWithRestore());
      // Anything other than exactly one loaded team gives an empty name, which is what the case
      // with the removed file expects.
      return load && load->teams && load->teams->size() == 1 ? load->teams->front()->name : QString();
    };
    // The same bytes count written in place, its time put back: the read ahead
    // cannot tell, and is taken.
    auto sameStamp = [&] {
      struct stat before {};
      QVERIFY(::stat(QFile::encodeName(config).constData(), &before) == 0);
      QFile file(config);
      QVERIFY(file.open(QIODevice::ReadWrite));
      const QByteArray text = file.readAll();
      QVERIFY(file.seek(0));
      // "First" and "Other" both have five letters, so the size stays the same, and writing into
      // the open file keeps it the same file.
      file.write(QByteArray(text).replace("First", "Other"));
      file.close();
      const timespec times[2] = {before.st_atim, before.st_mtim};
      // Puts the access and modification times back to the nanosecond. The inode's change time
      // cannot be restored this way, so a load that also compared that one would read the file
      // again and fail this case.
      QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(config).constData(), times, 0) == 0);
    };
    QCOMPARE(readAheadThen(sameStamp), QStringLiteral("First"));
    QCOMPARE(readAheadThen([] {}), QStringLiteral("First"));
    // A save or an edit from outside: a new file, or another size or time.
    QCOMPARE(readAheadThen([&] { writeConfig(config, R"([{"id":"a","name":"Second"}])"); }), QStringLiteral("Second"));
    QCOMPARE(readAheadThen([&] { QVERIFY(QFile::remove(config)); }), QString());
  }

  void bootsToReady() {
    // With the intro on, the boot would stop and wait for it, and the list of steps below would
    // not match.
    TvnPreferenceStore::instance().setBool("tvn_startup_intro_enabled", false);
    auto host = bootingHost();
    writeConfig(tvn::paths::localConfigFile(), R"([{"id":"a","name":"Alpha"},{"id":"b","name":"Beta"}])");
    QList<QPair<QString, double>> steps;
    // Ends before the locals it writes to: the sender may signal once more while it is torn down.
    QObject listener;
    connect(host->boot(), &TvnHostBoot::bootChanged, &listener, [&] {
      // The signal may come several times for one step. Only a change of text adds an entry, so
      // the progress noted is the one seen when that text first appeared.
      if (steps.isEmpty() || steps.last().first != host->boot()->bootText()) steps.append({host->boot()->bootText(), host->boot()->bootProgress()});
    });
    host->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    QCOMPARE(steps, (QList<QPair<QString, double>>{{"Runtime wird gesucht...", 0.18},
                                                  {"Server wird gestartet...", 0.42},
                                                  {"Teamdaten werden geladen...", 0.74},
                                                  {"Tenvaro ist bereit", 1.0}}));
    QVERIFY(host->server()->fields().serverRunning);
    // The poll is either waiting for its next turn or under way, and the test may look at either
    // moment, so both count as running.
    QVERIFY(host->server()->serverPollScheduled() || host->server()->fields().serverPollInFlight);
    QVERIFY(!host->playback()->fields().competitionMode);
    // Asks over HTTP instead of looking into the host, which proves that the teams from the file
    // have reached what the server hands out.
    const Json state = Json::parse(getBody(host->server()->loopbackBase() + "/api/state").toStdString());
    QCOMPARE(state["teams"].size(), 2u);
    QCOMPARE(state["teams"][1]["name"], Json("Beta"));
    QCOMPARE(state["hostName"], Json(host->server()->hostName().toStdString()));
  }

  // The staging folder an import left when the program died is gone after
  // the next boot; everything else that only looks like one stays.
  void bootRemovesInterruptedImports() {
    TvnPreferenceStore::instance().setBool("tvn_startup_intro_enabled", false);
    const QString lib = tvn::paths::localLibraryRoot();
    // Holds nothing but a half-written part file, so the whole folder may go. The next folder
    // holds an .orig file, the song an import had moved aside, and has to stay with a message
    // telling where it is.
    writeFile(lib + "/.tvn-import-a1B2c3/0.part", "half a song");
    writeFile(lib + "/.tvn-import-x9Y8z7/1.orig", "the only copy of a replaced song");
    writeFile(lib + "/.tvn-import-file", "a file, not a folder");
    // Near misses follow: a name without the second hyphen, a matching folder deeper in the
    // library, and a link. Only real folders directly in the library root with the exact prefix
    // are cleaned up.
    writeFile(lib + "/.tvn-importer/song.mp3");
    writeFile(lib + "/teams/A/.tvn-import-deep/0.part");
    // If the clean-up followed the link, it would delete this song outside the library.
    const QString outside = writeFile(m_root->filePath("outside/song.mp3"));
    QVERIFY(QFile::link(m_root->filePath("outside"), lib + "/.tvn-import-link"));
    auto host = bootingHost();
    host->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);

    QVERIFY(!QFileInfo::exists(lib + "/.tvn-import-a1B2c3"));
    QVERIFY(logMessages(*host).contains("Abgebrochener Import aufgeräumt: .tvn-import-a1B2c3"));
    QVERIFY(QFileInfo::exists(lib + "/.tvn-import-x9Y8z7/1.orig"));
    QVERIFY(logMessages(*host).contains("Abgebrochener Import behält ersetzte Dateien: " + lib + "/.tvn-import-x9Y8z7"));
    // The check for the link follows it, so it passes only while both the link and the folder
    // behind it are there.
    for (const QString &kept : {lib + "/.tvn-import-file", lib + "/.tvn-importer/song.mp3",
                                lib + "/teams/A/.tvn-import-deep/0.part", outside, lib + "/.tvn-import-link"})
      QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
  }

  // What an archive write cut short by the end of the process left in the
  // archive folders goes at the next boot: the part file, libzip's temporary
  // files and an empty archive the index does not list. Archives the index
  // lists, complete ones and other files stay.
  void bootRemovesArchiveLeftovers() {
    TvnPreferenceStore::instance().setBool("tvn_startup_intro_enabled", false);
    const QString folder = tvn::paths::localDataDir() + "/season_archives/t1";
    // Empty like the one that is removed, but named in the index; that entry alone keeps it.
    const QString listed = writeFile(folder + "/Tenvaro_A_2024_20260101_100000.zip", "");
    Json entry = Json::object();
    entry["id"] = "t1_x";
    entry["teamId"] = "t1";
    entry["filePath"] = listed.toStdString();
    TvnPreferenceStore::instance().setString("tvn_season_archives", tvn::jsonToString(Json::array({entry})));
    const QStringList gone{"Tenvaro_A_2025_20260101_110000.zip", "Tenvaro_A_2025_20260101_110000.zip.part",
                           "Tenvaro_A_2025_20260101_110000.zip.part.Ab12Cd", "Tenvaro_A_2024_20250101_110000.zip.x1Y2z3"};
    // The bare .zip goes because it is empty and unlisted. The other three have content and are
    // recognised by the endings after .zip.
    writeFile(folder + "/" + gone[0], "");
    for (const QString &name : gone.mid(1)) writeFile(folder + "/" + name, "PK half an archive");
    // The unlisted .zip is not empty, and that is enough to keep it: its text is no real archive,
    // so the boot evidently does not judge by the contents.
    const QStringList stay{"Tenvaro_A_2023_20240101_110000.zip", "notes.txt"};
    for (const QString &name : stay) writeFile(folder + "/" + name, "PK a whole archive");
    auto host = bootingHost();
    host->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    for (const QString &name : gone) {
      QVERIFY2(!QFileInfo::exists(folder + "/" + name), qPrintable(name));
      QVERIFY(logMessages(*host).contains("Unvollständiges Saisonarchiv entfernt: " + folder + "/" + name));
    }
    for (const QString &name : stay) QVERIFY2(QFileInfo::exists(folder + "/" + name), qPrintable(name));
    QVERIFY(QFileInfo::exists(listed));
  }

  // A document that does not read (cut off, or nested deeper than any
  // document is read) is broken: the newest usable backup takes its place.
  void bootRestoresABrokenDocumentAndSurvivesATakenPort_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("cut off") << QByteArray("{\"teams\":[{\"id\":\"a\"");
    QTest::newRow("nested 100,000 deep")
        << "{\"teams\":[{\"id\":\"a\",\"name\":\"A\",\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}]}";
  }
  void bootRestoresABrokenDocumentAndSurvivesATakenPort() {
    QFETCH(QByteArray, document);
    TvnPreferenceStore::instance().setBool("tvn_startup_intro_enabled", false);
    // Keeps listening until the test ends, so the host is given a port it cannot bind.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    auto host = bootingHost(other.serverPort());
    const QString config = tvn::paths::localConfigFile();
    writeFile(config, document);
    writeConfig(config + ".bak1", R"([{"id":"r","name":"Restored"}])");
    host->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    QCOMPARE(host->teams()->teams().size(), 1u);
    QCOMPARE(host->teams()->teams()[0]->name, QStringLiteral("Restored"));
    // The unreadable document is not thrown away but kept under another name beside the restored
    // one.
    QVERIFY(!QDir(tvn::paths::localDataDir()).entryList({"studio_config.broken.*.json"}).isEmpty());
    QVERIFY(!host->server()->fields().serverRunning);
    QVERIFY(logMessages(*host).filter("Nativer Server konnte nicht gestartet werden: ").size() == 1);
    // The boot still completes without a server, but nothing may be polling one that never
    // started.
    QVERIFY(!host->server()->serverPollScheduled());
  }

  // Start view Stage Player: no intro, and the host opens in the Stage Player.
  void startViewStagePlayerSkipsTheIntro() {
    // The intro preference is left at its default, which is on, so it is the start view alone that
    // holds the intro back.
    TvnPreferenceStore::instance().setString("tvn_startup_view", "stage_player");
    auto host = bootingHost();
    host->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    QVERIFY(host->playback()->fields().competitionMode);
    QVERIFY(!host->playback()->fields().startupIntroStarted && !host->playback()->fields().startupIntroActive);
  }

  // The boot waits while the intro shows, played from the application's own
  // video copied into the data folder.
  void bootWaitsForTheIntro() {
    auto host = bootingHost();
    host->startBoot();
    QTRY_VERIFY(host->playback()->fields().startupIntroActive);
    const QString file = host->playback()->fields().startupIntroFile.value_or(QString());
    QCOMPARE(file, tvn::paths::localDataDir() + "/intro.mp4");
    // The size tells a copied video from an empty file left under the right name.
    QVERIFY(QFileInfo(file).size() > 1000);
    // The boot looks at the intro every 50 ms: a few of its looks, after which
    // a boot that did not wait would have gone on.
    QTest::qWait(200);
    QVERIFY(!host->boot()->bootComplete());
    QCOMPARE(host->boot()->bootText(), QStringLiteral("Tenvaro wird vorbereitet..."));
    host->playback()->finishStartupIntro();
    // The started flag stays set after the intro has ended, while the file is cleared. The last
    // check of this test relies on a later call not showing the intro again.
    QVERIFY(host->playback()->fields().startupIntroStarted && !host->playback()->fields().startupIntroFile);
    QVERIFY(fake(host->playback()->specialPlayer())->ops.contains("stop"));
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    // It never shows twice.
    tvn::test::waitFor(host->playback()->playStartupIntro());
    QVERIFY(!host->playback()->fields().startupIntroActive);
  }

  void introFromTheRuntimeFolder() {
    writeFile(m_root->filePath("w/tenvaro_runtime/templates/index.html"), "<html></html>");
    // Only the path matters here, so the contents need not be a video. No earlier step has
    // searched for the runtime, so playStartupIntro() has to find the folder itself.
    const QString video = writeFile(m_root->filePath("w/tenvaro_runtime/static/media/intro.mp4"), "not really a video");
    TenvaroDesktopPageState host;
    TvnTestAccess::setRuntimeSearchDirs(*host.boot(), m_root->filePath("w"), m_root->filePath("e"));
    tvn::test::waitFor(host.playback()->playStartupIntro());
    QCOMPARE(host.playback()->fields().startupIntroFile, std::optional<QString>(m_root->filePath("w/tenvaro_runtime") + "/static/media/intro.mp4"));
    QVERIFY(QFile::exists(video));
  }

  void enterAndLeaveTheStagePlayer() {
    TenvaroDesktopPageState host;
    host.initState();
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A","volMain":40})")}, "a");
    TvnTestAccess::playback(*host.playback()).volMain = 40;
    // A start mark without an end means a cut is being recorded. Entering is then refused with a
    // notice, and works once the mark is cleared.
    TvnTestAccess::playback(*host.playback()).cutCaptureStart = 1s;
    host.playback()->enterCompetitionMode();
    QVERIFY(!host.playback()->fields().competitionMode);
    QCOMPARE(host.log()->noticeText(), QStringLiteral("Cut-Aufnahme zuerst beenden"));
    TvnTestAccess::playback(*host.playback()).cutCaptureStart.reset();
    host.playback()->enterCompetitionMode();
    QVERIFY(host.playback()->fields().competitionMode);

    // Music playing and "keep playing": mode and music stay.
    TvnTestAccess::playback(*host.playback()).mainPlaying = true;
    // False is the answer of the cancel button, which here means to go on playing.
    m_dialogs->answer = false;
    tvn::test::waitFor(host.playback()->handleCompetitionBack());
    QCOMPARE(m_dialogs->asked.last().cancelLabel, QStringLiteral("Weiter abspielen"));
    QVERIFY(host.playback()->fields().competitionMode && host.playback()->fields().mainPlaying);

    // Only an extra track plays: the quiet texts, and the extra track goes on.
    TvnTestAccess::playback(*host.playback()).mainPlaying = false;
    TvnTestAccess::playback(*host.playback()).extraTrackPlaying = true;
    m_dialogs->answer = true;
    // Emptied so that a pause noted earlier cannot be mistaken for one caused by leaving.
    fake(host.playback()->extraPlayer())->ops.clear();
    tvn::test::waitFor(host.playback()->confirmExitCompetitionMode());
    QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Stage Player verlassen?"));
    QCOMPARE(m_dialogs->asked.last().confirmLabel, QStringLiteral("Zurück zu Training"));
    QVERIFY(!host.playback()->fields().competitionMode);
    QVERIFY(host.playback()->fields().extraTrackPlaying);
    QVERIFY(!fake(host.playback()->extraPlayer())->ops.contains("pause"));
    // The stored volume of 40 percent becomes 0.4, and leaving sets it on the extra player as well
    // as on the main one.
    QCOMPARE(fake(host.playback()->mainPlayer())->volume, 0.4);
    QCOMPARE(fake(host.playback()->extraPlayer())->volume, 0.4);

    // Back is a no-op outside the mode.
    const int asked = m_dialogs->asked.size();
    tvn::test::waitFor(host.playback()->handleCompetitionBack());
    QCOMPARE(m_dialogs->asked.size(), asked);
  }

  // The cue plays from where the track is and always leaves it at 0.
  void cuePlaysAndRewinds() {
    TenvaroDesktopPageState host;
    host.initState();
    // The track has to exist on disk, as the last part of this test shows: with a missing file the
    // cue does not start.
    writeFile(tvn::paths::localLibraryRoot() + "/teams/A/main/song.mp3", QByteArray(4096, 'x'));
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A","track":"teams/A/main/song.mp3"})")}, "a");
    tvn::test::waitFor(host.playback()->startCompetitionCue());
    QVERIFY(!host.playback()->fields().competitionCueActive);  // only in the Stage Player
    TvnTestAccess::setCompetitionMode(*host.playback(), true);
    tvn::test::waitFor(host.playback()->startCompetitionCue());
    QVERIFY(host.playback()->fields().competitionCueActive);
    QVERIFY(host.playback()->fields().mainPlaying);
    fake(host.playback()->mainPlayer())->report(42s);
    // Forgets the seeks made while starting, so the last seek found below belongs to the end of
    // the cue. From the reported 42 s it has to go back to 0.
    fake(host.playback()->mainPlayer())->ops.clear();
    tvn::test::waitFor(host.playback()->endCompetitionCue());
    QVERIFY(!host.playback()->fields().competitionCueActive && !host.playback()->fields().mainPlaying);
    QCOMPARE(fake(host.playback()->mainPlayer())->ops.filter("seek").last(), QStringLiteral("seek 0"));

    // A cue whose play is refused clears its flag again.
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A","track":"teams/A/missing.mp3"})")}, "a");
    // The Stage Player mode is still on from above, so this time the missing file is what stops
    // the cue.
    tvn::test::waitFor(host.playback()->startCompetitionCue());
    QVERIFY(!host.playback()->fields().competitionCueActive);
  }
};

// Lets code outside this file create the test without seeing the class. The caller owns the
// returned object.
QObject *makeBootTest() { return new BootTest; }

#include "tst_boot.moc"
