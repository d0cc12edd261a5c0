// Teams from elsewhere: the package address made from a scanned or typed
// text, and an old installation's folder imported with its music.

#include "host_test_access.h"
#include "host_test_support.h"
#include "team_transfer.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using tvn::Json;
using tvn::test::host::writeFile;

namespace {

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so a
// comparison with non-empty bytes also proves that the file exists.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString lib() { return tvn::paths::localLibraryRoot(); }

// Drops the first blank-separated field of the last line and keeps the rest: "X Legacy-Import: 1
// Teams" becomes "Legacy-Import: 1 Teams". An empty log gives an empty string.
QString lastLog(TenvaroDesktopPageState &host) {
  const QStringList lines = host.log()->logLines();
  return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char(' '), 1);
}

// Names come in the order the host holds its teams, so comparing the list checks the order as
// well.
QStringList teamNames(TenvaroDesktopPageState &host) {
  QStringList names;
  for (const auto &team : host.teams()->teams()) names << team->name;
  return names;
}

}  // namespace

// Address cases run through a pure function, imports through a whole host working on files below
// m_root, and the download against a small HTTP server inside the test. Each import test writes
// its old folder, then builds its own host.
class TeamTransferTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Runs before every test function and every data row, so files written for one row are gone for
  // the next.
  void init() { m_root = tvn::test::host::isolatedHost(); }
  // The picker instance outlives a test function. Resetting it here also covers a test that a
  // failed QCOMPARE has left early.
  void cleanup() { TvnPickerService::setInstance(nullptr); }

  void normalizeSourceText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");  // "" for none
    const QString p = QStringLiteral("/api/team_package");
    // With neither scheme nor port in the text, http and port 8000 are filled in.
    QTest::newRow("bare host") << "192.168.178.101" << "http://192.168.178.101:8000" + p;
    QTest::newRow("host with port") << "192.168.178.101:9000" << "http://192.168.178.101:9000" + p;
    QTest::newRow("path replaced, query kept") << "http://10.0.0.5:8000/?remote=1" << "http://10.0.0.5:8000" + p + "?remote=1";
    // Both query entries have the same key, teamId. The whole query is compared, so keeping just
    // one value per key would fail here.
    QTest::newRow("sender payload keeps both ids")
        << R"({"type":"tenvaro-team-sender","version":1,"url":"http://10.0.0.5:8000/api/team_package?teamId=a&teamId=b","hostName":"Halle","teamCount":2})"
        << "http://10.0.0.5:8000" + p + "?teamId=a&teamId=b";
    // This row and the next tell null from empty: a null url falls through to target, an empty one
    // does not.
    QTest::newRow("url null, target used") << R"({"url":null,"target":"10.0.0.7"})" << "http://10.0.0.7:8000" + p;
    QTest::newRow("url blank: whole text, target ignored") << R"({"url":"","target":"10.0.0.7"})" << "";
    // The url is usable by itself; the receiver type is what rules the text out.
    QTest::newRow("receiver payload") << R"({"type":"tenvaro-team-receiver","url":"http://10.0.0.5:8000/"})" << "";
    QTest::newRow("inner blanks") << "  192.168. 178.101 " << "http://192.168.178.101:8000" + p;
    // Port 8000 is filled in for https too, not the scheme's usual 443.
    QTest::newRow("https keeps its scheme") << "https://10.0.0.9" << "https://10.0.0.9:8000" + p;
    QTest::newRow("fragment dropped") << "10.0.0.5:8000/x#frag" << "http://10.0.0.5:8000" + p;
    QTest::newRow("IPv6 literal") << "[fe80::1]:9000" << "http://[fe80::1]:9000" + p;
    QTest::newRow("http:// without a host") << "http://" << "";
    // The array holds a usable host, yet the result is none: the text is not searched for an
    // address inside arbitrary JSON.
    QTest::newRow("JSON array") << R"(["10.0.0.5"])" << "";
    QTest::newRow("empty") << "   " << "";
  }
  void normalizeSourceText() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    const std::optional<QUrl> uri = normalizeTeamPackageSourceUri(text);
    // A missing address becomes an empty string here, which is how the table writes "none".
    QCOMPARE(uri ? uri->toString(QUrl::FullyEncoded) : QString(), address);
  }

  // An old installation's folder: where its document and library are found,
  // what counts as a reference, what is copied where and what is missing.
  void legacyImport_data() {
    // Selects the branch in legacyImport() that lays out the old folder. A name without a branch
    // of its own ends in the last else, which writes no configuration.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("copiedFiles");  // library paths now holding the old bytes
    // An empty text means that no message is expected on the snackBar signal.
    QTest::addColumn<QString>("snack");
    QTest::newRow("only a first backup") << "bak1" << "Legacy-Import: 1 Teams, 1 Dateien kopiert, 0 fehlen"
                                         << QStringList{"teams/A/main/song.mp3"} << "";
    QTest::newRow("first configuration candidate wins") << "order" << "Legacy-Import: 1 Teams, 1 Dateien kopiert, 0 fehlen"
                                                         << QStringList{"teams/A/main/song.mp3"} << "";
    QTest::newRow("runtime library before plain library")
        << "libraries" << "Legacy-Import: 1 Teams, 1 Dateien kopiert, 0 fehlen" << QStringList{"teams/A/main/song.mp3"} << "";
    QTest::newRow("library beside the configuration")
        << "beside" << "Legacy-Import: 1 Teams, 1 Dateien kopiert, 0 fehlen" << QStringList{"teams/A/main/song.mp3"} << "";
    QTest::newRow("existing absolute path to the top") << "absolute" << "Legacy-Import: 1 Teams, 1 Dateien kopiert, 0 fehlen"
                                                       << QStringList{"far.mp3"} << "";
    QTest::newRow("missing absolute path, same name in library")
        << "absolute-missing" << "Legacy-Import: 1 Teams, 0 Dateien kopiert, 1 fehlen" << QStringList{}
        << "1 Musikdateien wurden im alten Ordner nicht gefunden.";
    QTest::newRow("one reference of two teams, a name ending .mp3")
        << "shared" << "Legacy-Import: 2 Teams, 2 Dateien kopiert, 0 fehlen" << QStringList{"shared/song.mp3", "Intro.mp3"} << "";
    QTest::newRow("empty teams") << "empty" << "Legacy-Import fehlgeschlagen: Keine Teams in der alten Config gefunden."
                                 << QStringList{} << "Legacy-Import fehlgeschlagen: Keine Teams in der alten Config gefunden.";
    QTest::newRow("only texts in teams") << "texts" << "Legacy-Import fehlgeschlagen: Keine lesbaren Teams gefunden."
                                         << QStringList{} << "Legacy-Import fehlgeschlagen: Keine lesbaren Teams gefunden.";
    QTest::newRow("no configuration")
        << "none" << "Legacy-Import fehlgeschlagen: Keine studio_config.json im gewählten Ordner gefunden." << QStringList{}
        << "Legacy-Import fehlgeschlagen: Keine studio_config.json im gewählten Ordner gefunden.";
    QTest::newRow("not JSON") << "broken" << "Legacy-Import fehlgeschlagen: Die alte Config ist kein gültiges JSON."
                              << QStringList{} << "Legacy-Import fehlgeschlagen: Die alte Config ist kein gültiges JSON.";
  }
  void legacyImport() {
    QFETCH(QString, scenario);
    QFETCH(QString, log);
    QFETCH(QStringList, copiedFiles);
    QFETCH(QString, snack);
    const QString old = m_root->path() + "/old";
    // Wraps a team array into a whole document: "[]" becomes {"teams":[]}.
    auto doc = [](const QByteArray &teams) { return QByteArray(R"({"teams":)") + teams + "}"; };
    const QByteArray songA = "OLD-SONG-A";
    // Each path in the row's copiedFiles needs an entry here. For an unknown path value() gives an
    // empty array, and so does readAll() for a missing file, so the comparison would prove
    // nothing.
    QHash<QString, QByteArray> expected;  // library path -> bytes
    if (scenario == "bak1") {
      writeFile(old + "/data/studio_config.json.bak1", doc(R"([{"id":"a","name":"A","track":"teams/A/main/song.mp3"}])"));
      writeFile(old + "/library/teams/A/main/song.mp3", songA);
      expected["teams/A/main/song.mp3"] = songA;
    } else if (scenario == "order") {
      writeFile(old + "/tenvaro_runtime/data/studio_config.json",
                doc(R"([{"id":"a","name":"Erste","track":"teams/A/main/song.mp3"}])"));
      // This second document has a team without a track. Were it read instead, the log would count
      // 0 copied files and the name "Erste" would be absent.
      writeFile(old + "/studio_config.json", doc(R"([{"id":"b","name":"Dritte"}])"));
      writeFile(old + "/tenvaro_runtime/library/teams/A/main/song.mp3", songA);
      expected["teams/A/main/song.mp3"] = songA;
    } else if (scenario == "libraries") {
      writeFile(old + "/studio_config.json", doc(R"([{"id":"a","name":"A","track":"teams/A/main/song.mp3"}])"));
      writeFile(old + "/tenvaro_runtime/library/teams/A/main/song.mp3", songA);
      // Same relative path, other bytes: the counts in the log are equal whichever library is
      // used, so the byte comparison decides.
      writeFile(old + "/library/teams/A/main/song.mp3", "WRONG");
      expected["teams/A/main/song.mp3"] = songA;
    } else if (scenario == "beside") {
      writeFile(old + "/data/studio_config.json", doc(R"([{"id":"a","name":"A","track":"teams/A/main/song.mp3"}])"));
      writeFile(old + "/data/library/teams/A/main/song.mp3", songA);
      expected["teams/A/main/song.mp3"] = songA;
    } else if (scenario == "absolute") {
      // Lies beside the old folder, not in it, so the file can be found through its absolute path
      // alone.
      const QString far = writeFile(m_root->path() + "/elsewhere/far.mp3", "FAR");
      writeFile(old + "/studio_config.json", doc("[{\"id\":\"a\",\"name\":\"A\",\"track\":\"" + far.toUtf8() + "\"}]"));
      expected["far.mp3"] = "FAR";
    } else if (scenario == "absolute-missing") {
      writeFile(old + "/studio_config.json",
                doc("[{\"id\":\"a\",\"name\":\"A\",\"track\":\"" + m_root->path().toUtf8() + "/gone/song.mp3\"}]"));
      // A decoy with the same file name. It must not stand in for the missing absolute path, so
      // the log reports 0 copied and 1 missing.
      writeFile(old + "/library/song.mp3", "NOT THIS");
    } else if (scenario == "shared") {
      // Three mentions make two files: shared/song.mp3 is named by both teams but counted once,
      // and the second team's name counts as a reference because it ends in .mp3.
      writeFile(old + "/studio_config.json",
                doc(R"([{"id":"a","name":"A","track":"shared/song.mp3"},
                        {"id":"b","name":"Intro.mp3","extraTracks":[{"id":"e","name":"x","track":"shared/song.mp3"}]}])"));
      writeFile(old + "/library/shared/song.mp3", songA);
      writeFile(old + "/library/Intro.mp3", "INTRO");
      expected["shared/song.mp3"] = songA;
      expected["Intro.mp3"] = "INTRO";
    } else if (scenario == "empty") {
      writeFile(old + "/studio_config.json", doc("[]"));
    } else if (scenario == "texts") {
      writeFile(old + "/studio_config.json", doc(R"(["A","B"])"));
    } else if (scenario == "broken") {
      writeFile(old + "/data/studio_config.json", "{teams: nope");
    } else {
      // The chosen folder exists but holds no configuration.
      QDir().mkpath(old + "/data");
    }

    TenvaroDesktopPageState host;
    // One team of the host's own, so that the count afterwards shows whether imported teams were
    // added to it or replaced it.
    TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson(Json::parse(R"({"id":"mine","name":"Meins"})"))},
                            QStringLiteral("mine"));
    // Attached before the import starts, since a spy records just the signals sent after its
    // creation.
    QSignalSpy snacks(host.packages(), &TvnTeamPackages::snackBar);
    auto pickers = std::make_shared<tvn::test::host::FakePickers>();
    pickers->folder = old;
    TvnPickerService::setInstance(pickers);
    tvn::test::waitFor(host.packages()->importLegacyTenvaroFolder());

    QCOMPARE(lastLog(host), log);
    QCOMPARE(snacks.isEmpty() ? QString() : snacks.last().at(0).toString(), snack);
    for (const QString &path : copiedFiles) QCOMPARE(readAll(lib() + "/" + path), expected.value(path));
    const bool failed = log.contains("fehlgeschlagen");
    // Field 1 of the log line is the number of imported teams: "Legacy-Import: 2 Teams, ..." gives
    // 2, plus the host's own team makes 3. After a failure that own team must be the only one.
    QCOMPARE(host.teams()->teams().size(), failed ? std::size_t(1) : std::size_t(1 + log.section(' ', 1, 1).toInt()));
    // A failed import leaves nothing in the library; whether the folder itself exists does not
    // matter.
    if (failed) QVERIFY(!QDir(lib()).exists() || QDir(lib()).isEmpty());
    if (!failed) QCOMPARE(host.log()->noticeText(), log.section(' ', 1, 1) + " alte Teams importiert");
    if (scenario == "order") QVERIFY(teamNames(host).contains("Erste"));
    // The copy lies at the top of the library as far.mp3, but the team's track still ends in the
    // old path.
    if (scenario == "absolute") QVERIFY(host.teams()->teamById(QStringLiteral("a"))->track.endsWith("/elsewhere/far.mp3"));
  }

  // The merge comes after the copies: an edit made meanwhile stays; the
  // importer keeps its own peer-sync state; the picker's cancel does nothing.
  void legacyImportKeepsWhatIsTheHosts() {
    const QString old = m_root->path() + "/old";
    // Besides the team, the document carries peer-sync state of the old host. Each of these values
    // differs from what the importing host holds, so taking over any of them shows in the checks
    // below.
    writeFile(old + "/studio_config.json",
              R"({"teams":[{"id":"a","name":"Alt","track":"teams/A/song.mp3"}],
                  "stageLinkOutbox":[{"id":"e1","type":"team.cut.upsert"}],"stageLinkSeenEventIds":["old-seen"],
                  "stageLinkServerId":"old-host","stageLinkNoticeSnoozedUntil":null})");
    // 8 MiB (8 << 20 bytes) give the copy some work while the edit below is made. The size is
    // compared at the end, so a shortened copy fails.
    writeFile(old + "/library/teams/A/song.mp3", QByteArray(8 << 20, 'a'));

    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson(Json::parse(R"({"id":"z","name":"Zeta"})"))},
                            QStringLiteral("z"));
    TvnTestAccess::setServerId(*host.peerSync(), "importer-id");
    auto &peers = TvnTestAccess::peerSync(*host.peerSync());
    // The old document has null here; adopting it would clear the snooze.
    peers.stageLinkNoticeSnoozedUntil = QDateTime::currentDateTime().addDays(1);
    peers.stageLinkSeenEventIds = {"seen-1"};
    TvnTestAccess::server(*host.server()).lastTeamsTs = 10.0;

    auto pickers = std::make_shared<tvn::test::host::FakePickers>();
    TvnPickerService::setInstance(pickers);
    // No folder is set on these pickers, which stands for a cancelled dialog. It must not leave
    // even a failure line in the log.
    tvn::test::waitFor(host.packages()->importLegacyTenvaroFolder());  // cancelled
    QVERIFY(host.log()->logLines().isEmpty());

    // The call hands back a pending result. The edit has to come before waitFor(), or it would no
    // longer overlap with the import.
    auto importing = host.packages()->importLegacyFolderFromPath(old);
    // An edit while the files are copied.
    host.teams()->putTeam(host.teams()->teamById(QStringLiteral("z"))->copyWith({.name = QStringLiteral("Zeta neu")}));
    tvn::test::waitFor(std::move(importing));
    // "Zeta neu" shows that the merge used the teams as they were after the edit, not a copy from
    // the start. The imported team follows the host's own and is not sorted in by name.
    QCOMPARE(teamNames(host), (QStringList{"Zeta neu", "Alt"}));
    QCOMPARE(readAll(lib() + "/teams/A/song.mp3").size(), 8 << 20);
    QCOMPARE(host.peerSync()->stageLinkServerId(), QStringLiteral("importer-id"));
    QVERIFY(peers.stageLinkOutbox.empty());
    QCOMPARE(peers.stageLinkSeenEventIds, QStringList{"seen-1"});
    QVERIFY(peers.stageLinkNoticeSnoozedUntil.has_value());
    // Started at 10.0 above; after the edit and the import the stamp must have moved forward.
    QVERIFY(*TvnTestAccess::server(*host.server()).lastTeamsTs > 10.0);
    // No half-written copies beside the library's files.
    QCOMPARE(QDir(lib() + "/teams/A").entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
  }

  // A package far larger than what waits for the disk at once arrives byte
  // for byte, with a length or until the sender closes; the file goes with
  // the last reference to it.
  void downloadArrivesWhole_data() {
    QTest::addColumn<bool>("announced");
    QTest::newRow("with a length") << true;
    QTest::newRow("until closed") << false;
  }
  void downloadArrivesWhole() {
    QFETCH(bool, announced);
    QByteArray body(12 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, and random content makes lost or swapped
    // blocks visible. The size is a multiple of 4, so the 32-bit fill leaves no byte
    // uninitialized.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
    // Declared after body, and so destroyed before it: the handlers below hold body by reference.
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back for the URL below.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      QTcpSocket *socket = server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body, announced] {
        // The blank line that ends the request header triggers the answer; the request itself is
        // not examined.
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\n" +
                      (announced ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) +
                      "Connection: close\r\n\r\n");
        socket->write(body);
        // Closes only after the pending bytes are written, where abort() would drop them. Without
        // a Content-Length this close is what marks the end of the body.
        socket->disconnectFromHost();
      });
    });
    const QString folder = m_root->path() + "/downloads";
    QUrl url(QStringLiteral("http://127.0.0.1/api/team_package"));
    url.setPort(server.serverPort());
    // The server lives in this same thread, so the wait has to keep the event loop running for it
    // to answer.
    std::shared_ptr<QTemporaryFile> file = tvn::test::waitFor(tvn::transfer::downloadPackageFile(url, folder));
    QVERIFY(file);
    // Compared as a bool, so a mismatch does not try to print megabytes of data.
    QCOMPARE(readAll(file->fileName()) == body, true);
    // Gives up the test's reference, which must be the last one: the temporary file is then
    // deleted, and the folder has to be empty, hidden files included.
    file.reset();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
  }
};

// The class is known in this source alone, so other code gets it as a plain QObject. It has no
// parent; the caller has to delete it.
QObject *makeTeamTransferTest() { return new TeamTransferTest; }
#include "tst_team_transfer.moc"
