// The account screens: the rules behind them as tables, the status pill with
// a service whose loads the test finishes, and the account page on the local
// backend, driven with the mouse and the keyboard as a coach would.

#include "local_backend.h"

#include "account_config.h"
#include "account_settings_page_state.h"
#include "account_status_pill_state.h"
#include "account_texts.h"
#include "dialog_test_support.h"
#include "legal_links.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_preferences.h"
#include "tvn_url_opener.h"

#include <functional>
#include <QQuickItem>
#include <QSignalSpy>
#include <qcoro/qcorosignal.h>

using namespace tvn::test::account;
using tvn::test::clickItem;
using tvn::test::shownItem;
using tvn::test::typeInto;

namespace {

// Name and e-mail go in untouched, so a row can pass blanks and test the trimming of the code
// under test. A stale account is still in the signedIn state; only the isStale flag tells it from
// a fresh one.
TvnAccountSnapshot signedInSnapshot(const QString &name, const QString &email, bool stale = false) {
  TvnAccountSnapshot s;
  s.state = TvnAccountState::signedIn;
  s.userId = QStringLiteral("u1");
  s.displayName = name;
  s.email = email;
  s.isStale = stale;
  return s;
}

// std::nullopt means that no reason is known, which the pill answers with a text of its own. A
// given message is taken as the reason to show.
TvnAccountSnapshot unavailableSnapshot(std::optional<QString> message) {
  TvnAccountSnapshot s;
  s.state = TvnAccountState::unavailable;
  s.message = std::move(message);
  return s;
}

// A service whose loads wait until the test answers them, in any order.
class ScriptedService final : public TvnAccountService {
  Q_OBJECT
 public:
  // One record per call of load(), shared between the loads list and the waiting coroutine. The
  // snapshot and the failure count only once answered is true, and a failure that is not empty
  // outranks the snapshot.
  struct Pending {
    bool answered = false;
    TvnAccountSnapshot snapshot;
    QString failure;
  };
  // Records are appended in the order the loads start and are not removed, so the size is the
  // number of loads started and an index keeps meaning the same load after it has ended.
  QList<std::shared_ptr<Pending>> loads;
  bool isAvailable() const override { return true; }
  QString message() const override { return {}; }
  // The load at this index must have started already, which is why the tests wait for the size of
  // loads first. The contents are set before the flag and the signal, because the signal wakes the
  // waiting coroutine, which reads them at once.
  void answer(int index, TvnAccountSnapshot snapshot, QString failure = {}) {
    loads[index]->snapshot = std::move(snapshot);
    loads[index]->failure = failure;
    loads[index]->answered = true;
    emit answered();
  }
  // The record is listed before loadStarted is emitted, so a listener can already answer it. The
  // coroutine holds its own shared pointer to the record across the wait.
  QCoro::Task<TvnAccountSnapshot> load() override {
    auto pending = std::make_shared<Pending>();
    loads.append(pending);
    emit loadStarted();
    // All waiting loads listen to the same signal, so waking up does not mean that this load was
    // answered. With loads 0 and 1 open, answer(1) also wakes load 0, which finds its own flag
    // still false and waits again.
    while (!pending->answered) {
      // An awaited signal covers one emission only, so each round of the loop makes a new one.
      auto next = qCoro(this, &ScriptedService::answered);
      co_await next;
    }
    // The exception leaves through the task and reaches whoever awaits it, so the caller sees a
    // load that failed rather than a snapshot that says so.
    if (!pending->failure.isEmpty()) throw std::runtime_error(pending->failure.toStdString());
    TvnAccountSnapshot copy = pending->snapshot;
    co_return copy;
  }
  // These tests exercise loading only. The actions still have to be there for the interface, and
  // each gives back a default result without waiting for the test.
  QCoro::Task<TvnAccountActionResult> signIn(QString, QString) override { return none(); }
  QCoro::Task<TvnAccountActionResult> signInWithApple() override { return none(); }
  QCoro::Task<TvnAccountActionResult> signInWithGoogle() override { return none(); }
  QCoro::Task<TvnAccountActionResult> linkAppleIdentity() override { return none(); }
  QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() override { return none(); }
  QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString) override { return none(); }
  QCoro::Task<TvnAccountActionResult> updatePassword(QString) override { return none(); }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString) override { return none(); }
  QCoro::Task<TvnAccountActionResult> addClubMember(QString, QString, QString) override { return none(); }
  QCoro::Task<bool> handleLoginLink(QUrl) override { co_return false; }

 signals:
  void answered();
  void loadStarted();

 private:
  static QCoro::Task<TvnAccountActionResult> none() { co_return TvnAccountActionResult{}; }
};

QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

}  // namespace

// ---------------------------------------------------------------------------

