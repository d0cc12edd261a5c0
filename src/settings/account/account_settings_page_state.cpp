/*
 * Runs the account page: it keeps the latest snapshot, the form fields, a busy flag and one
 * notice, and derives what the page shows from them. User actions are described as an Action and
 * pass through perform() and run(), which call the service, optionally load again and set the
 * notice. start() must be called once to subscribe to the service; after that, changes and service
 * swaps trigger reloads. Each coroutine checks after waiting that the page still exists before it
 * touches any member. changed() announces page state, fieldsChanged() the form's texts and errors.
 */
#include "account_settings_page_state.h"

#include "account_config.h"
#include "account_service.h"
#include "account_texts.h"
#include "backend_client.h"
#include "legal_links.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_url_opener.h"

#include <QCoreApplication>
#include <QLoggingCategory>

// The category is defined in the service's source file; the declaration has to stay outside the
// anonymous namespace to refer to that one.
Q_DECLARE_LOGGING_CATEGORY(lcTvnAccount)

namespace {

// Rethrowing is the only way to reach the text inside an exception_ptr. The pointer must not be
// null. The text is read as UTF-8, the encoding TvnAccountStateError stores.
QString whatOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unbekannter Fehler");
  }
}

// Tests the stored exception's type by rethrowing it; types derived from E match as well.
template <typename E>
bool is(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const E &) {
    return true;
  } catch (...) {
    return false;
  }
}

// An authentication error shows as the page maps it; any other failure behind the action's prefix.
std::function<QString(std::exception_ptr)> authOrPrefixed(QString prefix) {
  // The prefix is captured by value because the function runs long after the caller has returned.
  // A browser that does not open is no authentication error, so it shows as "Apple-Anmeldung
  // fehlgeschlagen: Apple-Anmeldung konnte nicht geöffnet werden."
  return [prefix](std::exception_ptr error) {
    return is<TvnAuthError>(error) ? tvn::account::authMessage(whatOf(error)) : prefix + whatOf(error);
  };
}
// For actions whose failures are not sign-in errors: the text is always the prefix plus the
// reason.
std::function<QString(std::exception_ptr)> prefixed(QString prefix) {
  return [prefix](std::exception_ptr error) { return prefix + whatOf(error); };
}

}  // namespace

// ---------------------------------------------------------------------------

TvnAccountMemberModel::TvnAccountMemberModel(QList<TvnWorkspaceMember> members, QString currentUserId, QObject *parent)
    : QAbstractListModel(parent), m_members(std::move(members)), m_currentUserId(std::move(currentUserId)) {}

// A flat list: rows have no children, so a valid parent has to report zero.
int TvnAccountMemberModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_members.size()); }

QVariant TvnAccountMemberModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_members.size()) return {};
  const TvnWorkspaceMember &member = m_members.at(index.row());
  switch (role) {
    case UserIdRole: return member.userId;
    case DisplayNameRole: return member.displayName;
    case EmailRole: return member.email;
    case MemberRoleRole: return member.role;
    case AdministrationRole: return member.isAdministration();
    // Lets the view mark the signed-in user's own row.
    case CurrentUserRole: return member.userId == m_currentUserId;
    default: return {};
  }
}

// These names are what QML delegates bind to; renaming one here breaks the binding without a C++
// error.
QHash<int, QByteArray> TvnAccountMemberModel::roleNames() const {
  return {{UserIdRole, "userId"},     {DisplayNameRole, "displayName"},       {EmailRole, "email"},
          {MemberRoleRole, "role"},   {AdministrationRole, "administration"}, {CurrentUserRole, "currentUser"}};
}

