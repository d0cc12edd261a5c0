/*
 * Speaks HTTP to the account backend and keeps one session and at most one open browser flow. A
 * sign-in gets its tokens through grant, adopts them in memory, saves them and then emits its
 * event, so listeners find the new state in place. Data calls carry the session they were started
 * for, and tokensFor swaps in fresher tokens while its generation is still the current one. Other
 * calls can change the members during a co_await, so state needed afterwards is copied or compared
 * again by generation or verifier. A saved session is found only once initialize has run.
 */
#include "backend_client.h"

#include "http_client.h"
#include "session_store.h"
#include "tvn_serial_chain.h"
#include "tvn_url_opener.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcTvnBackend, "tvn.account.backend")

const QString TvnBackendClient::kLoginLink = QStringLiteral("tenvaro://login-callback/");

namespace {
// Bodies of this backend are small; a larger one is not what we asked for.
constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;
// A token this close to its end is refreshed before it is used.
constexpr qint64 kRefreshMarginSeconds = 60;

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// The URL alphabet without "=" padding lets authorizeUrl put a challenge into a query without
// percent-encoding it.
QByteArray base64Url(const QByteArray &bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString makeVerifier() {
  // 48 random bytes become 64 characters, within the 43 to 128 that PKCE allows. They are filled
  // as 12 words of 32 bits, so the size must stay a multiple of 4 or the last bytes would stay
  // uninitialized.
  QByteArray random(48, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
  return QString::fromLatin1(base64Url(random));
}

// Hashes the verifier's text, not the random bytes behind it, because the backend repeats the hash
// on the text it receives. 32 hash bytes give 43 characters.
QString challengeOf(const QString &verifier) {
  return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

QString textOf(const tvn::Json &object, std::initializer_list<const char *> keys) {
  for (const char *key : keys) {
    const QString text = tvn::account::readText(object, key, QString());
    if (!text.isEmpty()) return text;
  }
  return {};
}

bool isLoopbackHost(const QString &host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The backend's answers for a refresh token it no longer accepts (used,
// revoked, its session or user gone); the older OAuth form says invalid_grant.
bool refreshTokenRefused(const TvnAuthError &e) {
  if (e.status != 400 && e.status != 401) return false;
  static const QStringList codes = {QStringLiteral("invalid_grant"), QStringLiteral("refresh_token_not_found"),
                                    QStringLiteral("refresh_token_already_used"), QStringLiteral("session_not_found"),
                                    QStringLiteral("session_expired"), QStringLiteral("user_not_found")};
  return codes.contains(e.code);
}

// QUrlQuery leaves ':' and '/' as they are; a redirect address inside a query is sent encoded.
QString encoded(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
}  // namespace

// Saves and refreshes need separate chains: a refresh step awaits persist, which queues on
// m_writes. On a shared chain that save would wait behind the very step that is waiting for it.
TvnBackendClient::TvnBackendClient(TvnBackendConfig config, std::shared_ptr<TvnSessionStore> store, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_store(std::move(store)),
      m_http(std::make_unique<tvn::http::Client>()),
      m_writes(new TvnSerialChain(this)),
      m_refreshes(new TvnSerialChain(this)) {}

TvnBackendClient::~TvnBackendClient() = default;

// The path must begin with "/". Trailing slashes of the configured base are cut first, so base
// "/api/" and path "/rest/v1/x" give "/api/rest/v1/x".
QUrl TvnBackendClient::endpoint(const QString &path) const {
  QUrl url = m_config.url;
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  return url;
}

// Throws on an unusable configuration before the store is touched. An absent or unreadable record
// just means starting signed out. A restored session emits no event, so the caller has to look at
// the state once this has finished.
QCoro::Task<> TvnBackendClient::initialize() {
  const QUrl url = m_config.url;
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
      url.host().isEmpty())
    throw std::runtime_error("ungültige Backend-Adresse");
  // Passwords and tokens travel in the clear over http://: only to this machine.
  if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host()))
    throw std::runtime_error(("unverschlüsselte Backend-Adresse abgelehnt, https:// erforderlich: " +
                              url.toDisplayString(QUrl::RemoveUserInfo)).toStdString());
  if (m_config.publishableKey.isEmpty()) throw std::runtime_error("kein Client-Schlüssel konfiguriert");
  auto reading = m_store->read();
  const std::optional<QByteArray> stored = co_await reading;
  if (!stored) co_return;
  const auto blob = tvn::parseJson(QByteArrayView(*stored));
  if (!blob || !blob->is_object()) {
    qCWarning(lcTvnBackend) << "Gespeicherte Sitzung unlesbar; sie wird verworfen";
    co_return;
  }
  const auto session = blob->find("session");
  // Without a refresh token the session could not be renewed, so it is not adopted. An access
  // token that expired while the program was closed is no obstacle: its first use refreshes it.
  if (session != blob->end() && session->is_object() && session->contains("refresh_token")) adoptSession(*session, true);
  const auto pkce = blob->find("pkce");
  if (pkce != blob->end() && pkce->is_object()) {
    const QString verifier = tvn::account::readText(*pkce, "verifier", QString());
    const QString flow = tvn::account::readText(*pkce, "flow", QString());
    // With the verifier and flow word restored, handleLoginLink can still redeem a link requested
    // before the restart.
    if (!verifier.isEmpty() && !flow.isEmpty()) m_pkce = PendingFlow{verifier, flow};
  }
}

// Arguments are taken by value because the coroutine can outlive the caller's variables. A
// ClientFailure does not leave here as an exception: it becomes status 0 with networkError set,
// which callers must tell apart from HTTP errors. An empty bearer sends the publishable key
// instead.
QCoro::Task<TvnBackendClient::Answer> TvnBackendClient::send(QByteArray method, QUrl url, QByteArray body,
                                                             QString bearer, QByteArray accept) {
  tvn::http::ClientRequest request{.method = std::move(method),
                                   .url = std::move(url),
                                   .body = std::move(body),
                                   .connectTimeout = m_timeout,
                                   .timeout = m_timeout,
                                   .maxBodyBytes = kMaxBodyBytes};
  request.headers = {{"apikey", m_config.publishableKey.toUtf8()},
                     {"Authorization", "Bearer " + (bearer.isEmpty() ? m_config.publishableKey : bearer).toUtf8()},
                     {"Accept", accept.isEmpty() ? QByteArray("application/json") : accept},
                     {"X-Client-Info", "tenvaro-desktop"}};
  if (!request.body.isEmpty()) request.contentType = "application/json";
  auto asking = m_http->fetch(std::move(request));
  Answer answer;
  try {
    tvn::http::ClientAnswer got = co_await asking;
    answer.status = got.status;
    answer.body = std::move(got.body);
  } catch (const tvn::http::ClientFailure &failure) {
    answer.networkError = failure.kind() == tvn::http::FailureKind::TooLarge
                              ? QStringLiteral("Antwort des Account-Dienstes zu groß")
                              : QStringLiteral("Account-Dienst nicht erreichbar: ") + failure.message();
  }
  co_return answer;
}

// Does not return. "error" serves twice, as the last choice for the message and as the code when
// "error_code" is absent: an answer with error "invalid_grant" and an error_description shows the
// description and keeps "invalid_grant" for refreshTokenRefused.
void TvnBackendClient::throwAuth(const Answer &answer) {
  if (answer.status == 0) throw TvnAuthError(answer.networkError);
  const auto body = tvn::parseJson(QByteArrayView(answer.body));
  const tvn::Json json = body ? *body : tvn::Json::object();
  QString message = textOf(json, {"msg", "message", "error_description", "error"});
  if (message.isEmpty()) message = QStringLiteral("Fehler des Account-Dienstes (HTTP %1)").arg(answer.status);
  throw TvnAuthError(message, answer.status, textOf(json, {"error_code", "error"}));
}

void TvnBackendClient::throwQuery(const Answer &answer) {
  if (answer.status == 0) throw TvnQueryError(answer.networkError);
  const auto body = tvn::parseJson(QByteArrayView(answer.body));
  const tvn::Json json = body ? *body : tvn::Json::object();
  QString message = textOf(json, {"message", "msg", "error"});
  if (message.isEmpty()) message = QStringLiteral("Fehler des Account-Dienstes (HTTP %1)").arg(answer.status);
  throw TvnQueryError(message, answer.status, textOf(json, {"code"}));
}

void TvnBackendClient::adoptSession(const tvn::Json &answer, bool newSignIn) {
  TvnBackendSession session;
  session.accessToken = tvn::account::readText(answer, "access_token", QString());
  session.refreshToken = tvn::account::readText(answer, "refresh_token", QString());
  const auto expiresAt = answer.find("expires_at");
  const auto expiresIn = answer.find("expires_in");
  // The absolute expires_at wins; expires_in counts from now. Received at second 10000, an
  // expires_in of 3600 gives 13600, and refreshIfDue renews from 13540 on.
  if (expiresAt != answer.end() && expiresAt->is_number()) {
    session.expiresAt = expiresAt->get<qint64>();
  } else if (expiresIn != answer.end() && expiresIn->is_number()) {
    session.expiresAt = nowSeconds() + expiresIn->get<qint64>();
  }
  const auto user = answer.find("user");
  // A refresh answer may come without the user; the one already known is then carried over.
  if (user != answer.end() && user->is_object()) {
    session.userJson = *user;
  } else if (m_session) {
    session.userJson = m_session->userJson;
  }
  session.user = TvnBackendUser::fromJson(session.userJson);
  // A new sign-in takes the next number, a refresh keeps the old one. A call holding generation 3
  // thus still matches after a refresh, but no longer once a new sign-in has become 4.
  session.generation = newSignIn || !m_session ? ++m_generation : m_session->generation;
  m_session = session;
}

// The step reads the members when it runs, not when it is queued, so of several overlapping saves
// the last one writes the newest state. It may run after the client is gone, hence the QPointer. A
// failed save is only logged: the session stays usable in memory but may be missing after a
// restart.
QCoro::Task<> TvnBackendClient::persist() {
  QPointer<TvnBackendClient> self(this);
  auto step = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    // The record is removed only if no browser flow is open either; otherwise a sign-out would
    // lose the verifier of a pending link.
    if (!self->m_session && !self->m_pkce) {
      auto removing = self->m_store->remove();
      co_await removing;
      co_return;
    }
    tvn::Json blob = tvn::Json::object();
    // In milliseconds, unlike expires_at, which is in seconds. initialize does not read it.
    blob["savedAt"] = QDateTime::currentMSecsSinceEpoch();
    if (self->m_session) {
      const auto &s = *self->m_session;
      blob["session"] = {{"access_token", s.accessToken.toStdString()},
                         {"refresh_token", s.refreshToken.toStdString()},
                         {"expires_at", s.expiresAt},
                         {"user", s.userJson}};
    }
    if (self->m_pkce) blob["pkce"] = {{"verifier", self->m_pkce->verifier.toStdString()}, {"flow", self->m_pkce->flow.toStdString()}};
    auto writing = self->m_store->write(tvn::jsonToBytes(blob));
    co_await writing;
  };
  try {
    auto running = m_writes->run(step);
    co_await running;
  } catch (const std::exception &e) {
    // The message names the place, never the tokens.
    qCWarning(lcTvnBackend) << "Sitzung nicht gespeichert:" << e.what();
  }
}

// Shared by the password, link and refresh paths. The result is only a carrier: its token fields
// stay unset and userJson holds the complete answer, which has to go through adoptSession before
// use.
QCoro::Task<TvnBackendSession> TvnBackendClient::grant(QString grantType, tvn::Json body) {
  QUrl url = endpoint(QStringLiteral("/auth/v1/token"));
  url.setQuery(QStringLiteral("grant_type=") + grantType);
  auto sending = send("POST", url, tvn::jsonToBytes(body), QString());
  const Answer answer = co_await sending;
  if (answer.status != 200) throwAuth(answer);
  const auto json = tvn::parseJson(QByteArrayView(answer.body));
  if (!json || !json->is_object() || !json->contains("access_token"))
    throw TvnAuthError(QStringLiteral("Unerwartete Antwort des Account-Dienstes"), answer.status);
  TvnBackendSession result;
  result.userJson = *json;  // the whole answer; the caller adopts it
  co_return result;
}

// A refused password throws out of grant before anything is adopted, so an existing session
// survives a failed attempt.
QCoro::Task<> TvnBackendClient::signInWithPassword(QString email, QString password) {
  auto granting = grant(QStringLiteral("password"), {{"email", email.toStdString()}, {"password", password.toStdString()}});
  const TvnBackendSession answer = co_await granting;
  adoptSession(answer.userJson, true);
  auto saving = persist();
  co_await saving;
  emit authEvent(TvnAuthEvent::signedIn);
}

// Replaces a flow still open, so only the link of the latest one can be redeemed. The flow word is
// kept with the verifier because handleLoginLink picks its event by it.
QCoro::Task<QString> TvnBackendClient::startFlow(QString flow) {
  const QString verifier = makeVerifier();
  m_pkce = PendingFlow{verifier, flow};
  // Kept before the browser opens, so a link that comes back after a restart still finds it.
  auto saving = persist();
  co_await saving;
  co_return challengeOf(verifier);
}

QUrl TvnBackendClient::authorizeUrl(const QString &path, const QString &provider, const QString &scopes,
                                    const QString &challenge) const {
  QUrl url = endpoint(path);
  // Both values go into a single arg call, which does not search inserted text for markers. With
  // chained calls, an encoded "%3A" in the first value could be taken for a marker.
  QString query = QStringLiteral("provider=%1&redirect_to=%2").arg(encoded(provider), encoded(kLoginLink));
  if (!scopes.isEmpty()) query += QStringLiteral("&scopes=") + encoded(scopes);
  query += QStringLiteral("&code_challenge=%1&code_challenge_method=s256").arg(challenge);
  url.setQuery(query, QUrl::StrictMode);
  return url;
}

// The result tells only what openUrl reported. The session arrives later, through handleLoginLink.
QCoro::Task<bool> TvnBackendClient::signInWithProvider(QString provider, QString scopes) {
  auto starting = startFlow(QStringLiteral("signin"));
  const QString challenge = co_await starting;
  co_return tvn::openUrl(authorizeUrl(QStringLiteral("/auth/v1/authorize"), provider, scopes, challenge));
}

QCoro::Task<bool> TvnBackendClient::linkIdentity(QString provider, QString scopes) {
  if (!m_session) throw TvnAuthError(QStringLiteral("Nicht angemeldet"));
  // Fresh tokens come before startFlow, so a failed refresh throws while an earlier pending flow
  // is still intact.
  auto fresh = tokensFor(*m_session);
  const TvnBackendSession session = co_await fresh;
  auto starting = startFlow(QStringLiteral("link"));
  const QString challenge = co_await starting;
  QUrl url = authorizeUrl(QStringLiteral("/auth/v1/user/identities/authorize"), provider, scopes, challenge);
  // The browser would not send the session's bearer token, so the client makes this request itself
  // and asks for the target as JSON instead of a redirect. FullyEncoded keeps the escapes already
  // in the query.
  url.setQuery(url.query(QUrl::FullyEncoded) + QStringLiteral("&skip_http_redirect=true"), QUrl::StrictMode);
  auto sending = send("GET", url, {}, session.accessToken);
  const Answer answer = co_await sending;
  if (answer.status != 200) throwAuth(answer);
  const auto json = tvn::parseJson(QByteArrayView(answer.body));
  const QUrl target(json ? tvn::account::readText(*json, "url", QString()) : QString());
  if (!target.isValid() || target.isEmpty()) throw TvnAuthError(QStringLiteral("Unerwartete Antwort des Account-Dienstes"));
  co_return tvn::openUrl(target);
}

// Only asks for the email. Its link comes back through handleLoginLink, where the flow word
// "recovery" leads to passwordRecovery instead of signedIn.
QCoro::Task<> TvnBackendClient::resetPasswordForEmail(QString email) {
  auto starting = startFlow(QStringLiteral("recovery"));
  const QString challenge = co_await starting;
  QUrl url = endpoint(QStringLiteral("/auth/v1/recover"));
  url.setQuery(QStringLiteral("redirect_to=") + encoded(kLoginLink), QUrl::StrictMode);
  const tvn::Json body = {{"email", email.toStdString()},
                          {"code_challenge", challenge.toStdString()},
                          {"code_challenge_method", "s256"}};
  auto sending = send("POST", url, tvn::jsonToBytes(body), QString());
  const Answer answer = co_await sending;
  if (answer.status < 200 || answer.status > 299) throwAuth(answer);
}

QCoro::Task<> TvnBackendClient::updatePassword(QString password) {
  if (!m_session) throw TvnAuthError(QStringLiteral("Nicht angemeldet"));
  auto fresh = tokensFor(*m_session);
  const TvnBackendSession session = co_await fresh;
  auto sending = send("PUT", endpoint(QStringLiteral("/auth/v1/user")),
                      tvn::jsonToBytes({{"password", password.toStdString()}}), session.accessToken);
  const Answer answer = co_await sending;
  if (answer.status != 200) throwAuth(answer);
  const auto user = tvn::parseJson(QByteArrayView(answer.body));
  // Somebody else may have signed in while the request ran; the returned user must not be written
  // into that newer session.
  if (m_session && m_session->generation == session.generation && user && user->is_object()) {
    m_session->userJson = *user;
    m_session->user = TvnBackendUser::fromJson(*user);
    auto saving = persist();
    co_await saving;
  }
  emit authEvent(TvnAuthEvent::userUpdated);
}

QCoro::Task<> TvnBackendClient::signOut() {
  // Ending the session here never waits on the backend: a club computer must
  // sign out offline too. The revoke is tried afterwards and only logged.
  const std::optional<TvnBackendSession> ended = m_session;
  m_session.reset();
  auto saving = persist();
  co_await saving;
  emit authEvent(TvnAuthEvent::signedOut);
  if (!ended) co_return;
  QPointer<TvnBackendClient> self(this);
  auto sending = send("POST", endpoint(QStringLiteral("/auth/v1/logout")), {}, ended->accessToken);
  const Answer answer = co_await sending;
  if (!self) co_return;
  if (answer.status == 0 || answer.status >= 400)
    qCWarning(lcTvnBackend) << "Abmeldung beim Account-Dienst nicht bestätigt:"
                            << (answer.status == 0 ? answer.networkError : QStringLiteral("HTTP %1").arg(answer.status));
}

// For a caller that learned late that its session is no good: holding generation 3 while 4 is
// current, it does nothing. QCoro tasks start at once, so signOut clears the session before
// anything else can run after this check.
QCoro::Task<> TvnBackendClient::signOutIfCurrent(quint64 generation) {
  if (!m_session || m_session->generation != generation) co_return;
  auto signingOut = signOut();
  co_await signingOut;
}

// True only when the link led to an adopted session. Foreign links, links without an open flow and
// links without a code return false before any request is sent.
QCoro::Task<bool> TvnBackendClient::handleLoginLink(QUrl link) {
  if (link.scheme() != QLatin1String("tenvaro") || link.host() != QLatin1String("login-callback") ||
      (link.path() != QLatin1String("/") && !link.path().isEmpty())) {
    qCInfo(lcTvnBackend) << "Fremder Link ignoriert";
    co_return false;
  }
  if (!m_pkce) {
    qCInfo(lcTvnBackend) << "Anmelde-Link ohne offene Anmeldung ignoriert";
    co_return false;
  }
  const QUrlQuery query(link);
  const QString code = query.queryItemValue(QStringLiteral("code"));
  // On failure the backend puts its error into the fragment instead of the query; only the error
  // code is logged.
  if (code.isEmpty()) {
    const QUrlQuery fragment(link.fragment());
    qCInfo(lcTvnBackend) << "Anmelde-Link ohne Code:"
                         << fragment.queryItemValue(QStringLiteral("error_code"), QUrl::FullyDecoded);
    co_return false;
  }
  // A copy, because a new startFlow may replace m_pkce while the grant runs.
  const PendingFlow flow = *m_pkce;
  QPointer<TvnBackendClient> self(this);
  auto granting = grant(QStringLiteral("pkce"), {{"auth_code", code.toStdString()}, {"code_verifier", flow.verifier.toStdString()}});
  TvnBackendSession answer;
  try {
    answer = co_await granting;
  } catch (const TvnAuthError &e) {
    // An unknown code or a wrong verifier changes nothing: the flow stays open.
    qCInfo(lcTvnBackend) << "Anmelde-Link nicht eingelöst:" << e.what();
    co_return false;
  }
  if (!self) co_return false;
  // Clears only the flow just redeemed. If another was started meanwhile, its verifier differs and
  // must stay for its own link.
  if (m_pkce && m_pkce->verifier == flow.verifier) m_pkce.reset();
  // Linking an identity also counts as a new sign-in here, so calls begun under the earlier
  // generation keep the tokens they hold.
  adoptSession(answer.userJson, true);
  auto saving = persist();
  co_await saving;
  emit authEvent(flow.flow == QLatin1String("recovery") ? TvnAuthEvent::passwordRecovery
                 : flow.flow == QLatin1String("link")   ? TvnAuthEvent::userUpdated
                                                        : TvnAuthEvent::signedIn);
  co_return true;
}

// Throws TvnAuthError when the refresh fails. The step repeats the generation check because it may
// have waited behind another refresh, during which the user could sign out or change.
QCoro::Task<> TvnBackendClient::refreshIfDue(quint64 generation) {
  QPointer<TvnBackendClient> self(this);
  auto step = [self, generation]() -> QCoro::Task<> {
    // Refreshes run one at a time: a refresh token is good for one use only,
    // so the second caller finds the first one's new tokens.
    if (!self || !self->m_session || self->m_session->generation != generation) co_return;
    if (self->m_session->expiresAt - nowSeconds() > kRefreshMarginSeconds) co_return;
    auto granting = self->grant(QStringLiteral("refresh_token"), {{"refresh_token", self->m_session->refreshToken.toStdString()}});
    TvnBackendSession answer;
    // C++ forbids co_await inside a catch handler, so the exception is kept and the clean-up,
    // which has to await, happens after it.
    std::exception_ptr failure;
    bool refused = false;
    try {
      answer = co_await granting;
    } catch (const TvnAuthError &e) {
      failure = std::current_exception();
      refused = refreshTokenRefused(e);
    }
    if (failure) {
      // Only a refresh token the backend no longer knows ends the session; a
      // busy (429), failing (5xx) or unreachable backend keeps it for the next use.
      if (refused && self && self->m_session && self->m_session->generation == generation) {
        self->m_session.reset();
        auto saving = self->persist();
        co_await saving;
        if (self) emit self->authEvent(TvnAuthEvent::signedOut);
      }
      // Rethrown even after the session was ended, so the waiting call fails instead of going on
      // with an expired token.
      std::rethrow_exception(failure);
    }
    // A sign-out during the request wins: adopting the answer now would bring the ended session
    // back.
    if (!self || !self->m_session || self->m_session->generation != generation) co_return;
    self->adoptSession(answer.userJson, false);
    auto saving = self->persist();
    co_await saving;
    emit self->authEvent(TvnAuthEvent::tokenRefreshed);
  };
  auto running = m_refreshes->run(step);
  co_await running;
}

// A session that is no longer current comes back unchanged, so a call started for one account is
// never sent with the tokens of the next. The same holds if the session ends while the refresh
// waits.
QCoro::Task<TvnBackendSession> TvnBackendClient::tokensFor(TvnBackendSession session) {
  if (!m_session || m_session->generation != session.generation) co_return session;
  auto refreshing = refreshIfDue(session.generation);
  co_await refreshing;
  if (m_session && m_session->generation == session.generation) {
    TvnBackendSession current = *m_session;  // a copy: co_return would move out of the member
    co_return current;
  }
  co_return session;
}

namespace {
// Gives, for example, "name.asc.nullslast,id.desc.nullsfirst"; the first entry sorts first.
QString orderText(const QList<TvnBackendQuery::Order> &order) {
  QStringList parts;
  for (const auto &o : order)
    parts << o.column + (o.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                 (o.nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
  return parts.join(QLatin1Char(','));
}
}  // namespace

QCoro::Task<tvn::Json> TvnBackendClient::select(TvnBackendQuery query, TvnBackendSession session) {
  QUrl url = endpoint(QStringLiteral("/rest/v1/") + query.relation);
  QString text = QStringLiteral("select=") + encoded(query.columns);
  // Column "club" with value "a b" adds "&club=eq.a%20b"; several filters must all match.
  for (const auto &[column, value] : query.equals) text += QStringLiteral("&%1=eq.%2").arg(encoded(column), encoded(value));
  if (!query.order.isEmpty()) text += QStringLiteral("&order=") + encoded(orderText(query.order));
  url.setQuery(text, QUrl::StrictMode);
  QString bearer;
  try {
    auto fresh = tokensFor(session);
    const TvnBackendSession ready = co_await fresh;
    bearer = ready.accessToken;
  } catch (const TvnAuthError &e) {
    throw TvnQueryError(QString::fromUtf8(e.what()), e.status, e.code);
  }
  auto sending = send("GET", url, {}, bearer);
  const Answer answer = co_await sending;
  if (answer.status != 200) throwQuery(answer);
  auto json = tvn::parseJson(QByteArrayView(answer.body));
  if (!json || !json->is_array()) throw TvnQueryError(QStringLiteral("Unerwartete Antwort des Account-Dienstes"), answer.status);
  co_return std::move(*json);
}

QCoro::Task<std::optional<tvn::Json>> TvnBackendClient::selectMaybeSingle(TvnBackendQuery query, TvnBackendSession session) {
  auto reading = select(query, session);
  const tvn::Json rows = co_await reading;
  // No row is a normal result and gives nullopt. Several rows are an error, reported with the
  // status and code PostgREST uses for it, so callers can treat both alike.
  if (rows.size() > 1)
    throw TvnQueryError(QStringLiteral("JSON object requested, multiple (or no) rows returned"), 406, QStringLiteral("PGRST116"));
  if (rows.empty()) co_return std::nullopt;
  co_return rows.front();
}

QCoro::Task<tvn::Json> TvnBackendClient::rpc(QString name, tvn::Json parameters, TvnBackendSession session) {
  QString bearer;
  try {
    auto fresh = tokensFor(session);
    const TvnBackendSession ready = co_await fresh;
    bearer = ready.accessToken;
  } catch (const TvnAuthError &e) {
    throw TvnQueryError(QString::fromUtf8(e.what()), e.status, e.code);
  }
  // Anything but an object, such as a default null, becomes {}, so the call has a JSON body and
  // its content type.
  if (!parameters.is_object()) parameters = tvn::Json::object();
  auto sending = send("POST", endpoint(QStringLiteral("/rest/v1/rpc/") + name), tvn::jsonToBytes(parameters), bearer);
  const Answer answer = co_await sending;
  if (answer.status < 200 || answer.status > 299) throwQuery(answer);
  // A function without a result may answer with no body; that gives a null value and must not
  // reach the parse check below.
  if (answer.body.isEmpty()) co_return tvn::Json();
  auto json = tvn::parseJson(QByteArrayView(answer.body));
  if (!json) throw TvnQueryError(QStringLiteral("Unerwartete Antwort des Account-Dienstes"), answer.status);
  co_return std::move(*json);
}