class AccountRulesTest : public QObject {
  Q_OBJECT
 private slots:
  // The check column chooses the function that gets the input. The three German texts are compared
  // literally, so these rows need German as the current language.
  void emailAndPasswordChecks_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // "" = accepted
    const QString invalidEmail = QStringLiteral("Bitte eine gültige E-Mail eingeben.");
    const QString tooShort = QStringLiteral("Mindestens 10 Zeichen erforderlich.");
    const QString classes = QStringLiteral("Groß-, Kleinbuchstaben und eine Zahl erforderlich.");
    // Blanks around the address are no error, so the check must disregard them.
    QTest::newRow("email") << "email" << " anna@verein.de " << "";
    QTest::newRow("email without @") << "email" << "anna.verein.de" << invalidEmail;
    // There is a dot here, but it stands before the @. Only a dot in the part behind the @ counts,
    // and "verein" has none.
    QTest::newRow("email without dot after the first @") << "email" << "anna.b@verein" << invalidEmail;
    QTest::newRow("dot only after a second @") << "email" << "a@b@c.de" << "";
    QTest::newRow("sign-in password of 9") << "signin" << "123456789" << tooShort;
    // Nine blanks and one letter make ten characters, so the length rule is met only if the blanks
    // are counted. The row also shows that signing in asks for no upper case and no digit, unlike
    // choosing a new password.
    QTest::newRow("sign-in password is not trimmed") << "signin" << "         x" << "";
    // This has both cases and a digit but only nine characters, so the length alone refuses it.
    QTest::newRow("new password of 9") << "new" << "Abcdefgh1" << tooShort;
    QTest::newRow("lower case only") << "new" << "abcdefghij" << classes;
    QTest::newRow("both cases, no digit") << "new" << "Abcdefghij" << classes;
    // Ten characters with a digit and the capitals B to H, but the only small letter is "ä". The
    // refusal shows that letters outside a to z do not satisfy the lower-case rule.
    QTest::newRow("an umlaut is no lower-case letter") << "new" << "ÄBCDEFGHä1" << classes;
    QTest::newRow("accepted") << "new" << "Abcdefghi1" << "";
    // 7 characters, 11 UTF-16 units: long enough.
    QTest::newRow("length in UTF-16 units") << "new" << QString::fromUtf8("Aa1\U0001F600\U0001F600\U0001F600\U0001F600") << "";
  }
  void emailAndPasswordChecks() {
    QFETCH(QString, check);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Any check name other than "email" and "signin" ends up at validatePassword, so a misspelt
    // name in a row would test the wrong rule without an error.
    const QString result = check == "email"    ? tvn::account::signInEmailError(input)
                           : check == "signin" ? tvn::account::signInPasswordError(input)
                                               : tvn::account::validatePassword(input);
    QCOMPARE(result, expected);
  }

  // A text as the English interface shows it.
  static QString inEnglish(const std::function<QString()> &text) {
    // The language belongs to the whole process and a text is made in the language current at the
    // moment of the call. The caller therefore passes a function: a finished QString would already
    // be in German. German is set again afterwards because the rows around it expect it.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    const QString shown = text();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    return shown;
  }

  // The texts are produced here, while the table is built, and texts() only compares them. A row's
  // language therefore has to be right in this function, not in the test body.
  void texts_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    using namespace tvn::account;
    QTest::newRow("wrong credentials") << authMessage("Invalid login credentials") << "E-Mail oder Passwort ist nicht korrekt.";
    // The odd capitals show that the message is recognised whatever its case.
    QTest::newRow("unconfirmed") << authMessage("Email NOT confirmed") << "Bitte zuerst die E-Mail-Adresse bestätigen.";
    // A message that is not in the table is passed on word for word, so the user still learns the
    // reason, though not in translation.
    QTest::newRow("other auth message unchanged") << authMessage("Rate limit") << "Rate limit";
    QTest::newRow("owner de") << workspaceRoleLabel("owner") << "Inhaber";
    QTest::newRow("owner en") << inEnglish([] { return tvn::account::workspaceRoleLabel("owner"); }) << "Owner";
    QTest::newRow("technician en") << inEnglish([] { return tvn::account::workspaceRoleLabel("technician"); }) << "Technician";
    QTest::newRow("viewer de") << workspaceRoleLabel("viewer") << "Lesen";
    // Roles are matched with their exact case. "Owner" is not "owner", so it counts as unknown and
    // gets the text of the weakest role rather than that of the strongest.
    QTest::newRow("unknown role en") << inEnglish([] { return tvn::account::workspaceRoleLabel("Owner"); }) << "Read only";
    // The code is found inside a longer message, so text that the server puts in front of it does
    // no harm.
    QTest::newRow("admin limit") << clubMemberErrorMessage("ERROR: club_member_admin_limit")
                                 << "Für diesen Verein sind bereits zwei Verwaltungszugänge vergeben.";
    // The forbidden code comes first in the input, yet the answer is that of the account that was
    // not found. The order of the table decides, not the position in the message, so reordering
    // that table changes this result.
    QTest::newRow("first code in table order wins")
        << clubMemberErrorMessage("club_member_forbidden club_member_account_not_found")
        << "Für diese E-Mail besteht noch kein Tenvaro-Konto.";
    QTest::newRow("admin forbidden") << clubMemberErrorMessage("club_member_admin_forbidden")
                                     << "Nur der Vereinsinhaber darf Administratoren hinzufügen.";
    // An unknown code is appended to a general sentence, so the original text stays visible for a
    // support question.
    QTest::newRow("unknown code") << clubMemberErrorMessage("boom") << "Zugang konnte nicht hinzugefügt werden: boom";
    QTest::newRow("unknown code en") << inEnglish([] { return tvn::account::clubMemberErrorMessage("boom"); })
                                     << "Access could not be added: boom";
    QTest::newRow("password rule en") << inEnglish([] { return tvn::account::validatePassword("abcdefghij"); })
                                      << "Upper-case and lower-case letters and a number are required.";
    QTest::newRow("method de") << signInMethodText({"email", "google"}) << "E-Mail & Google";
    // The list names Google and Apple only, yet the text starts with e-mail: the password sign-in
    // is shown even when the given providers leave it out.
    QTest::newRow("method en") << inEnglish([] { return tvn::account::signInMethodText({"google", "apple"}); }) << "Email & Google & Apple";
  }
  void texts() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
  }

  // The rows fix which condition wins when several hold at once: whether there is a snapshot,
  // which state it has, whether a recovery is wanted and whether something is running.
  void pageViews_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("snapshot");  // 0 none, 1 signed in, 2 signed out, 3 unavailable
    QTest::addColumn<bool>("recovery");
    QTest::addColumn<QString>("view");
    // Without a snapshot a running load shows progress, even when a recovery is wanted, because it
    // is not yet known whether anybody is signed in.
    QTest::newRow("first load") << true << 0 << true << "progress";
    QTest::newRow("nothing loaded, not busy") << false << 0 << false << "signedOut";
    QTest::newRow("recovery, signed in") << true << 1 << true << "newPassword";
    // A new password can be set only for a signed-in account, so the recovery wish alone does not
    // open that view.
    QTest::newRow("recovery while signed out shows the form") << false << 2 << true << "signedOut";
    // Reloading does not fall back to the progress view; what is already known stays on the
    // screen.
    QTest::newRow("signed in, reloading") << true << 1 << false << "signedIn";
    QTest::newRow("unavailable") << false << 3 << true << "unavailable";
  }
  void pageViews() {
    QFETCH(bool, busy);
    QFETCH(int, snapshot);
    QFETCH(bool, recovery);
    QFETCH(QString, view);
    // The position in this array is the number in the snapshot column, so the two must be changed
    // together.
    const std::optional<TvnAccountSnapshot> snapshots[] = {std::nullopt, signedInSnapshot("A", "a@b.de"),
                                                           TvnAccountSnapshot::signedOut(), unavailableSnapshot("x")};
    QCOMPARE(tvn::account::accountPageView(busy, snapshots[snapshot], recovery), view);
  }

  // The which column is an index into the snapshots array of pillLooks(), so a new row needs its
  // snapshot at the same position there.
  void pillLooks_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("expected");  // label, compact, tooltip, tone, action word, collapses
    QTest::newRow("none yet") << 0 << QStringList{"Account wird geprüft", "Prüfen", "Account-Status wird geladen", "neutral", "Verwalten", "no"};
    // The name " Anna  " appears without its blanks, and an e-mail of one blank counts as none.
    // The tooltip therefore cannot name an address and offers to manage the account instead.
    QTest::newRow("signed in, name with blanks, no email")
        << 1 << QStringList{"Angemeldet: Anna", "Angemeldet", "Account verwalten", "positive", "Verwalten", "yes"};
    // A name made of blanks only is dropped from the label, while the trimmed address moves into
    // the tooltip.
    QTest::newRow("signed in, no name") << 2 << QStringList{"Angemeldet", "Angemeldet", "Angemeldet als a@b.de", "positive", "Verwalten", "yes"};
    // A stale account has a name and an address, but the pill reports the lost connection instead
    // and must not collapse, so that the coach notices it.
    QTest::newRow("stale") << 3 << QStringList{"Account offline", "Offline", "Angemeldet, Account-Daten momentan nicht erreichbar", "attention", "Verwalten", "no"};
    QTest::newRow("signed out") << 4 << QStringList{"Nicht angemeldet", "Anmelden", "Account öffnen und anmelden", "neutral", "Anmelden", "no"};
    QTest::newRow("unavailable with reason") << 5 << QStringList{"Account nicht verfügbar", "Account", "Grund", "attention", "Verwalten", "no"};
    QTest::newRow("unavailable without reason") << 6 << QStringList{"Account nicht verfügbar", "Account", "Account-Dienst nicht verfügbar", "attention", "Verwalten", "no"};
    // No account server on this computer is no fault to warn of.
    QTest::newRow("no account server") << 7 << QStringList{"Ohne Vereinskonto", "Account", "Vereinskonten sind auf diesem Computer nicht eingerichtet.", "neutral", "Verwalten", "no"};
  }
  void pillLooks() {
    QFETCH(int, which);
    QFETCH(QStringList, expected);
    const std::optional<TvnAccountSnapshot> snapshots[] = {
        std::nullopt,
        signedInSnapshot(" Anna  ", " "),
        signedInSnapshot("  ", " a@b.de "),
        signedInSnapshot("Anna", "a@b.de", true),
        TvnAccountSnapshot::signedOut(),
        unavailableSnapshot(QStringLiteral("Grund")),
        unavailableSnapshot(std::nullopt),
        unavailableSnapshot(QStringLiteral("kein Account-Backend konfiguriert"))};
    // Only snapshot 7 is read as a computer without a server. Its own message would be shown as
    // the reason otherwise; here it has to give way to the translated text and the neutral tone.
    const bool serverConfigured = which != 7;
    const auto look = tvn::account::pillLook(snapshots[which], serverConfigured);
    QCOMPARE((QStringList{look.label, look.compactLabel, look.tooltip, look.tone, look.actionWord,
                          look.mayCollapse ? "yes" : "no"}),
             expected);
    if (!serverConfigured) {
      // The coach reads it in the language of the program.
      TvnLocaleController::instance().setLanguage(TvnLanguage::English);
      // A look holds finished texts, so it must be asked for again after the language has changed;
      // the German one from above would not follow.
      const auto english = tvn::account::pillLook(snapshots[which], serverConfigured);
      TvnLocaleController::instance().setLanguage(TvnLanguage::German);
      QCOMPARE((QStringList{english.label, english.tooltip, english.actionWord}),
               (QStringList{"No club account", "Club accounts are not set up on this computer.", "Manage"}));
    }
  }

  // However many slashes the configured base ends with, the addresses built from it must come out
  // the same, so all rows share the expectations in the test body.
  void legalAddresses_data() {
    QTest::addColumn<QString>("base");
    QTest::newRow("bare") << "https://www.example.org";
    QTest::newRow("one slash") << "https://www.example.org/";
    QTest::newRow("several slashes") << "https://www.example.org///";
  }
  void legalAddresses() {
    QFETCH(QString, base);
    using namespace tvn::account;
    QCOMPARE(websiteUriFrom(base), QUrl("https://www.example.org/"));
    QCOMPARE(legalUriFrom(base, "datenschutz"), QUrl("https://www.example.org/datenschutz/"));
    // Slashes around the page name make no difference either: each address gets exactly one before
    // and one after the name.
    QCOMPARE(legalUriFrom(base, "/konto-loeschen/"), QUrl("https://www.example.org/konto-loeschen/"));
    QCOMPARE(accountRegistrationUriFrom(base).toString(), QStringLiteral("https://www.example.org/konto/?auth=register"));
  }

  void configuredBaseFeedsTheGetters() {
    // The getters take no argument and read the base from the preferences, so the test starts with
    // fresh ones and sets that single value.
    tvn::test::freshPreferences();
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kWebsiteBasePreference), "https://tenvaro.example/");
    QCOMPARE(tvnImprintUri(), QUrl("https://tenvaro.example/impressum/"));
    QCOMPARE(tvnAccountPortalUri(), QUrl("https://tenvaro.example/konto/"));
    QCOMPARE(tvnAccountRegistrationUri().query(), QStringLiteral("auth=register"));
  }
};