// Rebuilds all clubs from the snapshot, with two member models each. The member models are
// replaced rather than updated.
void TvnAccountClubModel::reset(const TvnAccountSnapshot &snapshot) {
  const int before = int(m_clubs.size());
  beginResetModel();
  for (const Club &club : std::as_const(m_clubs)) {
    // Deferred, because views may still be bound to the old models until they have handled the
    // reset.
    club.management->deleteLater();
    club.coaches->deleteLater();
  }
  m_clubs.clear();
  const QString userId = snapshot.userId.value_or(QString());
  for (const TvnWorkspace &workspace : snapshot.workspaces) {
    if (workspace.kind() != TvnWorkspaceKind::club) continue;
    QList<TvnWorkspaceMember> management, others;
    // Splits without reordering, so both lists keep the snapshot's order. Owner, admin, trainer
    // and viewer give two entries under management and two among the others.
    for (const TvnWorkspaceMember &member : workspace.members()) (member.isAdministration() ? management : others) << member;
    m_clubs.append(Club{workspace, new TvnAccountMemberModel(management, userId, this),
                        new TvnAccountMemberModel(others, userId, this)});
  }
  endResetModel();
  // Only a different number of clubs is announced. One club replaced by another emits nothing
  // here, as the model reset has already refreshed the rows.
  if (before != m_clubs.size()) emit countChanged();
}

int TvnAccountClubModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_clubs.size()); }

QVariant TvnAccountClubModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_clubs.size()) return {};
  const Club &club = m_clubs.at(index.row());
  switch (role) {
    case WorkspaceIdRole: return club.workspace.id();
    case NameRole: return club.workspace.name();
    case UserRoleRole: return club.workspace.role();
    case CanManageRole: return tvn::account::canManageClub(club.workspace.role());
    // Only an owner may hand out the admin role, although others may be allowed to manage the
    // club.
    case AllowAdminRole: return club.workspace.role() == QLatin1String("owner");
    // Passed as a plain QObject pointer, which QML can use as a model without knowing the concrete
    // type. The club model stays the owner.
    case ManagementRole: return QVariant::fromValue<QObject *>(club.management);
    case CoachesRole: return QVariant::fromValue<QObject *>(club.coaches);
    default: return {};
  }
}

QHash<int, QByteArray> TvnAccountClubModel::roleNames() const {
  return {{WorkspaceIdRole, "workspaceId"}, {NameRole, "name"},          {UserRoleRole, "userRole"},
          {CanManageRole, "canManage"},     {AllowAdminRole, "allowAdmin"}, {ManagementRole, "management"},
          {CoachesRole, "coaches"}};
}

// Returns a copy, so the caller's value survives a later reset of the model; an unknown id gives
// nullopt.
std::optional<TvnWorkspace> TvnAccountClubModel::club(const QString &workspaceId) const {
  for (const Club &club : m_clubs)
    if (club.workspace.id() == workspaceId) return club.workspace;
  return std::nullopt;
}

// ---------------------------------------------------------------------------

TvnAccountSettingsPageState::TvnAccountSettingsPageState(QObject *parent) : QObject(parent) {
  // The getters translate when they are called, so a language change only needs to make the page
  // read them again.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnAccountSettingsPageState::changed);
}

TvnAccountSettingsPageState::~TvnAccountSettingsPageState() {
  disconnect(m_changesSubscription);
  disconnect(m_serviceSwap);
}

void TvnAccountSettingsPageState::start(bool passwordRecovery) {
  // Later calls do nothing, which prevents a second service-swap connection and a repeated use of
  // the recovery argument.
  if (m_started) return;
  m_started = true;
  // The service is asked in every case, so a pending request is used up here.
  const bool pending = TvnAccountService::current()->consumePasswordRecoveryRequest();
  m_passwordRecoveryMode = pending || passwordRecovery;
  subscribe();
  // After a swap the old subscription belongs to the replaced service, so the page subscribes to
  // the new one before loading from it.
  m_serviceSwap = connect(&TvnAccount::instance(), &TvnAccount::serviceChanged, this, [this] {
    subscribe();
    reload();
  });
  reload();
}

void TvnAccountSettingsPageState::subscribe() {
  // Dropped first, so that there is never more than one subscription and a change is not handled
  // twice. On the first call there is nothing to drop, which is harmless.
  disconnect(m_changesSubscription);
  // Queued: listeners hear a change after the code that made it has finished.
  m_changesSubscription = connect(TvnAccountService::current(), &TvnAccountService::changes, this,
                                  &TvnAccountSettingsPageState::onChanges, Qt::QueuedConnection);
}

