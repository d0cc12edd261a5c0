// The started program shows the real team dialogs: each opens in the
// program's window, is answered by mouse and keyboard and returns its result;
// a file pick opens Qt's file dialog.

#include "dialog_test_support.h"
#include "main_window.h"
#include "team_dialogs.h"
#include "tvn_dialog_host.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

using tvn::test::clickItem;
using tvn::test::collect;
using tvn::test::typeInto;

// Runs the dialogs end to end, each case in a main window that init builds and cleanup destroys. A
// case asks the team dialog service for a dialog, acts on items looked up by name in the window,
// and reads the result once the flag passed to collect turns true. The dialog host and services
// are process-wide instances, so cleanup detaches them as well as the window, or the next case
// would inherit them.
class ProgramDialogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<MainPlimsaWindow> m_window;

  // Inside QTRY_VERIFY this lookup runs again at each try, so a case can wait for an item that its
  // dialog has yet to show.
  QQuickItem *item(const QString &name) { return tvn::test::shownItem(m_window.get(), name); }

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    m_window = std::make_unique<MainPlimsaWindow>();
    m_window->start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->rootObject());
  }
  // Stacked dialogs unwind from the top: each pass waits until another dialog, or none, is on top
  // before it closes the next. The window goes only after the host reports nothing open.
  void cleanup() {
    // A failed case may leave its dialog open: close it so the next starts clean.
    while (QObject *left = TvnDialogHost::instance().topDialog()) {
      QMetaObject::invokeMethod(left, "close");
      QTRY_VERIFY(TvnDialogHost::instance().topDialog() != left);
    }
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    m_window.reset();
    TvnTeamDialogs::setInstance(nullptr);
    TvnPickerService::setInstance(nullptr);
    TvnDialogService::setInstance(nullptr);
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
  }

  void createOpensWithAFileDialog() {
    QTemporaryDir folder;
    const QString song = folder.filePath("sparks.mp3");
    // An empty file is enough, since it only has to appear in the listing; as the folder's sole
    // entry it becomes row 0.
    QFile(song).open(QIODevice::WriteOnly);
    // The outer optional is filled when the request finishes; the inner one is the dialog's
    // answer, which can itself be empty.
    std::optional<std::optional<TvnTeamCreateResult>> result;
    bool done = false;
    auto asking = collect(TvnTeamDialogs::instance().createTeam(), result, done);
    QTRY_VERIFY(item("team-create-save"));
    typeInto(m_window.get(), item("team-create-club"), "TSV");
    typeInto(m_window.get(), item("team-create-name"), "Sparks");
    typeInto(m_window.get(), item("team-create-category"), "Senior");

    clickItem(m_window.get(), item("team-create-pick-track"));
    QObject *files = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((files = TvnDialogHost::instance().topDialog()->findChild<QObject *>("file-picker-files")), 20000);
    QVERIFY(QByteArray(files->metaObject()->className()).contains("FileDialog"));
    QTRY_VERIFY_WITH_TIMEOUT(files->property("visible").toBool(), 20000);
    QCOMPARE(files->property("nameFilters").toStringList().size(), 1);
    // The coach goes to the folder, picks the song in the dialog's list and accepts.
    files->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
    QQuickItem *row = nullptr;
    // Row 0 may still show an entry of the previous folder, so its URL is checked as well before
    // the click.
    QTRY_VERIFY_WITH_TIMEOUT((row = item("fileDialogDelegate0")) && row->property("fileUrl").toUrl() == QUrl::fromLocalFile(song), 20000);
    clickItem(m_window.get(), row);
    // The click must have reached the selection before accept is invoked.
    QTRY_COMPARE_WITH_TIMEOUT(files->property("selectedFile").toUrl(), QUrl::fromLocalFile(song), 20000);
    QMetaObject::invokeMethod(files, "accept");
    QTRY_COMPARE_WITH_TIMEOUT(item("team-create-pick-track-subtitle")->property("text").toString(), QStringLiteral("sparks.mp3"), 20000);
    clickItem(m_window.get(), item("team-create-save"));
    QTRY_VERIFY(done);
    QVERIFY(result->has_value());
    QCOMPARE((*result)->name, QStringLiteral("Sparks"));
    QCOMPARE((*result)->filePath, song);
  }

  void editDeleteAndCountmasterOpenInTheWindow() {
    // The JSON has one track and no program list; the edit result is still expected to hold one
    // main program.
    const TvnTeamPtr team = TvnTeam::fromJson(tvn::Json::parse(R"({"id":"t1","name":"Sparks","track":"teams/Sparks/main/a.mp3"})"));
    TvnTeamEditRequest request;
    request.team = team;
    request.serverUrl = "http://127.0.0.1:8000";
    std::optional<std::optional<TvnTeamEditResult>> edited;
    bool done = false;
    auto editing = collect(TvnTeamDialogs::instance().editTeam(request), edited, done);
    QTRY_VERIFY(item("team-edit-save"));
    typeInto(m_window.get(), item("team-edit-category"), "Senior Coed");
    clickItem(m_window.get(), item("team-edit-save"));
    QTRY_VERIFY(done);
    QVERIFY(edited->has_value());
    QCOMPARE((*edited)->category, QStringLiteral("Senior Coed"));
    QCOMPARE((*edited)->mainPrograms.size(), std::size_t(1));

    std::optional<bool> deleted;
    // Without this reset the flag is still true from the edit, and the wait below would pass
    // before the delete dialog was answered.
    done = false;
    auto deleting = collect(TvnTeamDialogs::instance().confirmDelete(team), deleted, done);
    QTRY_VERIFY(item("team-delete-confirm"));
    // The text is typed at the window without clicking the field first, so the field must already
    // have focus.
    QTRY_VERIFY(item("team-delete-field")->hasActiveFocus());
    tvn::test::typeText(m_window.get(), "löschen");
    clickItem(m_window.get(), item("team-delete-confirm"));
    QTRY_VERIFY(done);
    QCOMPARE(*deleted, true);

    std::optional<std::optional<TvnCountmasterPickerResult>> picked;
    done = false;
    // The track's path need not exist, because the import button is clicked instead of its row.
    auto picking = collect(TvnTeamDialogs::instance().pickCountmasterTrack(
                               {{"Countmaster/Beat.mp3", "Beat", "/nowhere/Beat.mp3"}}),
                           picked, done);
    QTRY_VERIFY(item("countmaster-import"));
    clickItem(m_window.get(), item("countmaster-import"));
    QTRY_VERIFY(done);
    QVERIFY(picked->has_value() && (*picked)->importFile);
  }
};

QObject *makeProgramDialogsTest() { return new ProgramDialogsTest; }
#include "tst_program_dialogs.moc"