// ---------------------------------------------------------------------------

class AccountPillTest : public QObject {
  Q_OBJECT
  ScriptedService *m_service = nullptr;

 private slots:
  // Each test gets a service of its own, so its loads count from zero. setCurrent takes the
  // ownership; the plain pointer is fetched before the move and stays usable as long as this
  // service is the current one.
  void init() {
    tvn::test::failOnQmlWarnings();
    auto service = std::make_unique<ScriptedService>();
    m_service = service.get();
    TvnAccountService::setCurrent(std::move(service));
  }
  // The window of a test is gone when it returns, so the dialog host must not keep it for the next
  // one.
  void cleanup() { TvnDialogHost::instance().setWindow(nullptr, nullptr); }

  // Loads overlap; the one started last is shown, whatever order they end in.
  void theNewestLoadWins() {
    // The state is used directly here, without QML, because the order of the loads is decided in
    // it and not in the drawing.
    TvnAccountStatusPillState pill;
    pill.start();
    // A load can be answered only after it has started, hence the wait before each use of its
    // index.
    QTRY_COMPARE(m_service->loads.size(), 1);
    QCOMPARE(pill.label(), QStringLiteral("Account wird geprüft"));
    pill.reload();
    QTRY_COMPARE(m_service->loads.size(), 2);
    // The second load is answered first, so the first one ends late and with older news.
    m_service->answer(1, signedInSnapshot("Zweite", "z@b.de"));
    QTRY_COMPARE(pill.label(), QStringLiteral("Angemeldet: Zweite"));
    m_service->answer(0, signedInSnapshot("Erste", "e@b.de"));
    QTest::qWait(0);  // the first load's end is processed and dropped
    QCoreApplication::processEvents();
    // The label already had this value before the late answer. A waiting comparison would pass at
    // once and prove nothing, so the events are processed first and the label is then compared
    // once.
    QCOMPARE(pill.label(), QStringLiteral("Angemeldet: Zweite"));

    // A change of the account loads again; a failing load says why.
    emit m_service->changes();
    QTRY_COMPARE(m_service->loads.size(), 3);
    // The empty snapshot is not looked at: a failure text makes load() throw, and the pill has to
    // turn the exception into its unavailable look.
    m_service->answer(2, {}, QStringLiteral("kaputt"));
    QTRY_COMPARE(pill.label(), QStringLiteral("Account nicht verfügbar"));
    QCOMPARE(pill.tooltip(), QStringLiteral("Account-Status konnte nicht geladen werden: kaputt"));
  }

