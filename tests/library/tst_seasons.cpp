// Season archives: a season change with real audio written by the test, the
// reset team and its archive; refusals and a peer's reset; unique archive
// names; edits made while the zip is written; restore with its failures and
// hostile entries; deletion of archives that share a file.

#include "host_test_access.h"
#include "host_test_support.h"
#include "season_dialogs.h"
#include "tvn_clock.h"
#include "tvn_locale_controller.h"
#include "tvn_numbers.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"
#include "zip_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>
#include <cmath>
#include <zip.h>

using tvn::Json;
namespace Z = tvn::test::zipfix;

namespace {

// A short sine tone as a 16-bit mono PCM WAV file.
QString writeTone(const QString &path, double seconds, double hz) {
  const int rate = 8000;
  const int samples = int(seconds * rate);
  // Two bytes per sample, filled in by the loop below. A tone of 0.4 s gives 0.4 * 8000 = 3200
  // samples and 6400 bytes, and the restore test computes its expected file size from exactly
  // this.
  QByteArray pcm(samples * 2, '\0');
  // The amplitude of 12000 stays well inside the 16-bit range, so the cast to qint16 cannot
  // overflow.
  for (int i = 0; i < samples; ++i)
    qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * hz * i / rate)), pcm.data() + 2 * i);
  QByteArray wav("RIFF");
  auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };  // little-endian host
  auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the samples:
  // 6436 for a tone of 0.4 s.
  u32(quint32(36 + pcm.size()));
  wav.append("WAVEfmt ");
  // Size of the format block, PCM, one channel, sample rate, bytes per second (8000 * 2), bytes
  // per frame, bits per sample. The comma operator runs these from left to right, and the order
  // and width of each value are the file format.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  wav.append("data");
  u32(quint32(pcm.size()));
  wav.append(pcm);
  return tvn::test::host::writeFile(path, wav);
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results means something only when one of the files is known to have content.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names and contents of a zip file, in archive order, read with libzip itself.
QList<QPair<QString, QByteArray>> listZip(const QString &path) {
  QList<QPair<QString, QByteArray>> out;
  int error = 0;
  zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  // A file that libzip cannot open gives an empty list, the same as an archive without entries.
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
    // The size from zip_stat_index is the uncompressed one, so the buffer takes the whole content
    // in a single read.
    QByteArray data(qsizetype(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    out.append({QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)), data});
  }
  zip_close(za);
  return out;
}

// Lists paths relative to the root. Hidden files are included so that a left-over temporary file
// would show up in the comparisons. A folder that does not exist gives an empty list, just like an
// empty one.
QStringList filesBelow(const QString &root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  // QDirIterator promises no order, so the list is sorted to be comparable with a fixed one.
  out.sort();
  return out;
}

// Stands in for the season dialogs: it answers from its fields without a window or any waiting,
// and keeps what it was given so that a test can check it afterwards. Tests set the fields before
// they start the flow.
class FakeSeasonDialogs final : public TvnSeasonDialogs {
 public:
  // Left empty, it plays a user who closes the dialog without confirming.
  std::optional<TvnSeasonChangeResult> answer;
  QStringList asked;  // the proposed labels
  QString restoreId;  // the history closes with this archive, when set
  std::vector<TvnSeasonArchive> shown;
  std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive;
  QCoro::Task<std::optional<TvnSeasonChangeResult>> confirmSeasonChange(TvnTeamPtr, QString archiveLabel,
                                                                        QString newSeasonLabel) override {
    // Replaces the labels of an earlier call instead of adding to them. An empty list therefore
    // means that the dialog has not been opened since the list was last cleared.
    asked = {archiveLabel, newSeasonLabel};
    co_return answer;
  }
  QCoro::Task<std::optional<TvnSeasonArchive>> showSeasonHistory(
      QString, std::vector<TvnSeasonArchive> archives,
      std::function<QCoro::Task<bool>(TvnSeasonArchive)> del) override {
    shown = archives;
    deleteArchive = del;
    // The first archive with the wanted id ends the dialog as if the user had pressed restore on
    // it; with no match the answer is empty, as when the dialog is just closed.
    for (const auto &a : archives)
      if (a.id == restoreId) co_return a;
    co_return std::nullopt;
  }
};

// Answers yes/no questions with the current value of yes and records their titles in order,
// declined ones included. Setting yes to false in the middle of a test plays a user who declines
// from then on.
class Confirmations final : public TvnDialogService {
 public:
  bool yes = true;
  QStringList titles;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    titles << request.title;
    co_return yes;
  }
};

}  // namespace

