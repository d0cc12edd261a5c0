// The host's team library on disk: the library store, team operations, the
// local state document with its backups, applying documents, the extra-track
// rebuild, and the peer-sync outbox and journal that team edits feed.

#include "competition_team_sheet.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "records.h"
#include "state_values.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_files.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

using tvn::Json;

namespace {

// Each override answers at once from the fields a test has set, with nothing to wait on inside, so
// a flow that asks for a dialog runs straight through. Until a test sets `create` or `edit`, the
// answer is an empty optional, and deletion is declined.
class FakeTeamDialogs final : public TvnTeamDialogs {
 public:
  std::optional<TvnTeamCreateResult> create;
  std::optional<TvnTeamEditResult> edit;
  bool confirm = false;
  int editCalls = 0;
  // Runs inside editTeam, after the flow has sent its request and before it gets the answer. A
  // test uses it to change the library while the dialog counts as open. An empty function is
  // skipped.
  std::function<void()> whileEditOpen;
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override { co_return std::optional<TvnTeamCreateResult>(create); }
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest) override {
    ++editCalls;
    if (whileEditOpen) whileEditOpen();
    co_return std::optional<TvnTeamEditResult>(edit);  // a copy: the answer is reused
  }
  QCoro::Task<bool> confirmDelete(TvnTeamPtr) override { co_return confirm; }
};

// The Stage Player's team sheet: keeps what it was shown and answers `choice`.
class FakeTeamSheet final : public TvnCompetitionTeamSheet {
 public:
  // Unset stands for a sheet closed without a tap, set for the id of the team tapped. It stays in
  // place for later calls until a test changes it.
  std::optional<QString> choice;
  // Grows with every call and is not emptied in between: opening a sheet of teams a and b twice
  // leaves a, b, a, b. Compare it after the first opening.
  QStringList shownIds;
  std::optional<QString> shownCurrent;
  QCoro::Task<std::optional<QString>> chooseTeam(std::vector<TvnTeamPtr> teams, std::optional<QString> currentTeamId) override {
    for (const auto &t : teams) shownIds << t->id;
    shownCurrent = currentTeamId;
    co_return std::optional<QString>(choice);
  }
};

using tvn::test::host::writeFile;

// Gives a null value when the file cannot be opened. Text that is no JSON does not throw either,
// because the last argument of parse turns exceptions off; the result is then a discarded value.
Json readJsonFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// Parses with exceptions on, unlike readJsonFile, so a typing error in a test's own JSON ends that
// test instead of producing an odd team.
TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(Json::parse(json)); }

// Returns the keys in the order the object iterates them. The callers compare against lists that
// are not alphabetical, so they check the order in which the document is written as well as its
// contents.
QStringList keysOf(const Json &object) {
  QStringList keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

}  // namespace

