// The team dialogs: their rules as tables, and the real dialogs opened through
// the seam above a window, answered with the mouse and the keyboard.

#include "dialog_test_support.h"
#include "team_dialog_service.h"
#include "team_dialog_states.h"
#include "tvn_audio_player.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
// Has to stand before the include, because the header looks at it while being preprocessed.
// readCode() below relies on it when it turns the text into a QString, which expects UTF-8.
#define ZX_USE_UTF8 1  // text() in UTF-8
#include <ZXing/ReadBarcode.h>
#include <deque>

namespace td = tvn::team_dialogs;
using tvn::test::clickItem;
using tvn::test::collect;
using tvn::test::typeInto;

namespace {

// Answers each file picker with the next queued path (none: cancelled), when
// the test releases it.
class QueuedPickers final : public TvnPickerService {
 public:
  // An entry of nullopt is a cancelled picker, and so is an empty queue. Tests assign the whole
  // queue anew before a click, which drops leftovers.
  std::deque<std::optional<QString>> answers;
  // Counted on entry, before the wait, so a test can see that a picker was requested while its
  // answer is still held back.
  int asked = 0;
  // While true, pickFile() keeps its caller waiting. Setting it to false lets the answer through
  // at the next 10 ms check.
  bool hold = false;
  // The request itself is ignored. The answer is taken from the queue after the hold ends, so a
  // queue that has become empty tells the test that the late answer was handed out.
  QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest) override {
    ++asked;
    while (hold) {
      auto wait = tvn::sleepFor(std::chrono::milliseconds(10));
      co_await wait;
    }
    std::optional<QString> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }
  QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest) override { co_return std::nullopt; }
};

TvnTeamPtr teamFrom(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

// Builds a draft with a stored track, a picked file, or both. The display name is the last part of
// the picked path, so "/m/new.wav" gives "new.wav"; without a file both optionals stay empty.
TvnMainProgramDraft program(const QString &name, const QString &track, std::optional<QString> file = std::nullopt) {
  TvnMainProgramDraft d{"p", name, track, {}, file, file ? std::optional<QString>(QFileInfo(*file).fileName()) : std::nullopt};
  return d;
}

// Writes a stereo 440 Hz sine at 44100 Hz with the sox program and waits for it to finish. A sox
// that cannot be started or that crashes gives a negative code, so the result is false and the
// caller's QVERIFY fails.
bool makeTone(const QString &path, double seconds) {
  return QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", path, "synth",
                                                    QString::number(seconds), "sine", "440"}) == 0;
}

}  // namespace