  // The status-bar pill collapses only while signed in and up to date.
  void pillCollapsesOnlyWhileAllIsWell() {
    tvn::test::QmlWindow w(600, 200);
    QVERIFY(w.load("TvnAccountStatusPill { compact: true; collapsible: true }"));
    auto *pill = w.find<QQuickItem>("account-pill");
    // Showing the pill is enough to start its first load; the test calls nothing for it.
    QTRY_COMPARE(m_service->loads.size(), 1);
    QCOMPARE(pill->property("label").toString(), QStringLiteral("Prüfen"));
    // The QML asks for a collapsible pill, but the property also depends on the state, and while
    // nothing is known the pill has to stay open.
    QVERIFY(!pill->property("collapsible").toBool());
    m_service->answer(0, signedInSnapshot("Anna", "a@b.de"));
    QTRY_VERIFY(pill->property("collapsible").toBool());
    QCOMPARE(pill->property("label").toString(), QStringLiteral("Angemeldet"));
    emit m_service->changes();
    QTRY_COMPARE(m_service->loads.size(), 2);
    // This is the same person as before, only stale. The pill must open again although the account
    // is still signed in.
    m_service->answer(1, signedInSnapshot("Anna", "a@b.de", true));
    QTRY_COMPARE(pill->property("label").toString(), QStringLiteral("Offline"));
    QVERIFY(!pill->property("collapsible").toBool());
  }