// Every test builds its own host as a local variable on top of the root and dialogs that init
// prepares. The host is therefore gone before cleanup takes the dialogs away. A test that needs a
// second start simply builds a second host over the same root.
class TeamLibraryTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // The test keeps this pointer to the registered fake, so answers can be set or changed at any
  // time before a flow asks, also after the host has been built.
  std::shared_ptr<FakeTeamDialogs> m_dialogs;

  QString dataRoot() const { return tvn::paths::userDataRoot(); }

 private slots:
  // Qt Test calls this before every test function, and again for each row of a data-driven one, so
  // rows do not inherit dialog answers or a root from each other. The former root is released only
  // when the assignment replaces it, after the new one has been made.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_dialogs = std::make_shared<FakeTeamDialogs>();
    TvnTeamDialogs::setInstance(m_dialogs);
  }
  // Qt Test calls this also after a failed check. It covers the dialogs only; tests that install a
  // picker, a team sheet or a clock put those back themselves.
  void cleanup() { TvnTeamDialogs::setInstance(nullptr); }

  // --- library store ------------------------------------------------------

  void safeNames_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("part");
    // Three rules in one row: blanks at both ends go, the colon becomes an underscore, and the run
    // of three blanks shrinks to one.
    QTest::newRow("spaces, colon, inner run") << "  Blue:Cats   Junior " << "Blue_Cats Junior";
    // A run of forbidden characters gives a single underscore, not one for each character.
    QTest::newRow("three forbidden in a row") << "a<>|b" << "a_b";
    // When nothing usable is left, the fixed word "team" steps in, so a folder name is never
    // empty. The next row needs the same fallback because two dots as a path part would mean the
    // parent folder.
    QTest::newRow("blank") << "   " << "team";
    QTest::newRow("dot dot") << ".." << "team";
    QTest::newRow("dots and case kept") << "Team.V2" << "Team.V2";
  }
  void safeNames() {
    QFETCH(QString, input);
    QFETCH(QString, part);
    QCOMPARE(tvn::library::safeFilePart(input), part);
  }

  // The function returns an optional: a cleaned path with forward slashes, or nothing when the
  // text is no path inside the library. The accepted cases are dereferenced, the refused ones only
  // tested for being empty.
  void safeRelativePaths() {
    namespace S = tvn::library;
    // A step up is allowed as long as it stays within the path: "a" and ".." cancel out, leaving
    // teams/b.
    QCOMPARE(*S::safeLibraryRelativePath("teams/a/../b/x.mp3"), QStringLiteral("teams/b/x.mp3"));
    // In the C++ literal each separator is two real backslashes. Both the doubling and the outer
    // blanks disappear.
    QCOMPARE(*S::safeLibraryRelativePath(" teams\\\\a\\\\x.mp3 "), QStringLiteral("teams/a/x.mp3"));
    // Refused are an absolute path, texts that leave no file name, and climbs above the start. In
    // the last one the first ".." uses up "a" and the second would leave the library, although the
    // text begins harmlessly. The text itself is the failure message, to tell which entry failed.
    for (const char *bad : {"/etc/passwd", "", ".", "..", "../x", "a/../../x"}) QVERIFY2(!S::safeLibraryRelativePath(bad), bad);
    // Endings are compared without regard to case. A picture is not audio yet may be exported, so
    // the two checks are not interchangeable.
    QVERIFY(S::isAudioPath("SONG.MP3"));
    QVERIFY(!S::isAudioPath("cover.PNG"));
    QVERIFY(S::isExportableMediaPath("cover.PNG"));
  }

  void freeNamesNeverOverwrite() {
    const QString folder = m_root->path() + "/names";
    writeFile(folder + "/song.mp3");
    writeFile(folder + "/song-1.mp3");
    // song.mp3 and song-1.mp3 are both taken, so the counter goes on to 2 instead of stopping at
    // the first numbered name.
    QCOMPARE(QFileInfo(tvn::library::uniqueFileInDirectory(folder, "song.mp3")).fileName(), QStringLiteral("song-2.mp3"));
    // Only a blank stands before the ending, which leaves no stem; "countmaster" takes its place
    // and the ending is kept.
    QCOMPARE(QFileInfo(tvn::library::uniqueFileInDirectory(folder, " .mp3")).fileName(), QStringLiteral("countmaster.mp3"));
  }

  void resolvingStoredTracks() {
    TenvaroDesktopPageState host;
    const QString lib = tvn::paths::localLibraryRoot();
    writeFile(lib + "/teams/A/main/song.mp3");
    const QString outside = writeFile(m_root->path() + "/elsewhere/free.mp3");
    writeFile(m_root->path() + "/secret.mp3");
    // Runs the lookup to its end and hands back the optional path, so that the checks below read
    // like plain calls.
    auto resolve = [&](std::optional<QString> text) { return tvn::test::waitFor(host.teams()->resolveLibraryFile(text)); };

    QCOMPARE(*resolve("teams/A/main/song.mp3"), QDir::cleanPath(lib + "/teams/A/main/song.mp3"));
    QCOMPARE(*resolve("teams\\A\\main\\song.mp3"), QDir::cleanPath(lib + "/teams/A/main/song.mp3"));
    // An absolute path to an existing file is accepted as it is, even outside the library. The
    // rule against leaving the library root concerns relative texts.
    QCOMPARE(*resolve(outside), outside);
    QVERIFY(!resolve("../../secret.mp3"));  // never outside the library root
    // The words "null" and "None" count as no track, just like a missing value, an empty text or
    // blanks; none of them is looked up as a file name.
    for (const auto &none : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("null"),
                             std::optional<QString>("None"), std::optional<QString>("   ")})
      QVERIFY(!resolve(none));
    // Blank references must leave no entry under the empty text in the cache that the next checks
    // rely on.
    QVERIFY(!TvnTestAccess::trackFileCache(*host.teams()).contains(""));

    // A miss is remembered: a file that appears later is not seen until the cache is emptied.
    QVERIFY(!resolve("teams/A/main/later.mp3"));
    writeFile(lib + "/teams/A/main/later.mp3");
    QVERIFY(!resolve("teams/A/main/later.mp3"));

    // The counterpart of resolving: a file inside the library loses the root and is stored
    // relative to it, while one outside keeps its absolute path. Either result can be given to
    // resolveLibraryFile again, as the checks above show.
    QCOMPARE(host.teams()->relativeTrackPath(lib + "/teams/A/main/song.mp3"), QStringLiteral("teams/A/main/song.mp3"));
    QCOMPARE(host.teams()->relativeTrackPath(outside), outside);
  }

  // Before the boot knows a runtime folder, the library store searches one.
  void runtimeFolderIsSearchedWhenNoneIsKnown() {
    const QString runtime = m_root->path() + "/w/tenvaro_runtime";
    // Both tests here that expect the search to find a tenvaro_runtime folder put this page into
    // it first.
    writeFile(runtime + "/templates/index.html", "<html></html>");
    const QString beat = writeFile(runtime + "/library/Countmaster/beat.mp3");
    const QString interval = writeFile(runtime + "/library/tabata/01.mp3");
    TenvaroDesktopPageState host;
    // Only the first of the two search places exists, so whatever is found must come from there.
    TvnTestAccess::setRuntimeSearchDirs(*host.boot(), m_root->path() + "/w", m_root->path() + "/e");
    // Proves the starting point: the boot has no folder yet, so the two lookups below have to find
    // it themselves.
    QVERIFY(!host.boot()->runtimeDir());
    QCOMPARE(tvn::test::waitFor(host.teams()->resolveLibraryFile("Countmaster/beat.mp3")), std::optional<QString>(beat));
    QCOMPARE(tvn::test::waitFor(host.teams()->findSpecialTracks("tabata", {})), QStringList{interval});
  }

  void countmasterAndSpecialFolders() {
    TenvaroDesktopPageState host;
    // Far from the checkout, whose own tenvaro_runtime would be found.
    TvnTestAccess::setRuntimeSearchDirs(*host.boot(), m_root->path() + "/w", m_root->path() + "/e");
    const QString cm = m_root->path() + "/runtime/library/Countmaster";
    writeFile(cm + "/b-Beat.MP3");
    writeFile(cm + "/A-Count.wav");
    writeFile(cm + "/notes.txt");
    // Of the three files the text file is left out, and the upper-case ending .MP3 still counts as
    // audio. The list is sorted by name, not by the order in which the files were written, so
    // A-Count comes before b-Beat.
    const auto entries = tvn::test::waitFor(host.teams()->listCountmasterFiles(cm));
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].label, QStringLiteral("A-Count"));
    // The entry carries the short form starting with "Countmaster/", not the absolute path. It is
    // the same form that resolveLibraryFile looks up in the runtime library.
    QCOMPARE(entries[0].trackPath, QStringLiteral("Countmaster/A-Count.wav"));
    // A folder that does not exist gives an empty list and no exception.
    QVERIFY(tvn::test::waitFor(host.teams()->listCountmasterFiles(m_root->path() + "/missing")).empty());

    // A stored special folder that is gone: logged, and no runtime folder gives nothing.
    TvnPreferenceStore::instance().setString("tvn_special_tabata_folder", "/gone");
    auto picker = std::make_shared<tvn::test::host::FakePickers>();
    picker->folder = m_root->path() + "/tabata-own";
    writeFile(*picker->folder + "/02 b.mp3");
    writeFile(*picker->folder + "/01 A.mp3");
    // Differs from the file above by case alone. The count of 3 below therefore needs a file
    // system that tells upper and lower case apart.
    writeFile(*picker->folder + "/01 a.mp3");
    TvnPickerService::setInstance(picker);
    tvn::test::waitFor(host.flows()->pickSpecialFolder("tabata"));
    // One pick has to reach two places: the live settings, which the next search uses, and the
    // preference store, which outlives the run.
    QCOMPARE(host.playback()->settings().value(tvn::settings::specialTabataFolder), *picker->folder);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_special_tabata_folder"), *picker->folder);
    // Reads the setting afresh on every call, so the same lambda shows the result both before and
    // after the reset.
    auto tabataTracks = [&host] {
      return tvn::test::waitFor(host.teams()->findSpecialTracks("tabata", host.playback()->settings().value(tvn::settings::specialTabataFolder)));
    };
    const QStringList tracks = tabataTracks();
    QCOMPARE(tracks.size(), 3);
    QVERIFY(tracks[0].endsWith("01 A.mp3"));  // upper case before lower case
    QVERIFY(host.log()->logLines().last().endsWith("Power Intervall: 3 Audiodateien gefunden"));
    tvn::test::waitFor(host.flows()->resetSpecialFolder("tabata"));
    // The reset removes the key altogether instead of storing an empty text.
    QVERIFY(!TvnPreferenceStore::instance().contains("tvn_special_tabata_folder"));
    QVERIFY(tabataTracks().isEmpty());  // no runtime folder
    TvnPickerService::setInstance(nullptr);
  }

  // An imported count-master file is copied into the team's folder, becomes
  // its track and is loaded into the count-master player at once.
  void countmasterImportLoadsThePlayer() {
    TenvaroDesktopPageState host;
    host.initState();
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    auto picker = std::make_shared<tvn::test::host::FakePickers>();
    // The picked file lies outside the library, so the checks below can tell the original from the
    // copy by its path.
    picker->file = writeFile(m_root->path() + "/downloads/beat.mp3");
    TvnPickerService::setInstance(picker);
    tvn::test::waitFor(host.flows()->importCountmasterTrack(host.teams()->currentTeam()));
    TvnPickerService::setInstance(nullptr);
    const QString copy = QDir::cleanPath(tvn::paths::localLibraryRoot() + "/teams/A/countmaster/beat.mp3");
    // The team stores the path relative to the library, while the player below is given the
    // absolute path of the same copy.
    QCOMPARE(host.teams()->currentTeam()->cmTrack, QStringLiteral("teams/A/countmaster/beat.mp3"));
    // Comparing with a one-element list checks two things: the player got the copy and not the
    // file in the downloads folder, and it was loaded exactly once.
    QCOMPARE(tvn::test::host::fake(host.playback()->cmPlayer())->ops.filter("source"), QStringList{"source " + copy});
    QCOMPARE(host.playback()->fields().loadedCmTrackPath, std::optional<QString>(copy));
    QCOMPARE(host.log()->noticeText(), QStringLiteral("Countmaster-Lied geladen und bereit: beat.mp3"));
  }

  // --- creating, editing, deleting teams ----------------------------------

  void createTeamCopiesTheSongAndSaves() {
    TenvaroDesktopPageState host;
    const QString song = writeFile(m_root->path() + "/picked/Final Mix.mp3");
    const QString extra = writeFile(m_root->path() + "/picked/Intro.wav");
    // Occupies the name the copy would take, which forces the new song to become "Final
    // Mix-1.mp3".
    writeFile(tvn::paths::localLibraryRoot() + "/teams/Blue Cats/main/Final Mix.mp3", "older file of the same name");
    // The second extra track names no file and is dropped, which is why only one remains below.
    // The name " Intro " loses its blanks before it serves as track name and folder name.
    m_dialogs->create = TvnTeamCreateResult{"Blue Cats", "Club", "Senior", "compact",
                                            {{"x1", " Intro ", "", extra, QStringLiteral("Intro.wav")},
                                             {"x2", "No file", "", std::nullopt, std::nullopt}},
                                            song};
    tvn::test::waitFor(host.flows()->createTeamFromCoaches());
    // The flow returns before its save has to be finished. Without this wait the document read
    // further down could be missing or incomplete.
    tvn::test::waitFor(host.store()->localSaveIdle());

    QCOMPARE(host.teams()->teams().size(), std::size_t(1));
    const TvnTeamPtr created = host.teams()->teams()[0];
    QCOMPARE(*host.teams()->currentId(), created->id);
    QCOMPARE(created->track, QStringLiteral("teams/Blue Cats/main/Final Mix-1.mp3"));  // never overwrites
    QCOMPARE(created->extraTracks.size(), std::size_t(1));
    QCOMPARE(created->extraTracks[0].name, QStringLiteral("Intro"));
    QCOMPARE(created->extraTracks[0].track, QStringLiteral("teams/Blue Cats/extra/Intro/Intro.wav"));
    // A new team starts with one cut that already has a sync id and no end.
    QCOMPARE(created->segments.size(), std::size_t(1));
    QVERIFY(created->segments[0].syncId.startsWith("cut-"));
    QVERIFY(!created->segments[0].end);
    QVERIFY(!created->teamModified);
    QVERIFY(QFileInfo::exists(tvn::paths::localLibraryRoot() + "/teams/Blue Cats/main/Final Mix-1.mp3"));
    QVERIFY(QFileInfo::exists(m_root->path() + "/picked/Final Mix.mp3"));  // the source stays

    const Json doc = readJsonFile(tvn::paths::localConfigFile());
    // The full key list in its written order. A field added to or removed from the saved document,
    // or moved within it, has to be changed here as well.
    QCOMPARE(keysOf(doc), (QStringList{"teams", "currentId", "volMain", "volCm", "cmRepeat", "volTabata", "volSally",
                                       "hostName", "extraTrackPlayedThresholdPercent", "extraTrackPlayedVisibleMinutes",
                                       "stageLinkServerId", "stageLinkOutbox", "stageLinkDeferredEvents",
                                       "stageLinkSeenEventIds", "stageLinkCutConflicts", "stageLinkSongOffers",
                                       "stageLinkSongDecisions", "stageLinkSongHashCache", "stageLinkInfoNotices",
                                       "stageLinkLastNotice"}));
    QCOMPARE(tvn::qstr(doc["teams"][0]["name"]), QStringLiteral("Blue Cats"));
    // The file is indented, the preference copy compact, both the same document.
    QFile file(tvn::paths::localConfigFile());
    file.open(QIODevice::ReadOnly);
    QVERIFY(file.readAll().startsWith("{\n  \"teams\": [\n    {\n"));
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_local_player_state"), tvn::jsonToString(doc));
  }

  void failedCopyCreatesNothing() {
    TenvaroDesktopPageState host;
    m_dialogs->create = TvnTeamCreateResult{"Gone", "", "", "compact", {}, m_root->path() + "/missing.mp3"};
    // The missing song makes the copy fail, and that failure leaves the flow as an exception.
    // Neither a team in memory nor a document on disk may be left behind by the attempt.
    QVERIFY_THROWS_EXCEPTION(std::exception, tvn::test::waitFor(host.flows()->createTeamFromCoaches()));
    QVERIFY(host.teams()->teams().empty());
    QVERIFY(!QFileInfo::exists(tvn::paths::localConfigFile()));
  }

  void editAppliesOnlyWhatTheDialogEdits() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"t1","name":"Sparks","track":"a.mp3","eightCountAnchors":[1.0,5.0],
                                      "segments":[{"name":"Intro","start":0,"end":10}]})")},
                            "t1");
    // Nothing changed: nothing written.
    m_dialogs->edit = TvnTeamEditResult{" Sparks ", "", "", "compact", {},
                                        {{"t1:main", "Hauptlied", "a.mp3", host.teams()->teams()[0]->segments}}};
    // The answer differs from the team only by the blanks around " Sparks ", which are trimmed
    // before comparing. It therefore counts as no edit: no stamp and no save.
    tvn::test::waitFor(host.flows()->editTeamCategory(host.teams()->teams()[0]));
    tvn::test::waitFor(host.store()->localSaveIdle());
    QVERIFY(!QFileInfo::exists(tvn::paths::localConfigFile()));
    QVERIFY(!host.teams()->teams()[0]->teamModified);

    // A rename while a cut is added behind the dialog's back keeps the new cut.
    m_dialogs->edit->name = "Sparks Elite";
    // The flow took its request from the team with one cut; this adds a second before the answer
    // arrives. The flow must therefore apply the answer to the team as it stands afterwards.
    // Writing back the team it started from would lose the new cut.
    m_dialogs->whileEditOpen = [&host] {
      TvnSegment added = tvn::records::newSyncedCut(host.peerSync()->stageLinkServerId(), 20.0);
      TvnSegments cuts = host.teams()->teams()[0]->segments;
      cuts.push_back(added);
      host.flows()->replaceCurrentTeam(host.teams()->teams()[0]->copyWith({.segments = cuts}));
    };
    m_dialogs->edit->mainPrograms.clear();  // all rows blank: the team keeps its first program
    tvn::test::waitFor(host.flows()->editTeamCategory(host.teams()->teams()[0]));
    tvn::test::waitFor(host.store()->localSaveIdle());
    const TvnTeamPtr edited = host.teams()->teams()[0];
    QCOMPARE(edited->name, QStringLiteral("Sparks Elite"));
    // One cut from the start plus the one added meanwhile. The two anchors stay as well, because
    // the edit picked no new song; replacingAProgramSongClearsItsAnchors shows the other case.
    QCOMPARE(edited->segments.size(), std::size_t(2));
    QCOMPARE(edited->eightCountAnchors.size(), std::size_t(2));
    QVERIFY(edited->teamModified);
    // The rename carries a stamp of its own, by which peers take it.
    QVERIFY(edited->detailsChanged);
    QVERIFY(!edited->detailsChanged->by.isEmpty());

    // A blank name changes nothing and asks for one.
    QSignalSpy snack(host.flows(), &TvnHostFlows::snackBar);
    // Without this the next edit would add yet another cut while the dialog is open, and the check
    // that a blank name changes nothing would no longer be about the name alone.
    m_dialogs->whileEditOpen = nullptr;
    m_dialogs->edit->name = "  ";
    tvn::test::waitFor(host.flows()->editTeamCategory(edited));
    QCOMPARE(snack.count(), 1);
    QCOMPARE(snack.first().first().toString(), QStringLiteral("Bitte einen Teamnamen eingeben."));
    QCOMPARE(host.teams()->teams()[0]->name, QStringLiteral("Sparks Elite"));
  }

  void replacingAProgramSongClearsItsAnchors() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"t1","name":"S","track":"a.mp3","eightCountAnchors":[1.0,5.0]})")},
                            "t1");
    const QString newSong = writeFile(m_root->path() + "/picked/new.mp3");
    // The first row carries a newly picked file, the second only an existing track. The copy goes
    // into a folder named after the program, hence teams/S/main/Hauptlied/new.mp3, and the anchors
    // 1.0 and 5.0 that belonged to a.mp3 are dropped with it.
    m_dialogs->edit = TvnTeamEditResult{"S", "", "", "compact", {},
                                        {{"t1:main", "Hauptlied", "", {}, newSong, QStringLiteral("new.mp3")},
                                         {"t1:program:x", "Show", "b.mp3", {}}}};
    tvn::test::waitFor(host.flows()->editTeamCategory(host.teams()->teams()[0]));
    const TvnTeamPtr t = host.teams()->teams()[0];
    QCOMPARE(t->mainPrograms.size(), std::size_t(2));
    QCOMPARE(t->track, QStringLiteral("teams/S/main/Hauptlied/new.mp3"));
    QVERIFY(t->eightCountAnchors.empty());
    QCOMPARE(t->mainPrograms[1].name, QStringLiteral("Show"));
  }

  void deleteNeedsConfirmation() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    // `confirm` is still false here, so the dialog declines and both teams must remain.
    tvn::test::waitFor(host.flows()->deleteTeamFromCoaches(host.teams()->teams()[0]));
    QCOMPARE(host.teams()->teams().size(), std::size_t(2));
    m_dialogs->confirm = true;
    tvn::test::waitFor(host.flows()->deleteTeamFromCoaches(host.teams()->teams()[0]));
    QCOMPARE(host.teams()->teams().size(), std::size_t(1));
    // The deleted team was the current one, so the selection moves to the team that is left. Once
    // that is deleted too, there is no current id at all, not an empty one.
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("b"));
    tvn::test::waitFor(host.flows()->deleteTeamFromCoaches(host.teams()->teams()[0]));
    QVERIFY(!host.teams()->currentId());
  }

  void selectionPreloadsOnlyTheLastOfQuickPicks() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"a","name":"A","volMain":40})"), team(R"({"id":"b","name":"B","volMain":60})"),
                             team(R"({"id":"c","name":"C"})")},
                            "a");
    host.flows()->selectTeam("a");  // already current: nothing at all
    QTest::qWait(200);  // a preload that must not start has no event to wait for
    QCOMPARE(host.playback()->preloadRuns(), 0);
    // The selection takes effect at once, but the preload waits a moment. The second pick arrives
    // within that time, so only one run starts for the two.
    host.flows()->selectTeam("b");
    host.flows()->selectTeam("c");
    QTRY_COMPARE(host.playback()->preloadRuns(), 1);
    QTest::qWait(200);  // as above: one run for both choices
    QCOMPARE(host.playback()->preloadRuns(), 1);
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("c"));
    // A pick made here is also remembered as pending until an applied document confirms it;
    // aLocalPickHoldsForFourSeconds follows it from there.
    QCOMPARE(*host.teams()->pendingCurrentId(), QStringLiteral("c"));

    TvnTestAccess::setPlaying(*host.playback(), true, false, false, false);  // the main track plays: no change
    host.flows()->selectTeam("a");
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("c"));
    TvnTestAccess::setPlaying(*host.playback(), false, true, false, false);  // an extra track does not block a team...
    host.flows()->selectTeam("b");
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("b"));
    // Selecting a team brings its own volume along: 60 is the volMain of team b.
    QCOMPARE(host.playback()->fields().volMain, 60);
  }

  void programSelectionRules() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"t1","name":"T","activeProgramId":"p1","mainPrograms":[
                               {"id":"p1","name":"Kür","track":"k.mp3"},{"id":"p2","name":"Show","track":"s.mp3"}]})"),
                             team(R"({"id":"t2","name":"U"})")},
                            "t1");
    TvnTestAccess::setPlaying(*host.playback(), false, true, false, false);  // ...but blocks a program change
    host.flows()->selectMainProgram("t1", "p2");
    QCOMPARE(host.teams()->teams()[0]->activeProgramId, QStringLiteral("p1"));
    TvnTestAccess::setPlaying(*host.playback(), false, false, false, false);
    // Refused because t2 is not the current team. The id "t2:main" is the team id with ":main"
    // added, the form these tests use for a team that lists no programs of its own.
    host.flows()->selectMainProgram("t2", "t2:main");  // not the current team
    host.flows()->selectMainProgram("t1", "p2");
    QCOMPARE(host.teams()->teams()[0]->activeProgramId, QStringLiteral("p2"));
    // The team's own track follows the active program: with p2 active it is the song of p2.
    QCOMPARE(host.teams()->teams()[0]->track, QStringLiteral("s.mp3"));
    QVERIFY(!host.teams()->teams()[0]->teamModified);  // not stamped
  }

  // The Stage Player's team sheet shows the library with the current team;
  // the team tapped there is selected, a closed sheet changes nothing.
  void stagePlayerTeamSheetSelects() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B","volMain":30})")}, "a");
    auto sheet = std::make_shared<FakeTeamSheet>();
    // The sheet is registered globally, not in the host, so it has to be taken out again at the
    // end of the test.
    TvnCompetitionTeamSheet::setInstance(sheet);
    tvn::test::waitFor(host.flows()->openCompetitionTeams());
    QCOMPARE(sheet->shownIds, (QStringList{"a", "b"}));
    QCOMPARE(sheet->shownCurrent, std::optional<QString>("a"));
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("a"));

    sheet->choice = QStringLiteral("b");
    tvn::test::waitFor(host.flows()->openCompetitionTeams());
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("b"));
    QCOMPARE(*host.teams()->pendingCurrentId(), QStringLiteral("b"));  // a selection like any other
    QCOMPARE(host.playback()->fields().volMain, 30);
    TvnCompetitionTeamSheet::setInstance(nullptr);
  }

  void reorderKeepsTheFingerprint() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})"),
                             team(R"({"id":"c","name":"C","teamModified":5.0})")},
                            "a");
    const QString before = host.teams()->localTeamsFingerprint();
    // The team at index 0 is taken out and put in at index 2, which turns a, b, c into b, c, a.
    host.flows()->reorderTeams(0, 2);
    QStringList order;
    for (const auto &t : host.teams()->teams()) order << t->id;
    QCOMPARE(order, (QStringList{"b", "c", "a"}));
    QCOMPARE(host.teams()->localTeamsFingerprint(), before);
    host.flows()->reorderTeams(1, 7);  // out of range: nothing
    // Index 2 now holds team a, the current one. Replacing it by itself changes nothing but the
    // stamp, which the fingerprint therefore has to leave out.
    host.flows()->replaceCurrentTeam(host.teams()->teams()[2]);  // only a new stamp
    QCOMPARE(host.teams()->localTeamsFingerprint(), before);
    // The number is no team and is dropped. The two objects come out the other way round, so the
    // result does not depend on the order of the input.
    QVERIFY(TvnTeamLibrary::teamsFingerprintFromJson(Json::parse(R"([{"name":"z"},{"id":"a"},3])")) ==
            QStringLiteral(R"([{"id":"a"},{"name":"z"}])"));
    host.teams()->toggleTeamReorderMode();
    QVERIFY(host.teams()->teamReorderMode());
  }

  // --- the local state document -------------------------------------------

  void savesRotateAndKeepTwentyBackups() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"First"})")}, "a");
    tvn::test::waitFor(host.store()->saveLocalState());
    const QString backups = tvn::paths::localDataDir() + "/backups";
    // Lays down 25 older backups, five more than may stay. The padding to two digits keeps the
    // names in the same order as the ages: number 0 is 30 days old, number 24 is 6 days old.
    for (int i = 0; i < 25; ++i) {
      const QString path = writeFile(backups + QStringLiteral("/studio_config.2020010%1_000000.json").arg(i, 2, 10, QLatin1Char('0')), "{}");
      QFile f(path);
      // Qt can set a file's time only while the file is open, and this mode opens it without
      // emptying it.
      f.open(QIODevice::ReadWrite);
      f.setFileTime(QDateTime::currentDateTime().addDays(-30 + i), QFileDevice::FileModificationTime);
    }
    // With the save above this makes four. Fourth ends in the document, Third in .bak1 and Second
    // in .bak2, so First has dropped out of the rotation.
    for (const char *name : {"Second", "Third", "Fourth"}) {
      TvnTestAccess::setTeams(*host.teams(), {team(qPrintable(QStringLiteral(R"({"id":"a","name":"%1"})").arg(name)))}, "a");
      tvn::test::waitFor(host.store()->saveLocalState());
    }
    auto nameIn = [](const QString &path) { return tvn::qstr(readJsonFile(path)["teams"][0]["name"]); };
    QCOMPARE(nameIn(tvn::paths::localConfigFile()), QStringLiteral("Fourth"));
    QCOMPARE(nameIn(tvn::paths::localConfigFile() + ".bak1"), QStringLiteral("Third"));
    QCOMPARE(nameIn(tvn::paths::localConfigFile() + ".bak2"), QStringLiteral("Second"));
    QCOMPARE(QDir(backups).entryList({"studio_config.*.json"}, QDir::Files).size(), 20);
    // The temporary file that the new document goes through must be gone after a finished save.
    QVERIFY(!QFileInfo::exists(tvn::paths::localConfigFile() + ".tmp"));
    // The figures about the backups are filled in later than the save itself, so the check has to
    // wait for them.
    QTRY_VERIFY(host.store()->backupInfo().has_value());
    QCOMPARE(host.store()->backupInfo()->count, 20);
  }

  // A burst of saves today (30 quick edits, each with a forced backup) keeps
  // yesterday's backup: the document as it was before the burst survives.
  void backupsSpanDays() {
    // The manual clock counts in microseconds while Qt gives milliseconds, hence the factor 1000.
    auto clock = std::make_shared<TvnManualClock>(
        QDateTime(QDate(2026, 3, 9), QTime(18, 0)).toMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    // A failed Qt check returns from the function at once, so the real clock is put back by a
    // destructor. As the guard is declared before the host, it is destroyed after it, and the host
    // lives under the manual clock to its end.
    struct Restore {
      ~Restore() { TvnClock::setInstance(nullptr); }
    } restore;
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"Yesterday"})")}, "a");
    tvn::test::waitFor(host.store()->saveLocalState());
    // The first save found no earlier document to back up. This one does, and puts the document
    // "Yesterday" into the backup named 20260309_180000.
    tvn::test::waitFor(host.store()->saveLocalState(true));
    clock->advanceMs(14 * 3600 * 1000);  // 08:00 the next morning
    for (int i = 0; i < 30; ++i) {
      // Backup names go down to the second. One second per edit gives 30 different names, 080001
      // to 080030.
      clock->advanceMs(1000);
      TvnTestAccess::setTeams(*host.teams(), {team(qPrintable(QStringLiteral(R"({"id":"a","name":"Edit %1"})").arg(i)))}, "a");
      tvn::test::waitFor(host.store()->saveLocalState(true));
    }
    const QDir backups(tvn::paths::localDataDir() + "/backups");
    const QStringList yesterday = backups.entryList({"studio_config.20260309_*.json"}, QDir::Files);
    QCOMPARE(yesterday, QStringList{"studio_config.20260309_180000.json"});
    QCOMPARE(tvn::qstr(readJsonFile(backups.filePath(yesterday.first()))["teams"][0]["name"]), QStringLiteral("Yesterday"));
    // Today's first backup (the document before the first edit) stays too,
    // beside the newest 20.
    QVERIFY(QFileInfo::exists(backups.filePath("studio_config.20260310_080001.json")));
    // Of 31 backups the newest 20 stay, 080011 to 080030. The first of each day stays too: 080001
    // of today and 180000 of yesterday. 20 + 2 = 22.
    QCOMPARE(backups.entryList({"studio_config.*.json"}, QDir::Files).size(), 22);
    // A day that left the last 14 is trimmed like any older backup.
    clock->advanceMs(qint64(14) * 24 * 3600 * 1000);
    // Saved on 24 March at 08:00:30, this adds one backup. The newest 20 are now that one and 19
    // from 10 March. Both days of the burst have left the 14-day window, so their first backups
    // lose their protection as well; had the one of 10 March kept it, 21 would remain.
    tvn::test::waitFor(host.store()->saveLocalState(true));
    QVERIFY(backups.entryList({"studio_config.20260309_*.json"}, QDir::Files).isEmpty());
    QCOMPARE(backups.entryList({"studio_config.*.json"}, QDir::Files).size(), 20);
  }

  // Applied peer events force a timestamped backup at most once per 10 minutes.
  void peerEventsForceABackupOncePerTenMinutes() {
    auto clock = std::make_shared<TvnManualClock>(
        QDateTime(QDate(2026, 3, 10), QTime(8, 0)).toMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    struct Restore {
      ~Restore() { TvnClock::setInstance(nullptr); }
    } restore;
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    tvn::test::waitFor(host.store()->saveLocalState());
    tvn::test::waitFor(host.store()->saveLocalState(true));  // the first backup of the run
    const QDir backups(tvn::paths::localDataDir() + "/backups");
    auto count = [&] { return backups.entryList({"studio_config.*.json"}, QDir::Files).size(); };
    // Two saves but one backup, because the first save had no earlier document.
    QCOMPARE(count(), 1);
    for (int i = 0; i < 5; ++i) {
      clock->advanceMs(1000);
      tvn::test::waitFor(host.store()->saveLocalStateAfterPeerEvent());
    }
    // Only the first event, at 08:00:01, adds a backup. The last one was just a second old then,
    // so nothing but the forcing explains it. The four events after it fall within the ten
    // minutes.
    QCOMPARE(count(), 2);  // the first event's
    // It is now 08:09:05, still less than ten minutes after the forced backup of 08:00:01, but
    // more than 120 seconds since the last one.
    clock->advanceMs(9 * 60 * 1000);
    tvn::test::waitFor(host.store()->saveLocalStateAfterPeerEvent());
    QCOMPARE(count(), 3);  // past the 120 s rule, not forced
    // At 08:09:35 neither rule applies: 30 seconds since the last backup, and 9 minutes 34 seconds
    // since the last forced one.
    clock->advanceMs(30 * 1000);
    tvn::test::waitFor(host.store()->saveLocalStateAfterPeerEvent());
    QCOMPARE(count(), 3);
    // At 08:10:35 the last backup is only 90 seconds old, so the 120-second rule cannot be the
    // cause. The fourth backup proves that forcing is allowed again.
    clock->advanceMs(60 * 1000);  // 10 min after the first forced one
    tvn::test::waitFor(host.store()->saveLocalStateAfterPeerEvent());
    QCOMPARE(count(), 4);
  }

  void brokenDocumentIsRestoredFromTheNewestUsableBackup() {
    {
      // The first host lives in a block of its own, so it is gone before the document is damaged
      // and a second host starts over the same files.
      TenvaroDesktopPageState host;
      TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"Keep me"})")}, "a");
      tvn::test::waitFor(host.store()->saveLocalState());
      tvn::test::waitFor(host.store()->saveLocalState());  // .bak1 now holds a usable document
    }
    const QString config = dataRoot() + "/data/studio_config.json";
    writeFile(config, R"({"teams":[{"id":"x"}]})");  // valid JSON without usable teams
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());
    tvn::test::waitFor(host.store()->localSaveIdle());
    QCOMPARE(host.teams()->teams().size(), std::size_t(1));
    QCOMPARE(host.teams()->teams()[0]->name, QStringLiteral("Keep me"));
    QVERIFY(host.log()->logLines().join("\n").contains("Lokale Config ohne nutzbare Teams erkannt. Suche Backup..."));
    QVERIFY(host.log()->logLines().join("\n").contains("Lokale Config aus Backup wiederhergestellt: studio_config.json.bak"));
    // The broken document is not deleted but kept under a name of its own beside the restored one.
    QCOMPARE(QDir(dataRoot() + "/data").entryList({"studio_config.broken.*.json"}).size(), 1);
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("Lokal: 1 Teams geladen"));
  }

  void emptyLibraryIsNoReasonToRestore() {
    // A list without entries is a valid library, unlike the broken document above whose entry has
    // no name. The older team in .bak1 must not come back on its own.
    writeFile(dataRoot() + "/data/studio_config.json", R"({"teams":[]})");
    writeFile(dataRoot() + "/data/studio_config.json.bak1", R"({"teams":[{"name":"old"}]})");
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());
    QVERIFY(host.teams()->teams().empty());
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("Keine Teams gefunden"));
  }

  void firstStartFindsNothingAndWritesNothing() {
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("Keine Teamdaten gefunden"));
    // Looking for team data must not create even the folder. The status text also differs from the
    // one for a library that exists but is empty.
    QVERIFY(!QDir(dataRoot()).exists());
  }

  // An old installation's document in the runtime folder is found also before
  // the boot has looked for that folder.
  void oldDocumentInTheRuntimeFolder() {
    const QString runtime = m_root->path() + "/w/tenvaro_runtime";
    writeFile(runtime + "/templates/index.html", "<html></html>");
    writeFile(runtime + "/data/studio_config.json", R"({"teams":[{"id":"o","name":"Old"}],"currentId":"o"})");
    TenvaroDesktopPageState host;
    TvnTestAccess::setRuntimeSearchDirs(*host.boot(), m_root->path() + "/w", m_root->path() + "/e");
    tvn::test::waitFor(host.flows()->loadLocalState());
    QCOMPARE(host.teams()->teams().size(), std::size_t(1));
    QCOMPARE(host.teams()->teams()[0]->name, QStringLiteral("Old"));
  }

  void preferenceCopyRebuildsTheFile() {
    TvnPreferenceStore::instance().setString("tvn_local_player_state", R"({"teams":[{"id":"p","name":"From prefs"}]})");
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());
    QCOMPARE(host.teams()->teams()[0]->name, QStringLiteral("From prefs"));
    // The file is written from the preference copy after loading returns, so its appearance is
    // awaited.
    QTRY_VERIFY(QFileInfo::exists(tvn::paths::localConfigFile()));
  }

  // An interrupted save at any step leaves a readable, usable document.
  void interruptedSaveNeverLosesTheDocument_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("backup") << "backup";
    QTest::newRow("rotate") << "rotate";
    QTest::newRow("write") << "write";
  }
  void interruptedSaveNeverLosesTheDocument() {
    QFETCH(QString, step);
    {
      TenvaroDesktopPageState host;
      TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"Saved"})")}, "a");
      tvn::test::waitFor(host.store()->saveLocalState());
      // The store calls this hook with the name of each step it is about to take. Throwing at the
      // chosen one stops the save there. The store catches the error itself, so the wait below
      // ends normally and the failure shows only in the log.
      TvnTestAccess::setDiskSaveFaultHook(*host.store(), [step](const QString &at) {
        if (at == step) throw tvn::files::FileError("Stromausfall");
      });
      TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"Lost edit"})")}, "a");
      // The save is forced so that the backup step is reached even when the last backup is recent.
      tvn::test::waitFor(host.store()->saveLocalState(true));
      QVERIFY(host.log()->logLines().last().contains("Lokales Config-Backup fehlgeschlagen: Stromausfall"));
    }
    // Takes away the second source a start can load from. What is found afterwards must come from
    // the files the interrupted save left behind.
    TvnPreferenceStore::instance().remove("tvn_local_player_state");
    TenvaroDesktopPageState next;
    tvn::test::waitFor(next.flows()->loadLocalState());
    QCOMPARE(next.teams()->teams().size(), std::size_t(1));
    QCOMPARE(next.teams()->teams()[0]->name, QStringLiteral("Saved"));
  }

  // A save that cannot write its document changes no file: the document and
  // both older generations stay, a notice stays up, and the edit reaches the
  // disk by itself once the path can be written again.
  void failedSaveKeepsEveryGenerationAndRetries() {
    TenvaroDesktopPageState host;
    const QString config = tvn::paths::localConfigFile();
    auto saveNamed = [&host](const char *name) {
      TvnTestAccess::setTeams(*host.teams(), {team(qPrintable(QStringLiteral(R"({"id":"a","name":"%1"})").arg(name)))}, "a");
      tvn::test::waitFor(host.store()->saveLocalState());
    };
    // Fills all three generations: Third in the document, Second in .bak1, First in .bak2.
    for (const char *name : {"First", "Second", "Third"}) saveNamed(name);
    // Lists files only. The folder that blocks the temporary path below is therefore not part of
    // the comparison.
    const QStringList before = QDir(tvn::paths::localDataDir()).entryList(QDir::Files, QDir::Name);
    auto nameIn = [](const QString &path) { return tvn::qstr(readJsonFile(path)["teams"][0]["name"]); };
    QSignalSpy failure(host.store(), &TvnLocalStateStore::saveFailureChanged);

    QVERIFY(QDir().mkpath(config + ".tmp"));  // nothing can be written in the document's place
    for (const char *name : {"Lost 1", "Lost 2"}) saveNamed(name);
    QCOMPARE(nameIn(config), QStringLiteral("Third"));
    QCOMPARE(nameIn(config + ".bak1"), QStringLiteral("Second"));
    QCOMPARE(nameIn(config + ".bak2"), QStringLiteral("First"));
    QCOMPARE(QDir(tvn::paths::localDataDir()).entryList(QDir::Files, QDir::Name), before);
    QVERIFY(host.store()->saveFailureText().startsWith("Speichern fehlgeschlagen: "));
    // Two saves fail, yet the signal comes once: it reports a change of the notice, not each
    // attempt.
    QCOMPARE(failure.size(), 1);
    QVERIFY(host.log()->logLines().last().contains("Lokales Config-Backup fehlgeschlagen: "));

    // No further edit comes: the store tries again by itself.
    QVERIFY(QDir(config + ".tmp").removeRecursively());
    QTimer &retry = TvnTestAccess::saveRetry(*host.store());
    QVERIFY(retry.isActive());
    // The interval has to be checked before the restart below, because start(0) replaces it.
    QCOMPARE(retry.interval(), 10'000);
    retry.start(0);
    // What gets written is the latest state. "Lost 1" never reaches a file, and Third moves to
    // .bak1 as after any ordinary save.
    QTRY_COMPARE(nameIn(config), QStringLiteral("Lost 2"));
    QTRY_VERIFY(host.store()->saveFailureText().isEmpty());
    QCOMPARE(nameIn(config + ".bak1"), QStringLiteral("Third"));
    QCOMPARE(nameIn(config + ".bak2"), QStringLiteral("Second"));
    QVERIFY(!retry.isActive());
  }

  // A document past 32 MiB, which a start could not read back with room to
  // spare, replaces neither the file nor a backup nor the preference copy;
  // the failed-save notice shows and the log names the size.
  void oversizedDocumentIsNotWritten() {
    TenvaroDesktopPageState host;
    const QString config = tvn::paths::localConfigFile();
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"Kept"})")}, "a");
    tvn::test::waitFor(host.store()->saveLocalState(true));
    const QStringList before = QDir(tvn::paths::localDataDir()).entryList(QDir::Files, QDir::Name);
    QFile file(config);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // The preference copy is taken as well as the file's bytes, because a refused save must leave
    // both as they were.
    const auto copy = TvnPreferenceStore::instance().getString("tvn_local_player_state");

    // A name of 33 MiB alone takes the document past the limit of 32 MiB, whatever else it holds.
    TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson(Json{{"id", "a"}, {"name", std::string(33 * 1024 * 1024, 'x')}})}, "a");
    tvn::test::waitFor(host.store()->saveLocalState(true));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == saved);
    QCOMPARE(QDir(tvn::paths::localDataDir()).entryList(QDir::Files, QDir::Name), before);
    QVERIFY(TvnPreferenceStore::instance().getString("tvn_local_player_state") == copy);
    QVERIFY2(host.store()->saveFailureText().startsWith("Speichern fehlgeschlagen: Dokument zu groß ("), qPrintable(host.store()->saveFailureText()));
    QVERIFY(host.log()->logLines().last().contains("Lokale Config nicht gespeichert: Dokument zu groß ("));
    // No further attempt should run as the test ends; the document in memory is still too large to
    // be written.
    TvnTestAccess::saveRetry(*host.store()).stop();
  }

  // After a restore the document is the backup it came from: the next saves
  // do not turn the generations older than the broken file into copies of it.
  void restoreKeepsTheOlderGenerations() {
    const QString config = dataRoot() + "/data/studio_config.json";
    writeFile(config + ".bak2", R"({"teams":[{"id":"a","name":"Oldest"}]})");
    writeFile(config + ".bak1", R"({"teams":[{"id":"a","name":"Older"}]})");
    QFile(config + ".bak2").setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    writeFile(config, R"({"teams":[{"id":"a"}]})");  // no usable team
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());  // applies and saves what it restored
    tvn::test::waitFor(host.store()->localSaveIdle());
    auto nameIn = [](const QString &path) { return tvn::qstr(readJsonFile(path)["teams"][0]["name"]); };
    // If the save after the restore rotated as usual, "Older" would move on to .bak2 and "Oldest"
    // would be lost. All three generations are checked, since the document alone would look right
    // in either case.
    QCOMPARE(nameIn(config), QStringLiteral("Older"));
    QCOMPARE(nameIn(config + ".bak1"), QStringLiteral("Older"));
    QCOMPARE(nameIn(config + ".bak2"), QStringLiteral("Oldest"));
  }

  // Whatever stands at the document's path, the boot reads at most 64 MiB of
  // a regular file: anything else is broken, moved aside, and the backup
  // takes its place, with the reason in the log.
  void unreadableDocumentIsRestored_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << "keine reguläre Datei";
    QTest::newRow("folder") << "folder" << "keine reguläre Datei";
    QTest::newRow("link to /dev/zero") << "zero" << "keine reguläre Datei";
    QTest::newRow("100 MB file") << "big" << "größer als 64 MiB";
  }
  void unreadableDocumentIsRestored() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString config = dataRoot() + "/data/studio_config.json";
    // Written first, as this also creates the data folder that the FIFO, the link and the large
    // file need.
    writeFile(config + ".bak1", R"({"teams":[{"id":"r","name":"Restored"}]})");
    const QByteArray path = QFile::encodeName(config);
    // Opening a FIFO for reading blocks until somebody writes to it. The kind of file must be
    // known before it is opened, or the test would hang here.
    if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    if (kind == "folder") QVERIFY(QDir().mkpath(config));
    // This device delivers zeros without end, so reading it to the end would never finish.
    if (kind == "zero") QVERIFY(QFile::link("/dev/zero", config));
    if (kind == "big") {
      QFile big(config);
      // Resizing sets the length without writing the content. 100,000,000 bytes are well above 64
      // MiB, which is 67,108,864.
      QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(100'000'000));
    }
    TenvaroDesktopPageState host;
    host.store()->readAhead();  // as the boot reads it
    tvn::test::waitFor(host.flows()->loadLocalState());
    QCOMPARE(host.teams()->teams().size(), std::size_t(1));
    QCOMPARE(host.teams()->teams()[0]->name, QStringLiteral("Restored"));
    const QString log = host.log()->logLines().join("\n");
    QVERIFY2(log.contains("Lokale Config nicht lesbar (" + reason), qPrintable(log));
    QVERIFY(log.contains("Lokale Config aus Backup wiederhergestellt: studio_config.json.bak1"));
    // After the restore an ordinary file stands at the path again, whatever was there before.
    QVERIFY(QFileInfo(config).isFile());
    // The moved thing may be a folder, a FIFO or a link to a device. Qt lists the latter two only
    // with the System filter, so a search for plain files would miss them.
    QCOMPARE(QDir(dataRoot() + "/data").entryList({"studio_config.broken.*.json"}, QDir::AllEntries | QDir::System).size(), 1);
  }

  // A document nothing can be read from, and no copy to take its place: the
  // host starts empty, and says so.
  void noReadableCopyIsTold() {
    const QString config = dataRoot() + "/data/studio_config.json";
    // No backup is written in this case, so the folder for the FIFO has to be made by hand.
    QDir().mkpath(dataRoot() + "/data");
    QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0600), 0);
    TenvaroDesktopPageState host;
    tvn::test::waitFor(host.flows()->loadLocalState());
    QVERIFY(host.teams()->teams().empty());
    QVERIFY(host.log()->logLines().join("\n").contains("Keine lesbare Kopie der lokalen Config gefunden"));
    QVERIFY(host.log()->noticeVisible());
    QCOMPARE(host.log()->noticeText(), QStringLiteral("Lokale Daten nicht lesbar – keine Sicherung gefunden"));
  }

  void atomicWriteKeepsTheOldFileOnFailure() {
    const QString path = m_root->path() + "/doc.json";
    // Goes through the same function as the failing attempt below, so the old content is known to
    // have been written by it.
    tvn::files::writeFileAtomic(path, "old");
    QDir().mkpath(path + ".tmp");  // the temporary file cannot be created
    QVERIFY_THROWS_EXCEPTION(tvn::files::FileError, tvn::files::writeFileAtomic(path, "new"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("old"));
  }

  // --- applying documents ---------------------------------------------------

  void applyingADocument() {
    TenvaroDesktopPageState host;
    host.flows()->applyStateData(
        Json::parse(R"({"teams":[{"id":"debug-lightning","name":"x"},{"id":"a","name":"A","volMain":30,"volCm":20},
        {"id":"b","name":"B"},7],"currentId":"zz","volMain":99,"cmRepeat":"∞","volTabata":"12","remoteOnlineCount":2.5,
        "isPlaying":"yes","extraTrackPlayedThresholdPercent":23,"extraTrackPlayedVisibleMinutes":99,
        "stageLinkOutbox":[{"id":"e1"},5],"stageLinkSeenEventIds":["s1",2],"powerDialogOpen":"no"})"),
        "Server");
    // Of four entries two remain: the one with the id "debug-lightning" and the bare number are
    // left out.
    QCOMPARE(host.teams()->teams().size(), std::size_t(2));
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("a"));  // an unknown current id falls back to the first
    QCOMPARE(host.playback()->fields().volMain, 30);            // the current team's own volumes win
    QCOMPARE(host.playback()->fields().cmRepeat, QStringLiteral("Infinity"));
    QCOMPARE(host.playback()->fields().volTabata, 12);
    // A count given as 2.5 is rounded to 3. Texts such as "yes" and "12" are read as values too,
    // so a document need not use exact JSON types.
    QCOMPARE(host.server()->fields().remoteOnlineCount, 3);
    QVERIFY(host.playback()->fields().mainPlaying);
    // Values that do not fit are adjusted, not refused: the threshold 23 becomes 25, and 99
    // minutes become 20.
    QCOMPARE(host.playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), 25);
    QCOMPARE(host.playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 20);
    // Lists are cleaned entry by entry. The number in the outbox is dropped because an event has
    // to be an object, whereas the number among the seen ids is kept as the text "2".
    QCOMPARE(host.peerSync()->fields().stageLinkOutbox.size(), std::size_t(1));
    QCOMPARE(host.peerSync()->fields().stageLinkSeenEventIds, (QStringList{"s1", "2"}));
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("Server: 2 Teams geladen"));

    // Without teams the list stays; "maybe" keeps the flag; the outbox stays when absent.
    host.flows()->applyStateData(Json::parse(R"({"isPlaying":"maybe","remoteOnlineCount":-4})"), "Server");
    QCOMPARE(host.teams()->teams().size(), std::size_t(2));
    QVERIFY(host.playback()->fields().mainPlaying);
    // A negative count is raised to 0.
    QCOMPARE(host.server()->fields().remoteOnlineCount, 0);
    QCOMPARE(host.peerSync()->fields().stageLinkOutbox.size(), std::size_t(1));
    QCOMPARE(host.server()->power()->powerDialogSource(), QStringLiteral("Remote"));
  }

  void aLocalPickHoldsForFourSeconds() {
    // Only the manual clock moves the time here, so the four seconds pass without waiting.
    auto clock = std::make_shared<TvnManualClock>(QDateTime::currentMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    host.flows()->selectTeam("b");
    // The document still names the former team shortly after the local pick. It must not switch
    // the selection back.
    host.flows()->applyStateData(Json::parse(R"({"currentId":"a"})"), "Server");
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("b"));
    host.flows()->applyStateData(Json::parse(R"({"currentId":"b"})"), "Server");
    QVERIFY(!host.teams()->pendingCurrentId());  // confirmed
    host.flows()->selectTeam("a");
    // 4.1 seconds are past the limit of 4, so the pick of team a is no longer protected and the
    // document's team b wins.
    clock->advanceMs(4100);
    host.flows()->applyStateData(Json::parse(R"({"currentId":"b"})"), "Server");
    QCOMPARE(*host.teams()->currentId(), QStringLiteral("b"));
    TvnClock::setInstance(nullptr);
  }

  void valueReaders() {
    namespace S = tvn::state;
    // The second argument is the value used when the input says nothing clear. In the readable
    // cases it is the opposite of the expected result, so falling back to it could not pass
    // unnoticed. Only "maybe" is meant to return it.
    QCOMPARE(S::readBool(Json("yes"), false), true);
    QCOMPARE(S::readBool(Json(" NO "), true), false);
    QCOMPARE(S::readBool(Json("maybe"), true), true);
    QCOMPARE(S::readBool(Json(0.0), true), false);
    QCOMPARE(S::readCount(Json("7"), 1), 7);
    QCOMPARE(S::readCount(Json(2.5), 1), 3);
    // Converting such a large double to int directly is undefined in C++, so the reader has to
    // limit it to the largest int.
    QCOMPARE(S::readCount(Json(1e300), 1), std::numeric_limits<int>::max());
    // Repeat counts stay within 1 to 5: 7 becomes 5 and -3 becomes 1. Text that is no number also
    // gives 1, and the word for endless repetition is recognised in any case.
    QCOMPARE(S::normalizeCmRepeat(Json("7")), QStringLiteral("5"));
    QCOMPARE(S::normalizeCmRepeat(Json("-3")), QStringLiteral("1"));
    QCOMPARE(S::normalizeCmRepeat(Json("abc")), QStringLiteral("1"));
    QCOMPARE(S::normalizeCmRepeat(Json(3)), QStringLiteral("3"));
    QCOMPARE(S::normalizeCmRepeat(Json("INFINITY")), QStringLiteral("Infinity"));
  }

  // --- extra-track rebuild ------------------------------------------------

  void lostExtraTracksComeBackFromTheLibrary() {
    TenvaroDesktopPageState host;
    const QString extra = tvn::paths::localLibraryRoot() + "/teams/Blue Cats/extra";
    // Matches the track " known " that the team already has, because blanks and case are ignored,
    // so it is not added again.
    writeFile(extra + "/Known.mp3");
    writeFile(extra + "/Loose.MP3");
    writeFile(extra + "/notes.txt");
    writeFile(extra + "/Intro Teil 2/b.mp3");
    // Written after b.mp3 but chosen before it: a folder gives one track, its first audio file by
    // name. The empty folder and the text file give none, so one known track and two recovered
    // ones make 3.
    writeFile(extra + "/Intro Teil 2/a.mp3");
    QDir().mkpath(extra + "/Empty");
    TvnTestAccess::setTeams(*host.teams(),
                            {team(R"({"id":"t1","name":"Blue Cats","extraTracks":[{"id":"k","name":" known ","track":"x.mp3"}]})"),
                             team(R"({"id":"t2","name":"Blue Cats","seasonEpoch":5})")},
                            "t1");
    tvn::test::waitFor(host.flows()->recoverMissingExtraTracksFromLibrary());
    const TvnTeamPtr t = host.teams()->teams()[0];
    QCOMPARE(t->musicSetup, QStringLiteral("extended"));
    QCOMPARE(t->extraTracks.size(), std::size_t(3));
    QCOMPARE(t->extraTracks[0].id, QStringLiteral("k"));
    QCOMPARE(t->extraTracks[2].name, QStringLiteral("Intro Teil 2"));
    QCOMPARE(t->extraTracks[2].track, QStringLiteral("teams/Blue Cats/extra/Intro Teil 2/a.mp3"));
    // The id is built from the name and the stored path, in lower case with dashes, and holds no
    // random part. The same file therefore leads to the same id.
    QCOMPARE(t->extraTracks[2].id, QStringLiteral("extra-intro-teil-2-teams-blue-cats-extra-intro-teil-2-a-mp3"));
    QVERIFY(host.teams()->teams()[1]->extraTracks.empty());  // a later season is never touched
    QCOMPARE(host.boot()->teamStatusText(), QStringLiteral("2 Zusatzlieder wiederhergestellt"));
    QVERIFY(host.log()->logLines().last().endsWith("2 Zusatzlieder aus Dateien wiederhergestellt"));
    // Recovered tracks do not count as an edit of the team, so it gets no new stamp.
    QVERIFY(!t->teamModified);
  }

  // --- peer identity, outbox, journal -----------------------------------

  void peerAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base");
    // Scheme and port are filled in when missing: http and 8000. The rows below show that a given
    // https or port 80 is kept, and that a trailing slash is dropped.
    QTest::newRow("bare host") << "192.168.178.42" << "http://192.168.178.42:8000";
    QTest::newRow("spaces around the colon") << " 192.168.178.42 : 8000 " << "http://192.168.178.42:8000";
    QTest::newRow("https keeps its scheme") << "https://10.0.0.5" << "https://10.0.0.5:8000";
    QTest::newRow("json url") << "{\"url\":\"http://10.0.0.5:8000/\"}" << "http://10.0.0.5:8000";
    QTest::newRow("json target") << R"({"target":"10.0.0.5"})" << "http://10.0.0.5:8000";
    QTest::newRow("port 80 kept") << "10.0.0.5:80" << "http://10.0.0.5:80";
    QTest::newRow("unreadable") << "http://" << "";
  }
  void peerAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, base);
    const auto url = TvnPeerSync::normalizeStageLinkPeerBase(text);
    // An unreadable address gives no URL, which is turned into a null text here. Qt treats null
    // and empty texts as equal, so it matches the empty column.
    QCOMPARE(url ? url->toString() : QString(), base);
  }

  void ownServerIdIsMadeOnce() {
    auto &prefs = TvnPreferenceStore::instance();
    const QString first = tvn::test::waitFor(TvnPeerSync::loadOrCreateStageLinkServerId(prefs));
    QVERIFY(QRegularExpression("^tvn-[0-9a-z]+-[0-9a-z]{1,4}$").match(first).hasMatch());
    // The second call must return the stored id, not a new one with a different random part.
    QCOMPARE(tvn::test::waitFor(TvnPeerSync::loadOrCreateStageLinkServerId(prefs)), first);
    prefs.setString("tvn_vozad_idod_server_id", "  tvn-own  ");
    // An id already stored under the key is taken over even though it does not have the generated
    // form; only the blanks around it go.
    QCOMPARE(tvn::test::waitFor(TvnPeerSync::loadOrCreateStageLinkServerId(prefs)), QStringLiteral("tvn-own"));
  }

  void teamEditsFillAPersistentOutbox() {
    {
      TenvaroDesktopPageState host;
      // A fixed id makes the start of the event ids and the sender in the payload predictable.
      TvnTestAccess::setServerId(*host.peerSync(), "tvn-me");
      TvnTestAccess::setTeams(*host.teams(),
                              {team(R"({"id":"a","name":"A","teamModified":12.5,"seasonLabel":"2026"})"),
                               team(R"({"id":"b","name":"B"})")},
                              "a");
      host.flows()->reorderTeams(0, 1);  // no peers yet: nothing queued, nothing journaled
      QVERIFY(host.peerSync()->fields().stageLinkOutbox.empty());

      // Only the address of this peer is known so far, not its id. Events queued now list it among
      // the unresolved addresses, while the peer noted two steps later is a proper target.
      tvn::test::waitFor(host.peerSync()->setStageLinkPeerAddress("10.0.0.9"));
      QCOMPARE(host.peerSync()->fields().stageLinkStatus, QStringLiteral("Bereit"));
      host.peerSync()->noteStageLinkPeerServerId("tvn-peer1", "http://10.0.0.7:8000");
      // The earlier move had made the order b, a. This one restores a, b, which is the order the
      // event carries.
      host.flows()->reorderTeams(1, 0);
      host.flows()->selectMainProgram("a", "a:main");  // already active: no event
      Json volumes = Json::parse(R"({"volMain":80,"volCm":70})");
      host.peerSync()->queueStageLinkEvent("team.volumes", volumes, "a");
      volumes["volMain"] = 60;
      host.peerSync()->queueStageLinkEvent("team.volumes", volumes, "a");
      // This payload brings its own teamModified and must keep 1.0. The volume payload has none
      // and gets the team's 12.5 together with the season fields.
      host.peerSync()->queueStageLinkEvent("team.cmTrack", Json::parse(R"({"cmTrack":"x","teamModified":1.0})"), "a");
      // Queueing brings a delivery pass 900 ms later; here only the outbox counts.
      QVERIFY(TvnTestAccess::stageLinkSyncTimer(*host.peerSync()).isActive());
      TvnTestAccess::stageLinkSyncTimer(*host.peerSync()).stop();

      const auto &outbox = host.peerSync()->fields().stageLinkOutbox;
      QCOMPARE(outbox.size(), std::size_t(3));
      const Json &reorder = outbox[0];
      QCOMPARE(keysOf(reorder), (QStringList{"id", "sourceServerId", "createdAt", "type", "targetServerIds",
                                             "ackedServerIds", "unresolvedTargetAddresses", "payload"}));
      QVERIFY(QRegularExpression("^tvn-me_\\d{16}_[0-9a-z]{1,3}$").match(tvn::qstr(reorder["id"])).hasMatch());
      QCOMPARE(tvn::jsonToString(reorder["targetServerIds"]), QStringLiteral(R"(["tvn-peer1"])"));
      QCOMPARE(tvn::jsonToString(reorder["unresolvedTargetAddresses"]), QStringLiteral("[\"http://10.0.0.9:8000\"]"));
      QCOMPARE(tvn::jsonToString(reorder["payload"]["order"]), QStringLiteral(R"(["a","b"])"));
      QCOMPARE(tvn::qstr(reorder["payload"]["orderedBy"]), QStringLiteral("tvn-me"));
      const Json &vol = outbox[1];  // the newer volume event replaced the older
      QCOMPARE(tvn::jsonToString(vol["payload"]),
               QStringLiteral(R"({"volMain":60,"volCm":70,"teamModified":12.5,"seasonEpoch":0.0,"seasonLabel":"2026"})"));
      QCOMPARE(tvn::jsonToString(outbox[2]["payload"]), QStringLiteral(R"({"cmTrack":"x","teamModified":1.0})"));

      // The unresolved peer turns into a target once its id is known.
      Json event = outbox[0];
      // Works on a copy of the queued event, because these calls rewrite the recipient lists in
      // the event they are given.
      QVERIFY(host.peerSync()->stageLinkEventPendingForAddress(event, "http://10.0.0.9:8000"));
      host.peerSync()->noteStageLinkPeerServerId("tvn-peer2", "http://10.0.0.9:8000");
      // Still pending, but now by server id: the call has moved the peer from the unresolved
      // addresses to the targets.
      QVERIFY(host.peerSync()->stageLinkEventPendingForAddress(event, "http://10.0.0.9:8000"));
      QCOMPARE(tvn::jsonToString(event["targetServerIds"]), QStringLiteral(R"(["tvn-peer1","tvn-peer2"])"));
      QVERIFY(!host.peerSync()->stageLinkEventFullyAcknowledged(event));
      // The confirmations are listed in another order than the targets, which must make no
      // difference.
      event["ackedServerIds"] = Json::parse(R"(["tvn-peer2","tvn-peer1"])");
      QVERIFY(host.peerSync()->stageLinkEventFullyAcknowledged(event));

      // The journal is written in the background. Without this wait the host could go before the
      // lines counted below are on disk.
      tvn::test::waitFor(host.peerSync()->journalIdle());
      tvn::test::waitFor(host.store()->saveLocalState());
    }
    // The outbox survives a save and a reload.
    TenvaroDesktopPageState reloaded;
    tvn::test::waitFor(reloaded.flows()->loadLocalState());
    QCOMPARE(reloaded.peerSync()->fields().stageLinkOutbox.size(), std::size_t(3));
    QCOMPARE(tvn::qstr(reloaded.peerSync()->fields().stageLinkOutbox[1]["type"]), QStringLiteral("team.volumes"));

    const QStringList journals = QDir(dataRoot() + "/data/vozad_idod_logs").entryList({"vozad_idod_*.jsonl"});
    QCOMPARE(journals.size(), 1);
    QVERIFY(QRegularExpression("^vozad_idod_\\d{4}-\\d{2}-\\d{2}\\.jsonl$").match(journals[0]).hasMatch());
    QFile file(dataRoot() + "/data/vozad_idod_logs/" + journals[0]);
    file.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // One reorder, two volume events and one track event. The journal keeps the replaced volume
    // event, whereas the outbox holds only three.
    QCOMPARE(lines.size(), 4);  // four events were created, one later replaced
    const Json first = Json::parse(lines[0].toStdString());
    QCOMPARE(keysOf(first), (QStringList{"time", "serverId", "direction", "peer", "eventId", "type", "teamId", "seasonEpoch",
                                         "programId", "slot", "contentHash", "revision", "status"}));
    QCOMPARE(tvn::qstr(first["status"]), QStringLiteral("created"));
    QVERIFY(first["peer"].is_null() && first["teamId"].is_null());
  }

  void migrationOfOldRecipientForm() {
    TenvaroDesktopPageState host;
    TvnTestAccess::setServerId(*host.peerSync(), "tvn-me");
    host.peerSync()->noteStageLinkPeerServerId("tvn-p", "http://10.0.0.7:8000");
    Json event = Json::parse("{\"id\":\"e\",\"ackedPeers\":[\"http://10.0.0.7:8000\"]}");
    // The question itself converts the old form: the address in ackedPeers is replaced by the id
    // noted for it. That id becomes both target and confirmation, so nothing is left to deliver.
    QVERIFY(host.peerSync()->stageLinkEventFullyAcknowledged(event));
    QCOMPARE(tvn::jsonToString(event["targetServerIds"]), QStringLiteral(R"(["tvn-p"])"));
    QCOMPARE(tvn::jsonToString(event["ackedServerIds"]), QStringLiteral(R"(["tvn-p"])"));
  }

  void blankPeerTextDisconnectsAll() {
    TenvaroDesktopPageState host;
    TvnPreferenceStore::instance().setStringList("tvn_vozad_idod_auto_connect_server_ids_v1", {"x"});
    tvn::test::waitFor(host.peerSync()->setStageLinkPeerAddress("10.0.0.1"));
    tvn::test::waitFor(host.peerSync()->setStageLinkPeerAddress("10.0.0.2"));
    // A second address is added to the first instead of replacing it. The single address field
    // shows the one entered last.
    QCOMPARE(host.peerSync()->fields().stageLinkPeers.size(), 2);
    QCOMPARE(host.peerSync()->fields().stageLinkPeerAddress, QStringLiteral("http://10.0.0.2:8000"));
    tvn::test::waitFor(host.peerSync()->setStageLinkPeerAddress("http://"));
    QCOMPARE(host.peerSync()->fields().stageLinkStatus, QStringLiteral("Adresse ungültig"));
    // Text that cannot be read as an address only sets the status. Blank text, by contrast, is a
    // request to disconnect, and also clears the stored list of ids to connect to by itself.
    QCOMPARE(host.peerSync()->fields().stageLinkPeers.size(), 2);
    tvn::test::waitFor(host.peerSync()->setStageLinkPeerAddress("  "));
    QVERIFY(host.peerSync()->fields().stageLinkPeers.isEmpty());
    QCOMPARE(host.peerSync()->fields().stageLinkStatus, QStringLiteral("Nicht verbunden"));
    QVERIFY(!TvnPreferenceStore::instance().contains("tvn_vozad_idod_auto_connect_server_ids_v1"));
  }
};

// The class is declared only in this source file, so the caller gets it as a plain QObject. It has
// no parent, and the caller owns it.
QObject *makeTeamLibraryTest() { return new TeamLibraryTest; }
#include "tst_team_library.moc"
