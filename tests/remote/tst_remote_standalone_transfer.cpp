// Host teams with their music kept on the device and the device's state sent
// back: the package download and its import (hostile archives included), the
// package the device builds, the upload to a real host, the offers after a
// connection and the copy that waits for them.

#include "../library/hostile_archives.h"
#include "../library/zip_fixtures.h"
#include "dialog_test_support.h"
#include "host_test_support.h"
#include "remote_host_rig.h"
#include "remote_package_upload.h"
#include "remote_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"
#include "tvn_zip.h"
#include "tvn_pickers.h"
#include "tvn_qml_services.h"
#include "tvn_test_support.h"

#include <QDirIterator>
#include <QProcess>
#include <QQuickItem>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <sys/stat.h>

using tvn::Json;
using namespace std::chrono_literals;
using namespace tvn::test::remote;
namespace Z = tvn::test::zipfix;

// QVariant has to know this type, because QTest keeps the values of a data column as variants and
// QFETCH reads them back by type.
Q_DECLARE_METATYPE(std::vector<tvn::test::zipfix::RawEntry>)

namespace {

// Gives paths relative to the root, sorted because QDirIterator promises no order, so a test can
// compare the whole list at once. Hidden and System bring in dot files and special files such as
// FIFOs, so leftovers show up as well. Empty folders are not listed, and a root that does not
// exist gives the same empty list as an empty one.
QStringList filesBelow(const QString &root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

// Creates the missing parent folders first. A failed open marks the running test as failed, but
// QVERIFY returns from this helper alone, so the caller runs on. The file is flushed and closed
// when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty bytes also
// proves that the file is there.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Confirmations answered as the test queues them; every question is kept.
class ScriptedConfirm final : public TvnDialogService {
 public:
  // Kept even when no answer was queued, so a test can count the questions and compare their
  // texts.
  QList<TvnConfirmRequest> asked;
  // Used up from the front, one for each question. With the queue empty the answer is no, so a
  // question the test did not plan for is declined and still shows in the count.
  QList<bool> answers;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    asked << request;
    co_return answers.isEmpty() ? false : answers.takeFirst();
  }
};

// A device with a data root of its own, connected to a stand-in host that
// answers the state, the team list, the package and its import.
struct Device {
  // Declared before the rig, which is given this path: it exists when the rig is made and is
  // removed after the rig is gone.
  QTemporaryDir root;
  std::unique_ptr<RemoteRig> rig;
  StandInHost host;
  // Read when a request arrives, not when the handler is installed, so a test can change the host
  // between two polls.
  QByteArray stateBody;
  QByteArray packageAnswer;     // the zip, served with 200
  // Empty by default, and then packageAnswer is served. Tests set it for error codes, stalled
  // bodies or answers that differ from one request to the next.
  StandInHost::Answer package;  // or another answer for the package
  StandInHost::Answer import = StandInHost::json(R"({"ok":true})");
  QStringList notices;
  // Counts how often the team picker was opened. Most offer tests compare this number rather than
  // look at a dialog.
  int picks = 0;
  QStringList pickedInitial;
  // No value stands for "Später", the default here. An empty list is a different case: the user
  // answered, but chose no team.
  std::optional<QStringList> pickAnswer;

  explicit Device(Json hostState = Json{{"teams", Json::array()}}) {
    rig = std::make_unique<RemoteRig>(nullptr, root.path());
    setHostState(std::move(hostState));
    // The import path begins with the package path, so it has to be tested first; the other way
    // round an upload would be answered with the zip. Whatever matches neither prefix gets the
    // current state.
    host.answerAlways([this](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/team_package_import")) return import(socket, request);
      if (request.target.startsWith("/api/team_package")) {
        if (package) return package(socket, request);
        return StandInHost::json(packageAnswer)(socket, request);
      }
      StandInHost::json(stateBody)(socket, request);
    });
    QObject::connect(rig->page->screens(), &TvnRemoteScreens::remoteNotice, [this](const QString &t) { notices << t; });
    // Takes the place of the real picker dialog. It records the preselected ids it was handed and
    // answers at once with pickAnswer, so an offer runs through without a window.
    TvnRemoteTestAccess::pickTeamsWith(rig->flows(), [this](std::vector<TvnTeamPtr>, QStringList initial, QString)
                                                         -> QCoro::Task<std::optional<QStringList>> {
      ++picks;
      pickedInitial = initial;
      // A copy: QCoro's co_return moves from any lvalue it is given, and the
      // next offer would find the answer emptied ("Später").
      co_return std::optional<QStringList>(pickAnswer);
    });
  }
  // Changes just what the host will answer next. The device learns of it with its following poll
  // or connection, so tests that change the teams call poll() afterwards.
  void setHostState(Json state) {
    state["serverKind"] = "norv-native";
    stateBody = tvn::jsonToBytes(state);
  }
  // Switches the server and polls once, without going through flows().connect(). Tests that want
  // the whole sequence of a connection, offers included, call that flow instead.
  void connect() {
    rig->connection().switchServer(host.url());
    rig->poll();
    QVERIFY(rig->connection().connected());
  }
  QString lib() const { return root.path() + "/library"; }
  TvnPreferenceStore &prefs() { return *rig->preferences; }
  // A missing key and a text that does not parse both give no value. Tests that dereference the
  // result rely on a copy having been stored before.
  std::optional<Json> stored() {
    const auto text = prefs().getString(TvnRemoteStandalone::kLocalStateKey);
    return text ? tvn::parseJson(*text) : std::nullopt;
  }
  // Looks through the whole data root, not just the library, for paths containing ".tvn-". A
  // finished transfer is expected to leave none, whether it worked or failed.
  QStringList temporaryFiles() const {
    QStringList out;
    for (const QString &f : filesBelow(root.path()))
      if (f.contains(".tvn-")) out << f;
    return out;
  }
  // Matches by prefix, so "/api/team_package" also catches the import requests. A test in which
  // both occur adds the "?" to count downloads alone.
  QList<QByteArray> targets(const QByteArray &prefix) const {
    QList<QByteArray> out;
    for (const auto &r : host.received)
      if (r.target.startsWith(prefix)) out << r.target;
    return out;
  }
};

// The detour through TvnTeam gives the JSON the same fields the application writes for a team.
// Without it, comparing with stored teams would trip over fields that were merely left out here.
Json teamJson(const char *id, const char *name = "T") { return TvnTeam::fromJson(Json{{"id", id}, {"name", name}})->toJson(); }

}  // namespace

class RemoteStandaloneTransferTest : public QObject {
  Q_OBJECT
  std::shared_ptr<ScriptedConfirm> m_confirm;

 private slots:
  // Runs before every data row, so the recorded questions and queued answers of one row cannot
  // reach the next.
  void init() {
    tvn::test::failOnQmlWarnings();
    m_confirm = std::make_shared<ScriptedConfirm>();
    TvnDialogService::setInstance(m_confirm);
  }
  void cleanup() { TvnDialogService::setInstance(nullptr); }

  // --- download and import ------------------------------------------------------