// The first group of tests calls the rule functions and state objects directly; the second opens
// real dialogs over the window from init(). A driven test starts the dialog as a task, works on
// its items by name, then waits for done and reads the result. Language, picker service and dialog
// host are shared by the process, so init() and cleanup() set and reset them around each run.
class TeamDialogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  // Shared with the installed picker service, so a test can queue answers and read the count while
  // a dialog is using the same object.
  std::shared_ptr<QueuedPickers> m_pickers;
  TvnQmlTeamDialogs m_dialogs;

  // Valid between init() and cleanup(); outside of that m_window is empty.
  QQuickWindow *window() { return &m_window->view(); }
  // Tests read a null result as "not shown", so the same lookup serves to wait for an item and to
  // check that it is gone.
  QQuickItem *item(const QString &name) { return tvn::test::shownItem(window(), name); }
  // The language is one setting for the whole process. The rule tests therefore fetch the English
  // text, switch back to German and compare afterwards, because a failing QCOMPARE leaves the
  // function at once.
  void setEnglish(bool english) {
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
  }

 private slots:
  // Runs before each test function and data row. The window is shown and exposed before the host
  // gets it, so dialogs open over a surface that can already draw and take input.
  void init() {
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    setEnglish(false);
    m_window = std::make_unique<tvn::test::QmlWindow>(1400, 1000);
    // A plain rectangle is enough content: it gives the window a scene and an engine in which the
    // host can open dialogs.
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    m_window->view().show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
    m_pickers = std::make_shared<QueuedPickers>();
    TvnPickerService::setInstance(m_pickers);
  }
  // Qt Test also calls this after a failed test. The order matters: close the dialogs first, then
  // detach the services, and destroy the window last.
  void cleanup() {
    // A failed test may leave its dialog open: close it so the next starts clean.
    while (QObject *left = TvnDialogHost::instance().topDialog()) {
      QMetaObject::invokeMethod(left, "close");
      // Waits until the top dialog has changed before the loop asks for the next one. Otherwise
      // the same dialog would be told to close over and over.
      QTRY_VERIFY(TvnDialogHost::instance().topDialog() != left);
    }
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    TvnPickerService::setInstance(nullptr);
    // The host was given plain pointers to the window and its engine, so they are taken back
    // before the reset below destroys both.
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
    setEnglish(false);
  }

  // ---- rules ----

  void createNeedsThreeTextsAndAFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("club");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("canSave");
    // The rows start from one complete set and spoil a single entry at a time, so a wrong result
    // points at the rule for that entry. Blanks around a word do no harm, but blanks or a tab
    // alone count as empty.
    QTest::newRow("complete") << "Sparks" << "TSV" << "Junior" << "/m/a.mp3" << true;
    QTest::newRow("blank name") << "   " << "TSV" << "Junior" << "/m/a.mp3" << false;
    QTest::newRow("blank club") << "Sparks" << "\t" << "Junior" << "/m/a.mp3" << false;
    QTest::newRow("blank category") << "Sparks" << "TSV" << " " << "/m/a.mp3" << false;
    QTest::newRow("no file") << "Sparks" << "TSV" << "Junior" << "" << false;
    QTest::newRow("surrounding blanks") << "  Sparks " << " TSV" << "Junior  " << "/m/a.mp3" << true;
  }
  void createNeedsThreeTextsAndAFile() {
    QFETCH(QString, name);
    QFETCH(QString, club);
    QFETCH(QString, category);
    QFETCH(QString, file);
    QFETCH(bool, canSave);
    QCOMPARE(td::createCanSave(name, club, category, file), canSave);
  }

  // Case and surrounding blanks are ignored, while inner blanks and other spellings are not. The
  // word of the other language is refused, so the active language decides.
  void deleteWordOfTheActiveLanguage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("de exact") << "Löschen" << false << true;
    QTest::newRow("de capitals") << "LÖSCHEN" << false << true;
    QTest::newRow("de small, blanks around") << " löschen " << false << true;
    QTest::newRow("de oe spelling") << "Loeschen" << false << false;
    QTest::newRow("de english word") << "Delete" << false << false;
    QTest::newRow("de empty") << "" << false << false;
    QTest::newRow("en exact") << "Delete" << true << true;
    QTest::newRow("en any case") << "dELETE" << true << true;
    QTest::newRow("en german word") << "Löschen" << true << false;
    QTest::newRow("en inner blank") << "De lete" << true << false;
  }
  void deleteWordOfTheActiveLanguage() {
    QFETCH(QString, typed);
    QFETCH(bool, english);
    QFETCH(bool, confirmed);
    setEnglish(english);
    // Evaluated while the wanted language is active and compared after switching back, so a
    // failure cannot leave English behind.
    const bool result = td::deleteConfirmed(typed);
    setEnglish(false);
    QCOMPARE(result, confirmed);
  }

  // Which program rows the edit dialog refuses to save.
  void programDraftsMustHaveNameAndTrack_data() {
    // A row without any entry is allowed, a half filled one is not. "second only a name" lacks a
    // track and is refused; the same name with a picked file passes. In "blanked name with a
    // track" it is the first program that causes the refusal.
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondTrack");
    QTest::addColumn<QString>("secondFile");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("refused");
    QTest::newRow("second row empty") << "" << "" << "" << "Garde" << false;
    QTest::newRow("second only a name") << "Showtanz" << "" << "" << "Garde" << true;
    QTest::newRow("second only a file") << "" << "" << "/m/show.mp3" << "Garde" << true;
    QTest::newRow("second complete by file") << "Showtanz" << "" << "/m/show.mp3" << "Garde" << false;
    QTest::newRow("blanked name with a track") << "" << "" << "" << "   " << true;
    QTest::newRow("second only blanks") << "  " << " " << "" << "Garde" << false;
  }
  void programDraftsMustHaveNameAndTrack() {
    QFETCH(QString, secondName);
    QFETCH(QString, secondTrack);
    QFETCH(QString, secondFile);
    QFETCH(QString, firstName);
    QFETCH(bool, refused);
    // The first program always has a stored track, so its name alone decides whether it is
    // complete. An empty file column becomes nullopt, meaning that no file was picked.
    const std::vector<TvnMainProgramDraft> programs{
        program(firstName, "teams/x/main/song.mp3"),
        program(secondName, secondTrack, secondFile.isEmpty() ? std::nullopt : std::optional<QString>(secondFile))};
    QCOMPARE(td::editRefusal("Sparks", programs),
             refused ? QStringLiteral("Bitte für jedes Programm Namen und Lied angeben.") : QString());
    // A blank team name is reported ahead of the programs: this message comes back even in the
    // rows where the programs would be refused too.
    QCOMPARE(td::editRefusal(" \t", programs), QStringLiteral("Bitte einen Namen eingeben."));
    setEnglish(true);
    const QString refusal = td::editRefusal("Sparks", programs), nameless = td::editRefusal("", programs);
    setEnglish(false);
    QCOMPARE(refusal, refused ? QStringLiteral("Please enter a name and a track for every program.") : QString());
    QCOMPARE(nameless, QStringLiteral("Please enter a name."));
  }

  // Covers the count texts, the share address and the file states of the rows. The count needs
  // three forms: none, exactly one, and several.
  void smallTextRules() {
    const struct {
      int count;
      const char *de;
      const char *en;
    } archives[] = {{0, "Noch keine Archive", "No archives yet"}, {1, "1 Archiv", "1 archive"}, {2, "2 Archive", "2 archives"},
                    {12, "12 Archive", "12 archives"}};
    for (const auto &row : archives) {
      QCOMPARE(td::archiveSubtitle(row.count), QString::fromUtf8(row.de));
      setEnglish(true);
      const QString english = td::archiveSubtitle(row.count);
      setEnglish(false);
      QCOMPARE(english, QString::fromUtf8(row.en));
    }

    // One slash joins server and path whether or not the server ends in one. The id is encoded as
    // a form value: a blank becomes +, & becomes %26, and ü becomes its two UTF-8 bytes, %C3%BC.
    const struct {
      const char *server;
      const char *id;
      const char *url;
    } urls[] = {{"http://10.0.0.5:8000", "abc", "http://10.0.0.5:8000/coach/?teamId=abc"},
                {"http://10.0.0.5:8000/", "abc", "http://10.0.0.5:8000/coach/?teamId=abc"},
                {"http://h:8000/", "a b&c", "http://h:8000/coach/?teamId=a+b%26c"},
                {"http://h:8000", "x/y=ü", "http://h:8000/coach/?teamId=x%2Fy%3D%C3%BC"}};
    for (const auto &row : urls) QCOMPARE(td::shareUrl(row.server, row.id), QString::fromUtf8(row.url));

    // File states of the editors' rows.
    const TvnExtraTrackDraft picked{"e", "Intro", "", "/m/walk in.mp3", "walk in.mp3"};
    const TvnExtraTrackDraft stored{"e", "Intro", "teams/x/extra/Intro/a.mp3", std::nullopt, std::nullopt};
    const TvnExtraTrackDraft none{"e", "Intro", "", std::nullopt, std::nullopt};
    QCOMPARE(td::extraTrackFileStatus(picked), QStringLiteral("walk in.mp3"));
    QCOMPARE(td::extraTrackFileStatus(stored), QStringLiteral("Lied gesetzt"));
    QCOMPARE(td::extraTrackFileStatus(none), QStringLiteral("Noch kein Lied gewählt"));
    setEnglish(true);
    const QString storedEn = td::extraTrackFileStatus(stored), noneEn = td::extraTrackFileStatus(none);
    setEnglish(false);
    QCOMPARE(storedEn, QStringLiteral("Track set"));
    QCOMPARE(noneEn, QStringLiteral("No track chosen yet"));
    // Programs differ from extra tracks here: a stored track is shown by the last part of its
    // path, not by a general text.
    QCOMPARE(td::programFileStatus(program("Garde", "teams/x/main/Garde/garde mix.mp3")), QStringLiteral("garde mix.mp3"));
    // With both present the picked file wins over the stored track.
    QCOMPARE(td::programFileStatus(program("Garde", "teams/x/main/old.mp3", "/m/new.wav")), QStringLiteral("new.wav"));
    QCOMPARE(td::programFileStatus(program("Garde", "")), QStringLiteral("Kein Lied ausgewählt"));
  }

  void countmasterFilter_data() {
    // The expected labels also fix the order, which stays that of the entries given.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("empty") << "" << QStringList{"Beat 120", "Clap Drill", "slow eight"};
    QTest::newRow("blanks only") << "   " << QStringList{"Beat 120", "Clap Drill", "slow eight"};
    QTest::newRow("case ignored, blanks trimmed") << "  CLAP " << QStringList{"Clap Drill"};
    // No label contains ".wav", so this match can come from the path alone.
    QTest::newRow("extension is in the path") << ".wav" << QStringList{"slow eight"};
    QTest::newRow("the folder word matches all") << "countmaster" << QStringList{"Beat 120", "Clap Drill", "slow eight"};
    // The slash occurs in the path and not in a label. It shows that the search runs over the
    // folder and file name together, ignoring case.
    QTest::newRow("part of the folder word") << "MASTER/" << QStringList{"Beat 120", "Clap Drill", "slow eight"};
    QTest::newRow("nothing") << "zumba" << QStringList{};
  }
  void countmasterFilter() {
    QFETCH(QString, query);
    QFETCH(QStringList, labels);
    TvnCountmasterPickerState state({{"Countmaster/Beat 120.mp3", "Beat 120", "/r/Beat 120.mp3"},
                                     {"Countmaster/Clap Drill.mp3", "Clap Drill", "/r/Clap Drill.mp3"},
                                     {"Countmaster/slow eight.wav", "slow eight", "/r/slow eight.wav"}});
    state.setQuery(query);
    QStringList shown;
    for (const auto &entry : state.matchingEntries()) shown << entry.label;
    QCOMPARE(shown, labels);
  }

  // The edit dialog starts from the team as stored: programs (a second, empty
  // one added), extra tracks, texts; its result keeps configured programs only.
  void editStateStartsFromTheTeam() {
    TvnTeamEditRequest request;
    // The stored team has one track and no list of programs, so the state has to build the first
    // program from the team's own track and segments.
    request.team = teamFrom(R"({"id":"t1","name":"Sparks","category":"Senior","club":"TSV","musicSetup":"extended",
        "track":"teams/Sparks/main/a.mp3","segments":[{"name":"Intro","start":0,"end":12.5}],
        "extraTracks":[{"id":"e1","name":"Einmarsch","track":"teams/Sparks/extra/Einmarsch/w.mp3"}]})");
    TvnTeamEditDialogState state(request);
    QCOMPARE(state.name(), QStringLiteral("Sparks"));
    QCOMPARE(state.musicSetup(), QStringLiteral("extended"));
    const auto programs = state.programDrafts();
    QCOMPARE(programs.size(), std::size_t(2));
    // The main song gets the team's id with ":main" and a default name, as the stored data gives
    // it none. The added program gets a generated id, of which just the prefix is checked.
    QCOMPARE(programs[0].id, QStringLiteral("t1:main"));
    QCOMPARE(programs[0].name, QStringLiteral("Hauptlied"));
    QCOMPARE(programs[0].segments.size(), std::size_t(1));
    QVERIFY(programs[1].id.startsWith("t1:program:"));
    QVERIFY(programs[1].name.isEmpty() && programs[1].track.isEmpty());
    QCOMPARE(programs[1].segments.size(), std::size_t(1));
    // The fallback of -1 keeps a missing start apart from a start of 0. The new program has one
    // segment running from 0 to an open end.
    QCOMPARE(programs[1].segments[0].start.value_or(-1), 0.0);
    QVERIFY(!programs[1].segments[0].end && programs[1].segments[0].syncId.isEmpty());
    // The request carries no season actions, so neither of the two may be offered.
    QVERIFY(!state.canStartNewSeason() && !state.canShowSeasonHistory());

    state.setName("  Sparks Elite ");
    state.setMusicSetup("compact");
    // Saving comes before reading the result, as the dialog does it. The drafts were two programs;
    // the second is still empty and is left out, so one remains.
    QVERIFY(state.trySave());
    const TvnTeamEditResult result = state.result();
    QCOMPARE(result.name, QStringLiteral("Sparks Elite"));
    QCOMPARE(result.mainPrograms.size(), std::size_t(1));
    QCOMPARE(result.extraTracks.size(), std::size_t(1));  // compact still carries the drafts
    QCOMPARE(result.musicSetup, QStringLiteral("compact"));
  }

  // ---- the dialogs, driven ----

  // Create: typed texts are trimmed, the button follows the entries, picker
  // answers go to the draft they were asked for, drafts stay when the setup
  // goes back to compact, and every way out but "create" answers nothing.
  void createDialogByHand() {
    // The outer optional is filled once the dialog has answered. The inner one is the answer
    // itself, with nullopt for a dialog left without creating.
    std::optional<std::optional<TvnTeamCreateResult>> result;
    bool done = false;
    auto asking = collect(m_dialogs.createTeam(), result, done);
    QQuickItem *save = nullptr;
    // The assignment sits inside the macro on purpose: the lookup is repeated until the button
    // appears, and the pointer found is kept for the checks below.
    QTRY_VERIFY((save = item("team-create-save")));
    QVERIFY(!save->isEnabled());
    typeInto(window(), item("team-create-club"), " TSV Sonnenfeld ");
    typeInto(window(), item("team-create-name"), "Sparks  Junior");
    // Three blanks do not count as a category. The next typing goes on in the same field, so it
    // then holds "   Junior Cheer", which the result gives back trimmed.
    typeInto(window(), item("team-create-category"), "   ");
    QVERIFY(!save->isEnabled());
    tvn::test::typeText(window(), "Junior Cheer");
    QVERIFY(!save->isEnabled());  // no file yet
    QTest::keyClick(window(), Qt::Key_Return);  // submitting does nothing while incomplete
    QVERIFY(!done);

    m_pickers->answers = {QString("/music/first.mp3")};
    clickItem(window(), item("team-create-pick-track"));
    QTRY_COMPARE(item("team-create-pick-track-subtitle")->property("text").toString(), QStringLiteral("first.mp3"));
    QVERIFY(save->isEnabled());
    m_pickers->answers = {QString("/music/second.mp3")};
    clickItem(window(), item("team-create-pick-track"));
    QTRY_COMPARE(item("team-create-pick-track-subtitle")->property("text").toString(), QStringLiteral("second.mp3"));
    m_pickers->answers = {std::nullopt};  // a cancelled picker keeps the choice
    clickItem(window(), item("team-create-pick-track"));
    // The subtitle does not change after a cancelled picker, so the count of requests is what
    // shows that the third click arrived.
    QTRY_COMPARE(m_pickers->asked, 3);
    QTest::qWait(50);  // the cancelled answer must change nothing; nothing to wait for when it does not
    QCOMPARE(item("team-create-pick-track-subtitle")->property("text").toString(), QStringLiteral("second.mp3"));

    // Extra tracks only in the extended setup.
    QVERIFY(!item("extra-track-add"));
    clickItem(window(), item("music-setup-extended"));
    // The hint stands in for the empty list: it shows while there are no extra tracks and is gone
    // once the first is added.
    QTRY_VERIFY(item("extra-track-hint"));
    clickItem(window(), item("extra-track-add"));
    clickItem(window(), item("extra-track-add"));
    // The dialog exposes its state object as viewModel. The test needs it for the generated draft
    // ids, which are part of the row items' names.
    auto *vm = qobject_cast<TvnTeamCreateDialogState *>(TvnDialogHost::instance().topDialog()->property("viewModel").value<QObject *>());
    QVERIFY(vm);
    QTRY_COMPARE(vm->extraTracks()->count(), 2);
    QVERIFY(!item("extra-track-hint"));
    const QString first = vm->extraTracks()->at(0)->property("draftId").toString();
    const QString second = vm->extraTracks()->at(1)->property("draftId").toString();
    QVERIFY(first != second);
    // Works on the second row and leaves the first untouched, so an answer that went to the wrong
    // draft would show up in both checks below.
    typeInto(window(), item("extra-track-name-" + second), " Zugabe ");
    m_pickers->answers = {QString("/music/encore.wav")};
    clickItem(window(), item("extra-track-pick-" + second));
    QTRY_COMPARE(item("extra-track-pick-" + second)->property("text").toString(), QStringLiteral("encore.wav"));
    QCOMPARE(item("extra-track-pick-" + first)->property("text").toString(), QStringLiteral("Noch kein Lied gewählt"));
    // Going back to compact hides the editor but keeps the drafts, which is why the result below
    // still has two extra tracks.
    clickItem(window(), item("music-setup-compact"));
    QTRY_VERIFY(!item("extra-track-add"));

    clickItem(window(), save);
    QTRY_VERIFY(done);
    QVERIFY(result->has_value());
    const TvnTeamCreateResult &created = **result;
    // Trimming takes blanks from the ends; the double blank inside the name is kept.
    QCOMPARE(created.name, QStringLiteral("Sparks  Junior"));
    QCOMPARE(created.club, QStringLiteral("TSV Sonnenfeld"));
    QCOMPARE(created.category, QStringLiteral("Junior Cheer"));
    QCOMPARE(created.musicSetup, QStringLiteral("compact"));
    QCOMPARE(created.filePath, QStringLiteral("/music/second.mp3"));
    QCOMPARE(created.extraTracks.size(), std::size_t(2));
    QCOMPARE(created.extraTracks[0].id, first);
    // The untouched draft is passed on as it is, without file or track. Creating does not filter
    // incomplete extra tracks.
    QVERIFY(!created.extraTracks[0].filePath && created.extraTracks[0].track.isEmpty());
    QCOMPARE(created.extraTracks[1].name, QStringLiteral(" Zugabe "));  // as typed
    QCOMPARE(created.extraTracks[1].filePath.value_or(""), QStringLiteral("/music/encore.wav"));
  }

  // The values are item names to click, except "escape", which stands for the key.
  void createDialogWaysOut_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("close button") << "team-create-close";
    QTest::newRow("cancel") << "team-create-cancel";
    QTest::newRow("escape") << "escape";
  }
  void createDialogWaysOut() {
    QFETCH(QString, way);
    std::optional<std::optional<TvnTeamCreateResult>> result;
    bool done = false;
    auto asking = collect(m_dialogs.createTeam(), result, done);
    QTRY_VERIFY(item("team-create-save"));
    // A picker still open when the dialog closes: its answer is dropped.
    m_pickers->hold = true;
    m_pickers->answers = {QString("/music/late.mp3")};
    clickItem(window(), item("team-create-pick-track"));
    // Makes sure the picker has really been requested. Leaving earlier would test a dialog without
    // an open picker.
    QTRY_COMPARE(m_pickers->asked, 1);
    if (way == "escape") QTest::keyClick(window(), Qt::Key_Escape);
    else clickItem(window(), item(way));
    QTRY_VERIFY(done);
    QVERIFY(!result->has_value());
    // Lets the late answer through after the dialog has closed. The empty queue then shows that it
    // was taken within this test and does not reach into the next one.
    m_pickers->hold = false;
    QTRY_VERIFY(m_pickers->answers.empty());
  }

  // Edit: refusals keep the dialog open with its entries, the programs' rows
  // follow their drafts, save answers the edits, a season action closes first.
  void editDialogByHand() {
    // Stays in English for the whole test; cleanup() switches back, even after a failure.
    setEnglish(true);
    int newSeasons = 0;
    TvnTeamEditRequest request;
    // The blank and the & in the id check the encoding all the way through the dialog: "t 1&2" has
    // to become "t+1%262" in the address and in the code.
    request.team = teamFrom(R"({"id":"t 1&2","name":"Sparks","category":"Senior","club":"TSV","musicSetup":"compact",
        "track":"teams/Sparks/main/a.mp3","extraTracks":[{"id":"e1","name":"Intro","track":"teams/Sparks/extra/Intro/i.mp3"}]})");
    request.serverUrl = "http://127.0.0.1:8000/";
    request.seasonArchiveCount = 1;
    request.startNewSeason = [&] { ++newSeasons; };
    std::optional<std::optional<TvnTeamEditResult>> result;
    bool done = false;
    auto asking = collect(m_dialogs.editTeam(request), result, done);
    QTRY_VERIFY(item("team-edit-save"));
    QCOMPARE(item("team-edit-season-label")->property("text").toString(), QStringLiteral("Current season"));
    QCOMPARE(item("team-edit-season-archive-subtitle")->property("text").toString(), QStringLiteral("1 archive"));
    QCOMPARE(item("team-edit-share-url")->property("text").toString(),
             QStringLiteral("http://127.0.0.1:8000/coach/?teamId=t+1%262"));
    QVERIFY(!item("team-edit-extra-tracks"));  // compact

    // The share code reads back as the share address.
    QQuickItem *qr = item("team-edit-qr");
    QVERIFY(qr);
    // Takes a picture of the window, cuts out the code with 6 pixels around it and decodes that.
    // Unreadable content gives an empty string, so QTRY_COMPARE can call this again until the code
    // has been drawn. Scene coordinates are used as pixels, which fits a device pixel ratio of 1.
    const auto readCode = [&] {
      const QImage shot = window()->grabWindow();
      const QRectF area = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height()));
      const QImage code = shot.copy(area.toAlignedRect().adjusted(-6, -6, 6, 6)).convertToFormat(QImage::Format_Grayscale8);
      // The view points into the bytes of code and does not own them, so the image has to live
      // until decoding is over. The row length is passed along because QImage pads its rows to
      // multiples of four bytes.
      const ZXing::ImageView view(code.constBits(), code.width(), code.height(), ZXing::ImageFormat::Lum, int(code.bytesPerLine()));
      const ZXing::Result read = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
      return read.isValid() ? QString::fromStdString(read.text()) : QString();
    };
    // The code shows from the next frame drawn.
    QTRY_COMPARE(readCode(), QStringLiteral("http://127.0.0.1:8000/coach/?teamId=t+1%262"));

    auto *vm = qobject_cast<TvnTeamEditDialogState *>(TvnDialogHost::instance().topDialog()->property("viewModel").value<QObject *>());
    // Row items are named after their draft's id, so the ids are read from the state before rows
    // are addressed.
    const QString firstId = vm->mainPrograms()->at(0)->property("draftId").toString();
    const QString secondId = vm->mainPrograms()->at(1)->property("draftId").toString();
    QCOMPARE(item("main-program-pick-" + firstId + "-subtitle")->property("text").toString(), QStringLiteral("a.mp3"));
    // Only a name in the second program: refused.
    typeInto(window(), item("main-program-name-" + secondId), "Showtanz");
    clickItem(window(), item("team-edit-save"));
    QTRY_VERIFY(item("team-edit-message"));
    // The message item is a container; its first child carries the text.
    QCOMPARE(item("team-edit-message")->childItems().at(0)->property("text").toString(),
             QStringLiteral("Please enter a name and a track for every program."));
    QVERIFY(!done);
    m_pickers->answers = {QString("/music/show time.mp3")};
    // The file completes the program whose name was typed before the refusal, so saving can
    // succeed later without typing that name again.
    clickItem(window(), item("main-program-pick-" + secondId));
    QTRY_COMPARE(item("main-program-pick-" + secondId + "-subtitle")->property("text").toString(), QStringLiteral("show time.mp3"));
    // A blank team name: refused in the active language.
    QQuickItem *name = item("team-edit-name");
    clickItem(window(), name);
    // Emptied through the property, then two blanks are typed as real keys, so the name is blank
    // but not empty.
    name->setProperty("text", QString());
    tvn::test::typeText(window(), "  ");
    clickItem(window(), item("team-edit-save"));
    // Waits for the wording and not just for the item, since the message of the earlier refusal
    // may still be there.
    QTRY_COMPARE(item("team-edit-message")->childItems().at(0)->property("text").toString(), QStringLiteral("Please enter a name."));
    typeInto(window(), name, "Sparks Elite");
    clickItem(window(), item("team-edit-save"));
    QTRY_VERIFY(done);
    QVERIFY(result->has_value());
    QCOMPARE((*result)->name, QStringLiteral("Sparks Elite"));
    // Both programs are configured now, so neither is left out, unlike the empty second one in
    // editStateStartsFromTheTeam().
    QCOMPARE((*result)->mainPrograms.size(), std::size_t(2));
    QCOMPARE((*result)->mainPrograms[1].name, QStringLiteral("Showtanz"));
    QCOMPARE((*result)->mainPrograms[1].filePath.value_or(""), QStringLiteral("/music/show time.mp3"));
    QCOMPARE((*result)->extraTracks.size(), std::size_t(1));
    // Saving must not start a new season.
    QCOMPARE(newSeasons, 0);

    // "New season" after an edit: no result, the edit is gone, the action runs once.
    done = false;
    auto again = collect(m_dialogs.editTeam(request), result, done);
    QTRY_VERIFY(item("team-edit-new-season"));
    QVERIFY(!item("team-edit-season-archive")->isEnabled());  // no history action given
    typeInto(window(), item("team-edit-name"), " changed");
    clickItem(window(), item("team-edit-new-season"));
    QTRY_VERIFY(done);
    QVERIFY(!result->has_value());
    // Waited for separately, because the action may run after the dialog's answer has arrived.
    QTRY_COMPARE(newSeasons, 1);
    QTest::qWait(100);  // a second request must not follow; nothing to wait for when none does
    QCOMPARE(newSeasons, 1);
  }

  void editDialogColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("wide") << 1280 << 3;
    QTest::newRow("middle") << 860 << 2;
    QTest::newRow("phone") << 430 << 1;
  }
  void editDialogColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    // The window gets its width before the dialog opens, so the first layout already sees the
    // wanted size.
    window()->resize(width, 800);
    TvnTeamEditRequest request;
    request.team = teamFrom(R"({"id":"t1","name":"Sparks","track":"a.mp3"})");
    std::optional<std::optional<TvnTeamEditResult>> result;
    bool done = false;
    auto asking = collect(m_dialogs.editTeam(request), result, done);
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = TvnDialogHost::instance().topDialog()));
    QTRY_COMPARE(dialog->property("columnCount").toInt(), columns);
    QQuickItem *share = nullptr, *data = nullptr;
    QTRY_VERIFY((share = item("team-edit-section-share")) && (data = item("team-edit-section-data")));
    // Side by side is judged by the left edges: with several columns the share section starts more
    // than 10 pixels to the right of the data section, with one column it does not.
    QTRY_COMPARE(share->mapToScene(QPointF()).x() > data->mapToScene(QPointF()).x() + 10, columns > 1);
    // The size of the code follows the layout: 148 in three columns; otherwise 112 if the share
    // section is narrower than 420, and 124 from there on.
    QCOMPARE(qRound(qobject_cast<QQuickItem *>(item("team-edit-qr"))->width()), columns == 3 ? 148 : share->width() < 420 ? 112 : 124);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(done);
    QVERIFY(!result->has_value());
  }

  void deleteDialogByHand() {
    std::optional<bool> result;
    bool done = false;
    // The tags in the team's name have to appear as plain characters in the question.
    auto asking = collect(m_dialogs.confirmDelete(teamFrom(R"({"id":"t1","name":"<b>Sparks</b>"})")), result, done);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = item("team-delete-confirm")));
    QCOMPARE(item("team-delete-name")->property("text").toString(), QStringLiteral("<b>Sparks</b>"));
    QQuickItem *field = item("team-delete-field");
    QTRY_VERIFY(field->hasActiveFocus());  // focused on opening
    QVERIFY(!confirm->isEnabled());
    // Typed without clicking first, which relies on the focus checked above. The spelling with
    // "oe" is not the confirmation word, so the Return key must not answer either.
    tvn::test::typeText(window(), "Loeschen");
    QTest::keyClick(window(), Qt::Key_Return);
    QVERIFY(!confirm->isEnabled());
    QVERIFY(!done);
    field->setProperty("text", QString());
    // Capitals and surrounding blanks are accepted, the same rule that
    // deleteWordOfTheActiveLanguage() checks without a dialog.
    tvn::test::typeText(window(), " LÖSCHEN ");
    QTRY_VERIFY(confirm->isEnabled());
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(done);
    QCOMPARE(*result, true);

    // The correct word is typed before leaving, so the answer false comes from the way out and not
    // from a missing confirmation.
    for (const QString way : {"team-delete-close", "team-delete-cancel"}) {
      done = false;
      auto again = collect(m_dialogs.confirmDelete(teamFrom(R"({"id":"t1","name":"Sparks"})")), result, done);
      QTRY_VERIFY(item(way));
      tvn::test::typeText(window(), "Löschen");
      clickItem(window(), item(way));
      QTRY_VERIFY(done);
      QCOMPARE(*result, false);
    }
  }

  // The preview plays real audio in its own player: start, move, stop, select
  // while playing; an unreadable file keeps its play button.
  void countmasterPreviewAndChoice() {
    // Holds the generated sounds and is removed together with them when the test ends.
    QTemporaryDir folder;
    const QString a = folder.filePath("Alpha.wav"), b = folder.filePath("Beta.wav"), broken = folder.filePath("Broken.mp3");
    // Twenty seconds of tone keep a preview running through the clicks that follow, so a stop seen
    // right after a click is the click's doing and not the end of the file.
    QVERIFY(makeTone(a, 20) && makeTone(b, 20));
    QFile junk(broken);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The file exists and can be opened but holds 4096 equal letters instead of audio, so the
    // failure comes from decoding and not from a missing path.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    std::vector<TvnCountmasterTrackEntry> entries{{"Countmaster/Alpha.wav", "Alpha", a},
                                                  {"Countmaster/Beta.wav", "Beta", b},
                                                  {"Countmaster/Broken.mp3", "Broken", broken}};
    std::optional<std::optional<TvnCountmasterPickerResult>> result;
    bool done = false;
    auto asking = collect(m_dialogs.pickCountmasterTrack(entries), result, done);
    QTRY_VERIFY(item("countmaster-preview-Alpha"));
    // The icon is what the user sees of the state: "stop" on the row that is playing, "play" on
    // the others. It is looked up anew on each call, so rebuilt rows are no problem.
    auto iconOf = [&](const QString &label) {
      return item("countmaster-preview-" + label)->findChild<QQuickItem *>("countmaster-preview-icon")->property("name").toString();
    };
    auto *vm = qobject_cast<TvnCountmasterPickerState *>(TvnDialogHost::instance().topDialog()->property("viewModel").value<QObject *>());
    QVERIFY(vm);

    clickItem(window(), item("countmaster-preview-Alpha"));
    // Starting real playback can take a while, hence the long limit. The wait ends as soon as the
    // icon changes.
    QTRY_COMPARE_WITH_TIMEOUT(iconOf("Alpha"), QStringLiteral("stop"), 30000);
    QCOMPARE(vm->player()->state(), TvnAudioPlayer::State::Playing);
    clickItem(window(), item("countmaster-preview-Beta"));
    // Checked without waiting: choosing another row resets the first one's icon at once, while
    // Beta's changes when its sound has started.
    QCOMPARE(iconOf("Alpha"), QStringLiteral("play"));
    QTRY_COMPARE_WITH_TIMEOUT(iconOf("Beta"), QStringLiteral("stop"), 30000);
    // A second click on the playing row stops it instead of starting it again.
    clickItem(window(), item("countmaster-preview-Beta"));
    QTRY_COMPARE(iconOf("Beta"), QStringLiteral("play"));
    QCOMPARE(vm->player()->state(), TvnAudioPlayer::State::Stopped);

    clickItem(window(), item("countmaster-preview-Broken"));
    // The player gives up on the broken file without a signal the list shows;
    // it would have started within this time.
    QTest::qWait(1500);
    QCOMPARE(iconOf("Broken"), QStringLiteral("play"));
    QVERIFY(item("countmaster-list"));  // still open

    // The filter hides and shows rows; nothing matching shows the empty text.
    typeInto(window(), item("countmaster-search"), "  zumba");
    QTRY_VERIFY(item("countmaster-empty"));
    // Importing stays on offer when no row matches.
    QVERIFY(item("countmaster-import"));
        item("countmaster-search")->setProperty("text", QString());
    // The query is also cleared on the state itself, so the rows come back without relying on the
    // field to report a change made from outside.
    vm->setQuery(QString());
    QTRY_VERIFY(item("countmaster-preview-Alpha"));

    clickItem(window(), item("countmaster-preview-Alpha"));
    QTRY_COMPARE_WITH_TIMEOUT(iconOf("Alpha"), QStringLiteral("stop"), 30000);
    // Selecting stops the preview before the dialog answers (the player goes with the dialog).
    bool stoppedBeforeAnswer = false;
    // Ends before the locals it writes to: the sender may signal once more while it is torn down.
    QObject listener;
    connect(vm->player(), &TvnAudioPlayer::stateChanged, &listener, [&](TvnAudioPlayer::State state) {
      // A stop seen after done has been set does not count, so the flag proves the order and not
      // just that the player stopped at some point.
      if (state == TvnAudioPlayer::State::Stopped && !done) stoppedBeforeAnswer = true;
    });
    // The second parent of the preview button is taken as the row. The click goes 60 pixels in at
    // half height, aimed at the label: hitting the button would stop the sound without an answer,
    // and the wait for done would fail.
    QQuickItem *tile = item("countmaster-preview-Alpha")->parentItem()->parentItem();
    const QPointF label = tile->mapToScene(QPointF(60, tile->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, label.toPoint());
    QTRY_VERIFY(done);
    QVERIFY(stoppedBeforeAnswer);
    QVERIFY(result->has_value());
    // The answer is the path inside the library, not the location on disk. A chosen track and an
    // import request exclude each other, as the next check shows.
    QCOMPARE((*result)->cmTrack.value_or(""), QStringLiteral("Countmaster/Alpha.wav"));
    QVERIFY(!(*result)->importFile);
  }

  // Runs the four ways out of an empty library. Result and flag are declared inside the loop, so
  // each round starts fresh.
  void countmasterImportAndDismiss() {
    for (const QString way : {"countmaster-import", "countmaster-cancel", "countmaster-picker-close", "escape"}) {
      std::optional<std::optional<TvnCountmasterPickerResult>> result;
      bool done = false;
      auto asking = collect(m_dialogs.pickCountmasterTrack({}), result, done);
      QTRY_VERIFY(item("countmaster-empty"));
      if (way == "escape") QTest::keyClick(window(), Qt::Key_Escape);
      else clickItem(window(), item(way));
      QTRY_VERIFY(done);
      // Importing is an answer of its own; the other three ways give nullopt.
      QCOMPARE(result->has_value(), way == "countmaster-import");
      if (way == "countmaster-import") QVERIFY((*result)->importFile && !(*result)->cmTrack);
    }
  }
};

// Creates the test for a runner that does not see the class. No parent is set, so the object's
// lifetime is up to the caller.
QObject *makeTeamDialogsTest() { return new TeamDialogsTest; }
#include "tst_team_dialogs.moc"
