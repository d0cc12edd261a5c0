// The account service: its records and row rules, the unavailable service,
// and the real backend client against the local backend (PostgreSQL with the
// auth stand-in, and the wire stand-in in front), which CTest starts as a
// fixture. Cases that stop the backend start a stand-in of their own.

#include "local_backend.h"
#include "account_records.h"
#include "account_service.h"
#include "backend_client.h"
#include "session_store.h"
#include "account_config.h"
#include "tvn_async.h"
#include "tvn_files.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"
#include "tvn_url_opener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>
#include <qcoro/qcorosignal.h>
#include <csignal>
#include <sys/stat.h>

using namespace tvn::test::account;
using tvn::Json;

namespace {

QString errorText(const std::function<void()> &fn) {
  try {
    fn();
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no error>");
}

}  // namespace

class AccountRecordsTest : public QObject {
  Q_OBJECT
 private slots:
  void readText_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed") << R"({"v":"  Anna  "})" << "Anna";
    QTest::newRow("blanks only") << R"({"v":"   "})" << "FB";
    QTest::newRow("absent") << R"({})" << "FB";
    QTest::newRow("null") << R"({"v":null})" << "FB";
    QTest::newRow("number") << R"({"v":12})" << "12";
  }
  void readText() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(tvn::account::readText(*tvn::parseJson(json), "v", QStringLiteral("FB")), expected);
  }

  void displayNameFromUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << R"({"id":"u"})" << "Tenvaro Account";
    QTest::newRow("email only") << R"({"id":"u","email":"a@b.de"})" << "a@b.de";
    QTest::newRow("display name") << R"({"email":"a@b.de","user_metadata":{"display_name":" Anna ","full_name":"X"}})"
                                  << "Anna";
    QTest::newRow("empty display name does not fall through")
        << R"({"email":"a@b.de","user_metadata":{"display_name":"","full_name":"X"}})" << "a@b.de";
    QTest::newRow("full name") << R"({"email":"a@b.de","user_metadata":{"full_name":"Xaver"}})" << "Xaver";
  }
  void displayNameFromUser() {
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(tvn::account::displayNameFromUser(TvnBackendUser::fromJson(*tvn::parseJson(user))), expected);
  }

  void rowsToRecords() {
    const auto member = [](const char *json) { return tvn::account::workspaceMemberFromMap(*tvn::parseJson(QString::fromUtf8(json))); };
    QCOMPARE(member(R"({"user_id":"1","email":"bert.m@x.de"})").displayName, QStringLiteral("bert.m"));
    QCOMPARE(member(R"({"user_id":"1"})").displayName, QStringLiteral("Tenvaro Zugang"));
    QCOMPARE(member(R"({"user_id":"1"})").role, QStringLiteral("viewer"));
    const auto workspace = [](const char *json) { return tvn::account::workspaceFromMap(*tvn::parseJson(QString::fromUtf8(json))); };
    const TvnWorkspace bare = workspace(R"({"workspace_id":"w","kind":"club"})");
    QCOMPARE(bare.name(), QStringLiteral("Tenvaro Konto"));
    QCOMPARE(bare.role(), QStringLiteral("viewer"));
    QCOMPARE(bare.kind(), TvnWorkspaceKind::club);
    QCOMPARE(workspace(R"({"kind":"Club"})").kind(), TvnWorkspaceKind::personal);
  }

  void memberOrder() {
    QList<TvnWorkspaceMember> members = {{"1", "Zoe", "", "viewer"},  {"2", "Olga", "", "owner"},
                                         {"3", "bert", "", "trainer"}, {"4", "Carl", "", "coach"},
                                         {"5", "Anna", "", "trainer"}, {"6", "Ede", "", "admin"}};
    std::stable_sort(members.begin(), members.end(),
                     [](const auto &a, const auto &b) { return tvn::account::compareWorkspaceMembers(a, b) < 0; });
    QStringList names;
    for (const auto &m : members) names << m.displayName;
    QCOMPARE(names, (QStringList{"Olga", "Ede", "Anna", "bert", "Zoe", "Carl"}));
  }

  void roleLabels_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("label");
    QTest::newRow("admin") << "admin" << "Admin";
    QTest::newRow("technician") << "technician" << "Techniker";
    QTest::newRow("viewer") << "viewer" << "Lesezugang";
    QTest::newRow("trainer") << "trainer" << "Coach";
    QTest::newRow("anything else") << "Admin" << "Coach";
  }
  void roleLabels() {
    QFETCH(QString, role);
    QFETCH(QString, label);
    QCOMPARE(tvn::account::memberRoleLabel(role), label);
  }
};

