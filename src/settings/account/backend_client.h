#pragma once
// A thin client of the hosted backend over the process's HTTP client, speaking its
// auth and REST wire protocol as the backend's public client libraries do:
// password, refresh and PKCE grants, the browser's authorize and identity-link
// addresses, password-reset mail, the user, logout; relation reads with
// equality filters, order and single-row answers; procedures with named
// parameters. It keeps the sign-in session in a TvnSessionStore, refreshes its
// tokens and reports authentication events itself.

#include "account_records.h"
#include "tvn_json.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class TvnSessionStore;
class TvnSerialChain;
namespace tvn::http {
class Client;
}

// Failures of sign-in, tokens and the user, with the backend's message.
class TvnAuthError : public std::runtime_error {
 public:
  TvnAuthError(const QString &message, int status = 0, QString code = {})
      : std::runtime_error(message.toStdString()), status(status), code(std::move(code)) {}
  int status;    // HTTP status, 0 when no answer came
  QString code;  // the backend's error code, when it gave one
};

// Failures of reads and procedures, with the backend's message.
class TvnQueryError : public std::runtime_error {
 public:
  TvnQueryError(const QString &message, int status = 0, QString code = {})
      : std::runtime_error(message.toStdString()), status(status), code(std::move(code)) {}
  int status;
  QString code;
};

struct TvnBackendConfig {
  QUrl url;                // the backend's address, e.g. https://example.invalid
  QString publishableKey;  // the client key every request carries
};

struct TvnBackendSession {
  QString accessToken;
  QString refreshToken;
  qint64 expiresAt = 0;  // seconds since the epoch
  TvnBackendUser user;
  tvn::Json userJson;
  quint64 generation = 0;  // one per sign-in; refreshes keep it
};

enum class TvnAuthEvent { signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

// One relation read: `select` columns where each filter column equals its value.
struct TvnBackendQuery {
  struct Order {
    QString column;
    bool ascending = true;
    bool nullsFirst = false;
  };
  QString relation;
  QString columns = QStringLiteral("*");
  QList<std::pair<QString, QString>> equals;
  QList<Order> order;
};

class TvnBackendClient : public QObject {
  Q_OBJECT
 public:
  // The address the browser comes back through, for every browser flow and the reset mail.
  static const QString kLoginLink;

  TvnBackendClient(TvnBackendConfig config, std::shared_ptr<TvnSessionStore> store, QObject *parent = nullptr);
  ~TvnBackendClient() override;

  // Restores the stored session and a pending browser flow. Throws when the
  // configuration is unusable.
  QCoro::Task<> initialize();

  const std::optional<TvnBackendSession> &currentSession() const { return m_session; }
  bool hasPendingFlow() const { return m_pkce.has_value(); }

  // Auth calls. Failures are TvnAuthError with the backend's message.
  QCoro::Task<> signInWithPassword(QString email, QString password);
  // Opens the backend's authorize address in the browser; false when it could not be opened.
  QCoro::Task<bool> signInWithProvider(QString provider, QString scopes);
  QCoro::Task<bool> linkIdentity(QString provider, QString scopes);
  QCoro::Task<> resetPasswordForEmail(QString email);
  QCoro::Task<> updatePassword(QString password);
  // Ends the session here in every case; the revoke at the backend is tried and only logged when it fails.
  QCoro::Task<> signOut();
  // The same, only while the session of `generation` is still the current one.
  QCoro::Task<> signOutIfCurrent(quint64 generation);
  // Exchanges the code of a login link that answers a pending flow. True when it signed in.
  QCoro::Task<bool> handleLoginLink(QUrl link);

  // The session's tokens ready for a request: refreshed when `session` is still
  // current and about to expire, else as given (a load keeps its own session).
  QCoro::Task<TvnBackendSession> tokensFor(TvnBackendSession session);

  // REST. Failures are TvnQueryError with the backend's message.
  QCoro::Task<tvn::Json> select(TvnBackendQuery query, TvnBackendSession session);
  // At most one row: nothing for none, TvnQueryError for more than one.
  QCoro::Task<std::optional<tvn::Json>> selectMaybeSingle(TvnBackendQuery query, TvnBackendSession session);
  QCoro::Task<tvn::Json> rpc(QString name, tvn::Json parameters, TvnBackendSession session);

  void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

 signals:
  void authEvent(TvnAuthEvent event);

 private:
  struct Answer {
    int status = 0;
    QByteArray body;
    QString networkError;  // set when no HTTP answer came
  };
  struct PendingFlow {
    QString verifier;
    QString flow;  // "signin", "link" or "recovery"
  };
  QCoro::Task<Answer> send(QByteArray method, QUrl url, QByteArray body, QString bearer, QByteArray accept = {});
  QUrl endpoint(const QString &path) const;
  // A browser flow's address: provider, scopes, the login link and the PKCE challenge.
  QUrl authorizeUrl(const QString &path, const QString &provider, const QString &scopes, const QString &challenge) const;
  QCoro::Task<QString> startFlow(QString flow);
  QCoro::Task<TvnBackendSession> grant(QString grantType, tvn::Json body);
  void adoptSession(const tvn::Json &answer, bool newSignIn);
  QCoro::Task<> persist();
  QCoro::Task<> refreshIfDue(quint64 generation);
  [[noreturn]] static void throwAuth(const Answer &answer);
  [[noreturn]] static void throwQuery(const Answer &answer);

  TvnBackendConfig m_config;
  std::shared_ptr<TvnSessionStore> m_store;
  std::unique_ptr<tvn::http::Client> m_http;
  TvnSerialChain *m_writes;
  TvnSerialChain *m_refreshes;
  std::optional<TvnBackendSession> m_session;
  std::optional<PendingFlow> m_pkce;
  quint64 m_generation = 0;
  std::chrono::milliseconds m_timeout{15000};
};