// The data-driven test below passes this type through addColumn and QFETCH, which store values by
// meta type. The macro has to stand outside any namespace, so it cannot move into the block above.
Q_DECLARE_METATYPE(std::vector<tvn::test::zipfix::RawEntry>)

class SeasonsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // Kept here so that tests can compute the expected ids and epochs from the same time the code
  // under test reads.
  std::shared_ptr<TvnManualClock> m_clock;
  // Shared with the installed instance, so a test can change the answers after init() has set
  // everything up.
  std::shared_ptr<FakeSeasonDialogs> m_dialogs;
  std::shared_ptr<Confirmations> m_confirm;
  // Built after the clock and the dialogs have been replaced, and destroyed before they are taken
  // away again.
  std::unique_ptr<TenvaroDesktopPageState> m_host;
  QString m_outside;  // a folder outside the library

  TvnTeamLibrary &lib() { return *m_host->teams(); }
  QString libraryRoot() { return tvn::paths::localLibraryRoot(); }
  // Spells out the expected path independently of TvnTeamSeasons. It fits only ids that need no
  // cleaning, such as "t1"; the other forms are covered by archiveNames().
  QString archiveFolder(const QString &teamId) { return tvn::paths::localDataDir() + "/season_archives/" + teamId; }
  // Looks the team up anew on each call. Changes put a new team object into the library, so a
  // pointer taken earlier goes on showing the old state.
  TvnTeamPtr teamNow(const QString &id = "t1") { return lib().teamById(id); }
  // Collects the queued peer events of one type, in queue order. The tests do not empty the outbox
  // between steps, so after several season changes the newest event is the last one.
  std::vector<Json> outboxOf(const char *type) {
    std::vector<Json> out;
    for (const Json &e : TvnTestAccess::peerSync(*m_host->peerSync()).stageLinkOutbox)
      if (e["type"] == type) out.push_back(e);
    return out;
  }
  // A team with two programs (cuts and anchors on the first), a count-master
  // track and two extra tracks of one name and file name.
  TvnTeamPtr sparks() {
    // The tones differ in length and pitch, so that a comparison of contents tells which file was
    // taken. The two walk.wav files matter most here: 1600 samples inside the library against 2000
    // outside it.
    writeTone(libraryRoot() + "/teams/Sparks/main/Garde/a.wav", 0.4, 440);
    writeTone(libraryRoot() + "/teams/Sparks/main/Showtanz/b.wav", 0.3, 660);
    writeTone(libraryRoot() + "/teams/Sparks/extra/Einmarsch/walk.wav", 0.2, 330);
    writeTone(m_outside + "/walk.wav", 0.25, 550);
    // OUT is replaced by the absolute outside folder, which makes e2 a track that lives outside
    // the library. The values 100.0 and 5.5 are easy to recognise when they come back as
    // teamModified and as the manifest's source epoch. No file is written for cm.mp3, so an
    // archive that succeeds also shows that the count-master is not looked for.
    return TvnTeam::fromJson(Json::parse(QStringLiteral(R"({
      "id":"t1","name":"Sparks","category":"Senior Coed","club":"TSV","cmTrack":"Countmaster/cm.mp3",
      "volMain":80,"volCm":60,"pauseResetMode":true,"teamModified":100.0,"seasonEpoch":5.5,
      "mainPrograms":[{"id":"p1","name":"Garde","track":"teams/Sparks/main/Garde/a.wav",
                       "segments":[{"name":"Intro","start":1.0,"end":2.0,"syncId":"c1"}],"eightCountAnchors":[0.5,1.5]},
                      {"id":"p2","name":"Showtanz","track":"teams/Sparks/main/Showtanz/b.wav","segments":[]}],
      "activeProgramId":"p1",
      "extraTracks":[{"id":"e1","name":"Einmarsch","track":"teams/Sparks/extra/Einmarsch/walk.wav"},
                     {"id":"e2","name":"Einmarsch","track":"OUT/walk.wav"}]})")
                                                .replace("OUT", m_outside)
                                                .toStdString()));
  }
  // Replaces all teams in the library by this one and makes it the current team.
  void install(const TvnTeamPtr &team) { TvnTestAccess::setTeams(lib(), {team}, team->id); }
  // Runs only the archiving step, without the reset that the season flow adds, and waits for the
  // coroutine to end. The team keeps its songs, so it can be archived again at once.
  std::optional<TvnSeasonArchive> archiveOf(TvnTeamPtr team, const QString &label, bool allowMissing = false) {
    return tvn::test::waitFor(m_host->seasons()->createSeasonArchive(team, label, allowMissing));
  }

 private slots:
  // Gives each test its own root folder, clock and dialogs. The replacements are installed before
  // the host is built, so that it already finds them while it starts.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_outside = m_root->path() + "/outside";
    QDir().mkpath(m_outside);
    // 14 March 2026, 15:09:26.535897 local time
    m_clock = std::make_shared<TvnManualClock>(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535)).toMSecsSinceEpoch() * 1000 + 897);
    // The time is used in three precisions: archive ids and archivedAt carry the microseconds
    // (26.535897), the season epoch is compared in milliseconds (26.535), and file names stop at
    // the second (150926).
    TvnClock::setInstance(m_clock);
    m_dialogs = std::make_shared<FakeSeasonDialogs>();
    TvnSeasonDialogs::setInstance(m_dialogs);
    m_confirm = std::make_shared<Confirmations>();
    TvnDialogService::setInstance(m_confirm);
    m_host = std::make_unique<TenvaroDesktopPageState>();
    // A paired peer, so team events are queued.
    TvnTestAccess::peerSync(*m_host->peerSync()).stageLinkPeers = {"http://127.0.0.9:8000"};
  }
  // The host goes first, because its teardown still runs page code that may reach for the dialogs,
  // the clock or files. The folder goes last for the same reason, and the cleared instances keep
  // one test's replacements out of the next.
  void cleanup() {
    m_host.reset();
    TvnSeasonDialogs::setInstance(nullptr);
    TvnDialogService::setInstance(nullptr);
    TvnClock::setInstance(nullptr);
    m_root.reset();
  }

  // Follows one local season change from the dialog's answer to the zip, the reset team, the
  // library entry, the peer event and the notice.
  void seasonChangeArchivesAndResets() {
    const TvnTeamPtr team = sparks();
    install(team);
    // Slash and colon cannot both stand in a file name, so the label shows the difference: the
    // file gets "A_B_ Finale", while the manifest and the library entry keep "A/B: Finale".
    m_dialogs->answer = TvnSeasonChangeResult{"A/B: Finale", "Saison 2026/2027"};
    tvn::test::waitFor(m_host->flows()->seasonFlows()->startNewSeason(team));
    // In March 2026 the running season is 2025/2026, so that is proposed as the new label and the
    // year before as the archive's. The team carries no label of its own yet.
    QCOMPARE(m_dialogs->asked, (QStringList{"Saison 2024/2025", "Saison 2025/2026"}));

    const QString zipPath = archiveFolder("t1") + "/Tenvaro_Sparks_A_B_ Finale_20260314_150926.zip";
    QVERIFY2(QFileInfo::exists(zipPath), qPrintable(filesBelow(tvn::paths::localDataDir()).join(", ")));
    // Lets an independent tool test the archive, checksums included. QProcess::execute returns a
    // negative number when unzip cannot be started, so a machine without it fails here as well.
    QCOMPARE(QProcess::execute("unzip", {"-tqq", zipPath}), 0);
    const auto entries = listZip(zipPath);
    QStringList names;
    for (const auto &e : entries) names << e.first;
    QCOMPARE(names, (QStringList{"manifest.json", "team.json", "library/teams/Sparks/main/Garde/a.wav",
                                 "library/teams/Sparks/main/Showtanz/b.wav", "library/teams/Sparks/extra/Einmarsch/walk.wav"}));
    // One entry for the two extra tracks, with the file met last.
    QCOMPARE(entries[4].second, readAll(m_outside + "/walk.wav"));
    // Entries 0 and 1 are the manifest and the team, so the songs start at index 2.
    QCOMPARE(entries[2].second, readAll(libraryRoot() + "/teams/Sparks/main/Garde/a.wav"));

    // Checks the two-space indentation here, because simplified() below folds all whitespace and
    // would hide it.
    QVERIFY(entries[0].second.startsWith("{\n  \"format\""));
    const QString archiveId = "t1_" + tvn::toBase36(std::uint64_t(m_clock->epochMicroseconds()));
    // Folding the whitespace lets the manifest be compared as one line, key order included.
    // fileCount is 3 although the team has four tracks, because the two extra tracks share one
    // entry.
    QCOMPARE(QString::fromUtf8(entries[0].second).simplified(),
             QString(R"({ "format": "tenvaro-season-archive", "version": 1, "archiveId": "%1", "teamId": "t1", )"
                     R"("teamName": "Sparks", "label": "A/B: Finale", "archivedAt": "2026-03-14T15:09:26.535897", )"
                     R"("sourceSeasonEpoch": 5.5, "countmasterExcluded": true, "fileCount": 3, "missing": [] })")
                 .arg(archiveId));
    // The archived team must describe the zip and not the disk it came from: the count-master is
    // emptied, and the outside path of e2 becomes the library path under which its file was
    // packed.
    const Json archived = Json::parse(entries[1].second.toStdString());
    QCOMPARE(archived["cmTrack"], Json(""));
    QCOMPARE(archived["mainPrograms"][0]["track"], Json("teams/Sparks/main/Garde/a.wav"));
    // The top-level track and segments repeat those of program p1, although sparks() sets them
    // only inside the program.
    QCOMPARE(archived["track"], Json("teams/Sparks/main/Garde/a.wav"));
    QCOMPARE(archived["segments"].size(), std::size_t(1));
    QCOMPARE(archived["extraTracks"][1]["track"], Json("teams/Sparks/extra/Einmarsch/walk.wav"));

    // The team: songs, cuts, extra tracks and the first program's anchors
    // gone; count-master, volumes, programs and category kept.
    const TvnTeamPtr reset = teamNow();
    // Seconds with a fraction, the form in which seasonEpoch and teamModified are stored. Both
    // must come from the same reading of the clock.
    const double now = double(m_clock->epochMilliseconds()) / 1000.0;
    QVERIFY(reset->track.isEmpty() && reset->segments.empty() && reset->extraTracks.empty());
    const auto programs = reset->resolvedMainPrograms();
    QCOMPARE(programs.size(), std::size_t(2));
    QCOMPARE(programs[1].name, QStringLiteral("Showtanz"));
    QVERIFY(programs[0].track.isEmpty() && programs[0].segments.empty() && programs[0].eightCountAnchors.empty());
    QCOMPARE(reset->resolvedActiveProgramId(), QStringLiteral("p1"));
    QCOMPARE(reset->cmTrack, QStringLiteral("Countmaster/cm.mp3"));
    QCOMPARE(reset->volMain, 80);
    QCOMPARE(reset->category, QStringLiteral("Senior Coed"));
    QCOMPARE(reset->seasonLabel, QStringLiteral("Saison 2026/2027"));
    QCOMPARE(reset->seasonEpoch, now);
    QCOMPARE(*reset->teamModified, now);

    QCOMPARE(lib().seasonArchives().size(), std::size_t(1));
    const Json entry = lib().seasonArchives()[0].toJson();
    // Compares the dumped text, so key order counts too. mainTrackName joins the program names,
    // and extraTrackCount counts tracks and not files: 2 here, although both share one zip entry.
    QCOMPARE(QString::fromStdString(entry.dump()),
             QString(R"({"id":"%1","teamId":"t1","teamName":"Sparks","label":"A/B: Finale",)"
                     R"("createdAt":"2026-03-14T15:09:26.535897","filePath":"%2","mainTrackName":"Garde, Showtanz",)"
                     R"("extraTrackCount":2,"cutCount":1})")
                 .arg(archiveId, zipPath));
    const auto events = outboxOf("team.season.reset");
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(events[0]["payload"]["seasonEpoch"], Json(now));
    QCOMPARE(events[0]["payload"]["seasonLabel"], Json("Saison 2026/2027"));
    QVERIFY(!QDir(tvn::paths::localDataDir() + "/backups").entryList(QDir::Files).isEmpty());
    QCOMPARE(m_host->log()->noticeText(), QStringLiteral("Saison wurde archiviert"));
    // The progress display must be closed again once the flow has ended.
    QVERIFY(!m_host->screens()->exportProgressShown());
  }

  // Ids and names become one safe folder or file part each; "." and ".." become "team".
  void archiveNames_data() {
    // The text serves both as a team id for the folder and as a team name for the file; label and
    // date are the same in each row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("own id") << "lk2m9q7a1" << "lk2m9q7a1" << "Tenvaro_lk2m9q7a1_A_B_ Finale_20260314_150926.zip";
    // Only the slash is replaced. What is left, ".._x", is an ordinary folder name and no longer
    // leads to the parent folder.
    QTest::newRow("parent path") << "../x" << ".._x" << "Tenvaro_.._x_A_B_ Finale_20260314_150926.zip";
    QTest::newRow("parent") << ".." << "team" << "Tenvaro_team_A_B_ Finale_20260314_150926.zip";
    QTest::newRow("blank") << "  " << "team" << "Tenvaro_team_A_B_ Finale_20260314_150926.zip";
  }
  void archiveNames() {
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QCOMPARE(TvnTeamSeasons::seasonArchiveFolder(text), tvn::paths::localDataDir() + "/season_archives/" + folder);
    QCOMPARE(TvnTeamSeasons::seasonArchiveFileName(text, "A/B: Finale", QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26))), file);
  }

  // A missing song stops a local change with nothing changed; a peer's reset
  // archives anyway, keeps teamModified, tells no peer and leaves a notice.
  void missingSongs() {
    const TvnTeamPtr team = sparks();
    // Removed before the change starts, so that one of the team's three song entries has no source
    // file.
    QFile::remove(libraryRoot() + "/teams/Sparks/main/Showtanz/b.wav");
    install(team);
    m_dialogs->answer = TvnSeasonChangeResult{"Alt", "Neu"};
    QSignalSpy snacks(m_host->flows(), &TvnHostFlows::snackBar);
    tvn::test::waitFor(m_host->flows()->seasonFlows()->startNewSeason(team));
    const QString message = "1 Musikdatei(en) wurden nicht gefunden. Der Saisonwechsel wurde nicht durchgeführt.";
    QCOMPARE(snacks.count(), 1);
    QCOMPARE(snacks[0][0].toString(), "Saisonarchiv fehlgeschlagen: " + message);
    QVERIFY(m_host->log()->logLines().last().endsWith("Saison konnte nicht archiviert werden: " + message));
    // Still the very object that was installed, so nothing was written back, not even an equal
    // copy.
    QCOMPARE(teamNow(), team);
    QVERIFY(lib().seasonArchives().empty());
    QVERIFY(filesBelow(archiveFolder("t1")).isEmpty());
    QVERIFY(outboxOf("team.season.reset").empty());

    // The second argument is false for a reset that came from a peer, with that peer's name at the
    // end. The same method is called with true for a local change in
    // uniqueNamesAndEditsMeanwhile().
    tvn::test::waitFor(m_host->flows()->seasonFlows()->archiveAndResetSeason(team, false, "Saison X", 1234.567, std::nullopt, "Halle B"));
    const QStringList zips = filesBelow(archiveFolder("t1"));
    QCOMPARE(zips.size(), 1);
    const auto entries = listZip(archiveFolder("t1") + "/" + zips[0]);
    QCOMPARE(Json::parse(entries[0].second.toStdString())["missing"], Json::parse(R"(["teams/Sparks/main/Showtanz/b.wav"])"));
    QCOMPARE(entries.size(), 4);  // manifest, team, a.wav, walk.wav
    // The epoch is the one handed in and not the clock's time, so both sides end up with the same
    // season epoch.
    QCOMPARE(teamNow()->seasonEpoch, 1234.567);
    QCOMPARE(*teamNow()->teamModified, 100.0);
    // A peer is paired, so an event would have been queued here. Sending one would return the
    // reset to the side it came from.
    QVERIFY(outboxOf("team.season.reset").empty());
    const auto &peers = m_host->peerSync()->fields();
    QCOMPARE(peers.stageLinkInfoNotices.size(), std::size_t(1));
    QCOMPARE(*peers.stageLinkLastNotice, peers.stageLinkInfoNotices[0]);
    QCOMPARE(QString::fromStdString(peers.stageLinkLastNotice->dump()),
             QStringLiteral(R"({"kind":"info","title":"Altes Lied archiviert","message":"Das bisherige Lied und die Cuts )"
                            R"(von „Sparks“ wurden archiviert. Das Team verwendet jetzt den Stand „Saison X“ von Halle B."})"));
  }

  // Two archives in one second get two files; an edit made while the zip is
  // written survives the reset; nothing to archive still resets.
  void uniqueNamesAndEditsMeanwhile() {
    const TvnTeamPtr team = sparks();
    install(team);
    const auto first = archiveOf(team, "Saison 2025");
    const auto second = archiveOf(team, "Saison 2025");
    QVERIFY(first && second);
    // The clock stands still, so both archives ask for the same name, and the second one gets "_2"
    // before the extension.
    QCOMPARE(QFileInfo(*second->filePath).fileName(), QFileInfo(*first->filePath).fileName().replace(".zip", "_2.zip"));
    // Tested only after the second archive was written, to show that the first file was left
    // alone.
    QCOMPARE(QProcess::execute("unzip", {"-tqq", *first->filePath}), 0);

    // The rename arrives while the archive is being written.
    // The watcher ends with this test: the page's teardown clears the notice
    // too, and must not find a handler of a finished test.
    bool renamed = false;
    QObject watcher;
    connect(m_host->screens(), &TvnHostScreens::exportProgressChanged, &watcher, [&] {
      // The signal also comes when the progress display closes. The flag is set before putTeam, so
      // the rename happens exactly once, while the archive is still in progress.
      if (renamed || !m_host->screens()->exportProgressShown()) return;
      renamed = true;
      // The flow was started with the old team object. The new name survives only if the reset is
      // applied to the team found in the library at that moment, and not to the one passed in.
      lib().putTeam(teamNow()->copyWith({.name = QStringLiteral("Sparks neu")}));
    });
    tvn::test::waitFor(m_host->flows()->seasonFlows()->archiveAndResetSeason(teamNow(), true, "Neu", 2000.0, "Alt"));
    QVERIFY(renamed);
    QCOMPARE(teamNow()->name, QStringLiteral("Sparks neu"));
    QCOMPARE(teamNow()->seasonLabel, QStringLiteral("Neu"));
    QVERIFY(teamNow()->extraTracks.empty());

    // A count-master track alone: no archive, the new season all the same.
    const std::size_t archives = lib().seasonArchives().size();
    // After the reset above the team has no songs or cuts left, only its count-master. The dialog
    // still asks, but the archive label "Alt" is not used.
    m_dialogs->answer = TvnSeasonChangeResult{"Alt", "Noch neuer"};
    tvn::test::waitFor(m_host->flows()->seasonFlows()->startNewSeason(teamNow()));
    QCOMPARE(lib().seasonArchives().size(), archives);
    QCOMPARE(teamNow()->seasonLabel, QStringLiteral("Noch neuer"));
    QCOMPARE(m_host->log()->noticeText(), QStringLiteral("Neue Saison wurde gestartet"));

    // Playback running: refused before any dialog.
    TvnTestAccess::setPlaying(*m_host->playback(), false, false, true, false);
    // Cleared so that the labels of the previous change cannot be mistaken for a new question.
    m_dialogs->asked.clear();
    QSignalSpy snacks(m_host->flows(), &TvnHostFlows::snackBar);
    tvn::test::waitFor(m_host->flows()->seasonFlows()->startNewSeason(teamNow()));
    QVERIFY(m_dialogs->asked.isEmpty());
    QCOMPARE(snacks[0][0].toString(), QStringLiteral("Bitte zuerst die laufende Wiedergabe beenden."));
  }

  // Restore: the current season archived first, the archived songs and cuts
  // back, the team's own name, category, club, count-master and volumes kept.
  void restoreBringsTheSeasonBack() {
    // Archives one season, gives the team new content and settings, then restores the archive
    // through the history dialog. The checks separate what comes from the zip from what belongs to
    // the team.
    const TvnTeamPtr team = sparks();
    install(team);
    m_dialogs->answer = TvnSeasonChangeResult{"Saison 2024/2025", "Saison 2025/2026"};
    tvn::test::waitFor(m_host->flows()->seasonFlows()->startNewSeason(team));
    const TvnSeasonArchive entry = lib().seasonArchives().at(0);
    // With all music gone from the library, the songs found at the end can only have come out of
    // the zip.
    QDir(libraryRoot() + "/teams").removeRecursively();

    // The new season has content of its own, and the team moved on.
    writeTone(libraryRoot() + "/teams/Sparks/main/Garde/new.wav", 0.2, 220);
    const TvnTeamPtr moved = teamNow()->copyWith({.name = QStringLiteral("Sparks 2026"),
                                                  .category = QStringLiteral("Open"),
                                                  .club = QStringLiteral("Neuer Verein"),
                                                  .track = QStringLiteral("teams/Sparks/main/Garde/new.wav"),
                                                  .cmTrack = QStringLiteral("Countmaster/neu.mp3"),
                                                  .volMain = 42});
    // The restore has to find its team by the archive's team id. With another team current, code
    // that used the current team would change the wrong one.
    TvnTestAccess::setTeams(lib(), {moved, TvnTeam::fromJson(Json::parse(R"({"id":"other","name":"Other"})"))},
                            QStringLiteral("other"));  // another team is current
    const auto otherBefore = teamNow("other");
    m_confirm->titles.clear();
    // Makes the history dialog close with this archive, which leads the flow on to the
    // confirmation and the restore.
    m_dialogs->restoreId = *entry.id;
    tvn::test::waitFor(m_host->flows()->seasonFlows()->showSeasonHistory(teamNow()));
    QCOMPARE(m_dialogs->shown.size(), std::size_t(1));
    QCOMPARE(m_confirm->titles, QStringList{"Saison 2024/2025 wieder hochladen?"});

    QCOMPARE(lib().seasonArchives().size(), std::size_t(2));  // the new season archived first
    // The new archive is added at the end and named after the season label the team had until now.
    QCOMPARE(lib().seasonArchives()[1].label, QStringLiteral("Saison 2025/2026"));
    const TvnTeamPtr restored = teamNow();
    QCOMPARE(restored->name, QStringLiteral("Sparks 2026"));
    QCOMPARE(restored->category, QStringLiteral("Open"));
    QCOMPARE(restored->club, QStringLiteral("Neuer Verein"));
    QCOMPARE(restored->cmTrack, QStringLiteral("Countmaster/neu.mp3"));
    QCOMPARE(restored->volMain, 42);
    QCOMPARE(restored->volCm, 60);
    QCOMPARE(restored->seasonLabel, QStringLiteral("Saison 2024/2025 (wiederhergestellt)"));
    QCOMPARE(restored->track, QStringLiteral("teams/Sparks/main/Garde/a.wav"));
    QCOMPARE(restored->segments.size(), std::size_t(1));
    QCOMPARE(restored->extraTracks.size(), std::size_t(2));
    // The 44-byte header and 3200 samples of two bytes, which is the 0.4 s tone from sparks().
    QCOMPARE(readAll(libraryRoot() + "/teams/Sparks/main/Garde/a.wav").size(), 44 + 2 * 3200);
    // The outside file was packed last under this name, so it replaces the walk.wav that the
    // library once had. Both extra tracks now play it.
    QCOMPARE(readAll(libraryRoot() + "/teams/Sparks/extra/Einmarsch/walk.wav"), readAll(m_outside + "/walk.wav"));
    QCOMPARE(teamNow("other"), otherBefore);
    QCOMPARE(lib().currentTeamId(), QStringLiteral("other"));
    // The first reset event belongs to startNewSeason above, so the restore's own event is the
    // last one.
    QCOMPARE(outboxOf("team.season.reset").back()["teamId"], Json("t1"));
    QCOMPARE(outboxOf("team.season.reset").back()["payload"]["seasonLabel"], Json("Saison 2024/2025 (wiederhergestellt)"));
    QCOMPARE(outboxOf("team.cut.upsert").size(), std::size_t(1));
    QCOMPARE(m_host->log()->noticeText(), QStringLiteral("Saison 2024/2025 wurde wiederhergestellt"));

    // Declined: nothing happens.
    m_confirm->yes = false;
    tvn::test::waitFor(m_host->flows()->seasonFlows()->restoreSeasonArchive(entry));
    QCOMPARE(teamNow(), restored);
    QVERIFY(m_host->log()->logLines().last().endsWith("Saisonarchiv-Wiederherstellung nicht bestätigt"));
  }

  void restoreFailuresChangeNothing_data() {
    QTest::addColumn<std::vector<Z::RawEntry>>("entries");
    // Three kinds of value: a text that must follow the log prefix, an empty string when only the
    // prefix is checked, and "ok" for a restore that must succeed.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("songsAfter");
    const QByteArray teamJson = R"({"id":"elsewhere","name":"X","track":"teams/a/b.MP3"})";
    // Without team.json the songs are already in place when the failure is noticed, so the file
    // stays while the team is unchanged.
    QTest::newRow("no team.json: songs stay")
        << std::vector<Z::RawEntry>{{.name = "library/teams/a/song.mp3", .data = "SONG"}} << "Teamdaten fehlen im Saisonarchiv"
        << QStringList{"teams/a/song.mp3"};
    // The song stands before team.json in the archive, and still nothing may be written once
    // team.json turns out to be unusable.
    QTest::newRow("team.json no object: nothing written")
        << std::vector<Z::RawEntry>{{.name = "library/teams/a/song.mp3", .data = "SONG"}, {.name = "team.json", .data = "[1]"}}
        << "team.json ist kein JSON-Objekt" << QStringList{};
    // The false checksum breaks only the second song, yet the intact first one must not appear in
    // the library either.
    QTest::newRow("broken song: nothing written")
        << std::vector<Z::RawEntry>{{.name = "team.json", .data = teamJson},
                              {.name = "library/teams/a/one.mp3", .data = "ONE"},
                              {.name = "library/teams/a/two.mp3", .data = "TWO", .crc = 1234u}}
        << "" << QStringList{};
    // The empty list is a marker: the test then writes plain text instead of a zip.
    QTest::newRow("no zip") << std::vector<Z::RawEntry>{} << "" << QStringList{};
    // Hostile names are skipped, backslashes read as folders.
    QTest::newRow("hostile entries")
        << std::vector<Z::RawEntry>{{.name = "library/../x.mp3", .data = "X"},
                              {.name = "library/teams/a/b.exe", .data = "EXE"},
                              {.name = "library/", .data = ""},
                              {.name = "library\\teams\\a\\b.MP3", .data = "MP3"},
                              {.name = "team.json", .data = teamJson}}
        << "ok" << QStringList{"teams/a/b.MP3"};
  }
  void restoreFailuresChangeNothing() {
    QFETCH(std::vector<Z::RawEntry>, entries);
    QFETCH(QString, error);
    QFETCH(QStringList, songsAfter);
    // The volume of 70 is missing from the archived team, so finding it after the restore shows
    // that the team's own value was kept.
    install(TvnTeam::fromJson(Json::parse(R"({"id":"t1","name":"Sparks","volMain":70})")));
    const TvnTeamPtr before = teamNow();
    const QString path = m_outside + "/archive.zip";
    tvn::test::host::writeFile(path, entries.empty() ? QByteArray("not a zip") : Z::makeZip(entries));
    TvnSeasonArchive entry;
    entry.id = "t1_x";
    entry.teamId = "t1";
    entry.label = "Saison 2020";
    entry.filePath = path;
    // The restored label follows the language.
    if (error == "ok") TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    tvn::test::waitFor(m_host->flows()->seasonFlows()->restoreSeasonArchive(entry));
    // Set back before the first check, because a failing QCOMPARE leaves the method at once and
    // the next tests would then run in English.
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QCOMPARE(filesBelow(libraryRoot()), songsAfter);
    if (error == "ok") {
      QCOMPARE(teamNow()->id, QStringLiteral("t1"));  // the entry's team, not the archive's id
      QCOMPARE(teamNow()->track, QStringLiteral("teams/a/b.MP3"));
      QCOMPARE(teamNow()->volMain, 70);
      QCOMPARE(teamNow()->seasonLabel, QStringLiteral("Saison 2020 (restored)"));
      return;
    }
    QCOMPARE(teamNow(), before);
    QVERIFY2(m_host->log()->logLines().last().contains("Saisonarchiv konnte nicht wiederhergestellt werden: " + error),
             qPrintable(m_host->log()->logLines().last()));
  }

  // The file gone: the current season is archived first, then the restore fails.
  void restoreOfAGoneFile() {
    const TvnTeamPtr team = sparks();
    install(team);
    TvnSeasonArchive entry;
    entry.id = "t1_gone";
    entry.teamId = "t1";
    entry.label = "Alt";
    entry.filePath = m_outside + "/gone.zip";
    QSignalSpy snacks(m_host->flows(), &TvnHostFlows::snackBar);
    tvn::test::waitFor(m_host->flows()->seasonFlows()->restoreSeasonArchive(entry));
    QCOMPARE(snacks[0][0].toString(), QStringLiteral("Wiederherstellung fehlgeschlagen: Archivdatei wurde nicht gefunden"));
    QCOMPARE(teamNow(), team);
    // This is the archive of the current season; the hand-made entry was never added to the
    // library.
    QCOMPARE(lib().seasonArchives().size(), std::size_t(1));
  }

  // Deleting: the zip goes only when no other entry names it; the entry goes
  // either way; a file that is already gone is no failure.
  void deleteKeepsSharedFiles() {
    const QString shared = tvn::test::host::writeFile(m_outside + "/shared.zip", "ZIP");
    // Adds an entry to the library without going through the archiving flow, so two entries can
    // name one file and a third a file that never existed.
    auto entry = [&](const char *id, const QString &path) {
      TvnSeasonArchive a;
      a.id = QString::fromLatin1(id);
      a.teamId = "t1";
      a.teamName = "Sparks";
      a.label = QStringLiteral("Saison %1").arg(id);
      a.filePath = path;
      lib().addSeasonArchive(a);
      return a;
    };
    const auto a = entry("a", shared), b = entry("b", shared), c = entry("c", m_outside + "/never.zip");
    QVERIFY(tvn::test::waitFor(m_host->flows()->seasonFlows()->deleteSeasonArchive(a)));
    // Entry b still names the file, so deleting a removes only the entry. The file goes with b,
    // its last user.
    QVERIFY(QFileInfo::exists(shared));
    QCOMPARE(lib().seasonArchiveCountFor("t1"), 2);
    QCOMPARE(m_confirm->titles.last(), QStringLiteral("Saisonarchiv löschen?"));
    QVERIFY(tvn::test::waitFor(m_host->flows()->seasonFlows()->deleteSeasonArchive(b)));
    QVERIFY(!QFileInfo::exists(shared));
    QVERIFY(tvn::test::waitFor(m_host->flows()->seasonFlows()->deleteSeasonArchive(c)));
    QVERIFY(lib().seasonArchives().empty());
    // The emptied list is also written to the preferences, as an empty array and not as a missing
    // key.
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_season_archives"), QStringLiteral("[]"));
    QCOMPARE(m_host->log()->noticeText(), QStringLiteral("Saison c wurde gelöscht"));

    m_confirm->yes = false;
    // A declined question returns false and leaves the entry in the library, although its file
    // went with b.
    const auto d = entry("d", shared);
    QVERIFY(!tvn::test::waitFor(m_host->flows()->seasonFlows()->deleteSeasonArchive(d)));
    QCOMPARE(lib().seasonArchives().size(), std::size_t(1));
  }
};

// The test class is defined in this source file, so other sources can create it only through this
// function.
QObject *newSeasonsTest() { return new SeasonsTest; }
#include "tst_seasons.moc"