class UnavailableServiceTest : public QObject {
  Q_OBJECT
 private slots:
  void beforeInitialisationTheServiceSaysSo() {
    TvnAccountService::setCurrent(nullptr);
    const TvnAccountSnapshot snapshot = tvn::test::waitFor(TvnAccountService::current()->load());
    QCOMPARE(snapshot.state, TvnAccountState::unavailable);
    QCOMPARE(snapshot.message, std::optional<QString>(QStringLiteral("Account-Dienst wurde noch nicht initialisiert.")));
    QVERIFY(!snapshot.userId && snapshot.workspaces.isEmpty() && !snapshot.isStale);
  }

  // Every action fails at once with the reason, before a task exists.
  void actionsFailAtOnceWithTheReason() {
    TvnUnavailableAccountService service(QStringLiteral("Grund"));
    QSignalSpy changes(&service, &TvnAccountService::changes);
    const std::vector<std::function<void()>> actions = {
        [&] { service.signIn("a@b.de", "x"); },        [&] { service.signInWithGoogle(); },
        [&] { service.signInWithApple(); },            [&] { service.linkGoogleIdentity(); },
        [&] { service.linkAppleIdentity(); },          [&] { service.requestPasswordReset("a@b.de"); },
        [&] { service.updatePassword("x"); },          [&] { service.signOut(); },
        [&] { service.createClubWorkspace("Club"); }, [&] { service.addClubMember("a@b.de", "trainer", "w"); }};
    for (const auto &action : actions) {
      bool stateError = false;
      try {
        action();
      } catch (const TvnAccountStateError &e) {
        stateError = QString::fromUtf8(e.what()) == QStringLiteral("Grund");
      }
      QVERIFY(stateError);
    }
    QVERIFY(!service.passwordRecoveryPending());
    QVERIFY(!service.consumePasswordRecoveryRequest());
    QCOMPARE(changes.count(), 0);
  }

  void unconfiguredBackendLeavesTheUnavailableService() {
    tvn::test::freshPreferences();
    tvn::test::waitFor(initializeTvnAccountService());
    QVERIFY(!TvnAccountService::current()->isAvailable());
    QCOMPARE(TvnAccountService::current()->message(),
             QStringLiteral("Account-Dienst konnte nicht initialisiert werden: kein Account-Backend konfiguriert"));
    // Nothing to try again: the page says accounts are not set up here.
    QVERIFY(!TvnAccountService::current()->isConfigured());
  }

  // Passwords and tokens go in the clear only to this machine: a plain http://
  // backend elsewhere leaves the service unavailable, naming the address.
  void clearTextBackendOnlyOnThisMachine_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refusal");  // "" = accepted
    const QString refused = QStringLiteral("unverschlüsselte Backend-Adresse abgelehnt, https:// erforderlich: ");
    QTest::newRow("LAN address") << "http://192.168.1.20:54321" << refused + "http://192.168.1.20:54321";
    QTest::newRow("host name") << "http://backend.example.org/" << refused + "http://backend.example.org/";
    QTest::newRow("a name that begins like loopback") << "http://127.0.0.1.example.org" << refused + "http://127.0.0.1.example.org";
    QTest::newRow("credentials are not repeated") << "http://coach:geheim@10.0.0.1" << refused + "http://10.0.0.1";
    QTest::newRow("loopback") << "http://127.0.0.1:54321" << "";
    QTest::newRow("other loopback address") << "http://127.0.0.2:1" << "";
    QTest::newRow("localhost") << "http://localhost:54321" << "";
    QTest::newRow("IPv6 loopback") << "http://[::1]:54321" << "";
    QTest::newRow("https elsewhere") << "https://backend.example.org" << "";
  }
  void clearTextBackendOnlyOnThisMachine() {
    QFETCH(QString, address);
    QFETCH(QString, refusal);
    auto factory = [address]() -> QCoro::Task<std::unique_ptr<TvnAccountService>> {
      auto client = std::make_unique<TvnBackendClient>(TvnBackendConfig{QUrl(address), backendKey()},
                                                       std::make_shared<MemoryStore>());
      auto initializing = client->initialize();
      co_await initializing;
      co_return std::make_unique<TvnSupabaseAccountService>(client.release());
    };
    tvn::test::waitFor(initializeTvnAccountService(factory));
    auto *service = TvnAccountService::current();
    if (refusal.isEmpty()) {
      QVERIFY2(service->isAvailable(), qPrintable(service->message()));
    } else {
      QVERIFY(!service->isAvailable());
      QCOMPARE(service->message(), QStringLiteral("Account-Dienst konnte nicht initialisiert werden: ") + refusal);
    }
    TvnAccountService::setCurrent(nullptr);
  }
};

class BackendClientTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    if (!haveBackend()) QSKIP("no local backend (run through ctest)");
    tvn::test::freshPreferences();
    tvn::account::forgetLastAccountSnapshot();
    tvn::setUrlOpener([this](const QUrl &url) {
      opened.append(url);
      return openerWorks;
    });
    openerWorks = true;
    opened.clear();
  }
  void cleanup() { tvn::setUrlOpener(nullptr); }

  void signInTrimsTheEmailAndReportsWrongPasswords() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("anna");
    backend.createUser(email);
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    QSignalSpy changes(service.get(), &TvnAccountService::changes);
    const QString wrong = errorText([&] { tvn::test::waitFor(service->signIn(email, "falsch")); });
    QCOMPARE(wrong, QStringLiteral("Invalid login credentials"));
    QVERIFY(!service->client().currentSession());
    const auto result = tvn::test::waitFor(service->signIn(QStringLiteral("  ") + email + QStringLiteral(" \t"), kPassword));
    QCOMPARE(result.message, QStringLiteral("Anmeldung erfolgreich."));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(service->client().currentSession()->user.email, std::optional<QString>(email));
  }

  // Clubs with their members, in order, and the user among them; two loads
  // at once share one sequence of three requests.
  void snapshotWithClubsAndMembers() {
    OwnStandIn standIn;  // a request log of its own
    const Backend backend(standIn.url());
    const QString owner = uniqueEmail("olga"), bert = uniqueEmail("bert"), anna = uniqueEmail("anna"),
                  zoe = uniqueEmail("zoe");
    backend.createUser(owner, {{"display_name", "Olga"}});
    backend.createUser(bert, {{"display_name", "bert"}});
    backend.createUser(anna, {{"display_name", "Anna"}});
    backend.createUser(zoe, {{"display_name", "Zoe"}});
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    tvn::test::waitFor(service->signIn(owner, kPassword));
    QCOMPARE(tvn::test::waitFor(service->createClubWorkspace(QStringLiteral("  Cheer Stars  "))).message,
             QStringLiteral("Verein wurde angelegt."));
    TvnAccountSnapshot snapshot = tvn::test::waitFor(service->load());
    const auto club = std::find_if(snapshot.workspaces.begin(), snapshot.workspaces.end(),
                                   [](const TvnWorkspace &w) { return w.kind() == TvnWorkspaceKind::club; });
    QVERIFY(club != snapshot.workspaces.end());
    QCOMPARE(club->name(), QStringLiteral("Cheer Stars"));
    const QString clubId = club->id();
    tvn::test::waitFor(service->addClubMember(zoe, "viewer", clubId));
    tvn::test::waitFor(service->addClubMember(bert, "trainer", clubId));
    tvn::test::waitFor(service->addClubMember(anna, "trainer", clubId));

    const int before = backend.logSize();
    auto first = service->load();
    auto second = service->load();
    const TvnAccountSnapshot a = tvn::test::waitFor(std::move(first));
    const TvnAccountSnapshot b = tvn::test::waitFor(std::move(second));
    QCOMPARE(backend.logSince(before), (QStringList{"GET /rest/v1/profiles", "GET /rest/v1/account_workspace_overview",
                                                    "POST /rest/v1/rpc/account_club_member_overview"}));
    QCOMPARE(a.userId, b.userId);
    QCOMPARE(a.state, TvnAccountState::signedIn);
    QCOMPARE(a.displayName, std::optional<QString>(QStringLiteral("Olga")));
    QVERIFY(a.identityProviders.contains(QStringLiteral("email")));
    // kind ascending: the club before the personal workspace.
    QCOMPARE(a.workspaces.size(), 2);
    QCOMPARE(a.workspaces[0].kind(), TvnWorkspaceKind::club);
    QStringList order;
    for (const auto &m : a.workspaces[0].members()) order << m.displayName + QLatin1Char('/') + m.role;
    QCOMPARE(order, (QStringList{"Olga/owner", "Anna/trainer", "bert/trainer", "Zoe/viewer"}));
    QVERIFY(a.workspaces[1].members().isEmpty());
  }

  void clubActionsNotifyOnceAndCarryTheBackendsCodes() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString owner = uniqueEmail("owner"), coach = uniqueEmail("coach"), unconfirmed = uniqueEmail("new");
    backend.createUser(owner);
    backend.createUser(coach);
    backend.createUser(unconfirmed, {{"confirmed", false}});
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    tvn::test::waitFor(service->signIn(owner, kPassword));
    QSignalSpy changes(service.get(), &TvnAccountService::changes);
    tvn::test::waitFor(service->createClubWorkspace(QStringLiteral("Club")));
    QCOMPARE(changes.count(), 1);
    const auto snapshot = tvn::test::waitFor(service->load());
    const QString clubId = snapshot.workspaces[0].id();
    QCOMPARE(tvn::test::waitFor(service->addClubMember(QStringLiteral(" ") + coach, "trainer", clubId)).message,
             QStringLiteral("Coach wurde hinzugefügt."));
    QCOMPARE(changes.count(), 2);
    const auto failure = [&](const QString &email, const QString &role) {
      return errorText([&] { tvn::test::waitFor(service->addClubMember(email, role, clubId)); });
    };
    QCOMPARE(failure(coach, "viewer"), QStringLiteral("club_member_already_member"));
    QCOMPARE(failure(uniqueEmail("nobody"), "viewer"), QStringLiteral("club_member_account_not_found"));
    QCOMPARE(failure(unconfirmed, "viewer"), QStringLiteral("club_member_email_not_confirmed"));
    QCOMPARE(changes.count(), 2);  // failures change nothing
  }

  void loadWithoutProfileSignsOut() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("ghost");
    backend.createUser(email, {{"profile", false}});
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    tvn::test::waitFor(service->signIn(email, kPassword));
    const auto snapshot = tvn::test::waitFor(service->load());
    QCOMPARE(snapshot.state, TvnAccountState::signedOut);
    QVERIFY(!service->client().currentSession());
  }

  // A load still running when another account signs in keeps its own session
  // and never signs the new account out.
  void aLoadFromBeforeASignInKeepsItsSession() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString first = uniqueEmail("first"), second = uniqueEmail("second");
    backend.createUser(first, {{"display_name", "Erste"}});
    backend.createUser(second);
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    tvn::test::waitFor(service->signIn(first, kPassword));
    auto loading = service->load();
    const auto signedIn = tvn::test::waitFor(service->signIn(second, kPassword));
    Q_UNUSED(signedIn);
    const auto snapshot = tvn::test::waitFor(std::move(loading));
    QCOMPARE(snapshot.displayName, std::optional<QString>(QStringLiteral("Erste")));
    QVERIFY(service->client().currentSession());
    QCOMPARE(service->client().currentSession()->user.email, std::optional<QString>(second));
    QCOMPARE(tvn::test::waitFor(service->load()).email, std::optional<QString>(second));
  }

  // The backend stops after a full load: the same user's data comes back stale,
  // and a restart with the stored session still starts signed in.
  void stoppedBackendGivesTheStaleCopy() {
    OwnStandIn standIn;
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("stale");
    backend.createUser(email, {{"display_name", "Stefan"}});
    auto store = std::make_shared<MemoryStore>();
    auto service = makeService(backend.base(), store);
    tvn::test::waitFor(service->signIn(email, kPassword));
    const auto fresh = tvn::test::waitFor(service->load());
    QVERIFY(!fresh.isStale);
    standIn.stop();
    const auto stale = tvn::test::waitFor(service->load());
    QCOMPARE(stale.state, TvnAccountState::signedIn);
    QVERIFY(stale.isStale);
    QCOMPARE(stale.message, std::optional<QString>(QStringLiteral("Account-Daten sind momentan nicht erreichbar.")));
    QCOMPARE(stale.displayName, std::optional<QString>(QStringLiteral("Stefan")));
    QCOMPARE(stale.workspaces.size(), fresh.workspaces.size());

    // A restart without the remembered snapshot: signed in, stale, reduced to the session.
    tvn::account::forgetLastAccountSnapshot();
    auto restarted = makeService(backend.base(), store);
    const auto reduced = tvn::test::waitFor(restarted->load());
    QCOMPARE(reduced.state, TvnAccountState::signedIn);
    QVERIFY(reduced.isStale && reduced.workspaces.isEmpty());
    QCOMPARE(reduced.email, std::optional<QString>(email));

    standIn.start();
    auto again = makeService(backend.base(), store);
    const auto back = tvn::test::waitFor(again->load());
    QVERIFY(!back.isStale);
    QCOMPARE(back.displayName, std::optional<QString>(QStringLiteral("Stefan")));
  }

  // Signing out with the backend stopped still ends the session here.
  void signOutOfflineEndsTheSession() {
    OwnStandIn standIn;
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("offline");
    backend.createUser(email);
    auto store = std::make_shared<MemoryStore>();
    auto service = makeService(backend.base(), store);
    tvn::test::waitFor(service->signIn(email, kPassword));
    tvn::test::waitFor(service->load());
    QVERIFY(store->bytes);
    standIn.stop();
    QSignalSpy changes(service.get(), &TvnAccountService::changes);
    tvn::test::waitFor(service->signOut());
    QVERIFY(!service->client().currentSession());
    QVERIFY(!store->bytes);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(tvn::test::waitFor(service->load()).state, TvnAccountState::signedOut);
  }

  void passwordResetByMailLink() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("reset");
    backend.createUser(email);
    auto store = std::make_shared<MemoryStore>();
    auto service = makeService(backend.base(), store);
    const QString unknown = tvn::test::waitFor(service->requestPasswordReset(uniqueEmail("nobody"))).message;
    const QString known = tvn::test::waitFor(service->requestPasswordReset(QStringLiteral(" ") + email)).message;
    QCOMPARE(known, QStringLiteral("Falls ein Account besteht, wurde eine Rücksetzmail versendet."));
    QCOMPARE(unknown, known);
    const QStringList mails = backend.outbox(email);
    QCOMPARE(mails.size(), 1);

    // The link is followed after a restart: the verifier was kept with the session.
    auto restarted = makeService(backend.base(), store);
    QSignalSpy recoveries(restarted.get(), &TvnAccountService::passwordRecoveryRequests);
    const QUrl link = browseToLoginLink(QUrl(mails.first()));
    QCOMPARE(link.scheme(), QStringLiteral("tenvaro"));
    QVERIFY(tvn::test::waitFor(restarted->handleLoginLink(link)));
    QCOMPARE(recoveries.count(), 1);
    QVERIFY(!tvn::test::waitFor(restarted->handleLoginLink(link)));  // used once
    QVERIFY(restarted->consumePasswordRecoveryRequest());
    QVERIFY(!restarted->consumePasswordRecoveryRequest());
    const QString newPassword = QStringLiteral("Neues-Kennwort-456");
    QCOMPARE(tvn::test::waitFor(restarted->updatePassword(newPassword)).message, QStringLiteral("Das Passwort wurde geändert."));
    QVERIFY(!restarted->passwordRecoveryPending());
    tvn::test::waitFor(restarted->signOut());
    QVERIFY(!errorText([&] { tvn::test::waitFor(restarted->signIn(email, kPassword)); }).startsWith("<no error>"));
    tvn::test::waitFor(restarted->signIn(email, newPassword));
    QVERIFY(restarted->client().currentSession());
  }

  // Browser sign-in and linking through the local provider; links that answer
  // no pending flow, carry an unknown code or meet another verifier change nothing.
  void browserFlowsAndLoginLinks() {
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString google = uniqueEmail("google");
    backend.setProviderAccount(QStringLiteral("google"), google);
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    QVERIFY(!tvn::test::waitFor(service->handleLoginLink(QUrl("tenvaro://login-callback/?code=abc"))));  // no flow

    QCOMPARE(tvn::test::waitFor(service->signInWithGoogle()).message, QStringLiteral("Google-Anmeldung wurde im Browser geöffnet."));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QUrlQuery(opened[0]).queryItemValue("redirect_to", QUrl::FullyDecoded), QStringLiteral("tenvaro://login-callback/"));
    const QUrl firstLink = browseToLoginLink(opened[0]);
    // A second flow replaces the first one's verifier: the first code no longer fits.
    tvn::test::waitFor(service->signInWithApple());
    QCOMPARE(QUrlQuery(opened[1]).queryItemValue("scopes", QUrl::FullyDecoded), QStringLiteral("name email"));
    QVERIFY(!tvn::test::waitFor(service->handleLoginLink(firstLink)));
    QVERIFY(!tvn::test::waitFor(service->handleLoginLink(QUrl("https://login-callback/?code=x"))));
    QVERIFY(!tvn::test::waitFor(service->handleLoginLink(QUrl("tenvaro://login-callback/?code=unknown"))));
    QVERIFY(!service->client().currentSession());

    tvn::test::waitFor(service->signInWithGoogle());
    QSignalSpy changes(service.get(), &TvnAccountService::changes);
    QVERIFY(tvn::test::waitFor(service->handleLoginLink(browseToLoginLink(opened.last()))));
    QCOMPARE(changes.count(), 1);
    auto snapshot = tvn::test::waitFor(service->load());
    QCOMPARE(snapshot.email, std::optional<QString>(google));
    QVERIFY(snapshot.identityProviders.contains(QStringLiteral("google")));

    // Linking Apple to the account signed in with Google.
    backend.setProviderAccount(QStringLiteral("apple"), uniqueEmail("apple"));
    QCOMPARE(tvn::test::waitFor(service->linkAppleIdentity()).message, QStringLiteral("Apple-Verknüpfung wurde im Browser geöffnet."));
    QVERIFY(tvn::test::waitFor(service->handleLoginLink(browseToLoginLink(opened.last()))));
    snapshot = tvn::test::waitFor(service->load());
    QCOMPARE(snapshot.email, std::optional<QString>(google));
    QVERIFY(snapshot.identityProviders.contains(QStringLiteral("apple")));

    openerWorks = false;
    QCOMPARE(errorText([&] { tvn::test::waitFor(service->signInWithGoogle()); }),
             QStringLiteral("Google-Anmeldung konnte nicht geöffnet werden."));
  }

  // A refresh the backend refuses for a reason other than the token ends
  // nothing: the session stays, here and in the store, and the next use
  // refreshes again. Only a refresh token the backend no longer accepts ends it.
  void refreshRefusalsEndTheSessionOnlyForABadToken_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");  // empty: a revoked token, for real
    QTest::addColumn<bool>("ends");
    QTest::newRow("rate limited") << 429
                                  << QByteArray(R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})")
                                  << false;
    QTest::newRow("backend failing") << 503 << QByteArray(R"({"message":"upstream unavailable"})") << false;
    QTest::newRow("other bad request") << 400 << QByteArray(R"({"code":400,"error_code":"validation_failed","msg":"x"})")
                                       << false;
    QTest::newRow("invalid grant") << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})")
                                   << true;
    QTest::newRow("revoked at the backend") << 0 << QByteArray() << true;
  }
  void refreshRefusalsEndTheSessionOnlyForABadToken() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ends);
    OwnStandIn standIn;  // its token lifetime, refusals and request log are its own
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("refusal");
    backend.createUser(email);
    request("POST", backend.at("/test/token_seconds"), {{"seconds", 30}});
    auto store = std::make_shared<MemoryStore>();
    auto service = makeService(backend.base(), store);
    tvn::test::waitFor(service->signIn(email, kPassword));  // a token 30 s from its end
    if (body.isEmpty()) {
      // Signing out elsewhere revokes every refresh token of the account.
      auto elsewhere = makeService(backend.base(), std::make_shared<MemoryStore>());
      tvn::test::waitFor(elsewhere->signIn(email, kPassword));
      tvn::test::waitFor(elsewhere->signOut());
    } else {
      request("POST", backend.at("/test/refuse"),
              {{"path", "/auth/v1/token"}, {"status", status}, {"body", *tvn::parseJson(QByteArrayView(body))}});
    }
    request("POST", backend.at("/test/token_seconds"), {{"seconds", 3600}});
    QSignalSpy changes(service.get(), &TvnAccountService::changes);
    const auto first = tvn::test::waitFor(service->load());
    QVERIFY(first.isStale);  // the refresh failed either way
    QCOMPARE(bool(service->client().currentSession()), !ends);
    QCOMPARE(bool(store->bytes), !ends);
    QCOMPARE(changes.count(), ends ? 1 : 0);
    const int before = backend.logSize();
    const auto next = tvn::test::waitFor(service->load());
    if (ends) {
      QCOMPARE(next.state, TvnAccountState::signedOut);
      return;
    }
    QCOMPARE(backend.logSince(before).count(QStringLiteral("POST /auth/v1/token")), 1);
    QVERIFY(!next.isStale);
    QCOMPARE(next.email, std::optional<QString>(email));
    QVERIFY(store->bytes && store->bytes->contains(service->client().currentSession()->refreshToken.toUtf8()));
  }

  // Tokens near their end are refreshed once, also when two requests need them at once.
  void expiringTokensAreRefreshed() {
    OwnStandIn standIn;  // its token lifetime and request log are its own
    const Backend backend(standIn.url());
    const QString email = uniqueEmail("refresh");
    backend.createUser(email);
    request("POST", backend.at("/test/token_seconds"), {{"seconds", 30}});
    auto service = makeService(backend.base(), std::make_shared<MemoryStore>());
    tvn::test::waitFor(service->signIn(email, kPassword));  // a token 30 s from its end
    request("POST", backend.at("/test/token_seconds"), {{"seconds", 3600}});
    const QString oldToken = service->client().currentSession()->accessToken;
    const int before = backend.logSize();
    auto one = service->createClubWorkspace("Eins");
    auto two = service->createClubWorkspace("Zwei");
    tvn::test::waitFor(std::move(one));
    tvn::test::waitFor(std::move(two));
    QCOMPARE(backend.logSince(before).count(QStringLiteral("POST /auth/v1/token")), 1);
    QVERIFY(service->client().currentSession()->accessToken != oldToken);
  }

 private:
  QList<QUrl> opened;
  bool openerWorks = true;
};

