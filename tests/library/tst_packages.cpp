// Team packages: the export with its paths, counts and progress; the merge and
// preview; hostile archives that must change nothing; a seeded mutation loop;
// the two routes on a real server on loopback; the preview dialog in a window.

#include "host_test_access.h"
#include "host_test_support.h"
#include "../server/server_test_support.h"
#include "archive_media.h"
#include "tvn_files.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"
#include "tvn_zip.h"
#include "hostile_archives.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <zip.h>

using tvn::Json;
using tvn::test::host::writeFile;
namespace Z = tvn::test::zipfix;

namespace {

TvnTeamPtr team(const Json &json) { return TvnTeam::fromJson(json); }

// Names and contents of a zip, in archive order, read with libzip itself.
struct ZipListing {
  // Kept beside the hashes because a hash has no order, and the export test compares the order of
  // the entries.
  QStringList names;
  QHash<QString, QByteArray> content;
  // Compression method by entry name, as libzip reports it (ZIP_CM_STORE or ZIP_CM_DEFLATE).
  QHash<QString, int> method;
};

// Reads the whole archive into memory. Bytes that are no zip give an empty listing, so a test then
// fails on its comparison instead of crashing. Two entries of one name would both appear in names,
// but the hashes would hold only the later one.
ZipListing listZip(const QByteArray &bytes) {
  ZipListing listing;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It is not copied either, so bytes has to stay alive
  // until zip_close().
  zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  zip_t *za = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!za) {
    // A successful open hands the source over to the archive, and zip_close() releases it. Only
    // after a failed open does it still belong to the caller, so freeing it on both paths would
    // free it twice.
    zip_source_free(source);
    return listing;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    listing.names << name;
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    listing.method.insert(name, st.comp_method);
    zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
    // st.size is the unpacked size, so the buffer holds the whole content and one read is enough.
    QByteArray data(qsizetype(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    listing.content.insert(name, data);
  }
  zip_close(za);
  return listing;
}

// A file that cannot be opened looks the same as an empty one, so tests that care about existence
// ask QFileInfo.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text that does not parse becomes a null value, which then fails the comparison in the calling
// test.
Json jsonOf(const QByteArray &bytes) { return tvn::parseJson(QByteArrayView(bytes)).value_or(Json()); }

// Every file below `root`, relative, sorted.
QStringList filesBelow(const QString &root) {
  QStringList out;
  // Hidden and System make dot files, FIFOs and dangling links show up too, so a leftover cannot
  // hide from a before-and-after comparison. Linked folders are not entered, because
  // FollowSymlinks is not set.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  // The iterator promises no order, and callers compare whole lists.
  out.sort();
  return out;
}

// A package as a host writes it, with one song, made through the real builder.
QByteArray packageOf(TenvaroDesktopPageState &host, std::optional<QStringList> ids = std::nullopt) {
  return tvn::test::waitFor(host.packages()->buildTeamPackage(ids)).bytes;
}

// JSON text with "$NAME" placeholders filled in.
Json parseWith(QString text, const QList<QPair<QString, QString>> &values) {
  // Values are pasted in before parsing and are not escaped, so they must not contain quotes or
  // backslashes. A placeholder must not be the beginning of another one either, or the shorter
  // would be replaced inside the longer.
  for (const auto &[name, value] : values) text.replace(name, value);
  return Json::parse(text.toStdString());
}

// The serialised teams as one string. Taken before and after a refused import, it shows with a
// single comparison whether anything in the teams changed.
QString teamsText(TenvaroDesktopPageState &host) { return QString::fromUtf8(host.teams()->teamsText().teamsJson.joined()); }

}  // namespace

// Runs package export and import against real page states inside a temporary folder. init() makes
// that folder and points HOME into it, so an export lands in a Downloads folder the test owns;
// cleanup() puts HOME back and removes any manual clock. Most import cases follow one pattern:
// take a snapshot of files and teams, build a zip in memory, await importTeamZipBytes(), then
// compare. All hosts in one test share the same library folder, which matters where a sender and
// an importer both exist.
class TeamPackagesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // HOME as it was before init() redirected it, for cleanup() to restore.
  QByteArray m_home;

