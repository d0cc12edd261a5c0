// Leaving the Stage Player through its dialog, on the host page as the
// program shows it: the dialog's texts follow the music and the language, and
// only its filled button leaves.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_preferences.h"
#include "tvn_qml_services.h"
#include "tvn_test_support.h"

#include <QQuickItem>
#include <QTest>

// Checks the question asked on leaving the Stage Player, one data row at a time. Each row loads
// the host page in its own window, enters the Stage Player and starts the back action as a
// coroutine, which stays suspended until the dialog is answered. It then presses a button or
// Escape and reads the resulting mode and playback state from the host. The dialog services, the
// dialog host and the language are shared by the whole process, so cleanup resets them after each
// row.
class StageDialogTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() {
    // The services were installed for a window that is local to the test, so they must not outlast
    // it.
    TvnDialogService::setInstance(nullptr);
    TvnPickerService::setInstance(nullptr);
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  void leavingAsksFirst_data() {
    QTest::addColumn<bool>("mainPlaying");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("buttonText");  // the button pressed, or the plain one
    QTest::addColumn<bool>("stillStagePlayer");
    QTest::newRow("quiet, back to training")
        << false << false << "confirm" << "Stage Player verlassen?" << "Zurück zu Training" << false;
    QTest::newRow("music on, keep playing")
        << true << true << "cancel" << "Playback is active" << "Keep playing" << true;
    QTest::newRow("music on, pause and close")
        << true << false << "confirm" << "Aktive Wiedergabe läuft" << "Pausieren & schließen" << false;
    // Escape presses neither button, so the text checked here is the plain button's: a press other
    // than "confirm" reads cancel.
    QTest::newRow("dismissed") << false << true << "escape" << "Leave Stage Player?" << "Cancel" << true;
  }
  void leavingAsksFirst() {
    QFETCH(bool, mainPlaying);
    QFETCH(bool, english);
    QFETCH(QString, press);
    QFETCH(QString, title);
    QFETCH(QString, buttonText);
    QFETCH(bool, stillStagePlayer);
    TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), false);
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.load("TenvaroDesktopPage {}"));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    // The program's own services, in this window.
    tvn::widgets::installDialogServices(&window.view(), window.view().engine());
    auto *host = window.find<TenvaroDesktopPageState>("host-state");
    QVERIFY(host);
    QTRY_VERIFY_WITH_TIMEOUT(host->boot()->bootComplete(), 10000);
    host->playback()->enterCompetitionMode();
    // Sets the playing flags directly, so no track has to be loaded. It comes before the back
    // action because the dialog's texts depend on it.
    if (mainPlaying) TvnTestAccess::setPlaying(*host->playback(), true, false, false, false);

    bool done = false;
    // The lambda captures nothing and takes its values as parameters: the closure is gone after
    // this statement, while the coroutine's parameters live on in its frame.
    auto backing = [](TenvaroDesktopPageState *page, bool &finished) -> QCoro::Task<> {
      auto leaving = page->playback()->handleCompetitionBack();
      co_await leaving;
      finished = true;
    }(host, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QObject *dialog = TvnDialogHost::instance().topDialog();
    QCOMPARE(dialog->findChild<QQuickItem *>("confirm-dialog-title")->property("text").toString(), title);
    auto *confirm = dialog->findChild<QQuickItem *>("confirm-dialog-confirm");
    auto *cancel = dialog->findChild<QQuickItem *>("confirm-dialog-cancel");
    QCOMPARE((press == "confirm" ? confirm : cancel)->property("text").toString(), buttonText);
    // A button not laid out yet has no area for a click to hit.
    QTRY_VERIFY(confirm->width() > 0);
    if (press == "confirm") window.click(confirm);
    if (press == "cancel") window.click(cancel);
    if (press == "escape") QTest::keyClick(&window.view(), Qt::Key_Escape);
    // Set only after handleCompetitionBack() has finished, so the mode is not read while the
    // answer is still being handled.
    QTRY_VERIFY(done);
    QCOMPARE(host->playback()->competitionMode(), stillStagePlayer);
    // Leaving with the music on pauses it; keeping the Stage Player keeps it.
    QCOMPARE(host->playback()->mainPlaying(), mainPlaying && stillStagePlayer);
  }
};

QObject *makeStageDialogTest() { return new StageDialogTest; }
#include "tst_stage_dialog.moc"