void TvnAccountSettingsPageState::onChanges() {
  // The request is consumed even when recovery mode is already on, so it does not stay pending.
  // Consuming emits changes() again, which queues one more call; that one finds no request and
  // just reloads.
  if (TvnAccountService::current()->consumePasswordRecoveryRequest() && !m_passwordRecoveryMode) {
    m_passwordRecoveryMode = true;
    emit changed();
  }
  reload();
}

QString TvnAccountSettingsPageState::view() const {
  // Computed on each read, so there is no stored view that could disagree with the busy flag, the
  // snapshot or the recovery mode.
  return tvn::account::accountPageView(m_busy, m_snapshot, m_passwordRecoveryMode);
}

QString TvnAccountSettingsPageState::displayName() const {
  const QString name = m_snapshot ? m_snapshot->displayName.value_or(QString()) : QString();
  // Also shown before the first load has delivered a snapshot.
  return name.isEmpty() ? QStringLiteral("Tenvaro Konto") : name;
}

QString TvnAccountSettingsPageState::email() const { return m_snapshot ? m_snapshot->email.value_or(QString()) : QString(); }

bool TvnAccountSettingsPageState::hasGoogle() const {
  return m_snapshot && m_snapshot->identityProviders.contains(QStringLiteral("google"));
}

bool TvnAccountSettingsPageState::hasApple() const {
  return m_snapshot && m_snapshot->identityProviders.contains(QStringLiteral("apple"));
}

// Uses the snapshot's own reason if there is one, such as the failed start's text, and a general
// sentence otherwise.
QString TvnAccountSettingsPageState::unavailableMessage() const {
  const QString text = m_snapshot ? m_snapshot->message.value_or(QString()) : QString();
  if (!text.isEmpty()) return text;
  return QCoreApplication::translate("account_settings_page_state", "Nicht verfügbar.");
}

bool TvnAccountSettingsPageState::accountsConfigured() const { return TvnAccountService::current()->isConfigured(); }

bool TvnAccountSettingsPageState::websiteConfigured() const {
  // Strict parsing rejects malformed text instead of repairing it. A bare host name fails too,
  // since it has no scheme, and so does a scheme without a host.
  const QUrl base(tvn::account::backendConfiguration().websiteBase, QUrl::StrictMode);
  return base.isValid() && (base.scheme() == QLatin1String("https") || base.scheme() == QLatin1String("http")) &&
         !base.host().isEmpty();
}

QUrl TvnAccountSettingsPageState::websiteUrl() const { return tvnWebsiteUri(); }
QUrl TvnAccountSettingsPageState::registrationUrl() const { return tvnAccountRegistrationUri(); }
QUrl TvnAccountSettingsPageState::privacyUrl() const { return tvnPrivacyUri(); }
QUrl TvnAccountSettingsPageState::imprintUrl() const { return tvnImprintUri(); }
QUrl TvnAccountSettingsPageState::accountDeletionUrl() const { return tvnAccountDeletionUri(); }

QString TvnAccountSettingsPageState::roleLabel(const QString &role) const {
  return tvn::account::workspaceRoleLabel(role);
}

QString TvnAccountSettingsPageState::signInMethod() const {
  // Before the first load this passes an empty set, the same as for an account without providers.
  return tvn::account::signInMethodText(m_snapshot ? m_snapshot->identityProviders : QSet<QString>());
}

void TvnAccountSettingsPageState::setEmailField(const QString &text) {
  // Unchanged text emits nothing, which keeps a two-way binding with the input field from looping.
  // The setters leave the error texts alone; those change at the next validation.
  if (m_emailField == text) return;
  m_emailField = text;
  emit fieldsChanged();
}
void TvnAccountSettingsPageState::setPasswordField(const QString &text) {
  if (m_passwordField == text) return;
  m_passwordField = text;
  emit fieldsChanged();
}
void TvnAccountSettingsPageState::setNewPasswordField(const QString &text) {
  if (m_newPasswordField == text) return;
  m_newPasswordField = text;
  emit fieldsChanged();
}
void TvnAccountSettingsPageState::setRepeatPasswordField(const QString &text) {
  if (m_repeatPasswordField == text) return;
  m_repeatPasswordField = text;
  emit fieldsChanged();
}

