/*
 * Provides the process's single account service and fills its snapshots from the backend. Start-up
 * races the backend's creation against a timer and installs either the connected service or an
 * unavailable one that carries the reason. In the connected service, callers asking for the same
 * user share one running load, which reads the profile, the workspaces and the club members in
 * turn and remembers the result for the stale fallback. Coroutines here can outlive the service,
 * so after a suspension they test a guard before they touch its members. Listeners hear of new
 * state through changes() and then load again.
 */
#include "account_service.h"

#include "account_config.h"
#include "backend_client.h"
#include "session_store.h"
#include "tvn_async.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <qcoro/qcorosignal.h>

// Defined at global scope because the account page declares the same category and logs to it from
// its own translation unit.
Q_LOGGING_CATEGORY(lcTvnAccount, "tvn.account")

namespace {
// Owns the current service. A function-local static is built on first use, so callers do not
// depend on the order in which other statics are initialised.
std::unique_ptr<TvnAccountService> &currentSlot() {
  static std::unique_ptr<TvnAccountService> service;
  return service;
}

const QString kNotInitialised = QStringLiteral("Account-Dienst wurde noch nicht initialisiert.");
// A prefix: the reason is appended directly, so the trailing space belongs to the text.
const QString kInitFailed = QStringLiteral("Account-Dienst konnte nicht initialisiert werden: ");
const QString kStaleMessage = QStringLiteral("Account-Daten sind momentan nicht erreichbar.");

// The last snapshot loaded in full, for the stale fallback; one per process.
std::optional<TvnAccountSnapshot> &lastAccountSnapshot() {
  static std::optional<TvnAccountSnapshot> snapshot;
  return snapshot;
}

// Collects whichever comes first: the backend's service, its error or the time-out.
class InitRace : public QObject {
  Q_OBJECT
 public:
  // Tells a waiter that the race is already over. A signal emitted before anyone waits is lost, so
  // done() alone would not be enough.
  bool settled = false;
  std::unique_ptr<TvnAccountService> service;
  QString error;
  // The first call wins. A later one returns at once and its service is destroyed with the
  // parameter, which is how a backend that answers just after the time-out is dropped. The results
  // are stored before done() is emitted, because the waiter reads them when it resumes.
  void settle(std::unique_ptr<TvnAccountService> s, QString e) {
    if (settled) return;
    settled = true;
    service = std::move(s);
    error = std::move(e);
    emit done();
  }
 signals:
  void done();
};

// The factory is taken by value so that it, and whatever its coroutine captured, lives in this
// frame until creation has finished. No exception leaves: each one becomes the error text handed
// to the race.
QCoro::Task<> runBackend(TvnAccountBackendFactory factory, QPointer<InitRace> race) {
  std::unique_ptr<TvnAccountService> service;
  QString error;
  try {
    auto creating = factory();
    service = co_await creating;
    // A factory that finishes without a service counts as a failure, so the unavailable service
    // still gets a reason to show.
    if (!service) error = QStringLiteral("kein Dienst erhalten");
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unbekannter Fehler");
  }
  // If the race object is gone, the time-out has already been answered and the late service is
  // destroyed together with this coroutine.
  if (race) race->settle(std::move(service), error);
}
}  // namespace

void tvn::account::forgetLastAccountSnapshot() { lastAccountSnapshot().reset(); }

// ---------------------------------------------------------------------------

TvnAccountService::TvnAccountService(QObject *parent) : QObject(parent) {}

// The flag falls before the signal goes out, so a listener that calls this again from its slot
// gets false and the exchange ends.
bool TvnAccountService::consumePasswordRecoveryRequest() {
  if (!m_recoveryPending) return false;
  m_recoveryPending = false;
  emit changes();
  return true;
}

// The flag is raised first, so a listener to either signal can already consume the request.
void TvnAccountService::requestPasswordRecovery() {
  m_recoveryPending = true;
  emit passwordRecoveryRequests();
  emit changes();
}

// Silent by design of the callers' order: updatePassword() clears the flag first and notifies
// afterwards.
void TvnAccountService::clearPasswordRecovery() { m_recoveryPending = false; }