  // The card inside a sheet opens the page above that sheet; closing the page
  // shows the sheet again and reloads the card.
  void cardOpensThePageAboveTheSheetAndReloadsAfter() {
    tvn::test::QmlWindow w(1000, 760);
    QVERIFY(w.load("Item {}"));
    // The card opens its page through the dialog host, which needs a window and an engine before
    // the click.
    TvnDialogHost::instance().setWindow(&w.view(), w.view().engine());
    // A sheet like the control center, holding the card.
    QQmlComponent sheetType(w.view().engine());
    sheetType.setData("import QtQuick\nimport Tenvaro\nTvnDialogFrame { objectName: \"sheet\"; width: 600; height: 400\n"
                      "  TvnAccountStatusPill { objectName: \"card\"; width: 560; showAsCard: true } }",
                      QUrl("qrc:/tvn-test/Sheet.qml"));
    // The parent is passed as an initial property so that the sheet already has its place in the
    // window when it is completed. The caller owns the created object, which is why the test
    // deletes it at the end.
    QObject *sheet = sheetType.createWithInitialProperties({{"parent", QVariant::fromValue<QObject *>(w.root())}});
    QVERIFY(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QTRY_COMPARE(m_service->loads.size(), 1);
    m_service->answer(0, TvnAccountSnapshot::signedOut());
    QQuickItem *card = nullptr;
    // The assignment sits inside the condition so that every round of the wait looks for the item
    // anew and the last result remains in the variable.
    QTRY_VERIFY((card = shownItem(&w.view(), "account-card")));
    QTRY_COMPARE(textOf(shownItem(&w.view(), "account-card-action")), QStringLiteral("Anmelden"));

    clickItem(&w.view(), card);
    QObject *route = nullptr;
    QTRY_VERIFY((route = TvnDialogHost::instance().topDialog()));
    QCOMPARE(route->objectName(), QStringLiteral("account-settings-route"));
    QTRY_VERIFY(route->property("opened").toBool());
    // The page lies above the sheet: a click where the card is reaches the
    // page, not the card, so no second page opens.
    QVERIFY(shownItem(&w.view(), "account-settings-page"));
    const QPointF cardCentre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    // The click goes to a point in the window and not to the card as an item, so whatever lies on
    // top at that point receives it.
    QTest::mouseClick(&w.view(), Qt::LeftButton, Qt::NoModifier, cardCentre.toPoint());
    QCoreApplication::processEvents();
    // The host counts the page only. The sheet was opened by the test directly and is not among
    // its dialogs, so one is the right number while two are on the screen.
    QCOMPARE(TvnDialogHost::instance().openCount(), 1);

    // Counted while the page is open, so that loads started before the closing are not mistaken
    // for the reload of the card.
    const int before = int(m_service->loads.size());
    clickItem(&w.view(), shownItem(&w.view(), "account-close"));
    QTRY_VERIFY(!TvnDialogHost::instance().topDialog());
    QVERIFY(sheet->property("opened").toBool());
    // The card loads again once the page has closed (the page's own load came before).
    QTRY_VERIFY(m_service->loads.size() >= before + 1);
    // The number of loads does not tell who started them. The card's own generation does: 1 for
    // the load at the start and 2 for the one after the page has closed.
    QObject *cardState = card->parentItem()->findChild<QObject *>("account-pill-state");
    QVERIFY(cardState);
    QTRY_COMPARE(cardState->property("generation").toInt(), 2);
    // The sheet was made by the window's engine and lies in its scene, so it has to go before the
    // window does at the end of the test.
    delete sheet;
  }
};

// ---------------------------------------------------------------------------

// The account page on the local backend.
class AccountPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  // Borrowed from the current account service and set by openPage() alone. A test that installs
  // another service and calls openPageOnCurrentService() must not use it.
  TvnSupabaseAccountService *m_service = nullptr;
  // Every address the program wanted to open, in order, whether or not the opener reported
  // success.
  QList<QUrl> m_opened;
  // What the opener answers. It is read at the moment of the call, so a test can switch it in the
  // middle.
  bool m_openerWorks = true;

  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *shown(const char *name) { return shownItem(window(), QString::fromLatin1(name)); }
  // Waits until the control is both shown and enabled, since a button may appear before the page
  // allows it. The name is passed as the message, so a timeout tells which control was missing.
  void click(const char *name) {
    QQuickItem *item = nullptr;
    QTRY_VERIFY2((item = shown(name)), name);
    QTRY_VERIFY2(item->isEnabled(), name);
    clickItem(window(), item);
  }
  void type(const char *name, const QString &text) {
    QQuickItem *field = nullptr;
    QTRY_VERIFY2((field = shown(name)), name);
    // Select what is there, so the typed text replaces it.
    clickItem(window(), field);
    // Key events go to the item with the focus, so typing earlier could lose the first characters
    // or change another field.
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Delete);
    tvn::test::typeText(window(), text);
  }
  // Looked up on every call, because each test builds a new window and a kept pointer would
  // outlive its page.
  TvnAccountSettingsPageState *vm() { return m_window->find<TvnAccountSettingsPageState>("account-page-state"); }
  // Empty as long as there is no page, so it can be polled at any time.
  QString notice() { return vm() ? vm()->message() : QString(); }

  // A service on the given backend as the process's service, and the page.
  void openPage(const QUrl &backend, bool english = false, bool recovery = false) {
    // The memory store is new on every call, so no session of an earlier test is found in it and
    // the page starts signed out.
    auto service = makeService(backend, std::make_shared<MemoryStore>());
    m_service = service.get();
    TvnAccountService::setCurrent(std::move(service));
    openPageOnCurrentService(english, recovery);
  }
  void openPageOnCurrentService(bool english = false, bool recovery = false) {
    // The language is set before the page is loaded, so the first texts are already in it.
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    m_window = std::make_unique<tvn::test::QmlWindow>(1000, 900);
    // The flag becomes part of the QML source, so it has to be written as the word true or false.
    QVERIFY(m_window->load(QStringLiteral("TvnAccountSettingsPage { passwordRecovery: %1 }").arg(recovery ? "true" : "false")));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
    // Returns only after the first load has ended. Tests can therefore read the view at once, and
    // requests counted from here on belong to what they do themselves.
    QTRY_VERIFY(vm() && !vm()->busy() && vm()->hasSnapshot());
  }
  QObject *dialog(const char *name) {
    QObject *top = nullptr;
    // A failing QTRY_VERIFY leaves its function with a plain return, which is not allowed in one
    // that returns a pointer. The lambda gives it a function without a result to leave.
    [&] { QTRY_VERIFY((top = TvnDialogHost::instance().topDialog()) && top->property("opened").toBool()); }();
    // Another dialog on top gives null instead of that dialog, so the caller checks the result
    // before using it.
    return top && top->objectName() == QLatin1String(name) ? top : nullptr;
  }

 private slots:
  void init() {
    // A skip in init() also skips the test function, so without a backend these tests are reported
    // as skipped and not as failed.
    if (!haveBackend()) QSKIP("no local backend (run through ctest)");
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    // The website's pages are offered only with a website address.
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kWebsiteBasePreference), "https://tenvaro.example");
    tvn::account::forgetLastAccountSnapshot();
    m_opened.clear();
    m_openerWorks = true;
    // Addresses are collected instead of being handed to a browser. The lambda holds this object,
    // which is why cleanup() takes the opener away again.
    tvn::setUrlOpener([this](const QUrl &url) {
      m_opened << url;
      return m_openerWorks;
    });
  }
  void cleanup() {
    // A test that stopped early may leave a dialog open. It is closed and waited for while its
    // window and engine still exist.
    if (QObject *top = TvnDialogHost::instance().topDialog()) QMetaObject::invokeMethod(top, "close");
    QTRY_VERIFY(!TvnDialogHost::instance().topDialog());
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    // The page goes before the service it works with, and the dialog host has let go of the window
    // before that.
    m_window.reset();
    TvnAccountService::setCurrent(nullptr);
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    tvn::setUrlOpener(nullptr);
  }

  // The form refuses bad input without asking the backend, maps a wrong
  // password, and signs in: green notice, password emptied, signed-in view.
  void signInThroughTheForm() {
    OwnStandIn standIn;
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("form");
    backend.createUser(email, {{"display_name", "Frieda Form"}});
    openPage(backend.base());
    QCOMPARE(vm()->view(), QStringLiteral("signedOut"));
    // Taken after the page has loaded. If the log has the same size after the refused attempt, the
    // form asked the backend nothing.
    const int before = backend.logSize();
    type("account-email-field", "frieda.example.org");
    // Nine characters, one too few, while the address lacks its @. Both fields are wrong at once,
    // so both errors have to appear after one click.
    type("account-password-field", "123456789");
    click("account-sign-in");
    QTRY_COMPARE(textOf(shown("account-email-field-error")), QStringLiteral("Bitte eine gültige E-Mail eingeben."));
    QCOMPARE(textOf(shown("account-password-field-error")), QStringLiteral("Mindestens 10 Zeichen erforderlich."));
    QCOMPARE(backend.logSize(), before);

    // The blank in front stays in the field up to the successful sign-in below, which therefore
    // also shows that the address is trimmed before it is sent.
    type("account-email-field", QStringLiteral(" ") + email);
    // Long enough for the check in the form, so this attempt reaches the backend and the refusal
    // comes from there.
    type("account-password-field", "falsches-passwort");
    QTest::keyClick(window(), Qt::Key_Return);  // submitting the password field signs in
    QTRY_COMPARE(notice(), QStringLiteral("E-Mail oder Passwort ist nicht korrekt."));
    QVERIFY(vm()->messageIsError());
    QVERIFY(!shown("account-email-field-error"));
    QCOMPARE(vm()->passwordField(), QStringLiteral("falsches-passwort"));  // input kept

    type("account-password-field", kPassword);
    click("account-sign-in");
    QTRY_COMPARE(vm()->view(), QStringLiteral("signedIn"));
    QCOMPARE(notice(), QStringLiteral("Anmeldung erfolgreich."));
    QVERIFY(!vm()->messageIsError());
    QVERIFY(vm()->passwordField().isEmpty());
    QTRY_COMPARE(textOf(shown("account-name-value")), QStringLiteral("Frieda Form"));
    // The same button invites to create an account while nobody is signed in; with an account it
    // only opens the website.
    QCOMPARE(textOf(shown("account-website-button")), QStringLiteral("Tenvaro-Webseite öffnen"));
  }

  // "Forgot password?" with a bad email answers in the page's language; the
  // mail's link opens the new-password view on the open page; saving ends it.
  void passwordResetByMail() {
    // This test neither counts requests nor stops the server, so the shared backend will do; the
    // unique address keeps its data apart.
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("reset");
    backend.createUser(email);
    openPage(backend.base(), true);
    QCOMPARE(textOf(shown("account-website-button")), QStringLiteral("Create an account on the website"));
    type("account-email-field", "nobody-at-all");
    click("account-forgot-password");
    QTRY_COMPARE(notice(), QStringLiteral("Please enter a valid email address."));
    QVERIFY(vm()->messageIsError());

    type("account-email-field", email);
    click("account-forgot-password");
    QTRY_COMPARE(notice(), QStringLiteral("If an account exists, a reset email has been sent."));
    // The outbox is asked for this address only, and the address is new, so the one mail in it is
    // the answer to the click above.
    const QStringList mails = backend.outbox(email);
    QCOMPARE(mails.size(), 1);
    // The link of the mail is followed as a browser would do it, and the login link that comes out
    // is given to the running service while the page is open.
    QVERIFY(tvn::test::waitFor(m_service->handleLoginLink(browseToLoginLink(QUrl(mails.first())))));
    QTRY_COMPARE(vm()->view(), QStringLiteral("newPassword"));
    QVERIFY(!m_service->passwordRecoveryPending());  // the open page took the request

    type("account-new-password-field", "Neues-Kennwort-1");
    // Both passwords satisfy the rules and differ in the last digit only, so the comparison alone
    // can refuse them.
    type("account-repeat-password-field", "Neues-Kennwort-2");
    click("account-save-password");
    QTRY_COMPARE(textOf(shown("account-repeat-password-field-error")), QStringLiteral("The passwords do not match."));
    type("account-new-password-field", "kurz");
    click("account-save-password");
    QTRY_COMPARE(textOf(shown("account-new-password-field-error")), QStringLiteral("At least 10 characters are required."));
    // The repeat field still holds this text from before, so correcting the first field is enough
    // to make the two equal.
    type("account-new-password-field", "Neues-Kennwort-2");
    click("account-save-password");
    QTRY_COMPARE(notice(), QStringLiteral("The password was changed."));
    QVERIFY(vm()->newPasswordField().isEmpty() && vm()->repeatPasswordField().isEmpty());
    QVERIFY(!vm()->passwordRecoveryMode());
    QVERIFY(!m_service->passwordRecoveryPending());
    QTRY_COMPARE(vm()->view(), QStringLiteral("signedIn"));
  }

  // Clubs: create one through the dialog, give access per role, and every
  // refusal of the backend the dialog can reach in its German words.
  void clubsAndAccess() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString owner = uniqueEmail("owner"), admin = uniqueEmail("admin"), admin2 = uniqueEmail("admin2"),
                  admin3 = uniqueEmail("admin3"), coach = uniqueEmail("coach"), fresh = uniqueEmail("fresh");
    backend.createUser(owner, {{"display_name", "Olga"}});
    backend.createUser(admin, {{"display_name", "Ede"}});
    backend.createUser(admin2);
    backend.createUser(admin3);
    backend.createUser(coach, {{"display_name", "Carla"}});
    // The account exists, but its address is not confirmed, which the backend must answer
    // differently from an address it does not know.
    backend.createUser(fresh, {{"confirmed", false}});
    openPage(backend.base());
    // Signing in at the service instead of the form is quicker, and it shows that the open page
    // follows a change made elsewhere.
    tvn::test::waitFor(m_service->signIn(owner, kPassword));
    QTRY_COMPARE(vm()->view(), QStringLiteral("signedIn"));
    QTRY_COMPARE(textOf(shown("account-empty-state")), QStringLiteral("Noch kein Verein verbunden"));

    click("account-create-club");
    QObject *create = dialog("create-club-dialog");
    QVERIFY(create);
    // Typed without a click, so the name field must have the focus as soon as the dialog is open.
    // Without the blank the text has one character, which is too short.
    tvn::test::typeText(window(), " A");
    click("create-club-submit");
    QCoreApplication::processEvents();  // a closing dialog answers through the event queue
    QCOMPARE(TvnDialogHost::instance().topDialog(), create);  // one character: nothing happens
    // This adds to what the field holds, unlike type(), which replaces it. " A" and "B " make " AB
    // ", and the club is named "AB" once the blanks are cut.
    typeInto(window(), shown("club-name-field"), "B ");  // two characters, blanks around them
    click("create-club-submit");
    QTRY_COMPARE(notice(), QStringLiteral("Verein wurde angelegt."));
    QTRY_COMPARE(vm()->clubs()->rowCount(), 1);
    QCOMPARE(vm()->clubs()->data(vm()->clubs()->index(0), TvnAccountClubModel::NameRole).toString(), QStringLiteral("AB"));

    // The owner is offered four roles, "Admin" last; each answer of the backend has its text.
    const auto addAccess = [&](const QString &email, int roleIndex) {
      click("club-add-member");
      QObject *add = dialog("add-club-member-dialog");
      QVERIFY(add);
      auto *roles = shown("club-member-role-field");
      QCOMPARE(roles->property("count").toInt(), 4);
      // Nothing has been entered yet, and a request without an address must not be possible.
      QVERIFY(!shown("club-member-submit")->isEnabled());
      typeInto(window(), shown("club-member-email-field"), email);
      QTRY_VERIFY(shown("club-member-submit")->isEnabled());
      // Position 0 is selected from the start. For the others the list is opened and moved down
      // step by step: 3 means three times Down and then Return.
      if (roleIndex > 0) {
        click("club-member-role-field");
        for (int i = 0; i < roleIndex; ++i) QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Return);
      }
      click("club-member-submit");
      QTRY_VERIFY(!TvnDialogHost::instance().topDialog());
      // The dialog closes before the backend has answered. Without this wait the next call could
      // meet a busy page, and a notice could belong to the call before.
      QTRY_VERIFY(!vm()->busy());
    };
    addAccess(coach, 0);
    QTRY_COMPARE(notice(), QStringLiteral("Coach wurde hinzugefügt."));
    addAccess(admin, 3);
    QTRY_COMPARE(notice(), QStringLiteral("Admin wurde hinzugefügt."));
    // The second administrator is accepted and fills the limit of two. Its notice would read the
    // same as the one before, so only the third attempt is compared; the owner does not count
    // towards the limit.
    addAccess(admin2, 3);
    addAccess(admin3, 3);
    QTRY_COMPARE(notice(), QStringLiteral("Für diesen Verein sind bereits zwei Verwaltungszugänge vergeben."));
    // Another role than the first time, yet still refused: adding a member again is no way to
    // change the role.
    addAccess(coach, 1);
    QTRY_COMPARE(notice(), QStringLiteral("Diese Person gehört bereits zum Verein."));
    addAccess(uniqueEmail("nobody"), 2);
    QTRY_COMPARE(notice(), QStringLiteral("Für diese E-Mail besteht noch kein Tenvaro-Konto."));
    addAccess(fresh, 0);
    QTRY_COMPARE(notice(), QStringLiteral("Die Person muss ihre E-Mail-Adresse zuerst bestätigen."));
    QVERIFY(vm()->messageIsError());
    // The owner's own row says " (du)".
    QStringList names;
    // Each row of the list has an item of this name, so a search for a single one would not do.
    // The function calls itself for the children, which is why it is a std::function and not a
    // plain lambda.
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
      if (at->objectName() == QLatin1String("member-name") && at->isVisible()) names << at->property("text").toString();
      for (QQuickItem *child : at->childItems()) collect(child);
    };
    collect(window()->contentItem());
    QVERIFY2(names.contains(QStringLiteral("Olga (du)")), qPrintable(names.join(", ")));

    // An administrator is offered three roles; a trainer gets no button.
    click("account-sign-out");
    QTRY_COMPARE(notice(), QStringLiteral("Abgemeldet."));
    tvn::test::waitFor(m_service->signIn(admin, kPassword));
    QTRY_COMPARE(vm()->clubs()->rowCount(), 1);
    click("club-add-member");
    QVERIFY(dialog("add-club-member-dialog"));
    // Administrators can be added by the owner only, so that role is missing from the list instead
    // of being refused afterwards.
    QCOMPARE(shown("club-member-role-field")->property("count").toInt(), 3);
    click("club-member-cancel");
    QTRY_VERIFY(!TvnDialogHost::instance().topDialog());
    tvn::test::waitFor(m_service->signOut());
    tvn::test::waitFor(m_service->signIn(coach, kPassword));
    // The administrator's page also showed one club, so the count alone could still be the old
    // one. The name proves that the coach's data has arrived.
    QTRY_COMPARE(textOf(shown("account-name-value")), QStringLiteral("Carla"));
    QTRY_COMPARE(vm()->clubs()->rowCount(), 1);
    // The panel must be there first; otherwise the missing button could simply mean that the club
    // is not shown yet.
    QVERIFY(shown("club-panel"));
    QVERIFY(!shown("club-add-member"));
  }

  // The backend goes away: the page shows the stale copy, every data-changing
  // button is off but "Abmelden", which still signs out.
  void offlineStaysSignedInUntilSignOut() {
    // The test stops this server in the middle, which it must not do to the shared one.
    OwnStandIn standIn;
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("offline");
    backend.createUser(email);
    openPage(backend.base(), true);
    tvn::test::waitFor(m_service->signIn(email, kPassword));
    // The club is needed for the check below, because the button that adds a member appears only
    // with a club.
    tvn::test::waitFor(m_service->createClubWorkspace(QStringLiteral("Offline Club")));
    QTRY_COMPARE(vm()->clubs()->rowCount(), 1);
    QTRY_COMPARE(textOf(shown("account-status-chip-label")), QStringLiteral("Connected"));
    // Stopping alone changes nothing on the page; the refresh makes it notice that the backend is
    // gone.
    standIn.stop();
    click("account-refresh");
    QTRY_COMPARE(textOf(shown("account-status-chip-label")), QStringLiteral("Offline"));
    // Each button has to be visible and disabled. A hidden one would fail here, since the page
    // should keep its shape while offline.
    for (const char *name : {"account-link-google", "account-link-apple", "account-create-club", "club-add-member"})
      QVERIFY2(shown(name) && !shown(name)->isEnabled(), name);
    QVERIFY(shown("account-sign-out")->isEnabled());
    click("account-sign-out");
    QTRY_COMPARE(notice(), QStringLiteral("Signed out."));
    QCOMPARE(vm()->view(), QStringLiteral("signedOut"));
    // The session is gone on this computer too, although the server could not be told.
    QVERIFY(!m_service->client().currentSession());
  }

  // The sign-in methods follow the account: after linking Google through the
  // browser, after "Aktualisieren", and in the other language.
  void signInMethodFollowsTheAccount() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("method");
    backend.createUser(email);
    // The Google account has another address than the user, so the link cannot depend on equal
    // addresses.
    backend.setProviderAccount(QStringLiteral("google"), uniqueEmail("method.google"));
    openPage(backend.base());
    tvn::test::waitFor(m_service->signIn(email, kPassword));
    QTRY_COMPARE(vm()->view(), QStringLiteral("signedIn"));
    QTRY_COMPARE(textOf(shown("account-method-value")), QStringLiteral("E-Mail"));

    click("account-link-google");
    QTRY_COMPARE(m_opened.size(), 1);
    // The browser comes back through the login link, as a second start hands it over.
    QVERIFY(tvn::test::waitFor(m_service->handleLoginLink(browseToLoginLink(m_opened.last()))));
    // Once linked, the offer disappears, and the list of methods grows without a refresh by the
    // user.
    QTRY_VERIFY(!shown("account-link-google"));
    QTRY_COMPARE(textOf(shown("account-method-value")), QStringLiteral("E-Mail & Google"));
    // Loading again asks the backend, so the method must be stored there and not only be
    // remembered by the page.
    click("account-refresh");
    QTRY_VERIFY(!vm()->busy());
    QCOMPARE(textOf(shown("account-method-value")), QStringLiteral("E-Mail & Google"));
    // The page stays open during the change, so its texts have to be made again in the new
    // language.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QTRY_COMPARE(textOf(shown("account-method-value")), QStringLiteral("Email & Google"));
  }

  // With an account server that cannot be reached the page says why and
  // offers to check again, and says when it checked; pages it cannot open
  // give a short message.
  void unavailableService() {
    // An account server this computer cannot use: checking again asks anew (and is refused at once).
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kBackendUrlPreference), "http://192.0.2.1");
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kBackendKeyPreference), "key");
    // This service stands for one that failed with a reason, so the page has to show that reason
    // word for word.
    TvnAccountService::setCurrent(std::make_unique<TvnUnavailableAccountService>(QStringLiteral("Kein Netz.")));
    openPageOnCurrentService();
    QCOMPARE(vm()->view(), QStringLiteral("unavailable"));
    QCOMPARE(textOf(shown("account-unavailable-message")), QStringLiteral("Kein Netz."));
    QVERIFY(!shown("account-sign-in"));
    // Nothing has been checked again yet. The notice tested below must therefore come from the
    // retry.
    QVERIFY(!shown("account-notice"));
    click("account-retry");
    QTRY_VERIFY(!vm()->busy());
    QCOMPARE(vm()->view(), QStringLiteral("unavailable"));
    // The time of day follows this beginning, so only the fixed part can be compared.
    QTRY_VERIFY(textOf(shown("account-notice")).startsWith(QStringLiteral("Erneut geprüft um ")));
    QVERIFY(!vm()->messageIsError());

    click("account-imprint");
    // value() gives an empty address when the list is too short, so a link that opened nothing
    // fails the comparison instead of reading past the end.
    QCOMPARE(m_opened.value(0), QUrl("https://tenvaro.example/impressum/"));
    click("account-website-button");
    QCOMPARE(m_opened.value(1), QUrl("https://tenvaro.example/konto/?auth=register"));
    QVERIFY(!shown("tvn-snack-bar"));
    // No account, nothing to delete.
    QVERIFY(!shown("account-deletion"));
    // From here on the opener reports failure, and the same kind of click must lead to the short
    // message that was absent before.
    m_openerWorks = false;
    click("account-privacy");
    QTRY_COMPARE(textOf(shown("tvn-snack-bar-text")), QStringLiteral("Webseite konnte nicht geöffnet werden."));
    QCOMPARE(shown("tvn-snack-bar")->property("duration").toInt(), 4000);
  }

  // A computer without an account server (as shipped): the page says club
  // accounts are not set up here and that all else works; it offers nothing
  // that needs a server or a website address, in either language.
  void withoutAnAccountServer_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("de") << false;
    QTest::newRow("en") << true;
  }
  void withoutAnAccountServer() {
    QFETCH(bool, english);
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kWebsiteBasePreference), "");
    TvnAccountService::setCurrent(TvnUnavailableAccountService::notConfigured());
    openPageOnCurrentService(english);
    QTRY_VERIFY(shown("account-not-configured-message"));
    // The expectation is looked up in the current language with the German text as the key, so one
    // comparison serves both rows.
    QCOMPARE(textOf(shown("account-not-configured-message")),
             QCoreApplication::translate("TvnAccountSettingsPage", "Vereinskonten sind auf diesem Computer nicht eingerichtet."));
    QVERIFY(shown("account-not-configured-hint"));
    // Looked at only after the message has appeared, so the page is complete and a missing item is
    // really not offered.
    for (const char *name : {"account-unavailable-message", "account-retry", "account-refresh", "account-sign-in",
                             "account-website-button", "account-legal-links", "account-privacy", "account-deletion"})
      QVERIFY2(!shown(name), name);
  }
};

// The test classes are known in this source file alone, so a runner gets them as plain QObjects.
// They have no parent, and the caller owns what it receives.
QObject *makeAccountRulesTest() { return new AccountRulesTest; }
QObject *makeAccountPillTest() { return new AccountPillTest; }
QObject *makeAccountPageTest() { return new AccountPageTest; }

#include "tst_account_screens.moc"