// Where the session lands with a real Secret Service in each state; run by
// keyring-run.sh, which sets TVN_TEST_KEYRING.
class KeyringStoreTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (env("TVN_TEST_KEYRING").isEmpty()) QSKIP("run through keyring-run.sh");
  }

  void sessionLandsWhereTheKeyringAllows() {
    const QString mode = env("TVN_TEST_KEYRING");
    const bool keyring = mode == QLatin1String("unlocked");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("account-session.json"));
    // A copy left in the file from a run without keyring.
    tvn::files::writeFileAtomic(path, R"({"savedAt":1,"session":{"refresh_token":"old"}})", tvn::files::FileAccess::ownerOnly);
    const QByteArray blob = R"({"savedAt":2,"session":{"refresh_token":"new"}})";
    QElapsedTimer clock;
    clock.start();
    {
      TvnKeyringSessionStore store(path);
      tvn::test::waitFor(store.write(blob));
      QCOMPARE(store.lastWritePlace(), keyring ? QStringLiteral("keyring") : QStringLiteral("file"));
      // A keyring that never answers is given up after one deadline, not one per call.
      tvn::test::waitFor(store.write(blob));
    }
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(QFile::exists(path), !keyring);
    if (!keyring) {
      struct stat info {};
      QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
      QCOMPARE(int(info.st_mode & 0777), 0600);
    }
    TvnKeyringSessionStore again(path);
    QCOMPARE(tvn::test::waitFor(again.read()), std::optional<QByteArray>(blob));
    tvn::test::waitFor(again.remove());
    QVERIFY(!tvn::test::waitFor(again.read()));
    QVERIFY(!QFile::exists(path));
  }

  // One club computer: a run that signed in kept the session in the keyring;
  // the next run found the keyring too slow at start, so its sign-in went to
  // the file; signing out there also removes the keyring's older copy, and
  // the start after that is signed out.
  void signOutReachesAKeyringThatWasTooSlow() {
    if (env("TVN_TEST_KEYRING") != QLatin1String("unlocked")) QSKIP("only with an open keyring");
    const pid_t daemon = pid_t(env("TVN_TEST_KEYRING_DAEMON").toInt());
    QVERIFY(daemon > 0);
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("club.computer");
    backend.createUser(email);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("account-session.json"));
    const auto start = [&](std::chrono::milliseconds deadline) {
      auto store = std::make_shared<TvnKeyringSessionStore>(path);
      store->setDeadline(deadline);
      return std::make_pair(store, makeService(backend.base(), store));
    };
    {
      auto [store, service] = start(std::chrono::seconds(2));
      tvn::test::waitFor(service->signIn(email, kPassword));
      QCOMPARE(store->lastWritePlace(), QStringLiteral("keyring"));
    }
    struct Resume {
      pid_t pid;
      ~Resume() { ::kill(pid, SIGCONT); }  // also when a check below fails
    } resume{daemon};
    QCOMPARE(::kill(daemon, SIGSTOP), 0);
    {
      auto [store, service] = start(std::chrono::milliseconds(700));
      QVERIFY(!service->client().currentSession());  // the keyring missed its deadline
      tvn::test::waitFor(service->signIn(email, kPassword));
      QCOMPARE(store->lastWritePlace(), QStringLiteral("file"));
      tvn::test::waitFor(service->signOut());
      QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(::kill(daemon, SIGCONT), 0);
    {
      auto [store, service] = start(std::chrono::seconds(2));
      QVERIFY(!service->client().currentSession());
      QCOMPARE(tvn::test::waitFor(service->load()).state, TvnAccountState::signedOut);
    }
    TvnKeyringSessionStore check(path);
    QVERIFY(!tvn::test::waitFor(check.read()));
  }

  // A keyring that never answers: the program still starts within its 5 s,
  // the service works, and the session goes to the file.
  void startWithAKeyringThatNeverAnswers() {
    if (env("TVN_TEST_KEYRING") != QLatin1String("stopped")) QSKIP("only with a stopped keyring daemon");
    if (!haveBackend()) QSKIP("no local backend");
    tvn::test::freshPreferences();
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kBackendUrlPreference), env("TVN_TEST_BACKEND_URL"));
    TvnPreferenceStore::instance().setString(QString::fromLatin1(tvn::account::kBackendKeyPreference), backendKey());
    const Backend backend(QUrl(env("TVN_TEST_BACKEND_URL")));
    const QString email = uniqueEmail("keyring");
    backend.createUser(email);
    QElapsedTimer clock;
    clock.start();
    tvn::test::waitFor(initializeTvnAccountService());
    QVERIFY(clock.elapsed() < 5000);
    auto *service = TvnAccountService::current();
    QVERIFY2(service->isAvailable(), qPrintable(service->message()));
    tvn::test::waitFor(service->signIn(email, kPassword));
    QFile file(TvnKeyringSessionStore::defaultFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("refresh_token"));
    QCOMPARE(tvn::test::waitFor(service->load()).email, std::optional<QString>(email));
  }
};

QObject *makeAccountRulesTest();
QObject *makeAccountPillTest();
QObject *makeAccountPageTest();

TVN_TEST_MAIN(new AccountRecordsTest, new UnavailableServiceTest, new BackendClientTest, new KeyringStoreTest, makeAccountRulesTest(),
              makeAccountPillTest(), makeAccountPageTest())
#include "tst_account.moc"