// Never returns null. Before start-up has installed anything, it creates an unavailable service
// that still counts as configured, so a retry from the page may run the set-up.
TvnAccountService *TvnAccountService::current() {
  auto &slot = currentSlot();
  if (!slot) slot = std::make_unique<TvnUnavailableAccountService>(kNotInitialised);
  return slot.get();
}

void TvnAccountService::setCurrent(std::unique_ptr<TvnAccountService> service) {
  auto &slot = currentSlot();
  if (slot) slot.release()->deleteLater();  // listeners may still be inside one of its signals
  slot = std::move(service);
  // The slot owns the service, so QML's garbage collector must not delete it as well.
  QQmlEngine::setObjectOwnership(slot.get(), QQmlEngine::CppOwnership);
  // Emitted only after the slot is filled, because listeners ask current() and have to get the new
  // service.
  emit TvnAccount::instance().serviceChanged();
}

// ---------------------------------------------------------------------------

std::unique_ptr<TvnUnavailableAccountService> TvnUnavailableAccountService::notConfigured() {
  auto service = std::make_unique<TvnUnavailableAccountService>(kInitFailed + QStringLiteral("kein Account-Backend konfiguriert"));
  // Separates "nothing to connect to" from "could not connect": the page's retry runs the set-up
  // again only for a configured service.
  service->m_configured = false;
  return service;
}

// Answers with a snapshot instead of throwing like the actions do, so a page can show the reason
// as ordinary state. The state is set explicitly because a fresh snapshot says signed out.
QCoro::Task<TvnAccountSnapshot> TvnUnavailableAccountService::load() {
  TvnAccountSnapshot snapshot;
  snapshot.state = TvnAccountState::unavailable;
  snapshot.message = m_reason;
  co_return snapshot;
}

// Without a backend no link can complete a sign-in, which is an ordinary false and not an error.
QCoro::Task<bool> TvnUnavailableAccountService::handleLoginLink(QUrl) { co_return false; }

// ---------------------------------------------------------------------------

// One running load, shared by every caller that asks for the same user meanwhile.
class TvnAccountLoadFlight : public QObject {
  Q_OBJECT
 public:
  // Checked before waiting on done(), since a load that never suspends has finished before its
  // first caller gets that far.
  bool finished = false;
  std::optional<TvnBackendSession> session;  // the session the load started with
  TvnAccountSnapshot result;
  // Kept so that every waiter can be given the same failure, not just the first.
  std::exception_ptr error;
  void finish() {
    finished = true;
    emit done();
  }
 signals:
  void done();
};

TvnSupabaseAccountService::TvnSupabaseAccountService(TvnBackendClient *client, QObject *parent)
    : TvnAccountService(parent), m_client(client) {
  // Ownership passes here: as a child object the client is deleted together with the service.
  m_client->setParent(this);
  connect(m_client, &TvnBackendClient::authEvent, this, &TvnSupabaseAccountService::onAuthEvent);
}

TvnSupabaseAccountService::~TvnSupabaseAccountService() = default;

void TvnSupabaseAccountService::onAuthEvent(TvnAuthEvent event) {
  // Returns early because requestPasswordRecovery() emits changes() itself; falling through would
  // notify twice.
  if (event == TvnAuthEvent::passwordRecovery) {
    requestPasswordRecovery();  // raises the flag and the recovery signal, and notifies
    return;
  }
  notifyChanged();
}

void TvnSupabaseAccountService::notifyChanged() { emit changes(); }

// Gives an empty session when nobody is signed in, leaving it to the client and the backend to
// decide what such a call may do.
TvnBackendSession TvnSupabaseAccountService::sessionOrNone() const {
  return m_client->currentSession() ? *m_client->currentSession() : TvnBackendSession{};
}