// Both fields are checked before the result is formed, so the user sees both errors at once. The
// signal is also needed on success, to remove old errors.
bool TvnAccountSettingsPageState::validateSignInForm() {
  m_emailError = tvn::account::signInEmailError(m_emailField);
  m_passwordError = tvn::account::signInPasswordError(m_passwordField);
  emit fieldsChanged();
  return m_emailError.isEmpty() && m_passwordError.isEmpty();
}

bool TvnAccountSettingsPageState::validateNewPasswordForm() {
  m_newPasswordError = tvn::account::validatePassword(m_newPasswordField);
  // Compared with the new password as it stands now, so editing either field requires another
  // validation.
  m_repeatPasswordError = tvn::account::repeatPasswordError(m_repeatPasswordField, m_newPasswordField);
  emit fieldsChanged();
  return m_newPasswordError.isEmpty() && m_repeatPasswordError.isEmpty();
}

// For errors found before any service call; failures of running actions are set in run().
void TvnAccountSettingsPageState::setError(const QString &text) {
  m_message = text;
  m_messageIsError = true;
  emit changed();
}

void TvnAccountSettingsPageState::setBusy(bool busy) {
  // Emits only on a real change, so raising the flag twice does not refresh the page twice.
  if (m_busy == busy) return;
  m_busy = busy;
  emit changed();
}

// ---------------------------------------------------------------------------

void TvnAccountSettingsPageState::reload() { tvn::startDetached(runReload(), QStringLiteral("account page load")); }

QCoro::Task<> TvnAccountSettingsPageState::runReload() {
  QPointer<TvnAccountSettingsPageState> self(this);
  setBusy(true);
  // Stays empty if the load throws, which is how the code below knows to keep the previous
  // snapshot and clubs.
  std::optional<TvnAccountSnapshot> loaded;
  try {
    auto loading = TvnAccountService::current()->load();
    loaded = co_await loading;
  } catch (const std::exception &e) {
    // Loads answer failures with snapshots; anything else keeps what is shown.
    qCWarning(lcTvnAccount) << "Account-Seite nicht geladen:" << e.what();
  }
  // The page may have been closed during the load; from here on members are used, so this check
  // has to come first.
  if (!tvn::stillAlive(self)) co_return;
  if (loaded) {
    m_snapshot = std::move(loaded);
    m_clubs.reset(*m_snapshot);
  }
  // Set directly and not through setBusy(), so that a single changed() shows the new data and the
  // end of the busy state together.
  m_busy = false;
  emit changed();
}

void TvnAccountSettingsPageState::retry() {
  if (m_busy) return;
  tvn::startDetached(runRetry(), QStringLiteral("account page retry"));
}

