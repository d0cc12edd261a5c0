// Application start: start-mode storage, the pages of the root view, the
// password-recovery hook and the account service's start.

#include "account_service.h"
#include "tvn_app_main.h"
#include "tvn_app_state.h"
#include "tvn_async.h"
#include "tvn_locale_controller.h"
#include "tvn_preferences.h"
#include "dialog_test_support.h"
#include "host_test_access.h"
#include "tvn_dialog_host.h"
#include "tvn_qml_services.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <qcoro/qcorotask.h>

// Stands in for the QML navigator: counts pushes, and reports a pop when told.
class FakeNavigator : public QObject {
  Q_OBJECT
 public:
  // Read by the tests to tell that one request opens one page, since a second push would go
  // unnoticed if only the open page were checked.
  int pushes = 0;
  // Milliseconds on this object's own clock, -1 until the first push. A push that never came
  // therefore fails a check such as lastPushAt >= loadedAt.
  qint64 lastPushAt = -1;
  QElapsedTimer clock;
  FakeNavigator() { clock.start(); }
  // Invokable through the meta-object system, because TvnAppState knows nothing of this test class
  // and has to reach the method by its name. Renaming it here alone would break the recovery
  // tests.
  Q_INVOKABLE void pushRecoveryPage() {
    ++pushes;
    lastPushAt = clock.elapsed();
  }
};

// An account service that reports itself as available and whose coroutines finish without
// suspending, each with a default result. The recovery tests install it in place of the
// unavailable service from init(), and the start test returns it as the backend that came up.
class AvailableService final : public TvnAccountService {
  Q_OBJECT
 public:
  bool isAvailable() const override { return true; }
  QString message() const override { return QStringLiteral(""); }
  // Signed out is enough: the recovery hook is driven by requestPasswordRecovery(), not by a
  // loaded account.
  QCoro::Task<TvnAccountSnapshot> load() override { co_return TvnAccountSnapshot::signedOut(); }
  QCoro::Task<TvnAccountActionResult> signIn(QString, QString) override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> signInWithApple() override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> signInWithGoogle() override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> linkAppleIdentity() override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString) override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> updatePassword(QString) override { co_return {}; }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString) override { co_return {}; }
  QCoro::Task<TvnAccountActionResult> addClubMember(QString, QString, QString) override { co_return {}; }
  QCoro::Task<bool> handleLoginLink(QUrl) override { co_return false; }
};

namespace {
// Names the page now in the root view by the object name of the first child item of "home", so a
// page has to be the first child there. The two texts in angle brackets let a failed comparison
// show whether the container or its content was absent.
QString homePageName(tvn::test::QmlWindow &window) {
  auto *home = window.find<QQuickItem>(QStringLiteral("home"));
  if (!home) return QStringLiteral("<no home>");
  const auto children = home->childItems();
  return children.isEmpty() ? QStringLiteral("<empty>") : children.first()->objectName();
}
}  // namespace

// Qt Test runs the private slots in their order here and calls init() before each of them, and
// before each data row too. Tests that need stored values, another service or a window set them up
// after that.
class AppTest : public QObject {
  Q_OBJECT
 private slots:
  // Preferences, the current account service and the language are shared by the whole process, so
  // whatever a test leaves behind has to be replaced before the next one starts.
  void init() {
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    TvnAccountService::setCurrent(std::make_unique<TvnUnavailableAccountService>(QStringLiteral("x")));
    // languageChangeKeepsPageAndState() ends with English set, while the tests expect German texts
    // at their start.
    TvnTestAccess::resetLocale();
  }