QCoro::Task<TvnAccountSnapshot> TvnSupabaseAccountService::load() {
  // A copy, since the client's session can change while this load is suspended.
  const std::optional<TvnBackendSession> session = m_client->currentSession();
  const std::optional<QString> userId = session ? std::optional<QString>(session->user.id) : std::nullopt;
  std::shared_ptr<TvnAccountLoadFlight> flight;
  // Calls without a session share a load too, as two absent ids compare equal. The pointer has to
  // be tested as well, because an idle slot also has no user id.
  if (m_inFlightLoad && m_inFlightUserId == userId) {
    flight = m_inFlightLoad;
  } else {
    flight = std::make_shared<TvnAccountLoadFlight>();
    flight->session = session;
    // Stored before runLoad() starts. A signed-out load completes within that call and clears the
    // slot itself; storing afterwards would leave a finished load there for good.
    m_inFlightLoad = flight;
    m_inFlightUserId = userId;
    tvn::startDetached(runLoad(flight), QStringLiteral("account load"));
  }
  if (!flight->finished) {
    auto done = qCoro(flight.get(), &TvnAccountLoadFlight::done);
    co_await done;
  }
  // Each waiter gets the failure. Ordinary backend errors do not come this way, because
  // loadAccountSnapshot() turns them into stale snapshots.
  if (flight->error) std::rethrow_exception(flight->error);
  TvnAccountSnapshot result = flight->result;  // a copy: every waiter gets the same snapshot
  co_return result;
}

QCoro::Task<> TvnSupabaseAccountService::runLoad(std::shared_ptr<TvnAccountLoadFlight> flight) {
  // The service may be replaced and deleted while the load waits. The load record survives through
  // its shared pointer, so its waiters are still woken.
  QPointer<TvnSupabaseAccountService> self(this);
  try {
    auto loading = loadAccountSnapshot(flight);
    flight->result = co_await loading;
  } catch (...) {
    flight->error = std::current_exception();
  }
  // Clears the slot only if it still holds this load. If user A's load is running and B signs in,
  // B's load takes the slot, and A's end must not remove it. This comes before finish(), so a
  // waiter that loads again starts afresh.
  if (self && self->m_inFlightLoad == flight) {
    self->m_inFlightLoad.reset();
    self->m_inFlightUserId.reset();
  }
  flight->finish();
}