QCoro::Task<> TvnAccountSettingsPageState::runRetry() {
  QPointer<TvnAccountSettingsPageState> self(this);
  setBusy(true);
  // The previous retry's notice goes away while the new attempt runs.
  m_message.reset();
  emit changed();
  TvnAccountService *service = TvnAccountService::current();
  // Only a service that is configured but unavailable is set up again. With nothing configured,
  // the retry is just a reload. The set-up replaces the service, so this pointer must not be used
  // after it.
  if (!service->isAvailable() && service->isConfigured()) {
    // The swap of the service reloads the page by itself; the load below
    // makes sure the answer is the new service's.
    auto setup = initializeTvnAccountService();
    co_await setup;
    if (!tvn::stillAlive(self)) co_return;
  }
  auto reloading = runReload();
  co_await reloading;
  if (!tvn::stillAlive(self)) co_return;
  // A notice is needed only if nothing has improved; after a success the changed view speaks for
  // itself. The time in it lets the user tell one failed attempt from the next.
  if (view() == QLatin1String("unavailable")) {
    m_message = QCoreApplication::translate("TvnAccountSettingsPage",
                                            "Erneut geprüft um %1: Der Account-Dienst ist weiterhin nicht erreichbar.")
                    .arg(TvnClock::instance().now().toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    // Shown as information, because the check itself worked.
    m_messageIsError = false;
    emit changed();
  }
}

void TvnAccountSettingsPageState::perform(Action action) {
  if (m_busy) return;
  // Copied first: the action is moved in the same call that needs its name, and argument
  // evaluation order is not fixed.
  const QString name = action.name;
  tvn::startDetached(run(std::move(action)), name);
}

// The action is held by value in this coroutine's frame. Its callbacks are coroutines that read
// their captures after suspending, so the closures must live until the end.
QCoro::Task<> TvnAccountSettingsPageState::run(Action action) {
  QPointer<TvnAccountSettingsPageState> self(this);
  // Asks the user, if the action needs input. This precedes the busy flag and the clearing of the
  // notice, so a cancelled dialog leaves the page as it was.
  if (action.prepare) {
    auto preparing = action.prepare();
    const bool go = co_await preparing;
    if (!tvn::stillAlive(self) || !go) co_return;
  }
  m_busy = true;
  if (action.clearsMessage) m_message.reset();
  emit changed();
  TvnAccountService *service = TvnAccountService::current();
  std::exception_ptr failure;
  try {
    // The unavailable service throws before a task exists: inside this try.
    auto calling = action.call(service);
    const std::optional<TvnAccountActionResult> result = co_await calling;
    std::optional<TvnAccountSnapshot> loaded;
    // Skips the second request when the page was closed during the action; the action itself has
    // still been carried out.
    if (action.reloads && tvn::stillAlive(self)) {
      auto loading = service->load();
      loaded = co_await loading;
    }
    if (!tvn::stillAlive(self)) co_return;
    // Without a reload the shown snapshot stays, and onSuccess may adjust it.
    if (loaded) {
      m_snapshot = std::move(loaded);
      m_clubs.reset(*m_snapshot);
    }
    if (result) {
      m_message = result->message;
      m_messageIsError = false;
    }
    // Runs right after the alive check with no suspension between, so callbacks that captured this
    // may use it. It precedes changed(), so its effects appear in the same refresh.
    if (action.onSuccess) action.onSuccess();
    m_busy = false;
    emit changed();
    co_return;
  } catch (...) {
    // Kept as a pointer so that errorText can rethrow it and choose the wording by its type. An
    // exception from the following load ends here too.
    failure = std::current_exception();
  }
  if (!tvn::stillAlive(self)) co_return;
  m_message = action.errorText(failure);
  m_messageIsError = true;
  m_busy = false;
  emit changed();
}

void TvnAccountSettingsPageState::submit() {
  if (m_busy) return;
  // An invalid form stops here; the field errors are already set and no request is made.
  if (!validateSignInForm()) return;
  Action action;
  action.name = QStringLiteral("sign-in");
  action.reloads = true;
  // Copies, so typing while the sign-in runs does not alter what is sent.
  const QString email = m_emailField, password = m_passwordField;
  action.call = [email, password](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto signingIn = service->signIn(email, password);
    TvnAccountActionResult result = co_await signingIn;
    co_return result;
  };
  // Only success clears the password; after a failure it stays in the field for correction.
  action.onSuccess = [this] {
    m_passwordField.clear();
    emit fieldsChanged();
  };
  action.errorText = authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Account-Aktion fehlgeschlagen: "));
  perform(std::move(action));
}

void TvnAccountSettingsPageState::requestPasswordReset() {
  if (m_busy) return;
  // Trimmed before the check, so a pasted address with surrounding spaces passes. Only the email
  // matters here, which is why the full sign-in validation is not used.
  const QString email = m_emailField.trimmed();
  if (!tvn::account::isValidEmail(email)) {
    setError(QCoreApplication::translate("account_settings_page_state", "Bitte eine gültige E-Mail eingeben."));
    return;
  }
  Action action;
  action.name = QStringLiteral("password reset mail");
  // No reload follows, since asking for a mail changes nothing in the account's snapshot.
  action.call = [email](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto requesting = service->requestPasswordReset(email);
    TvnAccountActionResult result = co_await requesting;
    co_return result;
  };
  action.errorText = authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Rücksetzmail konnte nicht versendet werden: "));
  perform(std::move(action));
}

namespace {
using ServiceCall = QCoro::Task<TvnAccountActionResult> (TvnAccountService::*)();
// Adapts a parameterless service action to the form run() expects. The member pointer dispatches
// virtually, so the service current at run time decides what happens.
std::function<QCoro::Task<std::optional<TvnAccountActionResult>>(TvnAccountService *)> callOf(ServiceCall member) {
  return [member](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto calling = (service->*member)();
    TvnAccountActionResult result = co_await calling;
    co_return result;
  };
}
}  // namespace

void TvnAccountSettingsPageState::signInWithApple() {
  // The values follow the order of Action's fields, and the two empty braces leave prepare and
  // onSuccess unset. Success only means that the browser opened; the sign-in arrives later as a
  // changes() signal, which makes the page reload.
  perform({QStringLiteral("Apple sign-in"), true, false, {}, callOf(&TvnAccountService::signInWithApple), {},
           authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Apple-Anmeldung fehlgeschlagen: "))});
}

void TvnAccountSettingsPageState::signInWithGoogle() {
  perform({QStringLiteral("Google sign-in"), true, false, {}, callOf(&TvnAccountService::signInWithGoogle), {},
           authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Google-Anmeldung fehlgeschlagen: "))});
}

void TvnAccountSettingsPageState::linkAppleIdentity() {
  // As with the browser sign-in, the notice confirms the opened browser and not a finished link.
  perform({QStringLiteral("Apple link"), true, false, {}, callOf(&TvnAccountService::linkAppleIdentity), {},
           authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Apple-Verknüpfung fehlgeschlagen: "))});
}

void TvnAccountSettingsPageState::linkGoogleIdentity() {
  perform({QStringLiteral("Google link"), true, false, {}, callOf(&TvnAccountService::linkGoogleIdentity), {},
           authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Google-Verknüpfung fehlgeschlagen: "))});
}

void TvnAccountSettingsPageState::signOut() {
  Action action;
  action.name = QStringLiteral("sign-out");
  action.clearsMessage = false;  // the old notice stays until the result
  // The service returns no text for a sign-out, so the confirmation is made here.
  action.call = [](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto signingOut = service->signOut();
    co_await signingOut;
    co_return TvnAccountActionResult{QCoreApplication::translate("account_settings_page_state", "Abgemeldet.")};
  };
  // The signed-out state is known without asking the backend, so it is set directly and the club
  // list is emptied with it.
  action.onSuccess = [this] {
    m_snapshot = TvnAccountSnapshot::signedOut();
    m_clubs.reset(*m_snapshot);
  };
  action.errorText = prefixed(QCoreApplication::translate("account_settings_page_state", "Abmelden fehlgeschlagen: "));
  perform(std::move(action));
}

void TvnAccountSettingsPageState::createClubWorkspace() {
  if (m_busy) return;
  // Shared by prepare, which fills it from the dialog, and call, which reads it afterwards. Both
  // outlive this function, so a local variable would not do.
  auto name = std::make_shared<QString>();
  Action action;
  action.name = QStringLiteral("create club");
  action.reloads = true;
  action.prepare = [name]() -> QCoro::Task<bool> {
    auto asking = TvnDialogHost::instance().open(QStringLiteral("CreateClubWorkspaceDialog"), {});
    const QVariant answer = co_await asking;
    // A dismissed dialog and an empty name both cancel the action, without any notice.
    if (!answer.isValid() || answer.isNull() || answer.toString().isEmpty()) co_return false;
    *name = answer.toString();
    co_return true;
  };
  action.call = [name](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto creating = service->createClubWorkspace(*name);
    TvnAccountActionResult result = co_await creating;
    co_return result;
  };
  action.errorText = prefixed(QCoreApplication::translate("account_settings_page_state", "Verein konnte nicht angelegt werden: "));
  perform(std::move(action));
}

void TvnAccountSettingsPageState::addClubMember(const QString &workspaceId) {
  if (m_busy) return;
  // Looked up again by id, because the model may have been rebuilt since the button was drawn.
  const std::optional<TvnWorkspace> club = m_clubs.club(workspaceId);
  // The button is there only for the club's management, and never on stale data.
  if (!club || stale() || !tvn::account::canManageClub(club->role())) return;
  struct Request {
    QString email;
    QString role;
  };
  // Carries the dialog's answer from prepare to call, both of which run after this function has
  // returned.
  auto request = std::make_shared<Request>();
  Action action;
  action.name = QStringLiteral("add club member");
  action.reloads = true;
  const QString clubName = club->name();
  // Passed to the dialog, which is told to allow the admin role only when the user owns the club.
  const bool allowAdmin = club->role() == QLatin1String("owner");
  action.prepare = [request, clubName, allowAdmin]() -> QCoro::Task<bool> {
    auto asking = TvnDialogHost::instance().open(QStringLiteral("AddClubMemberDialog"),
                                                 {{QStringLiteral("workspaceName"), clubName},
                                                  {QStringLiteral("allowAdmin"), allowAdmin}});
    const QVariant answered = co_await asking;
    const QVariantMap answer = answered.toMap();
    // A dismissed dialog gives no map, hence an empty one, and ends the action quietly. An answer
    // without an email does the same further down.
    if (answer.isEmpty()) co_return false;
    request->email = answer.value(QStringLiteral("email")).toString();
    request->role = answer.value(QStringLiteral("role")).toString();
    co_return !request->email.isEmpty();
  };
  action.call = [request, workspaceId](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto adding = service->addClubMember(request->email, request->role, workspaceId);
    TvnAccountActionResult result = co_await adding;
    co_return result;
  };
  // Query errors come from the backend's refusal of the request and get their own wording; all
  // others show their text behind the prefix.
  action.errorText = [](std::exception_ptr error) {
    return is<TvnQueryError>(error) ? tvn::account::clubMemberErrorMessage(whatOf(error))
                                    : QCoreApplication::translate("account_settings_page_state", "Zugang konnte nicht hinzugefügt werden: ") + whatOf(error);
  };
  perform(std::move(action));
}

void TvnAccountSettingsPageState::updatePassword() {
  if (m_busy) return;
  // Both new-password fields must pass before anything is sent.
  if (!validateNewPasswordForm()) return;
  Action action;
  action.name = QStringLiteral("password change");
  const QString password = m_newPasswordField;
  action.call = [password](TvnAccountService *service) -> QCoro::Task<std::optional<TvnAccountActionResult>> {
    auto updating = service->updatePassword(password);
    TvnAccountActionResult result = co_await updating;
    co_return result;
  };
  // Ends recovery mode only once the password has really changed; a failure leaves the form open
  // with its contents. The service has dropped its pending request by then, so the reload it
  // triggers does not bring the mode back.
  action.onSuccess = [this] {
    m_passwordRecoveryMode = false;
    m_newPasswordField.clear();
    m_repeatPasswordField.clear();
    emit fieldsChanged();
  };
  action.errorText = authOrPrefixed(QCoreApplication::translate("account_settings_page_state", "Passwort konnte nicht geändert werden: "));
  perform(std::move(action));
}

void TvnAccountSettingsPageState::openWebPage(const QUrl &address) {
  // Stays false both when opening is refused and when it throws, so either way the user gets the
  // same short message. The page's notice is left alone.
  bool opened = false;
  try {
    opened = tvn::openUrl(address);
  } catch (const std::exception &e) {
    qCInfo(lcTvnAccount) << "Webseite nicht geöffnet:" << e.what();
  }
  if (!opened) emit snackBar(QCoreApplication::translate("account_settings_page_state", "Webseite konnte nicht geöffnet werden."), 4000);
}