  void modeStorageIsExact_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mode");
    QTest::newRow("player") << "player" << "player";
    QTest::newRow("remote") << "remote" << "remote";
    QTest::newRow("case matters") << "Player" << "";
    QTest::newRow("no trimming") << " remote" << "";
    QTest::newRow("unknown") << "host" << "";
    QTest::newRow("empty") << "" << "";
  }
  // Sends each text through fromStorage() and back through storageText(), so an accepted text must
  // come back unchanged. A rejected one yields no mode and is compared as a null string.
  void modeStorageIsExact() {
    QFETCH(QString, text);
    QFETCH(QString, mode);
    const auto parsed = tvn::appmode::fromStorage(text);
    QCOMPARE(parsed ? tvn::appmode::storageText(*parsed) : QString(), mode);
    QVERIFY(!tvn::appmode::fromStorage(std::nullopt));
  }

  // The whole root view: loading page, role selection, choosing with and
  // without remembering, and the next start.
  void rootViewFollowsTheStartMode() {
    // The five blocks below share these preferences, and each has its own window that is destroyed
    // at the closing brace. Each block is thus one start of the application, and the stored mode
    // is what carries over from one to the next, so their order matters.
    auto prefs = tvn::test::freshPreferences();
    prefs->setBool("tvn_startup_intro_enabled", false);
    {
      tvn::test::QmlWindow window(1280, 800);
      // The mode is read after the first turn of the event loop.
      window.view().setSource(tvn::qmlUrl("app/TvnApp.qml"));
      // Compared at once, without the retrying macro, because the loading page is gone as soon as
      // the mode has been read.
      QCOMPARE(homePageName(window), QStringLiteral("loading-page"));
      window.view().show();
      QTRY_COMPARE(homePageName(window), QStringLiteral("role-selection-page"));

      // Switch on, then choose the player card.
      auto *rememberSwitch = window.find<QQuickItem>("remember-switch");
      QVERIFY(rememberSwitch);
      window.click(rememberSwitch);
      // The click takes effect through the event loop. Choosing the card before the switch is on
      // would open the page without storing the mode.
      QTRY_VERIFY(rememberSwitch->property("checked").toBool());
      window.click(window.find<QQuickItem>("role-card-player"));
      QTRY_COMPARE(homePageName(window), QStringLiteral("desktop-page"));
      // Not retried: by the time the new page is showing, the mode must already be stored.
      QCOMPARE(*prefs->getString("tvn_app_mode"), QStringLiteral("player"));
    }
    {
      // The next start opens the remembered page directly.
      tvn::test::QmlWindow window(1280, 800);
      QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
      QTRY_COMPARE(homePageName(window), QStringLiteral("desktop-page"));
      // The host boots first; its overlay holds every click until then.
      QTRY_VERIFY_WITH_TIMEOUT(!window.find<QQuickItem>("host-boot-overlay")->isVisible(), 10000);
      // Switching from the host page's menu remembers the new mode.
      window.click(window.find<QQuickItem>("library-panel-menu"));
      // Assigned inside the retried condition below, so after the wait it holds the entry found by
      // the last look.
      QQuickItem *remoteEntry = nullptr;
      const auto findEntry = [&window] {
        // Goes through all items instead of taking the first one with this name, since only a
        // visible one can be clicked.
        for (auto *item : window.view().contentItem()->findChildren<QQuickItem *>())
          if (item->objectName() == QLatin1String("library-menu-remote") && item->isVisible()) return item;
        // The cast gives both return statements the same type, which the deduced return type of
        // the lambda requires.
        return static_cast<QQuickItem *>(nullptr);
      };
      // Visible alone is not enough: an entry at opacity 0 has not begun to appear yet, so the
      // click waits for it.
      QTRY_VERIFY((remoteEntry = findEntry()) != nullptr && remoteEntry->opacity() > 0);
      window.click(remoteEntry);
      QTRY_COMPARE(homePageName(window), QStringLiteral("remote-page"));
      QCOMPARE(*prefs->getString("tvn_app_mode"), QStringLiteral("remote"));
    }
    {
      tvn::test::QmlWindow window(430, 900);
      QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
      QTRY_COMPARE(homePageName(window), QStringLiteral("remote-page"));
      // The remote page's way back to the player remembers it.
      window.click(window.find<QQuickItem>("connect-player-mode"));
      QTRY_COMPARE(homePageName(window), QStringLiteral("desktop-page"));
      QCOMPARE(*prefs->getString("tvn_app_mode"), QStringLiteral("player"));
    }
    {
      // Choosing with the switch off forgets any remembered mode.
      tvn::test::QmlWindow window(1280, 800);
      QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
      auto *state = window.find<TvnAppState>("app-state");
      // The stored mode is read asynchronously. Choosing only after that keeps the read from
      // arriving behind the choice.
      QTRY_VERIFY(state->modeLoaded());
      // Called on the state directly, because with "player" still stored from the block before no
      // role selection page is shown. That stored value also gives the check below something to
      // find removed.
      tvn::test::waitFor(state->selectMode(TvnAppMode::Remote, false));
      QTRY_COMPARE(homePageName(window), QStringLiteral("remote-page"));
      QVERIFY(!prefs->contains("tvn_app_mode"));
    }
    {
      tvn::test::QmlWindow window(1280, 800);
      QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
      // With nothing stored any more, the start asks for the role again, which closes the circle
      // to the first block.
      QTRY_COMPARE(homePageName(window), QStringLiteral("role-selection-page"));
    }
  }

  // Uses TvnAppState without a window. Forgetting removes the stored value only, and the mode in
  // use stays until another one is chosen, so the user is not thrown off the current page.
  void forgettingKeepsThePage() {
    auto prefs = tvn::test::freshPreferences();
    prefs->setString("tvn_app_mode", "player");
    TvnAppState state;
    state.start();
    QTRY_VERIFY(state.modeLoaded());
    QCOMPARE(state.modeText(), QStringLiteral("player"));
    tvn::test::waitFor(state.forgetMode());
    QCOMPARE(state.modeText(), QStringLiteral("player"));
    QVERIFY(!prefs->contains("tvn_app_mode"));
  }

  // "Remote" with a capital letter is one of the spellings fromStorage() rejects. The load still
  // has to finish, with modeLoaded() true and no mode, or the root view would stay on its loading
  // page.
  void unknownStoredModeAsksAgain() {
    tvn::test::freshPreferences()->setString("tvn_app_mode", "Remote");
    TvnAppState state;
    state.start();
    QTRY_VERIFY(state.modeLoaded());
    QVERIFY(!state.mode());
  }

  // The host's control center: "Beim nächsten Start wieder fragen" forgets
  // the stored mode and keeps the page; "Fernbedienung" closes the sheet and
  // opens the remembered remote page.
  void controlCenterForgetsAndSwitchesTheMode() {
    // The stored "player" has to be in place before the window loads, so that the root view goes
    // straight to the host page.
    auto prefs = tvn::test::freshPreferences();
    prefs->setString("tvn_app_mode", "player");
    prefs->setBool("tvn_startup_intro_enabled", false);
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
    // Binds the process-wide dialog services to this window so that its sheets can open. The last
    // three lines of the test undo it.
    tvn::widgets::installDialogServices(&window.view(), window.view().engine());
    QTRY_COMPARE(homePageName(window), QStringLiteral("desktop-page"));
    // The host needs time to boot, so this waits up to ten seconds instead of the usual five.
    QTRY_VERIFY_WITH_TIMEOUT(!window.find<QQuickItem>("host-boot-overlay")->isVisible(), 10000);
    QVERIFY(!window.find<QQuickItem>("host-forget-mode"));  // the page's own button is gone
    auto *host = window.find<TenvaroDesktopPageState>("host-state");
    host->controlCenter()->show();
    // Looks the item up anew on each call and gives none while it is not shown, so it can be used
    // inside a retried check and keeps no pointer to an item of a sheet that has closed.
    auto shown = [&window](const char *name) { return tvn::test::shownItem(&window.view(), QString::fromLatin1(name)); };
    QTRY_VERIFY(shown("control-center-tab-1"));
    tvn::test::clickItem(&window.view(), shown("control-center-tab-1"));
    QTRY_VERIFY(shown("control-center-mode-forget"));
    QCOMPARE(shown("control-center-mode-forget")->property("text").toString(),
             QStringLiteral("Beim nächsten Start wieder fragen"));
    tvn::test::clickItem(&window.view(), shown("control-center-mode-forget"));
    // The removal follows the click with some delay and is waited for. Only then do the next two
    // checks mean something: page and sheet are both still there after the forgetting.
    QTRY_VERIFY(!prefs->contains("tvn_app_mode"));
    QCOMPARE(homePageName(window), QStringLiteral("desktop-page"));
    QVERIFY(TvnDialogHost::instance().dialogOpen());

    tvn::test::clickItem(&window.view(), shown("control-center-mode-remote"));
    QTRY_COMPARE(homePageName(window), QStringLiteral("remote-page"));
    QCOMPARE(*prefs->getString("tvn_app_mode"), QStringLiteral("remote"));
    // Retried, since the sheet may still be closing when the remote page already shows.
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    // The window dies at the end of this function, but the dialog host and both services outlive
    // it. Without this reset they would keep pointing to it in later tests.
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    TvnPickerService::setInstance(nullptr);
    TvnDialogService::setInstance(nullptr);
  }

  // Keeps the page and title pointers across the change. If the page were built again, the switch
  // would be lost and the lookup would give another object.
  void languageChangeKeepsPageAndState() {
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
    QTRY_COMPARE(homePageName(window), QStringLiteral("role-selection-page"));
    auto *page = window.find<QQuickItem>("role-selection-page");
    auto *title = window.find<QQuickItem>("role-selection-title");
    window.click(window.find<QQuickItem>("remember-switch"));
    QTRY_VERIFY(page->property("remember").toBool());
    QCOMPARE(title->property("text").toString(), QStringLiteral("Wie möchtest du dieses Gerät nutzen?"));

    // The title is compared straight after this call, so the bindings have to follow within it and
    // not in a later turn of the event loop.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QCOMPARE(title->property("text").toString(), QStringLiteral("How would you like to use this device?"));
    QCOMPARE(window.find<QQuickItem>("role-selection-page"), page);  // the same page, its switch kept
    QVERIFY(page->property("remember").toBool());
  }

  // A request that arrives before the mode is read opens the page once the
  // mode is known, and never a second page while one is open.
  void recoveryHookWaitsForTheModeAndOpensOnePage() {
    // Has to come before the pointer below is taken: setCurrent() owns the service, and replacing
    // it would leave that pointer dangling.
    TvnAccountService::setCurrent(std::make_unique<AvailableService>());
    auto *service = TvnAccountService::current();
    FakeNavigator navigator;
    TvnAppState state;
    state.setNavigator(&navigator);
    service->requestPasswordRecovery();
    state.start();
    // start() returns before the mode is read, which leaves the gap in which the request above
    // must wait.
    QVERIFY(!state.modeLoaded());
    QTRY_VERIFY(state.modeLoaded());
    // Taken from the navigator's clock, so it can be compared with lastPushAt. A push made before
    // the mode was known would carry a smaller time.
    const qint64 loadedAt = navigator.clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(navigator.pushes, 1, 2000);
    QVERIFY(navigator.lastPushAt >= loadedAt);
    QVERIFY(state.recoveryPageOpen());
    // Opening the page uses up the request.
    QVERIFY(!service->passwordRecoveryPending());

    service->requestPasswordRecovery();  // while the page is open
    // Its delayed look comes and finds the page open.
    QTRY_VERIFY(state.recoveryRetryPending());
    // The flag has to be seen going up and down again. Counting the pushes before the look has run
    // would prove nothing.
    QTRY_VERIFY(!state.recoveryRetryPending());
    QCOMPARE(navigator.pushes, 1);
    // The second request is not lost while the page is open: it stays pending.
    QVERIFY(service->passwordRecoveryPending());

    // The state learns of the closing only through this call. Until then it takes the page as open
    // and pushes no other.
    state.recoveryPageClosed();
    service->requestPasswordRecovery();
    QTRY_COMPARE_WITH_TIMEOUT(navigator.pushes, 2, 2000);
  }

  void recoveryHookRetriesUntilANavigatorExists() {
    TvnAccountService::setCurrent(std::make_unique<AvailableService>());
    TvnAppState state;
    // A short delay between looks keeps the test quick. With 20 ms, the wait of 100 ms below has
    // room for about five of them.
    state.setRecoveryDelayMs(20);
    state.start();
    QTRY_VERIFY(state.modeLoaded());
    TvnAccountService::current()->requestPasswordRecovery();
    QTest::qWait(100);  // several of the 20 ms looks, which leave no trace but the next one
    QVERIFY(state.recoveryRetryPending());
    QVERIFY(TvnAccountService::current()->passwordRecoveryPending());  // not consumed without a page
    FakeNavigator navigator;
    // The request still pending is now served by the next look, without being made again.
    state.setNavigator(&navigator);
    QTRY_COMPARE(navigator.pushes, 1);
  }

  void recoveryPageOpensInTheRealRoot() {
    // Installed before the root view loads, so that the view meets an available service from its
    // start.
    TvnAccountService::setCurrent(std::make_unique<AvailableService>());
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.loadUrl(tvn::qmlUrl("app/TvnApp.qml")));
    auto *state = window.find<TvnAppState>("app-state");
    QTRY_VERIFY(state->modeLoaded());
    TvnAccountService::current()->requestPasswordRecovery();
    QTRY_VERIFY(window.find<QQuickItem>("account-settings-page"));
    QVERIFY(state->recoveryPageOpen());
    auto *navigator = window.find<QQuickItem>("navigator");
    // While the navigator is busy changing pages, a click might not reach the close button, so the
    // end of the change is awaited.
    QTRY_VERIFY(!navigator->property("busy").toBool());
    window.click(window.find<QQuickItem>("account-close"));
    QTRY_VERIFY(!state->recoveryPageOpen());
  }

  void accountServiceStartNeverFails_data() {
    QTest::addColumn<int>("behaviour");  // 0 ok, 1 throws, 2 hangs
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("backend ready") << 0 << true << "";
    QTest::newRow("backend throws") << 1 << false << "Account-Dienst konnte nicht initialisiert werden: offline";
    QTest::newRow("backend hangs") << 2 << false << "Account-Dienst konnte nicht initialisiert werden: Zeitüberschreitung";
  }
  void accountServiceStartNeverFails() {
    QFETCH(int, behaviour);
    QFETCH(bool, available);
    QFETCH(QString, messagePart);
    // The sleeping coroutine may resume after the test function has returned. The captured value
    // lives in the lambda object and not in the coroutine's frame, so nothing behind the sleep may
    // read it.
    auto factory = [behaviour]() -> QCoro::Task<std::unique_ptr<TvnAccountService>> {
      // Thrown inside a coroutine, so the exception is kept in the task and reaches whoever awaits
      // it, not the caller of the factory.
      if (behaviour == 1) throw std::runtime_error("offline");
      if (behaviour == 2) {
        auto hanging = tvn::sleepFor(std::chrono::milliseconds(3000));
        co_await hanging;
      }
      co_return std::make_unique<AvailableService>();
    };
    // The three times must stay apart: the limit of 100 ms given to the start, the 2500 ms allowed
    // here, and the 3000 ms the backend sleeps. Waiting for the backend would take at least 3000
    // ms and fail the check.
    QElapsedTimer timer;
    timer.start();
    tvn::test::waitFor(initializeTvnAccountService(factory, std::chrono::milliseconds(100)));
    QVERIFY(timer.elapsed() < 2500);  // the hanging backend is not waited for
    QCOMPARE(TvnAccountService::current()->isAvailable(), available);
    QVERIFY2(TvnAccountService::current()->message().startsWith(messagePart),
             qPrintable(TvnAccountService::current()->message()));
  }

  void unconfiguredBackendGivesTheUnavailableService() {
    tvn::test::waitFor(initializeTvnAccountService());
    QVERIFY(!TvnAccountService::current()->isAvailable());
    // init() has already installed an unavailable service with the message "x", so only this text
    // shows that the start replaced it with its own.
    QVERIFY(TvnAccountService::current()->message().startsWith("Account-Dienst konnte nicht initialisiert werden: "));
  }
};

// The moc file is included at the end because the classes with Q_OBJECT are defined in this source
// file and not in a header.
TVN_TEST_MAIN(new AppTest)
#include "tst_app.moc"