// Has three outcomes: signed out without a session or profile row, signed in after the reads
// succeed, and signed in but stale when one throws. A failed member list alone does not make the
// result stale.
QCoro::Task<TvnAccountSnapshot> TvnSupabaseAccountService::loadAccountSnapshot(std::shared_ptr<TvnAccountLoadFlight> flight) {
  if (!flight->session) {
    tvn::account::forgetLastAccountSnapshot();
    co_return TvnAccountSnapshot::signedOut();
  }
  // Every request of this load goes out with the session it started with: a
  // sign-in of another account meanwhile must not lend this load its tokens.
  const TvnBackendSession mine = *flight->session;
  const QString userId = mine.user.id;
  const QString fallbackName = tvn::account::displayNameFromUser(mine.user);
  QPointer<TvnSupabaseAccountService> self(this);
  // Carries the missing profile out of the try block. Signing out inside it would let a failed
  // sign-out be caught below and reported as a stale but signed-in account.
  bool noProfile = false;
  try {
    TvnBackendQuery profileQuery;
    profileQuery.relation = QStringLiteral("profiles");
    profileQuery.columns = QStringLiteral("display_name");
    profileQuery.equals = {{QStringLiteral("id"), userId}};
    auto readingProfile = m_client->selectMaybeSingle(profileQuery, mine);
    const std::optional<tvn::Json> profile = co_await readingProfile;
    // Repeated after each wait, because the next step uses m_client, which dies with the service.
    if (!self) co_return TvnAccountSnapshot::signedOut();
    if (!profile) {
      noProfile = true;
    } else {
      TvnBackendQuery workspaceQuery;
      workspaceQuery.relation = QStringLiteral("account_workspace_overview");
      workspaceQuery.columns = QStringLiteral("workspace_id,kind,name,role");
      workspaceQuery.equals = {{QStringLiteral("user_id"), userId}};
      workspaceQuery.order = {{QStringLiteral("kind")}, {QStringLiteral("name")}};
      auto readingWorkspaces = m_client->select(workspaceQuery, mine);
      const tvn::Json rows = co_await readingWorkspaces;
      if (!self) co_return TvnAccountSnapshot::signedOut();
      QList<TvnWorkspace> workspaces;
      for (const auto &row : rows) workspaces.append(tvn::account::workspaceFromMap(row));

      auto loadingMembers = loadClubMembers(mine);
      const auto members = co_await loadingMembers;
      if (!self) co_return TvnAccountSnapshot::signedOut();

      // A blank or null profile name falls back to the name derived from the sign-in session.
      const QString displayName = tvn::account::readText(*profile, "display_name", fallbackName);
      const QString email = mine.user.email.value_or(QString());
      for (auto &workspace : workspaces) {
        if (workspace.kind() != TvnWorkspaceKind::club) continue;
        // A club without an entry yields an empty list. If the member call failed, each club
        // therefore ends up showing just the signed-in user, added below with their own role.
        QList<TvnWorkspaceMember> list = members.value(workspace.id());
        const bool listed = std::any_of(list.begin(), list.end(), [&](const auto &m) { return m.userId == userId; });
        if (!listed) list.append(TvnWorkspaceMember{userId, displayName, email, workspace.role()});
        // Rank first, then name: a trainer "b", an owner "z" and a trainer "a" come out as z, a,
        // b. Being stable, the sort keeps the backend's order for members that compare equal.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
          return tvn::account::compareWorkspaceMembers(a, b) < 0;
        });
        workspace = workspace.withMembers(std::move(list));
      }
      TvnAccountSnapshot snapshot;
      snapshot.state = TvnAccountState::signedIn;
      snapshot.userId = userId;
      snapshot.email = email;
      snapshot.displayName = displayName;
      snapshot.workspaces = std::move(workspaces);
      snapshot.identityProviders = QSet<QString>(mine.user.identityProviders.begin(), mine.user.identityProviders.end());
      // Reached only when profile and workspaces were both read, so a failed load never overwrites
      // the last good snapshot.
      lastAccountSnapshot() = snapshot;
      co_return snapshot;
    }
  } catch (const std::exception &e) {
    qCInfo(lcTvnAccount) << "Account-Daten nicht geladen:" << e.what();
    const auto &last = lastAccountSnapshot();
    TvnAccountSnapshot stale;
    stale.state = TvnAccountState::signedIn;
    stale.userId = userId;
    stale.isStale = true;
    stale.message = kStaleMessage;
    // The remembered data is used only for the same user. Otherwise someone who has just signed in
    // would see the previous account's clubs; they get their session's email and name and no
    // workspaces.
    if (last && last->userId == userId) {
      stale.email = last->email ? last->email : std::optional<QString>(mine.user.email.value_or(QString()));
      stale.displayName = last->displayName ? last->displayName : std::optional<QString>(fallbackName);
      stale.workspaces = last->workspaces;
      stale.identityProviders = last->identityProviders;
    } else {
      stale.email = mine.user.email.value_or(QString());
      stale.displayName = fallbackName;
    }
    co_return stale;
  }
  // A session without a profile row is ended: only this session, and only
  // while it is still the current one.
  if (noProfile) {
    try {
      // The service is still alive here: it was checked after the profile read, and nothing has
      // suspended since. A failure is only logged, and the load reports signed out either way.
      auto signingOut = m_client->signOutIfCurrent(mine.generation);
      co_await signingOut;
    } catch (const std::exception &e) {
      qCInfo(lcTvnAccount) << "Abmelden ohne Profil fehlgeschlagen:" << e.what();
    }
    auto &last = lastAccountSnapshot();
    // Compared again because another user's load may have stored its snapshot while the sign-out
    // was running.
    if (last && last->userId == userId) last.reset();
  }
  co_return TvnAccountSnapshot::signedOut();
}