  // Asked for on each call rather than stored, because init() sets up a new isolated root for
  // every test and data row.
  QString lib() const { return tvn::paths::localLibraryRoot(); }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_home = qgetenv("HOME");
    // The export takes its Downloads folder from HOME. Without this line the tests would write
    // zips into the home folder of whoever runs them.
    qputenv("HOME", QFile::encodeName(m_root->path() + "/home"));
  }
  void cleanup() {
    // Also repairs the case where a test removed HOME from the environment altogether.
    qputenv("HOME", m_home);
    TvnClock::setInstance(nullptr);
  }

  // --- export -------------------------------------------------------------

  void exportWritesPathsCountsAndProgress() {
    // The time is in microseconds. Its last six digits, 123456, must reappear in the manifest's
    // exportedAt, while the file name is built from whole seconds.
    TvnClock::setInstance(std::make_shared<TvnManualClock>(1'781'500'011'123'456LL));
    TenvaroDesktopPageState host;
    // Files outside the library have to be given a place inside the package. The contents are
    // short and mostly distinct in length, so the byte total checked further down can be added up
    // by hand.
    const QString outside = writeFile(m_root->path() + "/Music/song.mp3", "SONG-U16");
    const QString extra = writeFile(m_root->path() + "/Music/extra.wav", "EXTRA");
    const QString dot = writeFile(m_root->path() + "/Other/dot.mp3", "DOT");
    const QString one = writeFile(m_root->path() + "/one/song.mp3", "SAME-ONE");
    const QString two = writeFile(m_root->path() + "/two/song.mp3", "SAME-TWO");
    const QString kuer = writeFile(m_root->path() + "/prog/k.mp3", "KUER");
    writeFile(lib() + "/teams/A/main/a.mp3", "A-MAIN");
    writeFile(lib() + "/shared/cm.mp3", "CM");
    // An audio file of a kind the package leaves out: it is counted in the manifest but has no
    // entry in the zip.
    writeFile(lib() + "/teams/A/main/take.aiff", "AIFF");
    QDir().mkpath(lib() + "/teams/F/main");
    // Opening a FIFO for reading blocks until somebody writes to it. If the export tried to read
    // this one as a song, the test would hang instead of packing it.
    QCOMPARE(::mkfifo(QFile::encodeName(lib() + "/teams/F/main/x.mp3").constData(), 0644), 0);

    // The teams cover one path rule each. A file outside the library, one used by several teams,
    // an extra track without a name, a path that leads nowhere, a team name that cannot be a
    // folder (".."), the text "None" as a track, two teams of one name with equally named songs,
    // and a team with two main programs.
    const Json teams = parseWith(R"([
      {"id":"t1","name":"U16 Cheer","track":"$OUTSIDE","cmTrack":"shared/cm.mp3"},
      {"id":"t2","name":"A","track":"teams/A/main/a.mp3","cmTrack":"shared/cm.mp3","extraTracks":[{"track":"$EXTRA"}]},
      {"id":"t3","name":"B","track":"teams/A/main/take.aiff","cmTrack":"teams/gone/x.mp3"},
      {"id":"t4","name":"..","track":"$DOT"},
      {"id":"t5","name":"F","track":"teams/F/main/x.mp3","cmTrack":"None"},
      {"id":"s1","name":"Same","track":"$ONE"},
      {"id":"s2","name":"Same","track":"$TWO"},
      {"id":"t8","name":"P","track":"teams/A/main/a.mp3","activeProgramId":"p2","mainPrograms":[
        {"id":"p1","name":"Kür","track":"$KUER"},
        {"id":"p2","name":"Show","track":"teams/A/main/a.mp3"}]}
    ])",
                                 {{"$OUTSIDE", outside}, {"$EXTRA", extra}, {"$DOT", dot}, {"$ONE", one}, {"$TWO", two}, {"$KUER", kuer}});
    std::vector<TvnTeamPtr> list;
    for (const Json &t : teams) list.push_back(team(t));
    TvnTestAccess::setTeams(*host.teams(), list, QStringLiteral("t2"));

    QList<QPair<QString, double>> steps;
    // Ends before the locals it writes to: the sender may signal once more while it is torn down.
    QObject listener;
    connect(host.screens(), &TvnHostScreens::exportProgressChanged, &listener, [&] {
      // The dash records that the notice was hidden at that moment, so the list shows its removal
      // as a step of its own.
      steps.append({host.screens()->exportProgressShown() ? host.screens()->exportProgressText() : QStringLiteral("-"),
                    host.screens()->exportProgressFraction()});
    });
    QSignalSpy snacks(host.packages(), &TvnTeamPackages::snackBar);
    tvn::test::waitFor(host.packages()->exportTeamZip());

    const QString file = m_root->path() + "/home/Downloads/Tenvaro_Teams_" +
                         QDateTime::fromMSecsSinceEpoch(1'781'500'011'123LL).toString("yyyyMMdd_HHmmss") + ".zip";
    QVERIFY2(QFileInfo::exists(file), qPrintable(host.log()->logLines().join('\n')));
    // Whether Downloads can be written is found out with a probe file, which must not be left
    // behind.
    QVERIFY(!QFileInfo::exists(m_root->path() + "/home/Downloads/.tenvaro_write_test"));
    const ZipListing zip = listZip(readAll(file));
    // The three documents come first, then the media in the order in which the teams first name
    // them. cm.mp3 and a.mp3 are used by more than one team but appear once. The nameless extra
    // track is filed under "Einspieler", ".." becomes "team", and the program "Kür" gets a folder
    // of its own name.
    QCOMPARE(zip.names, (QStringList{"manifest.json", "studio_config.json", "teams.json",
                                     "library/teams/U16 Cheer/main/song.mp3", "library/shared/cm.mp3",
                                     "library/teams/A/main/a.mp3", "library/teams/A/extra/Einspieler/extra.wav",
                                     "library/teams/team/main/dot.mp3", "library/teams/Same/main/song.mp3",
                                     "library/teams/Same/main/song_2.mp3", "library/teams/Kür/main/k.mp3"}));
    // The two teams of one name keep their own songs.
    QCOMPARE(zip.content["library/teams/Same/main/song.mp3"], QByteArray("SAME-ONE"));
    QCOMPARE(zip.content["library/teams/Same/main/song_2.mp3"], QByteArray("SAME-TWO"));
    // The mp3 is stored as it is, while the wav is deflated.
    QCOMPARE(zip.method["library/teams/A/main/a.mp3"], int(ZIP_CM_STORE));
    QCOMPARE(zip.method["library/teams/A/extra/Einspieler/extra.wav"], int(ZIP_CM_DEFLATE));

    const Json manifest = jsonOf(zip.content["manifest.json"]);
    QStringList keys;
    // Walks the keys in document order, so the comparison below fixes the order of the manifest as
    // well as its content.
    for (auto it = manifest.begin(); it != manifest.end(); ++it) keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"format", "version", "appVersion", "transferMode", "scope", "exportedAt", "teamCount",
                                "teamIds", "fileCount", "missing", "mediaBytes"}));
    QCOMPARE(manifest["scope"], Json("all"));
    QVERIFY(tvn::qstr(manifest["exportedAt"]).endsWith(".123456"));
    QCOMPARE(manifest["teamCount"], Json(8));
    QCOMPARE(manifest["fileCount"], Json(9));  // the .aiff counts, unpacked
    // Once per occurrence: F's track and the main program made of it.
    QCOMPARE(manifest["missing"], Json::parse(R"(["teams/gone/x.mp3","teams/F/main/x.mp3","teams/F/main/x.mp3"])"));
    // One addend per counted file: SONG-U16, CM, A-MAIN, EXTRA, AIFF, DOT, SAME-ONE, SAME-TWO and
    // KUER, 48 bytes together. A file used by several teams is added once, and the unpacked AIFF
    // is included.
    QCOMPARE(manifest["mediaBytes"].get<qint64>(), qint64(8 + 2 + 6 + 5 + 4 + 3 + 8 + 8 + 4));
    QVERIFY(zip.content["manifest.json"].startsWith("{\n  \"format\""));

    const Json doc = jsonOf(zip.content["studio_config.json"]);
    QCOMPARE(doc["currentId"], Json("t2"));
    // teams.json repeats the list from studio_config.json, so a reader that knows only the smaller
    // document gets the same teams.
    QCOMPARE(doc["teams"], jsonOf(zip.content["teams.json"]));
    const Json &packed = doc["teams"];
    // Track paths are relative to the library, so they lack the "library/" prefix that the zip
    // entries carry.
    QCOMPARE(packed[0]["track"], Json("teams/U16 Cheer/main/song.mp3"));
    QCOMPARE(packed[1]["extraTracks"][0]["track"], Json("teams/A/extra/Einspieler/extra.wav"));
    QCOMPARE(packed[2]["cmTrack"], Json("teams/gone/x.mp3"));  // missing keeps its text
    QCOMPARE(packed[3]["track"], Json("teams/team/main/dot.mp3"));
    QCOMPARE(packed[4]["track"], Json("teams/F/main/x.mp3"));   // a FIFO is no file to pack
    // The second "Same" team must point to the renamed copy. With the path left at song.mp3 it
    // would play the other team's music after an import.
    QCOMPARE(packed[6]["track"], Json("teams/Same/main/song_2.mp3"));
    QCOMPARE(packed[7]["mainPrograms"][0]["track"], Json("teams/Kür/main/k.mp3"));

    // A second opinion from a program that does not use the reader above. The test needs unzip on
    // the machine: if it cannot be started, execute() returns a negative value and the comparison
    // fails.
    QCOMPARE(QProcess::execute("unzip", {"-tq", file}), 0);
    QVERIFY(!host.packages()->exportRunning());
    QVERIFY(!host.screens()->exportProgressShown());
    QCOMPARE(steps.first(), (QPair<QString, double>{"Teamdaten werden vorbereitet", 0.03}));
    QCOMPARE(steps[1], (QPair<QString, double>{"Musikdateien werden vorbereitet", 0.08}));
    QVERIFY(std::any_of(steps.begin(), steps.end(), [](const auto &s) { return s.first == "Musikdateien werden gepackt"; }));
    const qsizetype saved = steps.indexOf(QPair<QString, double>{"Team-Paket wurde gespeichert", 1.0});
    // indexOf() gives -1 when the step is absent, and the next line reads the element before it,
    // so the index has to be at least 1.
    QVERIFY(saved > 0);
    QCOMPARE(steps[saved - 1], (QPair<QString, double>{"Team-Paket wird abgeschlossen", 0.97}));
    QCOMPARE(steps.last().first, QStringLiteral("-"));
    // If the saved step has index n, the list holds n + 1 steps up to it and one more for the
    // hidden notice, which makes n + 2.
    QCOMPARE(steps.size(), saved + 2);  // nothing shows the notice again after it was removed
    QVERIFY(host.log()->logLines().last().endsWith("Team-ZIP exportiert: 8 Teams, 9 Dateien -> " + file));
    QCOMPARE(snacks.last().at(0).toString(), "Gespeichert unter " + file);
    QCOMPARE(snacks.last().at(1).toInt(), 12000);
  }

  void exportSelectionsNamesAndFolders() {
    TvnClock::setInstance(std::make_shared<TvnManualClock>(1'781'500'011'000'000LL));
    // The clock is fixed, so the stamp in every file name of this test is known in advance.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(1'781'500'011'000LL).toString("yyyyMMdd_HHmmss");
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(Json::parse(R"({"id":"t1","name":"Gruppe A"})")),
                             team(Json::parse(R"({"id":"t2","name":"Gruppe B"})"))},
                            QStringLiteral("t2"));
    const QString downloads = m_root->path() + "/home/Downloads/";
    // " t1 " and a blank id select t1 alone: one team of a selection names the file after it.
    tvn::test::waitFor(host.packages()->exportTeamZip(QStringList{" t1 ", ""}));
    const QString single = downloads + "Tenvaro_Team_Gruppe A_" + stamp + ".zip";
    QVERIFY(QFileInfo::exists(single));
    const ZipListing one = listZip(readAll(single));
    QCOMPARE(jsonOf(one.content["manifest.json"])["scope"], Json("selection"));
    // The current team of the library is t2. Since a package should not name a team it does not
    // contain, the packed t1 takes its place.
    QCOMPARE(jsonOf(one.content["studio_config.json"])["currentId"], Json("t1"));  // t2 is not packed

    // No match: nothing written, the snack bar for 4 s.
    QSignalSpy snacks(host.packages(), &TvnTeamPackages::snackBar);
    tvn::test::waitFor(host.packages()->exportTeamZip(QStringList{"nope"}));
    QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Keine Teams für den Export gefunden."));
    QCOMPARE(snacks.last().at(1).toInt(), 4000);

    // A second export while one runs does nothing.
    auto first = host.packages()->exportTeamZip();
    // The flag is already set when the call returns, before anything is awaited, so the second
    // call meets a running export.
    QVERIFY(host.packages()->exportRunning());
    tvn::test::waitFor(host.packages()->exportTeamZip());
    // Awaited last on purpose: the first export must still be able to finish normally after the
    // ignored second call.
    tvn::test::waitFor(std::move(first));
    QCOMPARE(QDir(downloads).entryList({"Tenvaro_Teams_*"}, QDir::Files).size(), 1);

    // Downloads not writable (a file in its place), or no HOME: the exports folder.
    QFile::remove(downloads + "Tenvaro_Teams_" + stamp + ".zip");
    // This home has a plain file called Downloads, so no folder of that name can be made or
    // written to.
    qputenv("HOME", QFile::encodeName(m_root->path() + "/blocked"));
    writeFile(m_root->path() + "/blocked/Downloads", "not a folder");
    tvn::test::waitFor(host.packages()->exportTeamZip());
    const QString exports = tvn::paths::userDataRoot() + "/exports/Tenvaro_Teams_" + stamp + ".zip";
    QVERIFY(QFileInfo::exists(exports));
    QVERIFY(host.log()->logLines().join('\n').contains("Downloads-Ordner nicht beschreibbar: "));
    // Without this removal the file from the blocked case would satisfy the check that follows the
    // run without HOME.
    QFile::remove(exports);
    qunsetenv("HOME");
    tvn::test::waitFor(host.packages()->exportTeamZip());
    QVERIFY(QFileInfo::exists(exports));
  }

  // --- merge and preview ----------------------------------------------------------

  void mergeByKeyAndMarker_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("package");
    // Each team is written as name@marker in list order, with "-" for a team that has no marker.
    QTest::addColumn<QString>("merged");  // names (and markers) in order
    QTest::addColumn<QString>("current");
    // Each local team: {"id","name","teamModified"}; a package: a document.
    QTest::newRow("tie goes to the package")
        << R"([{"id":"a","name":"L","teamModified":100.0}])" << R"({"teams":[{"id":"a","name":"P","teamModified":100.0}]})"
        << "P@100" << "a";
    // 100.5 is later than 100.0, so the local team is kept. Together with the row above this fixes
    // the rule: the package wins when its marker is equal or higher.
    QTest::newRow("newer local stays")
        << R"([{"id":"a","name":"L","teamModified":100.5}])" << R"({"teams":[{"id":"a","name":"P","teamModified":100.0}]})"
        << "L@100.5" << "a";
    QTest::newRow("markerless incoming without package marker never replaces, new key appended")
        << R"([{"id":"a","name":"L","teamModified":1.0}])" << R"({"teams":[{"id":"a","name":"P"},{"id":"b","name":"N"}]})"
        << "L@1,N@-" << "a";
    // Neither team has a marker of its own, so the package's 50.5 is compared with the 50.0 the
    // test sets as the local side's marker. The package wins and its marker is written onto the
    // team. It arrives as text and is still read as a number.
    QTest::newRow("markerless incoming and local: package marker against local marker")
        << R"([{"id":"a","name":"L"}])" << R"({"teams_ts":"50.5","teams":[{"id":"a","name":"P"}]})"
        << "P@50.5" << "a";
    QTest::newRow("only incoming has a marker")
        << R"([{"id":"a","name":"L"}])" << R"({"teams":[{"id":"a","name":"P","_ts":3}]})" << "P@3" << "a";
    // Without ids the names are the keys, compared without regard to case. Two local teams share
    // the key here, and the incoming one replaces the second, leaving the first as it was.
    QTest::newRow("Cheer and cheer share a key; CHEER meets the later")
        << R"([{"name":"Cheer","teamModified":1.0},{"name":"cheer","teamModified":1.0}])"
        << R"({"teams":[{"name":"CHEER","teamModified":2.0}]})" << "Cheer@1,CHEER@2" << "";
    // Three blank teams go in and two come out: the local one stays without a marker, the first
    // incoming one is appended, and the second, marked 10, takes the place of that appended one.
    QTest::newRow("teams without id and name are always appended, the second meets the first")
        << R"([{"id":"","name":""}])" << R"({"server_ts":9.0,"teams":[{"name":" "},{"name":"","teamModified":10.0}]})"
        << "@-,@10" << "";
    // There is no local team and so no local selection, which lets the package's currentId "b"
    // through even though "a" comes first.
    QTest::newRow("current: package's when the importer's is gone")
        << R"([])" << R"({"currentId":"b","teams":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})" << "A@-,B@-" << "b";
    QTest::newRow("empty teams")
        << R"([{"id":"a","name":"L"}])" << R"({"teams":[],"volTabata":7})" << "L@-" << "a";
  }
  void mergeByKeyAndMarker() {
    QFETCH(QString, local);
    QFETCH(QString, package);
    QFETCH(QString, merged);
    QFETCH(QString, current);
    TvnTeamPackages::LocalSide side;
    for (const Json &t : Json::parse(local.toStdString())) {
      // Records as the library holds them, markers as given.
      auto record = std::make_shared<TvnTeam>(*team(t));
      if (!t.contains("teamModified")) record->teamModified.reset();
      if (t.contains("name")) record->name = tvn::qstr(t["name"]);
      side.teams.push_back(record);
    }
    // The first local team counts as selected. An empty local list has no selection at all, which
    // is the case the row about the package's current team needs.
    side.currentId = side.teams.empty() ? std::nullopt : std::optional<QString>(side.teams.front()->id);
    side.hostName = QStringLiteral("Hier");
    // The marker of the local side as a whole, used for local teams that have none of their own.
    side.lastTeamsTs = 50.0;
    const Json result = TvnTeamPackages::mergeImportedTeamState(Json::parse(package.toStdString()), side);
    QStringList got;
    for (const Json &t : result["teams"]) {
      const auto marker = tvn::team::readTeamModifiedMarker(t);
      // Drops a trailing ".0" so that the rows can say P@100, while 100.5 keeps its fraction.
      got << tvn::jsonValueText(t.value("name", Json(""))).trimmed() + "@" + (marker ? tvn::doubleText(*marker).remove(QRegularExpression("\\.0$")) : "-");
    }
    QCOMPARE(got.join(','), merged);
    QCOMPARE(tvn::jsonValueText(result["currentId"]), current);
    QCOMPARE(result["hostName"], Json("Hier"));
  }

  void previewAndSizes() {
    // Units step at 1024. One decimal is shown below ten and none from ten on: 1536 / 1024 gives
    // 1.5 KB, but 10240 / 1024 gives 10 KB.
    for (const auto &[bytes, text] : std::vector<std::pair<qint64, QString>>{
             {1023, "1023 B"}, {1536, "1.5 KB"}, {10240, "10 KB"}, {5242880, "5.0 MB"}, {52428800, "50 MB"}})
      QCOMPARE(TvnTeamPackages::formatByteSize(bytes), text);
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(Json::parse(R"({"id":"a","name":"Alt","teamModified":999.0})")),
                             team(Json::parse(R"({"id":"","name":""})"))},
                            QStringLiteral("a"));
    std::vector<Json> incoming;
    for (const char *t : {R"({"id":"a","name":"Old","teamModified":1.0})", R"({"name":"  "})", R"({"id":"n1","name":"A"})",
                          R"({"id":"n2","name":"B"})", R"({"id":"n3","name":"C"})", R"({"id":"n4","name":"D"})",
                          R"({"id":"n5","name":"E"})"})
      incoming.push_back(Json::parse(t));
    // Three files, 1536 bytes in total, and five files said to be replaced. The numbers contradict
    // each other on purpose: 3 - 5 would be -2 new files, and the preview must show 0.
    const auto preview = host.packages()->buildTeamImportPreview(incoming, 3, 1536, 5, {"teams/a/x.mp3", "y.wav", ""});
    QCOMPARE(preview.teamCount, 7);
    // Listed as updated even though the newer local team will stay.
    QCOMPARE(preview.updatedTeamNames, (QStringList{"Old", "Unbenannt"}));
    // Five new and two updated teams add up to the seven incoming ones. The blank incoming team is
    // matched with the blank local one and listed as "Unbenannt".
    QCOMPARE(preview.newTeamNames, (QStringList{"A", "B", "C", "D", "E"}));
    QCOMPARE(preview.newFileCount, 0);
    QCOMPARE(preview.replacedFileCount, 5);
    // Only the file names are kept from the paths, and the empty entry is dropped.
    QCOMPARE(preview.mediaFileNames, (QStringList{"x.mp3", "y.wav"}));
    QCOMPARE(preview.toVariant()["mediaSizeText"].toString(), QStringLiteral("1.5 KB"));
  }

  // A package from one host into another: files, teams, settings, markers; the
  // importer's peer-sync state stays its own; an edit made while the media are
  // written is kept.
  void importRoundTrip() {
    TenvaroDesktopPageState sender;
    // Lies outside the library, so the package must give it a library path. Its 3 MiB also tell it
    // apart from the three bytes it will replace.
    const QString song = writeFile(m_root->path() + "/src/song.mp3", QByteArray(3 << 20, 'S'));
    TvnTestAccess::setTeams(*sender.teams(),
                            {team(parseWith(R"({"id":"a","name":"Alpha","teamModified":200.0,"track":"$SONG"})",
                                            {{"$SONG", song}}))},
                            QStringLiteral("a"));
    TvnTestAccess::playback(*sender.playback()).volTabata = 33;
    // Gives the sender peer-sync state that differs from the importer's, so any of it that
    // travelled with the package would be noticed below.
    TvnTestAccess::setServerId(*sender.peerSync(), "sender-id");
    Json foreignOutbox = Json::array();
    foreignOutbox.push_back(Json::parse(R"({"id":"e1","type":"team.cut.upsert"})"));
    TvnTestAccess::peerSync(*sender.peerSync()).stageLinkOutbox = {foreignOutbox[0]};
    // Built before the importer gets its teams and before the old song is placed, because both
    // hosts work on the same library folder.
    const QByteArray package = packageOf(sender);

    // The importer: its own peer state, a snooze, and a local team.
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(Json::parse(R"({"id":"a","name":"Alpha alt","teamModified":100.0})")),
                             team(Json::parse(R"({"id":"z","name":"Zeta","teamModified":5.0})"))},
                            QStringLiteral("z"));
    // The importer's own identity, seen events and snooze are all set to recognisable values and
    // must come through the import unchanged.
    TvnTestAccess::setServerId(*host.peerSync(), "importer-id");
    auto &peers = TvnTestAccess::peerSync(*host.peerSync());
    peers.stageLinkNoticeSnoozedUntil = QDateTime::currentDateTime().addDays(1);
    peers.stageLinkSeenEventIds = {"seen-1"};
    writeFile(lib() + "/teams/Alpha/main/song.mp3", "OLD");
    // A low starting marker, so that the rise caused by the import can be seen.
    TvnTestAccess::server(*host.server()).lastTeamsTs = 10.0;

    // Not awaited yet. The edit to "z" on the next lines happens while the import is pending, so
    // the merge must use the teams as they are at the end, not a copy taken at the start.
    auto importing = host.packages()->importTeamZipBytes(package, "Direkttransfer x", false);
    // An edit made while the package is read and its media written.
    host.teams()->putTeam(host.teams()->teamById(QStringLiteral("z"))->copyWith({.name = QStringLiteral("Zeta neu")}));
    const Json result = tvn::test::waitFor(std::move(importing));
    QCOMPARE(tvn::jsonToString(result), QStringLiteral(R"({"ok":true,"teamCount":1,"fileCount":1})"));  // once, for team and program
    QCOMPARE(readAll(lib() + "/teams/Alpha/main/song.mp3").size(), 3 << 20);  // replaced
    QCOMPARE(host.teams()->teamById(QStringLiteral("a"))->name, QStringLiteral("Alpha"));
    // The sender's absolute path has become one relative to the library, which is what makes it
    // usable on another machine.
    QCOMPARE(host.teams()->teamById(QStringLiteral("a"))->track, QStringLiteral("teams/Alpha/main/song.mp3"));
    QCOMPARE(host.teams()->teamById(QStringLiteral("z"))->name, QStringLiteral("Zeta neu"));
    // The package has "a" selected, but the importer's own choice still exists and therefore
    // stays.
    QCOMPARE(host.teams()->currentTeamId(), QStringLiteral("z"));
    // Settings do travel with studio_config.json: the importer takes over the 33 set on the
    // sender.
    QCOMPARE(host.playback()->fields().volTabata, 33);
    QCOMPARE(host.peerSync()->stageLinkServerId(), QStringLiteral("importer-id"));
    QVERIFY(peers.stageLinkOutbox.empty());
    QCOMPARE(peers.stageLinkSeenEventIds, QStringList{"seen-1"});
    QVERIFY(peers.stageLinkNoticeSnoozedUntil.has_value());
    QVERIFY(*TvnTestAccess::server(*host.server()).lastTeamsTs > 10.0);  // remotes see the change
    QVERIFY(host.log()->logLines().last().endsWith("Team-ZIP importiert (Direkttransfer x): 1 Teams, 1 Dateien"));
    const QStringList staging = QDir(lib()).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Hidden);
    QVERIFY(staging.isEmpty());
    // Saved with a timestamped backup.
    tvn::test::waitFor(host.store()->localSaveIdle());
    // The document on disk is read only after the save has gone idle; earlier it could still hold
    // the old state. Two teams are expected, the imported "a" and the local "z".
    QCOMPARE(jsonOf(readAll(tvn::paths::localConfigFile()))["teams"].size(), std::size_t(2));

    // A package without studio_config.json uses teams.json and leaves the settings.
    TvnTestAccess::playback(*host.playback()).volTabata = 80;
    // Set to 80 just before, the volume shows whether a package with nothing but teams touches the
    // settings.
    const QByteArray teamsOnly = Z::makeZip({{.name = "teams.json", .data = R"([{"id":"q","name":"Q"}])"}});
    tvn::test::waitFor(host.packages()->importTeamZipBytes(teamsOnly, "x", false));
    QVERIFY(host.teams()->teamById(QStringLiteral("q")));
    QCOMPARE(host.playback()->fields().volTabata, 80);
  }

  // A placement the process did not live to finish, as the next start finds
  // it: the media placed, the replaced file and the journal beside them. It
  // is finished when the document naming the media was written after the
  // mark (a rewritten file, or the device's preference holding exactly that
  // document), else taken back; nothing of it stays either way.
  void interruptedPlacementIsSettledAtStart_data() {
    QTest::addColumn<QString>("mark");      // "", "file" or "preference"
    QTest::addColumn<bool>("documentWritten");
    QTest::addColumn<bool>("kept");
    // Without a mark there is nothing to tell that the document was ever about to be written, so
    // the media have to go back.
    QTest::newRow("cut before the document was noted") << "" << false << false;
    QTest::newRow("noted, document not written") << "file" << false << false;
    QTest::newRow("noted, document written") << "file" << true << true;
    // A mark for a preference is settled by its text: the stored text must equal the one noted,
    // and another document there means the write did not happen.
    QTest::newRow("device, preference holds another document") << "preference" << false << false;
    QTest::newRow("device, preference holds the document") << "preference" << true << true;
  }
  void interruptedPlacementIsSettledAtStart() {
    QFETCH(QString, mark);
    QFETCH(bool, documentWritten);
    QFETCH(bool, kept);
    namespace L = tvn::library;
    writeFile(lib() + "/teams/A/one.mp3", "old one");
    writeFile(lib() + "/teams/A/two.mp3", "old two");
    const QString document = m_root->filePath("studio_config.json");
    // The document exists before it is marked, so "written after the mark" has to be told from a
    // file that was there all along.
    tvn::files::writeFileAtomic(document, "{}");
    const auto archive = tvn::zip::CheckedReader::openBytes(Z::makeZip({{.name = "library/teams/A/one.mp3", .data = "new one"},
                                                                        {.name = "library/teams/A/two.mp3", .data = "new two"},
                                                                        {.name = "library/teams/A/three.mp3", .data = "new three"}}));
    std::vector<L::ArchiveMedia> media;
    // The first eight characters are "library/"; the rest is the path inside the library.
    for (const auto &entry : archive->entries()) media.push_back({entry, entry.name.mid(8)});
    // Filled by placeArchiveMedia(). The object stands for a placement that is done on disk but
    // not yet confirmed by a written document.
    std::shared_ptr<L::PlacedMedia> placed;
    QCOMPARE(L::placeArchiveMedia(*archive, media, lib(), nullptr, {}, {}, &placed), 3);
    QVERIFY(placed);
    QCOMPARE(readAll(lib() + "/teams/A/two.mp3"), QByteArray("new two"));
    // Both things a later start needs, the replaced files and the journal, lie in the library
    // under hidden names.
    QCOMPARE(QDir(lib()).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Files | QDir::Hidden).size(), 2);
    const QByteArray text = R"({"teams":[]})";
    if (mark == "file") placed->markApplied({.file = document});
    if (mark == "preference") placed->markApplied({.preferenceKey = "tvn_local_player_state", .preferenceText = text});
    // Stands for the save that follows the mark. In the row where it is left out, the file keeps
    // its old "{}".
    if (documentWritten && mark == "file") tvn::files::writeFileAtomic(document, text);
    // Letting go of the object must neither finish nor undo the placement, since the settling
    // below still has to find it.
    placed.reset();  // the process ends here

    // Tells the caller which preferences to have ready before settling. A placement marked with a
    // file, or not marked, needs none.
    const QStringList keys = L::placementPreferenceKeys(lib());
    QCOMPARE(keys, mark == "preference" ? QStringList{"tvn_local_player_state"} : QStringList{});
    // The callback returns the text stored under a preference key: the noted document when it was
    // written, otherwise one with different teams.
    const QStringList lines = L::settleInterruptedPlacements(lib(), [&](const QString &) -> std::optional<QString> {
      return QString::fromUtf8(documentWritten ? text : QByteArray(R"({"teams":["other"]})"));
    });
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(kept ? "Abgebrochener Import abgeschlossen: .tvn-import-"
                                           : "Abgebrochener Import zurückgenommen: .tvn-import-"),
             qPrintable(lines.first()));
    QCOMPARE(QDir(lib()).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Files | QDir::Hidden).size(), 0);
    QCOMPARE(readAll(lib() + "/teams/A/one.mp3"), QByteArray(kept ? "new one" : "old one"));
    QCOMPARE(readAll(lib() + "/teams/A/two.mp3"), QByteArray(kept ? "new two" : "old two"));
    // three.mp3 had no earlier version, so taking the placement back means removing it rather than
    // restoring something.
    QCOMPARE(QFileInfo::exists(lib() + "/teams/A/three.mp3"), kept);
    // Settled once: the next start finds nothing to do.
    QVERIFY(L::settleInterruptedPlacements(lib(), {}).isEmpty());
  }

  // --- hostile archives ----------------------------------------------------------

  void hostileArchivesChangeNothing_data() {
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QStringList>("lands");   // library files written
    // A single "*" means that the import must fail but its message is not compared.
    QTest::addColumn<QString>("error");       // empty: the import succeeds
    for (const auto &row : Z::hostileArchives(QStringLiteral("Teamdaten fehlen im ZIP")))
      QTest::newRow(row.name) << row.zip << row.lands << row.error;
  }
  void hostileArchivesChangeNothing() {
    QFETCH(QByteArray, zip);
    QFETCH(QStringList, lands);
    QFETCH(QString, error);
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(Json::parse(R"({"id":"o","name":"Old"})"))}, QStringLiteral("o"));
    writeFile(lib() + "/keep.mp3", "KEEP");
    // Taken after the host is set up and keep.mp3 is written, so only what the import itself adds
    // counts as new.
    const QStringList before = filesBelow(m_root->path());
    const QString teamsBefore = teamsText(host);
    QString failure;
    try {
      // A refused import surfaces as an exception from the wait. Its text is kept, because the
      // rows compare it with the expected message.
      tvn::test::waitFor(host.packages()->importTeamZipBytes(zip, "Test", false));
    } catch (const std::exception &e) {
      failure = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      // The archives that may be imported bring a team with the id "n".
      QVERIFY(host.teams()->teamById(QStringLiteral("n")));
    } else {
      QVERIFY2(!failure.isEmpty(), "the import must fail");
      if (error != "*") QCOMPARE(failure, error);
      QCOMPARE(teamsText(host), teamsBefore);
    }
    // Only the listed files are new below the test's root (the state file aside).
    QStringList added;
    for (const QString &f : filesBelow(m_root->path()))
      if (!before.contains(f) && !f.contains("/data/")) added << f;
    QStringList expected;
    // Library paths are turned into paths below the test's root, the form filesBelow() returns,
    // and sorted the same way.
    for (const QString &l : lands) expected << QDir(m_root->path()).relativeFilePath(lib() + "/" + l);
    expected.sort();
    QCOMPARE(added, expected);
    QCOMPARE(readAll(lib() + "/keep.mp3"), QByteArray("KEEP"));
  }

  // Track paths a package brings: kept when they name a file of the library
  // or one the package carries, stored empty otherwise; what is stored empty
  // never leaves with the next export.
  void trackPathsFromAPackage_data() {
    // The placeholders are needed because the rows are built before init() has made the folder for
    // them.
    QTest::addColumn<QString>("track");  // "$LIB" and "$OUT" stand for the two folders
    QTest::addColumn<bool>("kept");
    QTest::newRow("relative") << "teams/A/a.mp3" << true;
    QTest::newRow("absolute inside the library") << "$LIB/teams/A/a.mp3" << true;
    QTest::newRow("absolute, not yet there, inside") << "$LIB/teams/new/b.mp3" << true;
    QTest::newRow("absolute outside") << "$OUT/secret.wav" << false;
    QTest::newRow("climbs out") << "../outside/secret.wav" << false;
    QTest::newRow("absolute climbs out") << "$LIB/../outside/secret.wav" << false;
    QTest::newRow("inside through a link out") << "$LIB/linked/secret.wav" << false;
    QTest::newRow("carried by the package") << "teams/N/carried.mp3" << true;
  }
  void trackPathsFromAPackage() {
    QFETCH(QString, track);
    QFETCH(bool, kept);
    const QString outside = m_root->path() + "/outside";
    writeFile(outside + "/secret.wav", "SECRET");
    writeFile(lib() + "/teams/A/a.mp3", "A");
    // Makes a path that looks as if it stays in the library but ends outside, for the row that
    // goes through "linked". A check of the text alone would accept it.
    QVERIFY(QFile::link(outside, lib() + "/linked"));
    track.replace("$LIB", lib()).replace("$OUT", outside);
    TenvaroDesktopPageState host;
    Json team = Json::parse(R"({"id":"n","name":"N","extraTracks":[{"id":"e","name":"E"}],"mainPrograms":[{"id":"p"}]})");
    // The same path goes into all four places that can hold one: main track, countmaster track,
    // extra track and main program. A check missing from one of them would show in the comparisons
    // below.
    for (const char *key : {"track", "cmTrack"}) team[key] = track.toStdString();
    team["extraTracks"][0]["track"] = track.toStdString();
    team["mainPrograms"][0]["track"] = track.toStdString();
    Json document = Json::object();
    document["teams"] = Json::array({team});
    // carried.mp3 does not exist in the library beforehand, so its row depends on the package
    // bringing the file along.
    const QByteArray zip = Z::makeZip({{.name = "studio_config.json", .data = tvn::jsonToBytes(document)},
                                       {.name = "library/teams/N/carried.mp3", .data = "CARRIED"}});
    tvn::test::waitFor(host.packages()->importTeamZipBytes(zip, "T", false));
    const TvnTeamPtr imported = host.teams()->teamById(QStringLiteral("n"));
    QVERIFY(imported);
    const Json stored = imported->toJson();
    // A kept path is stored exactly as written, absolute ones included; a refused one becomes an
    // empty text and not a missing key.
    const std::string expected = kept ? track.toStdString() : std::string();
    QCOMPARE(stored["track"], Json(expected));
    QCOMPARE(stored["cmTrack"], Json(expected));
    QCOMPARE(stored["extraTracks"][0]["track"], Json(expected));
    QCOMPARE(stored["mainPrograms"][0]["track"], Json(expected));
    // The log line must appear for a refused path and must be absent for a kept one.
    QCOMPARE(tvn::test::server::logMessages(host).contains("Team-ZIP: Pfad außerhalb der Bibliothek nicht übernommen: " + track), !kept);
    // The second half of the rule: exporting the imported team again must not pack the outside
    // file, whichever row is running.
    const ZipListing exported = listZip(packageOf(host, QStringList{"n"}));
    for (const QByteArray &content : exported.content) QVERIFY(content != "SECRET");
  }

  // Names a package brings are cut to 256 characters: team, program, cut and
  // extra track alike.
  void packageNamesAreCut() {
    // An "e" followed by a combining accent: one visible character made of two UTF-16 units, which
    // a cut must not separate.
    const QString accented = QStringLiteral("e\u0301");
    Json team = Json::parse(R"({"id":"n","extraTracks":[{"id":"e"}],
                                 "mainPrograms":[{"id":"p","segments":[{"name":"c","start":1,"end":2}]}]})");
    team["name"] = std::string(100'000, 't');
    // One unit for the x and two for each of the 200 accented letters, 401 in all. A cut at 256
    // would keep an "e" and lose its accent, so the name ends at 255 units: x and 127 whole
    // letters.
    team["extraTracks"][0]["name"] = ("x" + accented.repeated(200)).toStdString();
    // 255 and 256 characters lie just within the limit and must come through unchanged; the cut
    // name of 257 characters set below must lose exactly one.
    team["mainPrograms"][0]["name"] = std::string(255, 'p');
    team["mainPrograms"][0]["segments"][0]["name"] = std::string(256, 'c');
    // This team has its cuts directly on the team and no main programs, so the limit is checked on
    // that form too.
    Json plain = Json::parse(R"({"id":"m","name":"M","segments":[{"start":1,"end":2}]})");
    plain["segments"][0]["name"] = std::string(257, 's');
    Json document = Json::object();
    document["teams"] = Json::array({team, plain});
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.packages()->importTeamZipBytes(
        Z::makeZip({{.name = "studio_config.json", .data = tvn::jsonToBytes(document)}}), "T", false));
    const TvnTeamPtr imported = host.teams()->teamById(QStringLiteral("n"));
    QVERIFY(imported);
    const Json stored = imported->toJson();
    QCOMPARE(stored["name"], Json(std::string(256, 't')));
    QCOMPARE(stored["extraTracks"][0]["name"], Json(("x" + accented.repeated(127)).toStdString()));
    QCOMPARE(stored["mainPrograms"][0]["name"], Json(std::string(255, 'p')));
    QCOMPARE(stored["mainPrograms"][0]["segments"][0]["name"], Json(std::string(256, 'c')));
    QCOMPARE(host.teams()->teamById(QStringLiteral("m"))->toJson()["segments"][0]["name"], Json(std::string(256, 's')));
  }

  // The export packs what the file routes would serve: a link named like a
  // song that leads to a file of another kind stays behind.
  void exportLeavesLinksToOtherFilesBehind() {
    const QString outside = writeFile(m_root->path() + "/outside/passwd", "root:x:0:0");
    writeFile(lib() + "/teams/A/real.mp3", "REAL");
    // The link's name passes for a song, but its target has no audio suffix. The second link leads
    // to a real mp3 in the library and must still be packed, with the target's content.
    QVERIFY(QFile::link(outside, lib() + "/teams/A/x.wav"));
    QVERIFY(QFile::link(lib() + "/teams/A/real.mp3", lib() + "/teams/A/alias.mp3"));
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(Json::parse(R"({"id":"a","name":"A","track":"teams/A/x.wav","cmTrack":"teams/A/alias.mp3"})"))},
                            QStringLiteral("a"));
    const ZipListing listing = listZip(packageOf(host));
    QVERIFY(!listing.names.contains("library/teams/A/x.wav"));
    QCOMPARE(listing.content.value("library/teams/A/alias.mp3"), QByteArray("REAL"));
    // Counted like a file of another kind, never packed.
    QCOMPARE(jsonOf(listing.content.value("manifest.json"))["fileCount"], Json(2));
  }

  // A folder or file of the library that is a link to somewhere else is never
  // written through: the import fails naming it, and nothing changes on
  // either side of the link.
  void placementNeverFollowsLinks_data() {
    QTest::addColumn<QString>("linked");  // library-relative path made a link to the outside
    QTest::addColumn<bool>("folder");
    QTest::newRow("linked team folder") << "teams/A" << true;
    QTest::newRow("linked folder higher up") << "teams" << true;
    QTest::newRow("linked target file") << "teams/A/song.mp3" << false;
  }
  void placementNeverFollowsLinks() {
    QFETCH(QString, linked);
    QFETCH(bool, folder);
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(Json::parse(R"({"id":"o","name":"Old"})"))}, QStringLiteral("o"));
    const QString outside = m_root->path() + "/outside";
    writeFile(outside + "/teams/A/song.mp3", "OUTSIDE-SONG");
    writeFile(outside + "/song.mp3", "OUTSIDE-FILE");
    writeFile(lib() + "/keep.mp3", "KEEP");
    // Creates only the folders above the link. The linked path itself must not exist yet, or
    // making the link would fail.
    QDir().mkpath(QFileInfo(lib() + "/" + linked).path());
    // Folder rows link to the matching folder outside, so that following the link would reach a
    // real song.mp3; the file row links straight to a file.
    const QString target = folder ? outside + (linked == "teams" ? "/teams" : "/teams/A") : outside + "/song.mp3";
    QVERIFY(QFile::link(target, lib() + "/" + linked));
    const QStringList before = filesBelow(outside);
    // One entry would overwrite an existing file behind the link and the other would add a new
    // one, so both kinds of damage would be seen.
    const QByteArray zip = Z::makeZip({{.name = "studio_config.json", .data = R"({"teams":[{"id":"n","track":"teams/A/song.mp3"}]})"},
                                       {.name = "library/teams/A/song.mp3", .data = "FROM-ZIP"},
                                       {.name = "library/teams/A/new.mp3", .data = "NEW"}});
    QString failure;
    try {
      tvn::test::waitFor(host.packages()->importTeamZipBytes(zip, "T", false));
    } catch (const std::exception &e) {
      failure = QString::fromUtf8(e.what());
    }
    // The message has to name the link itself, such as "teams" for the higher folder, and not the
    // file that was to be placed below it.
    QVERIFY2(failure.contains("Verknüpfung im Bibliothekspfad") && failure.contains(lib() + "/" + linked), qPrintable(failure));
    QCOMPARE(filesBelow(outside), before);
    QCOMPARE(readAll(outside + "/teams/A/song.mp3"), QByteArray("OUTSIDE-SONG"));
    QCOMPARE(readAll(outside + "/song.mp3"), QByteArray("OUTSIDE-FILE"));
    QVERIFY(!host.teams()->teamById(QStringLiteral("n")));
    // The import must not clear its way by replacing the link with a real folder or file.
    QVERIFY(QFileInfo(lib() + "/" + linked).isSymLink());
  }

  // A replacement that fails half-way puts back what it replaced.
  void placingFailurePutsBackReplacedFiles() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(Json::parse(R"({"id":"o","name":"Old"})"))}, QStringLiteral("o"));
    writeFile(lib() + "/a.mp3", "OLD-A");
    // A plain file stands where the folder for b.mp3 is needed, so that entry cannot be placed.
    // a.mp3 comes before it in the archive, which gives the import something to put back.
    writeFile(lib() + "/blocker", "a file where a folder must go");
    const QByteArray zip = Z::makeZip({{.name = "studio_config.json", .data = R"({"teams":[{"id":"n"}]})"},
                                       {.name = "library/a.mp3", .data = "NEW-A"},
                                       {.name = "library/blocker/b.mp3", .data = "B"}});
    QVERIFY_THROWS_EXCEPTION(std::exception, tvn::test::waitFor(host.packages()->importTeamZipBytes(zip, "T", false)));
    QCOMPARE(readAll(lib() + "/a.mp3"), QByteArray("OLD-A"));
    QVERIFY(!host.teams()->teamById(QStringLiteral("n")));
    // The hidden working folder must be gone after a failure as well, not just after a successful
    // import.
    QVERIFY(QDir(lib()).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
  }

  // Mutants of a real package: never a crash, nothing outside the library,
  // either a clean import or no change at all.
  void mutatedPackagesImportCleanlyOrNotAtAll() {
    TenvaroDesktopPageState sender;
    writeFile(lib() + "/teams/S/main/s.mp3", QByteArray(2000, 'x'));
    writeFile(lib() + "/teams/S/extra/e.wav", QByteArray(3000, 'y'));
    TvnTestAccess::setTeams(*sender.teams(),
                            {team(Json::parse(R"({"id":"s","name":"S","track":"teams/S/main/s.mp3",
                                                  "extraTracks":[{"id":"e","name":"E","track":"teams/S/extra/e.wav"}]})"))},
                            QStringLiteral("s"));
    const QByteArray original = packageOf(sender);
    // Sender and importer share the library folder. Emptying it makes sure that any media found
    // later came out of a mutant.
    QDir(lib()).removeRecursively();

    TenvaroDesktopPageState host;
    // A fixed seed gives the same 400 mutants on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    int clean = 0, refused = 0;
    // Taken once before the loop, as accepted mutants may leave media behind from round to round.
    const QStringList before = filesBelow(m_root->path());
    for (int round = 0; round < 400; ++round) {
      QByteArray mutant = original;
      // About one mutant in four is cut short, to between zero and size - 1 bytes. The others keep
      // their length and get one to eight random bytes written over.
      if (random.bounded(4) == 0) {
        mutant.truncate(int(random.bounded(quint32(mutant.size()))));
      } else {
        for (int i = 0, flips = 1 + int(random.bounded(8)); i < flips; ++i)
          mutant[int(random.bounded(quint32(mutant.size())))] = char(random.bounded(256));
      }
      // Earlier rounds may have imported teams, so each one starts again from the same single
      // team.
      TvnTestAccess::setTeams(*host.teams(), {team(Json::parse(R"({"id":"o","name":"Old"})"))}, QStringLiteral("o"));
      const QString teamsBefore = teamsText(host);
      try {
        tvn::test::waitFor(host.packages()->importTeamZipBytes(mutant, "Mutant", false));
        ++clean;
      } catch (const std::exception &) {
        ++refused;
        // A refusal at any stage must leave the teams text as it was at the start of the round.
        QCOMPARE(teamsText(host), teamsBefore);
      }
    }
    // Whatever landed is in the library (or the state document and its backups).
    const QString library = QDir(m_root->path()).relativeFilePath(lib()) + "/";
    // The state document is saved after successful imports, so new files below the data folder are
    // expected too.
    const QString data = QDir(m_root->path()).relativeFilePath(tvn::paths::localDataDir()) + "/";
    for (const QString &f : filesBelow(m_root->path()))
      if (!before.contains(f)) QVERIFY2(f.startsWith(library) || f.startsWith(data), qPrintable(f));
    QVERIFY(QDir(lib()).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    // Guards the test itself: if every mutant were refused, or every one accepted, one of the two
    // branches would have checked nothing.
    QVERIFY(clean > 0 && refused > 0);
  }

  // --- routes on a real server ----------------------------------------------------

  void routesOnLoopback() {
    auto host = tvn::test::server::startedHost();
    const QString base = host->server()->loopbackBase();
    writeFile(lib() + "/teams/A/main/a.mp3", "A");
    TvnTestAccess::setTeams(*host->teams(),
                            {team(Json::parse(R"({"id":"a","name":"A","track":"teams/A/main/a.mp3"})")),
                             team(Json::parse(R"({"id":"b","name":"B"})")), team(Json::parse(R"({"id":"c","name":"C"})"))},
                            QStringLiteral("a"));
    // The ids come from both parameters. The empty one between the commas is dropped, and "a%20"
    // becomes "a" once decoded and trimmed, which repeats teamId. That leaves two teams, a and b,
    // and one song.
    const auto got = tvn::test::server::http("GET", base + "/api/team_package?teamId=a&teamIds=b,,a%20&cid=r1");
    QCOMPARE(got.status, 200);
    QCOMPARE(got.header("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(got.header("x-tenvaro-team-count"), QByteArray("2"));
    QCOMPARE(got.header("x-tenvaro-file-count"), QByteArray("1"));
    const ZipListing zip = listZip(got.body);
    QCOMPARE(jsonOf(zip.content["manifest.json"])["teamIds"], Json::parse(R"(["a","b"])"));
    QVERIFY(zip.names.contains("library/teams/A/main/a.mp3"));

    // An id that matches no team is answered with an error document, not with an empty package.
    const auto none = tvn::test::server::http("GET", base + "/api/team_package?teamId=zz");
    QCOMPARE(none.status, 500);
    QCOMPARE(none.json()["error"], Json("Keine Teams für das Paket gefunden."));
    QCOMPARE(tvn::test::server::http("POST", base + "/api/team_package").status, 404);

    // The upload goes in without a dialog; a package bigger than any JSON body passes.
    writeFile(lib() + "/teams/A/main/a.mp3", QByteArray(9 << 20, 'z'));
    // The song has just been replaced under the same path, so what the host remembered about the
    // old file is dropped before packing.
    host->teams()->clearTrackFileCache();
    const QByteArray big = packageOf(*host, QStringList{"a"});
    // Makes sure the upload really exceeds the limit. The song has to be an mp3 for this: mp3
    // entries are stored unpacked, whereas nine MiB of one letter would deflate to very little.
    QVERIFY(big.size() > qsizetype(tvn::http::kMaxJsonBodyBytes));
    // With the song deleted and the teams exchanged, the checks after the upload can only pass
    // through the import.
    QFile::remove(lib() + "/teams/A/main/a.mp3");
    TvnTestAccess::setTeams(*host->teams(), {team(Json::parse(R"({"id":"o","name":"O"})"))}, QStringLiteral("o"));
    // The blanks around the source name are deliberate; the log line below shows it trimmed.
    const auto imported = tvn::test::server::http("POST", base + "/api/team_package_import", big,
                                                  {{"x-tenvaro-source", "  Handy  "}});
    QCOMPARE(imported.status, 200);
    QCOMPARE(imported.body, QByteArray(R"({"ok":true,"teamCount":1,"fileCount":1})"));
    // Nobody may be there to answer a preview on this route, so none may be open after the
    // request.
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
    QCOMPARE(QFileInfo(lib() + "/teams/A/main/a.mp3").size(), qint64(9 << 20));
    QVERIFY(host->log()->logLines().join('\n').contains("Team-ZIP importiert (Handy): 1 Teams, 1 Dateien"));
    // The upload went through a file of the data folder, gone with the import.
    QTRY_VERIFY(QDir(tvn::paths::localDataDir())
                    .entryList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    // Any other body still has the JSON limit.
    QCOMPARE(tvn::test::server::http("POST", base + "/api/cmd", big).status, 413);
  }

  // --- the preview dialog ------------------------------------------------------------

  void previewDialogInAWindow() {
    tvn::test::QmlWindow window(430, 900);
    QVERIFY(window.load("Item { anchors.fill: parent }"));
    // The dialog host keeps using this window until told otherwise, and the window is local to
    // this test. It is therefore detached in the last line, before the window goes away.
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(Json::parse(R"({"id":"a","name":"Alpha"})"))}, QStringLiteral("a"));
    // "a" exists locally and counts as updated, "b" is new. The song of 1536 bytes is what the
    // dialog shows as 1.5 KB.
    const QByteArray zip = Z::makeZip({{.name = "studio_config.json",
                                        .data = R"({"teams":[{"id":"a","name":"Alpha"},{"id":"b","name":"Beta"}]})"},
                                       {.name = "library/teams/B/b.mp3", .data = QByteArray(1536, 'b')}});
    const QString path = writeFile(m_root->path() + "/pkg.zip", zip);

    // Waits for the preview to open, checks its size text and answers it: with a click when a
    // button is named, otherwise with the key. A failing check inside leaves only this lambda, so
    // the caller goes on.
    auto answerWith = [&](const QString &button, int key) {
      QTRY_VERIFY_WITH_TIMEOUT(TvnDialogHost::instance().topDialog(), 10000);
      QObject *dialog = TvnDialogHost::instance().topDialog();
      QCOMPARE(dialog->property("mediaSizeText").toString(), QStringLiteral("1.5 KB"));
      auto *item = button.isEmpty() ? nullptr : dialog->findChild<QQuickItem *>(button);
      if (!button.isEmpty()) QVERIFY2(item, qPrintable(button));
      if (item) {
        // A freshly opened dialog may not be laid out yet, and a click on an item without a size
        // would miss it.
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        window.click(item);
      } else {
        QTest::keyClick(&window.view(), Qt::Key(key));
      }
    };
    // Cancel: nothing changes, the log says so.
    {
      // The import stays pending until the dialog is answered, so it is started here and awaited
      // only after the answer; waiting first would never end.
      auto importing = host.packages()->importTeamZipFromPath(path);
      answerWith("team-import-preview-cancel", 0);
      tvn::test::waitFor(std::move(importing));
      QVERIFY(!host.teams()->teamById(QStringLiteral("b")));
      QVERIFY(host.log()->logLines().last().endsWith("Team-ZIP Import abgebrochen: " + path));
    }
    // Escape dismisses: no change either.
    {
      auto importing = host.packages()->importTeamZipFromPath(path);
      answerWith(QString(), Qt::Key_Escape);
      tvn::test::waitFor(std::move(importing));
      QVERIFY(!host.teams()->teamById(QStringLiteral("b")));
    }
    // Import: the rows show the counts, and the teams arrive.
    {
      auto importing = host.packages()->importTeamZipFromPath(path);
      QTRY_VERIFY_WITH_TIMEOUT(TvnDialogHost::instance().topDialog(), 10000);
      // A row that is not found gives an empty text, so the comparison fails with a readable
      // message instead of a crash.
      auto rowValue = [&](const QString &name) {
        auto *row = TvnDialogHost::instance().topDialog()->findChild<QQuickItem *>(name);
        return row ? row->property("value").toString() : QString();
      };
      QCOMPARE(rowValue("preview-row-teams"), QStringLiteral("2"));
      QCOMPARE(rowValue("preview-row-new"), QStringLiteral("1"));
      QCOMPARE(rowValue("preview-row-updated"), QStringLiteral("1"));
      // The number of files and their total size share one row.
      QCOMPARE(rowValue("preview-row-media"), QStringLiteral("1 (1.5 KB)"));
      answerWith("team-import-preview-import", 0);
      tvn::test::waitFor(std::move(importing));
      QVERIFY(host.teams()->teamById(QStringLiteral("b")));
      QVERIFY(host.log()->logLines().last().endsWith("Team-ZIP importiert: 2 Teams, 1 Dateien"));
      QVERIFY(host.log()->noticeText().contains("2 Teams importiert und bereit"));
    }
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
  }
};

QObject *newTeamPackagesTest() { return new TeamPackagesTest; }

#include "tst_packages.moc"