  // Each row downloads "b" and "a" from a host whose mirror holds neither,
  // so the imported document stays as the import stored it.
  void downloadAndImport_data() {
    QTest::addColumn<std::vector<Z::RawEntry>>("entries");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("files");    // written to the library
    QTest::addColumn<Json>("document");        // expected stored document; null: unchanged
    QTest::addColumn<bool>("fileBlocked");     // player mode's file cannot be written
    // Differs from the device's own document on purpose: volume 70 against 33, another host name
    // and an outbox entry from the host. The expected documents then show which side each value
    // was taken from.
    const QByteArray config =
        R"({"teams":[{"id":"a"},{"id":"b"}],"currentId":"b","volTabata":70,"hostName":"Host","stageLinkOutbox":[{"host":1}]})";
    auto song = [](QByteArray name) { return Z::RawEntry{.name = name, .data = "MUSIC"}; };
    // A folder entry as Unix zip tools write it: the upper 16 bits of the attributes carry the
    // Unix mode with the directory bit, the low byte the DOS directory flag. The import has to
    // pass over it and go on.
    Z::RawEntry folder{.name = "library/dir/", .data = {}};
    folder.externalAttributes = (040755u << 16) | 0x10;
    // The outbox of the device's previous document. Each successful row expects this one and not
    // the host's, so the peer-sync state of another machine is never taken over.
    const Json own = Json::array({Json{{"own", 1}}});
    // teams.json comes first in the archive with a team "t", yet the teams of studio_config.json
    // win, so the order of entries must not decide. The volume and the valid currentId come from
    // the package, the host name from the connection. The upper-case extension counts as media and
    // keeps its spelling.
    QTest::newRow("teams.json before studio_config.json")
        << std::vector<Z::RawEntry>{{.name = "teams.json", .data = R"([{"id":"t"}])"},
                                    {.name = "studio_config.json", .data = config},
                                    song("library/teams/A/main/song.MP3")}
        << "Tablet 1" << "2 Teams für Standalone geladen" << QStringList{"teams/A/main/song.MP3"}
        << Json{{"teams", {{{"id", "a"}}, {{"id", "b"}}}}, {"volTabata", 70}, {"stageLinkOutbox", own},
                {"currentId", "b"}, {"hostName", "Tablet 1"}} << false;
    // Without studio_config.json the bare team list is enough. The 7 is dropped, leaving one team;
    // the volume stays at the device's 33, currentId falls to the first team, and an empty remote
    // name gives the default host name.
    QTest::newRow("only teams.json")
        << std::vector<Z::RawEntry>{{.name = "manifest.json", .data = "{}"}, {.name = "teams.json", .data = R"([{"id":"a"},7])"}}
        << "" << "1 Team für Standalone geladen" << QStringList{}
        << Json{{"teams", {{{"id", "a"}}}}, {"volTabata", 33}, {"stageLinkOutbox", own}, {"currentId", "a"}, {"hostName", "Tenvaro"}} << false;
    // Entries with "..", a second slash or a non-media extension are skipped one by one and do not
    // fail the import, so just ok.mp3 lands. The currentId "zz" names no team in the package and
    // is replaced by "a".
    QTest::newRow("unsafe and non-media names, folders")
        << std::vector<Z::RawEntry>{{.name = "studio_config.json", .data = R"({"teams":[{"id":"a"}],"currentId":"zz"})"},
                                    song("library/../x.mp3"), song("library//abs.mp3"), song("library/a.txt"), folder,
                                    song("library/ok.mp3")}
        << "Tablet 1" << "1 Team für Standalone geladen" << QStringList{"ok.mp3"}
        << Json{{"teams", {{{"id", "a"}}}}, {"volTabata", 33}, {"stageLinkOutbox", own}, {"currentId", "a"},
                {"hostName", "Tablet 1"}} << false;
    // The song in this package must not stay behind: a package without team data fails as a whole,
    // and the library is expected to be empty.
    QTest::newRow("no state") << std::vector<Z::RawEntry>{song("library/x.mp3")} << "Tablet 1"
                              << "Teams konnten nicht geladen werden: Teamdaten fehlen im Paket." << QStringList{} << Json() << false;
    QTest::newRow("teams no list") << std::vector<Z::RawEntry>{{.name = "studio_config.json", .data = R"({"teams":{}})"}}
                                   << "Tablet 1" << "Teams konnten nicht geladen werden: Teamdaten fehlen im Paket."
                                   << QStringList{} << Json() << false;
    // Here a list is present but holds no object, which gives a message of its own. An object in
    // place of the list, as in the row before, counts as missing team data.
    QTest::newRow("no team objects")
        << std::vector<Z::RawEntry>{{.name = "studio_config.json", .data = R"({"teams":[1,"x"]})"}, song("library/y.mp3")}
        << "Tablet 1" << "Teams konnten nicht geladen werden: Keine lesbaren Teams im Paket." << QStringList{} << Json() << false;
    // The very last step fails: the media go back and every preference is as it was.
    QTest::newRow("player mode file not writable")
        << std::vector<Z::RawEntry>{{.name = "studio_config.json", .data = config}, song("library/teams/A/main/song.mp3")}
        << "Tablet 1" << "Teams konnten nicht geladen werden: *" << QStringList{} << Json() << true;
  }
  void downloadAndImport() {
    QFETCH(std::vector<Z::RawEntry>, entries);
    QFETCH(QString, remoteName);
    QFETCH(QString, notice);
    QFETCH(QStringList, files);
    QFETCH(Json, document);
    QFETCH(bool, fileBlocked);
    // The host lists only "h", so neither requested team is in the mirror. Its teams_ts of 7.5 is
    // the value expected in the preferences after a successful download.
    Device d(Json{{"teams", {teamJson("h")}}, {"teams_ts", 7.5}});
    // A folder where the file should go: nothing can be renamed onto it.
    if (fileBlocked) QVERIFY(QDir().mkpath(d.root.path() + "/data/studio_config.json"));
    d.packageAnswer = Z::makeZip(entries);
    // What the device had before. Successful rows take volume 33 from here when the package names
    // none, and the outbox in every case; failing rows must find this exact text again.
    const QByteArray before = R"({"teams":[{"id":"old"}],"volTabata":33,"stageLinkOutbox":[{"own":1}]})";
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, QString::fromUtf8(before));
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"old"});
    d.prefs().setString(TvnRemoteStandalone::kFingerprintKey, "fp");
    d.connect();
    d.rig->connection().setIdentity("linux-test", remoteName);
    QSignalSpy loading(&d.rig->connection(), &TvnRemoteConnection::loadingChanged);
    // The ids are given untidy on purpose: " b " has to be trimmed and the empty one dropped,
    // while the order b, a is kept in the request.
    tvn::runToEnd(d.rig->flows().downloadStandaloneTeamPackage(QStringList{" b ", "a", ""}));

    QCOMPARE(d.notices.size(), 1);
    if (notice.endsWith('*'))  // the file system's own words follow
      QVERIFY2(d.notices[0].startsWith(notice.chopped(1)) && d.notices[0].size() > notice.size(), qPrintable(d.notices[0]));
    else
      QCOMPARE(d.notices[0], notice);
    // Once on and once off. Failing rows are held to the same count, so the loading state must
    // also end when the import throws.
    QCOMPARE(loading.count(), 2);
    QVERIFY(!d.rig->connection().loading());
    QCOMPARE(d.temporaryFiles(), QStringList{});
    // Exactly one request. The remote name is percent-encoded, so "Tablet 1" goes out as
    // Tablet%201, and an empty name still sends an empty cname.
    QCOMPARE(d.targets("/api/team_package"),
             QList<QByteArray>{"/api/team_package?cid=linux-test&cname=" + QUrl::toPercentEncoding(remoteName) +
                               "&native=1&teamId=b&teamId=a"});
    QCOMPARE(filesBelow(d.lib()), files);
    // A download leaves the fingerprint alone in the good rows as well as the failing ones; these
    // rows hold no team of the mirror from which a new copy could be made.
    QCOMPARE(d.prefs().getString(TvnRemoteStandalone::kFingerprintKey), std::optional<QString>("fp"));
    // A null document marks a row that must fail. The old text and selection are back, no
    // timestamp was written and no standalone teams are reported. The check uses isFile() because
    // the blocked row has a folder under that name.
    if (document.is_null()) {
      QCOMPARE(d.prefs().getString(TvnRemoteStandalone::kLocalStateKey), std::optional<QString>(before));
      QCOMPARE(d.prefs().getStringList(TvnRemoteStandalone::kSelectionKey), std::optional<QStringList>(QStringList{"old"}));
      QVERIFY(!d.prefs().contains(TvnRemoteStandalone::kTeamsTsKey));
      QVERIFY(!QFileInfo(d.root.path() + "/data/studio_config.json").isFile());
      QCOMPARE(d.rig->standalone().standaloneTeamIds(), std::nullopt);
      return;
    }
    QCOMPARE(tvn::jsonToString(*d.stored()), tvn::jsonToString(document));
    // The selection is what was asked for, trimmed and sorted, not what arrived: rows whose
    // package brings just "a" still expect both ids.
    QCOMPARE(d.prefs().getStringList(TvnRemoteStandalone::kSelectionKey), std::optional<QStringList>(QStringList{"a", "b"}));
    QCOMPARE(d.rig->standalone().standaloneTeamIds(), std::optional<QSet<QString>>(QSet<QString>{"a", "b"}));
    QCOMPARE(d.prefs().getDouble(TvnRemoteStandalone::kTeamsTsKey), std::optional<double>(7.5));
    // Player mode finds the download in its own file.
    const auto file = tvn::parseJson(QByteArrayView(readAll(d.root.path() + "/data/studio_config.json")));
    QVERIFY(file);
    QCOMPARE(tvn::jsonToString(*file), tvn::jsonToString(document));
  }

  // The corpus of hostile archives: what may land lands, and a failure
  // leaves the library and the stored document as they were.
  void hostileArchivesChangeNothing_data() {
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QStringList>("lands");
    QTest::addColumn<QString>("error");
    // The corpus is shared, so the text for an archive without team data is passed in. In the
    // error column an empty text means the import succeeds and "*" accepts whatever message comes.
    for (const auto &row : Z::hostileArchives(QStringLiteral("Teamdaten fehlen im Paket.")))
      QTest::newRow(row.name) << row.zip << row.lands << row.error;
  }
  void hostileArchivesChangeNothing() {
    QFETCH(QByteArray, zip);
    QFETCH(QStringList, lands);
    QFETCH(QString, error);
    Device d;
    // A song that was there before. A clean-up after a failed import may remove what the import
    // wrote, but must leave this file with its bytes unchanged.
    writeFile(d.lib() + "/keep.mp3", "KEEP");
    const QString before = R"({"teams":[{"id":"old"}]})";
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, before);
    QTemporaryDir packages;
    const QString path = packages.filePath("p.zip");
    writeFile(path, zip);
    QString failure;
    try {
      // Calls the import directly. Unlike the download flow, which turns a failure into a notice,
      // it throws, so the message can be compared without the notice's prefix.
      tvn::runToEnd(d.rig->standalone().importStandaloneTeamPackageFile(path, "Tablet 1"));
    } catch (const std::exception &e) {
      failure = QString::fromUtf8(e.what());
    }
    // filesBelow() returns a sorted list, so the expected one is sorted after keep.mp3 is added.
    // The comparison comes before the error is looked at and therefore holds for failing rows too.
    QStringList expected = lands;
    expected << "keep.mp3";
    expected.sort();
    QCOMPARE(filesBelow(d.lib()), expected);
    QCOMPARE(readAll(d.lib() + "/keep.mp3"), QByteArray("KEEP"));
    if (error.isEmpty()) {
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      // The successful archives of the corpus all carry the same single team, so one expected text
      // serves for them.
      QCOMPARE(tvn::jsonToString(d.stored()->at("teams")), QStringLiteral(R"([{"id":"n","name":"Neu"}])"));
      return;
    }
    QVERIFY2(!failure.isEmpty(), "the import must fail");
    if (error != "*") QCOMPARE(failure, error);
    QCOMPARE(d.prefs().getString(TvnRemoteStandalone::kLocalStateKey), std::optional<QString>(before));
  }

  // A download that fails on the way leaves no file and changes nothing.
  void downloadFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");  // empty: nothing is asked
    QTest::newRow("404") << "404" << "Teams konnten nicht geladen werden: HTTP 404";
    QTest::newRow("stall after the head") << "stall" << "Teams konnten nicht geladen werden: Zeitüberschreitung: keine weiteren Daten von 127.0.0.1:*";
    QTest::newRow("over the free space") << "big" << "Teams konnten nicht geladen werden: Nicht genug Speicherplatz für das Team-Paket";
    QTest::newRow("blank ids") << "blank" << "";
  }
  void downloadFailures() {
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    Device d;
    d.connect();
    // Shortened so that the failures come quickly: 200 ms without data ends the download, and the
    // device claims to have 1000 free bytes.
    auto &limits = TvnRemoteTestAccess::downloadLimits(d.rig->flows());
    limits.idle = std::chrono::milliseconds(200);
    limits.freeBytes = [](const QString &) { return qint64(1000); };
    if (kind == "404") d.package = StandInHost::json(R"({"ok":false})", 404);
    // Promises 500 bytes and sends 4. The head is complete, so it is the idle limit between pieces
    // of data that has to end this download.
    if (kind == "stall") d.package = StandInHost::raw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nPK\x03\x04");
    // Sends no Content-Length, so the size is not known in advance: the limit of 1000 bytes has to
    // be noticed while the 4000 bytes come in.
    if (kind == "big") d.package = StandInHost::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(4000, 'x'));
    tvn::runToEnd(d.rig->flows().downloadStandaloneTeamPackage(kind == "blank" ? QStringList{" ", ""} : QStringList{"a"}));
    QCOMPARE(d.targets("/api/team_package").size(), kind == "blank" ? 0 : 1);
    QCOMPARE(d.notices.size(), notice.isEmpty() ? 0 : 1);
    // The "*" stands for the port, which differs from run to run. The conversion is unanchored, so
    // the pattern may match a part of the notice.
    if (!notice.isEmpty()) QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(notice, QRegularExpression::UnanchoredWildcardConversion)).match(d.notices[0]).hasMatch(), qPrintable(d.notices[0]));
    QVERIFY(!d.rig->connection().loading());
    // Looks at the whole data root, so a half-written package under whatever name would be found.
    // Blank ids must not even lead to a request.
    QCOMPARE(filesBelow(d.root.path()), QStringList{});
    QVERIFY(!d.prefs().contains(TvnRemoteStandalone::kSelectionKey));
    QVERIFY(!d.prefs().contains(TvnRemoteStandalone::kLocalStateKey));
  }

  // --- the package the device builds --------------------------------------------

  void buildPackage() {
    QTemporaryDir root;
    const QString lib = root.filePath("library");
    writeFile(lib + "/songs/a.mp3", "AAAA");
    writeFile(root.filePath("outside/secret.mp3"), "SECRET");
    // The name lies in the library but the link leads out of it. The file must not be packed, and
    // its path is listed as missing.
    QVERIFY(QFile::link(root.filePath("outside/secret.mp3"), lib + "/songs/out.mp3"));
    // Opening a FIFO for reading blocks until someone writes to it, so the builder has to see that
    // this is no regular file before it opens it.
    QVERIFY(::mkfifo(QFile::encodeName(lib + "/songs/fifo.mp3").constData(), 0644) == 0);
    // One document for many cases. t1 and t2 name the same song, once with blanks around it, and
    // it is packed once. "None" and "null" mean no track and are not reported missing. The 5 is no
    // team and is dropped; the team with the empty id stays.
    Json doc = Json::parse(R"({"teams":[
        {"id":"t1","track":"songs/a.mp3","cmTrack":"/abs/x.mp3",
         "extraTracks":[1,{"id":"e","track":"songs/gone.mp3"},{"id":"f","track":"None"}],
         "mainPrograms":[{"id":"p","track":"songs/fifo.mp3"},"x"]},
        {"id":"t2","track":" songs/a.mp3 ","cmTrack":"songs/out.mp3","extraTracks":"keep"},
        {"id":"","track":"null"}, 5],
      "currentId":"zz","volMain":40})");
    const QString target = root.filePath("p.zip");
    // The export time is passed in, so the manifest below can be compared byte for byte.
    const TvnStandalonePackage built =
        TvnRemoteStandalone::buildPackageFile(doc, lib, target, "2026-01-01T10:00:00.123456");
    // One file although two teams use it. Three teams are counted because the one without an id is
    // included, while teamIds in the manifest lists just t1 and t2.
    QCOMPARE(built.fileCount, 1);
    QCOMPARE(built.teamCount, 3);

    auto reader = tvn::zip::CheckedReader::openFile(target);
    QStringList names;
    for (const auto &e : reader->entries()) names << e.name;
    // The order matters to a reader that goes from front to back: manifest and team data come
    // before the media.
    QCOMPARE(names, QStringList({"manifest.json", "studio_config.json", "teams.json", "library/songs/a.mp3"}));
    auto entry = [&](int i) { return reader->readEntry(reader->entries()[std::size_t(i)], 1 << 20); };
    // The missing paths follow the document: the second track of t1, its extra tracks, its
    // programs, then t2. mediaBytes is 4, the length of "AAAA", because the song is counted once.
    QCOMPARE(entry(0), tvn::jsonToBytesIndented(Json::parse(R"({"format":"tenvaro-team-export","version":2,
        "appVersion":"plimsa-remote-standalone","transferMode":"merge","scope":"standalone",
        "exportedAt":"2026-01-01T10:00:00.123456","teamCount":3,"teamIds":["t1","t2"],"fileCount":1,
        "missing":["/abs/x.mp3","songs/gone.mp3","songs/fifo.mp3","songs/out.mp3"],"mediaBytes":4})"), 2));
    const Json packed = *tvn::parseJson(QByteArrayView(entry(1)));
    // "zz" names no team, so the first team becomes the current one. Settings the builder has no
    // interest in, such as volMain, pass through.
    QCOMPARE(tvn::jsonToString(packed.at("currentId")), QStringLiteral("\"t1\""));
    QCOMPARE(tvn::jsonToString(packed.at("volMain")), QStringLiteral("40"));
    QCOMPARE(tvn::jsonToString(packed.at("teams").at(0).at("extraTracks")),
             QStringLiteral(R"([{"id":"e","track":"songs/gone.mp3"},{"id":"f","track":"None"}])"));
    QCOMPARE(tvn::jsonToString(packed.at("teams").at(0).at("mainPrograms")), QStringLiteral(R"([{"id":"p","track":"songs/fifo.mp3"}])"));
    // The blanks around the track are gone here too, so the path matches the entry in the archive.
    // An extraTracks value that is no list is left as it is.
    QCOMPARE(tvn::jsonToString(packed.at("teams").at(1)),
             QStringLiteral(R"({"id":"t2","track":"songs/a.mp3","cmTrack":"songs/out.mp3","extraTracks":"keep"})"));
    QCOMPARE(entry(2), tvn::jsonToBytesIndented(packed.at("teams"), 2));
    QCOMPARE(entry(3), QByteArray("AAAA"));

    // A second opinion from outside the program: unzip tests the entries' checksums and zipinfo
    // shows their modes. Both tools have to be installed where the test runs.
    QProcess unzip;
    unzip.start("unzip", {"-tq", target});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);
    QProcess zipinfo;
    zipinfo.start("zipinfo", {target});
    QVERIFY(zipinfo.waitForFinished());
    const QStringList lines = QString::fromUtf8(zipinfo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The filter drops zipinfo's heading and totals. The count of 4 keeps the loop from passing
    // merely because no line matched, and each entry has to be a regular file with mode 0644.
    int entries = 0;
    for (const QString &line : lines)
      if (line.contains(".json") || line.contains("library/")) {
        ++entries;
        QVERIFY2(line.startsWith("-rw-r--r--"), qPrintable(line));
      }
    QCOMPARE(entries, 4);

    try {
      // The list is not empty, but its one element is no object, so nothing is left to pack and
      // the builder throws.
      TvnRemoteStandalone::buildPackageFile(Json::parse(R"({"teams":[1]})"), lib, target, "x");
      QFAIL("a document without teams must fail");
    } catch (const std::exception &e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Keine Standalone-Teams gefunden."));
    }
  }

  // The real host takes the device's package; a refusal reads as the host said it.
  void uploadToARealHost() {
    // Held until the end of the test and declared before the host, so the host is gone before the
    // isolation is lifted.
    auto isolated = tvn::test::host::isolatedHost();
    auto host = startHost();
    QTemporaryDir root;
    RemoteRig rig(nullptr, root.path());
    rig.connection().switchServer(addressOf(*host));
    writeFile(root.path() + "/library/songs/u.mp3", "UPLOADED");
    const Json doc = Json{{"teams", {Json{{"id", "u"}, {"name", "Upload"}, {"track", "songs/u.mp3"}}}}, {"currentId", "u"}};
    tvn::runToEnd(rig.flows().uploadStandaloneTeamPackage(doc));
    QVERIFY(host->teams()->teamById("u"));
    // localLibraryRoot() is the host's library here; the device has its own below root. The song
    // has therefore travelled from one to the other.
    QCOMPARE(readAll(tvn::paths::localLibraryRoot() + "/songs/u.mp3"), QByteArray("UPLOADED"));
    // The package built for the upload has been removed again, leaving the song alone. The same is
    // checked after the refused upload below.
    QCOMPARE(filesBelow(root.path()), QStringList{"library/songs/u.mp3"});

    StandInHost refusing;
    refusing.answerAlways(StandInHost::json(R"({"ok":false,"error":"kaputt"})", 500));
    rig.connection().switchServer(refusing.url());
    // With an empty name the upload has to fall back to a fixed source name, which the header
    // check below expects.
    rig.connection().setIdentity("linux-test", "");
    QString failure;
    try {
      tvn::runToEnd(rig.flows().uploadStandaloneTeamPackage(doc));
    } catch (const std::exception &e) {
      failure = QString::fromUtf8(e.what());
    }
    // The upload flow throws with the status and the host's body word for word; turning that into
    // a notice is left to the offer that calls it.
    QCOMPARE(failure, QStringLiteral(R"(HTTP 500: {"ok":false,"error":"kaputt"})"));
    QCOMPARE(refusing.received.last().headers.value("x-tenvaro-source"), QByteArray("Standalone Remote"));
    QCOMPARE(refusing.received.last().headers.value("x-tenvaro-team-count"), QByteArray("1"));
    QCOMPARE(refusing.received.last().headers.value("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(filesBelow(root.path()), QStringList{"library/songs/u.mp3"});
  }

  // --- the offers after a connection ----------------------------------------------

  // The host has a, b and c; the device keeps a stale copy, so declining
  // leads to the download offer.
  void offersAfterConnecting_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<QString>("message");   // empty: no question
    QTest::addColumn<QString>("answer");    // "yes", "no", "fails"
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<bool>("downloadOffered");
    const Json a = teamJson("a"), b = teamJson("b"), c = teamJson("c");
    Json edited = a;
    edited["name"] = "Neu";
    // The stored copy has no teams_ts, so it cannot be called newer; the question just says that
    // it differs. Declining it leads on to the picker.
    QTest::newRow("player mode edit, declined")
        << Json{{"teams", {edited}}} << "Der Standalone-Stand auf diesem Gerät unterscheidet sich vom Server. Auf den Server übertragen?"
        << "no" << QStringList{} << true;
    // 99 against the host's 5 makes the copy newer, and the question then names the number of
    // teams. After a successful upload no download is offered.
    QTest::newRow("newer, accepted")
        << Json{{"teams", {a, b, c}}, {"teams_ts", 99.0}}
        << "Auf diesem Gerät liegt ein neuerer Standalone-Stand mit 3 Teams. Auf den Server übertragen?" << "yes"
        << QStringList{"Standalone-Stand auf Server übertragen"} << false;
    // A refused upload also ends the sequence: the user gets the notice, but no download offer on
    // top of it.
    QTest::newRow("upload refused") << Json{{"teams", {edited}}}
                                    << "Der Standalone-Stand auf diesem Gerät unterscheidet sich vom Server. Auf den Server übertragen?"
                                    << "fails" << QStringList{"Standalone-Stand konnte nicht gesendet werden: HTTP 500: nope"}
                                    << false;
    // The team equals the host's and 2 is older than 5, so there is nothing to send. The stale
    // fingerprint still leads to the download offer.
    QTest::newRow("same and older") << Json{{"teams", {a}}, {"teams_ts", 2.0}} << "" << "" << QStringList{} << true;
  }
  void offersAfterConnecting() {
    QFETCH(Json, stored);
    QFETCH(QString, message);
    QFETCH(QString, answer);
    QFETCH(QStringList, notices);
    QFETCH(bool, downloadOffered);
    Device d(Json{{"teams", {teamJson("a"), teamJson("b"), teamJson("c")}}, {"teams_ts", 5.0}});
    if (answer == "fails") d.import = StandInHost::json("nope", 500);
    // The connection comes first and the stored copy is written afterwards, so the offers started
    // below find exactly this copy and selection.
    d.connect();
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, tvn::jsonToString(stored));
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    d.prefs().setString(TvnRemoteStandalone::kFingerprintKey, "stale");
    m_confirm->answers << (answer == "yes" || answer == "fails");
    tvn::runToEnd(d.rig->flows().offerConnectedStandaloneTransfers());
    QCOMPARE(m_confirm->asked.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
      QCOMPARE(m_confirm->asked[0].title, QStringLiteral("Standalone-Änderungen gefunden"));
      QCOMPARE(m_confirm->asked[0].message, message);
      QCOMPARE(m_confirm->asked[0].cancelLabel, QStringLiteral("Server behalten"));
      QCOMPARE(m_confirm->asked[0].confirmLabel, QStringLiteral("Auf Server übertragen"));
      QVERIFY(m_confirm->asked[0].confirmAccentGreen);
    }
    // Waited for, since the download offer may still be under way when the flow that started it
    // has ended.
    QTRY_COMPARE(d.picks, downloadOffered ? 1 : 0);
    QCOMPARE(d.notices, notices);
    QCOMPARE(d.targets("/api/team_package_import").size(), answer == "yes" || answer == "fails" ? 1 : 0);
    // Only an accepted and successful upload records the host's timestamp; a declined or refused
    // one leaves the key unset.
    QCOMPARE(d.prefs().contains(TvnRemoteStandalone::kTeamsTsKey), answer == "yes");
    QVERIFY(!d.rig->standalone().uploadOfferRunning());
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
  }

  // The download offer: its initial selection, one at a time, nothing while
  // disconnected, nothing for an empty answer.
  void downloadOffer() {
    Device d(Json{{"teams", {teamJson("a"), teamJson("b")}}});
    tvn::runToEnd(d.rig->flows().offerStandaloneTeamDownload());
    QCOMPARE(d.picks, 0);  // not connected
    d.connect();
    tvn::runToEnd(d.rig->flows().offerStandaloneTeamDownload());
    // With no selection kept on the device, all teams of the host are preselected.
    QCOMPARE(d.pickedInitial, QStringList({"a", "b"}));
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {" b", "gone"});
    d.pickAnswer = QStringList{};
    tvn::runToEnd(d.rig->flows().offerStandaloneTeamDownload());
    // A kept selection is handed to the picker as stored, neither trimmed nor checked against the
    // host's teams.
    QCOMPARE(d.pickedInitial, QStringList({" b", "gone"}));
    QCOMPARE(d.targets("/api/team_package").size(), 0);

    // A second offer while the first waits for the user does nothing.
    QObject gate;
    bool answered = false;
    TvnRemoteTestAccess::pickTeamsWith(d.rig->flows(), [&](std::vector<TvnTeamPtr>, QStringList, QString)
                                                           -> QCoro::Task<std::optional<QStringList>> {
      ++d.picks;
      auto released = qCoro(&gate, &QObject::objectNameChanged);
      co_await released;
      answered = true;
      co_return std::nullopt;
    });
    const int before = d.picks;
    // Started detached because this offer stays inside the picker until the gate opens; running it
    // to its end here would never return.
    tvn::startDetached(d.rig->flows().offerStandaloneTeamDownload());
    QTRY_COMPARE(d.picks, before + 1);
    // Has to come back by itself while the first offer still waits. The unchanged count shows that
    // no second picker was opened.
    tvn::runToEnd(d.rig->flows().offerStandaloneTeamDownload());
    QCOMPARE(d.picks, before + 1);
    gate.setObjectName("go");
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
  }

  // A device whose kept team was edited in player mode connects: the copy of
  // the host's teams waits, so the upload is offered; declined, the copy then
  // replaces the edit. A change seen while the mirror is empty offers nothing.
  void copyWaitsForTheOffers() {
    Device d(Json{{"teams", {teamJson("a"), teamJson("b")}}, {"teams_ts", 5.0}});
    const TvnTeamPtr hostA = TvnTeam::fromJson(teamJson("a"));
    Json edited = teamJson("a");
    edited["name"] = "Bearbeitet";
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, tvn::jsonToString(Json{{"teams", {edited}}}));
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    // The fingerprint is that of the host's "a", so the host has not changed since the last copy
    // and just the device's edit differs. That is why the upload is asked and no download is
    // offered.
    d.prefs().setString(TvnRemoteStandalone::kFingerprintKey, TvnRemoteStandalone::teamsFingerprint({hostA}));
    m_confirm->answers << false;
    tvn::runToEnd(d.rig->flows().connect(d.host.url().toString()));
    QCOMPARE(m_confirm->asked.size(), 1);
    QCOMPARE(d.picks, 0);
    // After the no, the copy takes the host's "a" in place of "Bearbeitet". "b" is not in the
    // selection and stays out.
    QTRY_COMPARE(tvn::jsonToString(d.stored()->at("teams")), tvn::jsonToString(Json::array({hostA->toJson()})));
    d.rig->connection().switchServer(std::nullopt);

    Device empty;
    empty.connect();
    empty.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    tvn::runToEnd(empty.rig->flows().checkStandaloneDownloadAfterTeamChange(false));
    QCOMPARE(empty.picks, 0);
  }

  // A transfer that fails leaves the device's copy as it was, so the next
  // connection offers the same again: the upload of an edit the host lacks
  // (the host answers 500 once), the download of changed host teams (404).
  // The copy also waits for the download offer of a connection.
  void failedTransferOfferedAgain_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload answered 500") << true;
    QTest::newRow("download answered 404") << false;
  }
  void failedTransferOfferedAgain() {
    QFETCH(bool, upload);
    Json hostA = {{"id", "a"}, {"name", "Host"}, {"segments", Json::array({{{"name", "Intro"}, {"start", 1.0}, {"end", 5.0}, {"syncId", "s1"}}})}};
    Device d(Json{{"teams", {hostA, teamJson("b")}}, {"teams_ts", 5.0}});
    // The device keeps "a": as the host had it before (download), or with a
    // cut added on the device (upload).
    Json kept = hostA;
    if (upload) kept["segments"].push_back({{"name", "Neu"}, {"start", 6.0}, {"end", 9.0}, {"syncId", "s2"}});
    else kept["name"] = "Vorher";
    const QString storedText = tvn::jsonToString(Json{{"teams", {kept}}, {"currentId", "a"}});
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, storedText);
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    // Records the host's team as the last copy saw it. In the upload row that is today's host
    // team, so the change lies on the device; in the download row it is the kept team, so the
    // change lies on the host.
    const QString fingerprint = TvnRemoteStandalone::teamsFingerprint({TvnTeam::fromJson(upload ? hostA : kept)});
    d.prefs().setString(TvnRemoteStandalone::kFingerprintKey, fingerprint);
    int imports = 0;
    // The first import is refused, the second accepted. On acceptance the host's own list gains
    // the device's cut and a later timestamp, as a real merge would show to the next poll.
    d.import = [&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (++imports == 1) return StandInHost::json("nope", 500)(socket, request);
      // The host merged the device's teams: its list changed.
      d.setHostState(Json{{"teams", {kept, teamJson("b")}}, {"teams_ts", 6.0}});
      StandInHost::json(R"({"ok":true})")(socket, request);
    };
    // The first download is refused; the second brings the host's "a" with its song.
    int downloads = 0;
    d.package = [&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (++downloads == 1) return StandInHost::json(R"({"ok":false,"error":"Not found"})", 404)(socket, request);
      StandInHost::json(Z::makeZip({{.name = "studio_config.json", .data = tvn::jsonToBytes(Json{{"teams", {hostA}}})},
                                    {.name = "library/teams/a/main/song.mp3", .data = "MUSIC"}}))(socket, request);
    };
    d.pickAnswer = QStringList{"a"};

    for (int connection = 1; connection <= 2; ++connection) {
      // Yes in the upload row, no in the download row. The question comes in both, because the
      // kept "Vorher" also differs from the host's team; just after the no does the download offer
      // follow.
      m_confirm->answers << upload;
      d.notices.clear();
      tvn::runToEnd(d.rig->flows().connect(d.host.url().toString()));
      QCOMPARE(m_confirm->asked.size(), connection);
      if (upload) {
        QCOMPARE(d.notices, QStringList{connection == 1 ? "Standalone-Stand konnte nicht gesendet werden: HTTP 500: nope"
                                                        : "Standalone-Stand auf Server übertragen"});
      } else {
        // The offer comes again on the next connection, and the download with it.
        QTRY_COMPARE(d.picks, connection);
        // The "?" keeps import requests out of the count, so this is one download for each
        // connection.
        QTRY_COMPARE(d.targets("/api/team_package?").size(), connection);
        QTRY_COMPARE(d.notices, QStringList{connection == 1 ? "Teams konnten nicht geladen werden: HTTP 404"
                                                            : "1 Team für Standalone geladen"});
        QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
      }
      if (connection == 1) {
        // The device keeps what it had: the same offer comes next time.
        QCOMPARE(d.prefs().getString(TvnRemoteStandalone::kLocalStateKey), std::optional<QString>(storedText));
        QCOMPARE(d.prefs().getString(TvnRemoteStandalone::kFingerprintKey), std::optional<QString>(fingerprint));
      }
    }
    if (!upload) {
      // Downloaded: the host's "a" with its music is on the device.
      QCOMPARE(readAll(d.lib() + "/teams/a/main/song.mp3"), QByteArray("MUSIC"));
      QCOMPARE(d.stored()->at("teams").at(0).value("name", std::string()), std::string("Host"));
      QCOMPARE(d.prefs().getStringList(TvnRemoteStandalone::kSelectionKey), std::optional<QStringList>(QStringList{"a"}));
    }
    if (upload) {
      // Sent: the next copy is the host's list with the device's cut.
      QCOMPARE(imports, 2);
      // After the upload the copy is made from the host's merged list. Its fingerprint therefore
      // matches the edited team, and the next connection has no difference left to ask about.
      QTRY_COMPARE(d.prefs().getString(TvnRemoteStandalone::kFingerprintKey),
                   std::optional<QString>(TvnRemoteStandalone::teamsFingerprint({TvnTeam::fromJson(kept)})));
      QCOMPARE(tvn::jsonToString(d.stored()->at("teams")), tvn::jsonToString(Json::array({TvnTeam::fromJson(kept)->toJson()})));
    }
  }

  // "Später" puts the download offer off: a change of the host's teams does
  // not bring it back, a team the device has not been offered does, and so
  // does the next connection.
  void laterHoldsUntilANewTeam() {
    Device d(Json{{"teams", {teamJson("a"), teamJson("b")}}, {"teams_ts", 5.0}});
    // Counts the finished checks of a team change. Without it a test could not tell an offer that
    // is held back from a check that has not run yet.
    QSignalSpy checks(&d.rig->standalone(), &TvnRemoteStandalone::teamChangeChecked);
    tvn::runToEnd(d.rig->flows().connect(d.host.url().toString()));
    QTRY_COMPARE(d.picks, 1);
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
    // The connection may have caused checks of its own, so the later counts are measured from
    // here.
    const int base = int(checks.count());

    // A cut renamed on the host (or from this remote): the team list changed.
    d.setHostState(Json{{"teams", {teamJson("a", "Umbenannt"), teamJson("b")}}, {"teams_ts", 6.0}});
    d.rig->poll();
    QTRY_COMPARE(checks.count(), base + 1);
    QCOMPARE(checks.last().at(0).toBool(), true);
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
    QCOMPARE(d.picks, 1);

    // A new team on the host is offered.
    d.setHostState(Json{{"teams", {teamJson("a", "Umbenannt"), teamJson("b"), teamJson("c")}}, {"teams_ts", 7.0}});
    d.rig->poll();
    QTRY_COMPARE(d.picks, 2);
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());

    // Put off again, then the next connection offers it once more.
    d.setHostState(Json{{"teams", {teamJson("a", "Wieder"), teamJson("b"), teamJson("c")}}, {"teams_ts", 8.0}});
    d.rig->poll();
    // Three changes since the base: the first rename, the new team and this rename. The last one
    // opens no picker because "c" has now been offered as well.
    QTRY_COMPARE(checks.count(), base + 3);
    QCOMPARE(d.picks, 2);
    tvn::runToEnd(d.rig->flows().connect(d.host.url().toString()));
    QTRY_COMPARE(d.picks, 3);
  }

  // After a download the device's copy follows the host's edits by itself: a
  // renamed team or cut asks nothing, a song the device does not have yet
  // offers the download again.
  void keptTeamsOfferOnlyForNewFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("track");
    QTest::addColumn<bool>("offered");
    QTest::newRow("renamed") << "Umbenannt" << "teams/a/main/song.mp3" << false;
    QTest::newRow("new song") << "T" << "teams/a/main/other.mp3" << true;
  }
  void keptTeamsOfferOnlyForNewFiles() {
    QFETCH(QString, name);
    QFETCH(QString, track);
    QFETCH(bool, offered);
    // Takes the same way through TvnTeam as teamJson(), with a track, so that the kept team and
    // its fingerprint match what the host sends.
    auto team = [](const QString &name, const QString &track) {
      return TvnTeam::fromJson(Json{{"id", "a"}, {"name", name.toStdString()}, {"track", track.toStdString()}})->toJson();
    };
    const Json kept = team("T", "teams/a/main/song.mp3");
    Device d(Json{{"teams", {kept, teamJson("b")}}, {"teams_ts", 5.0}});
    d.prefs().setString(TvnRemoteStandalone::kLocalStateKey, tvn::jsonToString(Json{{"teams", {kept}}, {"currentId", "a"}}));
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    // Kept copy, fingerprint and host agree at the start, so connecting asks nothing and each
    // later offer comes from the change made below. The song itself is not written to the library
    // in this test.
    d.prefs().setString(TvnRemoteStandalone::kFingerprintKey, TvnRemoteStandalone::teamsFingerprint({TvnTeam::fromJson(kept)}));
    QSignalSpy checks(&d.rig->standalone(), &TvnRemoteStandalone::teamChangeChecked);
    tvn::runToEnd(d.rig->flows().connect(d.host.url().toString()));
    QCOMPARE(d.picks, 0);
    const int base = int(checks.count());

    d.setHostState(Json{{"teams", {team(name, track), teamJson("b")}}, {"teams_ts", 6.0}});
    d.rig->poll();
    QTRY_COMPARE(checks.count(), base + 1);
    QCOMPARE(checks.last().at(0).toBool(), true);
    // First wait for the expected offer, then for its end, and compare once more: asking straight
    // away whether an offer is running could be answered no before it had begun.
    if (offered) QTRY_COMPARE(d.picks, 1);
    QTRY_VERIFY(!d.rig->standalone().downloadOfferRunning());
    QCOMPARE(d.picks, offered ? 1 : 0);
    // Without an offer the copy takes the edit itself.
    if (!offered)
      QTRY_COMPARE(d.stored()->at("teams").at(0).value("name", std::string()), name.toStdString());
  }

  // Player mode's own file follows a later copy only while it holds exactly
  // the kept teams, and keeps its peer-sync keys.
  void laterCopiesAndPlayerModeFile() {
    Device d;
    d.prefs().setStringList(TvnRemoteStandalone::kSelectionKey, {"a"});
    const QString file = d.root.path() + "/data/studio_config.json";
    // Holds exactly the selected team "a", so this file counts as a copy and may be updated. The
    // outbox is the device's own and must survive.
    writeFile(file, R"({"teams":[{"id":"a","name":"Alt"}],"stageLinkOutbox":[{"own":1}]})");
    TvnRemoteCopySource source;
    // "b" is not selected. The file must still end up with the new name of "a" at the front of its
    // teams.
    source.teams = {TvnTeam::fromJson(teamJson("a", "Neu")), TvnTeam::fromJson(teamJson("b"))};
    tvn::runToEnd(d.rig->standalone().saveRemoteTeamsLocalSnapshot(source));
    Json written = *tvn::parseJson(QByteArrayView(readAll(file)));
    QCOMPARE(tvn::jsonToString(written.at("teams").at(0).at("name")), QStringLiteral("\"Neu\""));
    QCOMPARE(tvn::jsonToString(written.at("stageLinkOutbox")), QStringLiteral(R"([{"own":1}])"));
    QVERIFY(QFile::exists(file + ".bak1"));

    // A team that is not among the kept ones makes this player mode's own work, so the second copy
    // must leave every byte alone.
    const QByteArray other = R"({"teams":[{"id":"x"}]})";
    writeFile(file, other);
    tvn::runToEnd(d.rig->standalone().saveRemoteTeamsLocalSnapshot(source));
    QCOMPARE(readAll(file), other);
  }

  // --- the question as it is drawn --------------------------------------------------

  void uploadQuestionDrawnAndAnswered_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(1280, 800);
    QTest::newRow("phone") << QSize(430, 900);
  }
  void uploadQuestionDrawnAndAnswered() {
    QFETCH(QSize, size);
    // Replaces the scripted answers installed by init(), since this test is about the real dialog
    // and the clicks on it. cleanup() takes the service away again.
    TvnDialogService::setInstance(std::make_shared<TvnQmlDialogService>());
    tvn::test::QmlWindow window(size.width(), size.height());
    QVERIFY(window.load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    auto ask = [] {
      TvnConfirmRequest request;
      request.title = QStringLiteral("Standalone-Änderungen gefunden");
      request.message = QStringLiteral("Auf diesem Gerät liegt ein neuerer Standalone-Stand mit 3 Teams. Auf den Server übertragen?");
      request.cancelLabel = QStringLiteral("Server behalten");
      request.confirmLabel = QStringLiteral("Auf Server übertragen");
      request.confirmAccentGreen = true;
      return TvnDialogService::instance().confirm(request);
    };
    std::optional<bool> answer;
    bool done = false;
    {
      // The handle stays in scope until the dialog is answered. The block ends it before answer
      // and done are reset for the second question.
      auto collecting = tvn::test::collect(ask(), answer, done);
      QQuickItem *confirm = nullptr;
      QTRY_VERIFY((confirm = tvn::test::shownItem(&window.view(), "confirm-dialog-confirm")));
      // Pictures are saved only when this variable names a folder, so normal runs write nothing.
      const QString dir = qEnvironmentVariable("TVN_RENDER_DIR");
      if (!dir.isEmpty())
        window.view().grabWindow().save(dir + QStringLiteral("/upload-offer-%1x%2.png").arg(size.width()).arg(size.height()));
      tvn::test::clickItem(&window.view(), confirm);
      QTRY_VERIFY(done);
      QCOMPARE(answer, std::optional<bool>(true));
    }
    answer.reset();
    done = false;
    {
      auto collecting = tvn::test::collect(ask(), answer, done);
      QTRY_VERIFY(tvn::test::shownItem(&window.view(), "confirm-dialog-confirm"));
      // A tap outside the card is a no.
      QTest::mouseClick(&window.view(), Qt::LeftButton, {}, QPoint(4, 4));
      QTRY_VERIFY(done);
      QCOMPARE(answer, std::optional<bool>(false));
    }
    // Runs while the window still exists, as the dialog host was given pointers to the window and
    // its engine.
    tvn::test::closeDialogsAndLeaveWindow();
  }

  // Hosts that misbehave while a package goes up: each ends within its
  // deadline with the text the device shows, and a host that answers without
  // end costs the device no more than the start of the answer.
  void uploadToHostileHosts_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");      // the answer's status when one came
    QTest::addColumn<QString>("failure"); // the start of the text otherwise
    // An empty failure text accepts any message, but there has to be one, because the system's
    // wording for a broken connection varies.
    QTest::newRow("closes mid-upload") << "close" << 0 << "";
    QTest::newRow("never reads nor answers") << "silent" << 0 << "Zeitüberschreitung: keine Antwort von 127.0.0.1:";
    QTest::newRow("endless answer after the package") << "endless" << 200 << "";
    QTest::newRow("refusal before the package is read") << "refuse" << 413 << "";
  }
  void uploadToHostileHosts() {
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QString, failure);
    QTemporaryDir root;
    const QString package = root.filePath("package.zip");
    // 6 MiB, so that the upload is still going when the host hangs up after 256 KiB or stops
    // reading. The pattern is plain filler; the test looks at sizes and answers.
    QByteArray bytes(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 % 251);
    writeFile(package, bytes);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    qint64 received = 0;
    QList<QPointer<QTcpSocket>> sockets;
    connect(&server, &QTcpServer::newConnection, this, [&] {
      QTcpSocket *socket = server.nextPendingConnection();
      sockets << socket;
      if (mode == "silent") {
        socket->setReadBufferSize(1);  // the device's writes stop once the buffers fill
        return;
      }
      // An answer before the package is read; the rest is taken and dropped.
      if (mode == "refuse") socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 9\r\n\r\ntoo large");
      connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
        received += socket->readAll().size();
        if (mode == "close" && received > 256 * 1024) {
          socket->abort();
        } else if (mode == "endless" && received >= bytes.size()) {
          // Announces 1 GiB, far more than the device should take in. The timer belongs to the
          // socket and ends with it.
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
          auto more = new QTimer(socket);
          connect(more, &QTimer::timeout, socket, [socket] {
            // Tops up by 1 MiB whenever fewer than 4 MiB are waiting, so data keeps coming while
            // the test's own memory stays bounded.
            if (socket->bytesToWrite() < 4 * 1024 * 1024) socket->write(QByteArray(1024 * 1024, 'x'));
          });
          more->start(1);
        }
      });
    });

    tvn::remote::FileUpload upload;
    upload.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/team_package_import").arg(server.serverPort()));
    upload.path = package;
    // Short deadlines, so the silent host costs seconds and not the time a real upload would be
    // granted.
    upload.connectTimeout = 2s;
    upload.answerTimeout = 3s;
    std::optional<tvn::remote::UploadAnswer> answer;
    QString failed;
    try {
      answer = tvn::test::waitFor(tvn::remote::postFile(upload));
    } catch (const std::exception &e) {
      failed = QString::fromUtf8(e.what());
    }
    if (status) {
      QVERIFY2(answer, qPrintable(failed));
      QCOMPARE(answer->status, status);
      // The device keeps 64 KiB of an answer at most. The endless host fills that to the last
      // byte, while the short refusal arrives whole.
      QVERIFY(answer->body.size() <= 64 * 1024);
      if (mode == "endless") QCOMPARE(answer->body.size(), 64 * 1024);
      if (mode == "refuse") QCOMPARE(answer->body, QByteArray("too large"));
    } else {
      QVERIFY(!answer);
      QVERIFY2(!failed.isEmpty() && failed.startsWith(failure), qPrintable(failed));
    }
  }

  // A package that cannot be read is said so before anything goes out.
  void uploadOfAMissingPackage() {
    // Listening, though nothing should arrive: a connection attempt would show as pending at the
    // end, which proves that the file is opened before the network is touched.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    tvn::remote::FileUpload upload;
    upload.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/team_package_import").arg(server.serverPort()));
    upload.path = QStringLiteral("/nonexistent/package.zip");
    QString failed;
    try {
      tvn::test::waitFor(tvn::remote::postFile(upload));
    } catch (const std::exception &e) {
      failed = QString::fromUtf8(e.what());
    }
    QVERIFY2(failed.startsWith("Paket nicht lesbar: "), qPrintable(failed));
    QVERIFY(!server.hasPendingConnections());
  }
};

// Gives the test out as a plain QObject, since its class is defined in this source alone. It has
// no parent, so the caller owns it.
QObject *makeRemoteStandaloneTransferTest() { return new RemoteStandaloneTransferTest; }

#include "tst_remote_standalone_transfer.moc"