// One call returns the members of all clubs, grouped here by workspace id. Errors end as an empty
// result, so a failing member list does not cost the user the rest of the account.
QCoro::Task<QHash<QString, QList<TvnWorkspaceMember>>> TvnSupabaseAccountService::loadClubMembers(TvnBackendSession session) {
  QHash<QString, QList<TvnWorkspaceMember>> byWorkspace;
  try {
    auto calling = m_client->rpc(QStringLiteral("account_club_member_overview"), tvn::Json::object(), session);
    const tvn::Json rows = co_await calling;
    if (!rows.is_array()) co_return byWorkspace;
    for (const auto &row : rows) {
      if (!row.is_object()) continue;
      const QString workspaceId = tvn::account::readText(row, "workspace_id", QString());
      const QString userId = tvn::account::readText(row, "user_id", QString());
      // A row needs both ids. Rows (w1,u1), (w1,u2), (w2,u1) and one without a workspace give w1
      // two members and w2 one; the last is skipped.
      if (workspaceId.isEmpty() || userId.isEmpty()) continue;
      byWorkspace[workspaceId].append(tvn::account::workspaceMemberFromMap(row));
    }
  } catch (const std::exception &e) {
    qCInfo(lcTvnAccount) << "Vereinsmitglieder nicht geladen:" << e.what();
    // Drops groups already filled when a later row throws, so a partial member list is not taken
    // for a full one.
    byWorkspace.clear();
  }
  co_return byWorkspace;
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::signIn(QString email, QString password) {
  // Only the email is trimmed; spaces may be part of a password.
  auto signingIn = m_client->signInWithPassword(email.trimmed(), password);
  co_await signingIn;
  co_return TvnAccountActionResult{QCoreApplication::translate("account_service", "Anmeldung erfolgreich.")};
}

// Finishes once the browser has opened, not once the user has signed in. The outcome comes back
// later through handleLoginLink(). A browser that does not open becomes a state error with the
// given text.
QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::browserFlow(bool link, QString provider, QString scopes,
                                                                           QString done, QString failed) {
  auto opening = link ? m_client->linkIdentity(provider, scopes) : m_client->signInWithProvider(provider, scopes);
  const bool opened = co_await opening;
  if (!opened) throw TvnAccountStateError(failed);
  co_return TvnAccountActionResult{done};
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::signInWithApple() {
  return browserFlow(false, QStringLiteral("apple"), QStringLiteral("name email"),
                     QCoreApplication::translate("account_service", "Apple-Anmeldung wurde im Browser geöffnet."),
                     QCoreApplication::translate("account_service", "Apple-Anmeldung konnte nicht geöffnet werden."));
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::signInWithGoogle() {
  return browserFlow(false, QStringLiteral("google"), QString(),
                     QCoreApplication::translate("account_service", "Google-Anmeldung wurde im Browser geöffnet."),
                     QCoreApplication::translate("account_service", "Google-Anmeldung konnte nicht geöffnet werden."));
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::linkAppleIdentity() {
  return browserFlow(true, QStringLiteral("apple"), QStringLiteral("name email"),
                     QCoreApplication::translate("account_service", "Apple-Verknüpfung wurde im Browser geöffnet."),
                     QCoreApplication::translate("account_service", "Apple-Verknüpfung konnte nicht geöffnet werden."));
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::linkGoogleIdentity() {
  return browserFlow(true, QStringLiteral("google"), QString(),
                     QCoreApplication::translate("account_service", "Google-Verknüpfung wurde im Browser geöffnet."),
                     QCoreApplication::translate("account_service", "Google-Verknüpfung konnte nicht geöffnet werden."));
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::requestPasswordReset(QString email) {
  auto requesting = m_client->resetPasswordForEmail(email.trimmed());
  co_await requesting;
  // Worded so that it does not disclose whether the address has an account.
  co_return TvnAccountActionResult{QCoreApplication::translate("account_service", "Falls ein Account besteht, wurde eine Rücksetzmail versendet.")};
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::updatePassword(QString newPassword) {
  auto updating = m_client->updatePassword(newPassword);
  co_await updating;
  // Must precede the notification: the page consumes a pending request on changes() and would
  // return to recovery mode. If the update throws, the request stays pending.
  clearPasswordRecovery();
  notifyChanged();
  co_return TvnAccountActionResult{QCoreApplication::translate("account_service", "Das Passwort wurde geändert.")};
}

QCoro::Task<> TvnSupabaseAccountService::signOut() {
  auto signingOut = m_client->signOut();
  co_await signingOut;
  // Runs only after a successful sign-out; a failed one keeps the fallback data.
  tvn::account::forgetLastAccountSnapshot();
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::createClubWorkspace(QString clubName) {
  auto calling = m_client->rpc(QStringLiteral("create_club_workspace"), {{"workspace_name", clubName.trimmed().toStdString()}},
                               sessionOrNone());
  co_await calling;
  // Listeners reload on this and so pick up the new club.
  notifyChanged();
  co_return TvnAccountActionResult{QStringLiteral("Verein wurde angelegt.")};
}

QCoro::Task<TvnAccountActionResult> TvnSupabaseAccountService::addClubMember(QString email, QString role,
                                                                             QString workspaceId) {
  auto calling = m_client->rpc(QStringLiteral("add_club_member"),
                               {{"target_workspace_id", workspaceId.toStdString()},
                                {"member_email", email.trimmed().toStdString()},
                                {"member_role", role.toStdString()}},
                               sessionOrNone());
  co_await calling;
  notifyChanged();
  co_return TvnAccountActionResult{
      QCoreApplication::translate("account_service", "%1 wurde hinzugefügt.").arg(tvn::account::memberRoleLabel(role))};
}

QCoro::Task<bool> TvnSupabaseAccountService::handleLoginLink(QUrl link) {
  auto handling = m_client->handleLoginLink(link);
  co_return co_await handling;
}

// ---------------------------------------------------------------------------

QCoro::Task<std::unique_ptr<TvnAccountService>> makeConfiguredAccountService() {
  const auto configuration = tvn::account::backendConfiguration();
  // Thrown inside the coroutine, so it reaches whoever awaits the task; runBackend() turns it into
  // the reason shown.
  if (configuration.backendUrl.isEmpty() || configuration.publishableKey.isEmpty())
    throw std::runtime_error("kein Account-Backend konfiguriert");
  auto store = std::make_shared<TvnKeyringSessionStore>(TvnKeyringSessionStore::defaultFilePath());
  // Held by a unique_ptr until initialisation has succeeded, so an exception frees it. Only then
  // is it released to the service, which becomes its parent.
  auto client = std::make_unique<TvnBackendClient>(TvnBackendConfig{QUrl(configuration.backendUrl), configuration.publishableKey},
                                                   store);
  auto initializing = client->initialize();
  co_await initializing;
  co_return std::make_unique<TvnSupabaseAccountService>(client.release());
}

QCoro::Task<> initializeTvnAccountService(TvnAccountBackendFactory factory, std::chrono::milliseconds timeout) {
  // A factory passed in by the caller bypasses the configuration check.
  if (!factory) {
    const auto configuration = tvn::account::backendConfiguration();
    if (configuration.backendUrl.isEmpty() || configuration.publishableKey.isEmpty()) {
      tvn::account::forgetLastAccountSnapshot();
      TvnAccountService::setCurrent(TvnUnavailableAccountService::notConfigured());
      co_return;
    }
    factory = makeConfiguredAccountService;
  }
  // The race object outlives this call only through the backend task's guard:
  // a backend that answers after the time-out finds it gone and is dropped.
  auto *race = new InitRace();
  QPointer<InitRace> guard(race);
  // The race is the timer's context object, so deleting it cancels a pending time-out. With the
  // default of five seconds the reason reads "Zeitüberschreitung nach 5000 ms".
  QTimer::singleShot(timeout, race, [race, timeout] {
    race->settle(nullptr, QStringLiteral("Zeitüberschreitung nach %1 ms").arg(timeout.count()));
  });
  tvn::startDetached(runBackend(std::move(factory), guard), QStringLiteral("account service"));
  // A backend that answers without suspending has settled the race already, and waiting for its
  // signal would then never end.
  if (!race->settled) {
    auto settled = qCoro(race, &InitRace::done);
    co_await settled;
  }

  std::unique_ptr<TvnAccountService> service = std::move(race->service);
  const QString error = race->error;
  // Deferred, since this coroutine may have been resumed from within the object's own signal.
  race->deleteLater();
  if (!service) {
    tvn::account::forgetLastAccountSnapshot();
    service = std::make_unique<TvnUnavailableAccountService>(kInitFailed + error);
  }
  TvnAccountService::setCurrent(std::move(service));
}

TvnAccount &TvnAccount::instance() {
  // Allocated once and not deleted here, so references to it stay valid through shutdown.
  static TvnAccount *account = new TvnAccount();
  return *account;
}

TvnAccount *TvnAccount::create(QQmlEngine *, QJSEngine *) {
  auto *account = &instance();
  // Without this the QML engine would own the singleton and delete it on teardown, leaving
  // instance() with a dangling pointer.
  QQmlEngine::setObjectOwnership(account, QQmlEngine::CppOwnership);
  return account;
}

#include "account_service.moc"
