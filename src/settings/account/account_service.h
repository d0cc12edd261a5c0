#pragma once
// The process-wide account service: the only door to the hosted backend. It
// is either the backend-connected service or, when the backend cannot be
// reached at start (or is not configured), the unavailable service, which
// carries the reason and fails every action with it. Screens load immutable
// snapshots, call the actions and load again on `changes`.

#include "account_records.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class TvnBackendClient;
class TvnAccountLoadFlight;
struct TvnBackendSession;
enum class TvnAuthEvent;

// An action refused in the service's present state (unavailable, a browser
// that would not open); its text is shown as it is.
class TvnAccountStateError : public std::runtime_error {
 public:
  explicit TvnAccountStateError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TvnAccountService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the account service is created at start-up")
  Q_PROPERTY(bool available READ isAvailable NOTIFY changes)
  // False when this computer has no account server to ask: club accounts are
  // not set up here, and nothing can be tried again.
  Q_PROPERTY(bool configured READ isConfigured NOTIFY changes)
  Q_PROPERTY(QString message READ message NOTIFY changes)
  Q_PROPERTY(bool passwordRecoveryPending READ passwordRecoveryPending NOTIFY changes)

 public:
  explicit TvnAccountService(QObject *parent = nullptr);

  virtual bool isAvailable() const = 0;
  virtual bool isConfigured() const { return true; }
  virtual QString message() const = 0;

  // hasPendingPasswordRecovery: a flag, not a counter.
  bool passwordRecoveryPending() const { return m_recoveryPending; }
  // True once per pending request, and clears it.
  Q_INVOKABLE bool consumePasswordRecoveryRequest();
  // Called when the backend reports that the user follows a password-reset link.
  void requestPasswordRecovery();

  virtual QCoro::Task<TvnAccountSnapshot> load() = 0;
  virtual QCoro::Task<TvnAccountActionResult> signIn(QString email, QString password) = 0;
  virtual QCoro::Task<TvnAccountActionResult> signInWithApple() = 0;
  virtual QCoro::Task<TvnAccountActionResult> signInWithGoogle() = 0;
  virtual QCoro::Task<TvnAccountActionResult> linkAppleIdentity() = 0;
  virtual QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() = 0;
  virtual QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString email) = 0;
  virtual QCoro::Task<TvnAccountActionResult> updatePassword(QString newPassword) = 0;
  virtual QCoro::Task<> signOut() = 0;
  virtual QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString clubName) = 0;
  virtual QCoro::Task<TvnAccountActionResult> addClubMember(QString email, QString role, QString workspaceId) = 0;
  // The login link the browser came back with; true when it completed a sign-in.
  virtual QCoro::Task<bool> handleLoginLink(QUrl link) = 0;

  static TvnAccountService *current();
  static void setCurrent(std::unique_ptr<TvnAccountService> service);

 signals:
  void changes();
  // One signal per password-recovery request.
  void passwordRecoveryRequests();

 protected:
  void clearPasswordRecovery();

 private:
  bool m_recoveryPending = false;
};

class TvnUnavailableAccountService final : public TvnAccountService {
  Q_OBJECT
 public:
  explicit TvnUnavailableAccountService(QString reason, QObject *parent = nullptr)
      : TvnAccountService(parent), m_reason(std::move(reason)) {}
  // The service of a computer with no account server configured.
  static std::unique_ptr<TvnUnavailableAccountService> notConfigured();
  bool isAvailable() const override { return false; }
  bool isConfigured() const override { return m_configured; }
  QString message() const override { return m_reason; }

  QCoro::Task<TvnAccountSnapshot> load() override;
  // Every action fails at once, before any task exists.
  QCoro::Task<TvnAccountActionResult> signIn(QString, QString) override { fail(); }
  QCoro::Task<TvnAccountActionResult> signInWithApple() override { fail(); }
  QCoro::Task<TvnAccountActionResult> signInWithGoogle() override { fail(); }
  QCoro::Task<TvnAccountActionResult> linkAppleIdentity() override { fail(); }
  QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() override { fail(); }
  QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString) override { fail(); }
  QCoro::Task<TvnAccountActionResult> updatePassword(QString) override { fail(); }
  QCoro::Task<> signOut() override { fail(); }
  QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString) override { fail(); }
  QCoro::Task<TvnAccountActionResult> addClubMember(QString, QString, QString) override { fail(); }
  QCoro::Task<bool> handleLoginLink(QUrl) override;

 private:
  [[noreturn]] void fail() const { throw TvnAccountStateError(m_reason); }
  QString m_reason;
  bool m_configured = true;
};

// The backend-connected service.
class TvnSupabaseAccountService final : public TvnAccountService {
  Q_OBJECT
 public:
  // Takes the client over; subscribes to its authentication events for good.
  explicit TvnSupabaseAccountService(TvnBackendClient *client, QObject *parent = nullptr);
  ~TvnSupabaseAccountService() override;

  bool isAvailable() const override { return true; }
  QString message() const override { return QString(); }
  TvnBackendClient &client() const { return *m_client; }

  QCoro::Task<TvnAccountSnapshot> load() override;
  QCoro::Task<TvnAccountActionResult> signIn(QString email, QString password) override;
  QCoro::Task<TvnAccountActionResult> signInWithApple() override;
  QCoro::Task<TvnAccountActionResult> signInWithGoogle() override;
  QCoro::Task<TvnAccountActionResult> linkAppleIdentity() override;
  QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() override;
  QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString email) override;
  QCoro::Task<TvnAccountActionResult> updatePassword(QString newPassword) override;
  QCoro::Task<> signOut() override;
  QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString clubName) override;
  QCoro::Task<TvnAccountActionResult> addClubMember(QString email, QString role, QString workspaceId) override;
  QCoro::Task<bool> handleLoginLink(QUrl link) override;

 private:
  void onAuthEvent(TvnAuthEvent event);
  void notifyChanged();
  QCoro::Task<> runLoad(std::shared_ptr<TvnAccountLoadFlight> flight);
  QCoro::Task<TvnAccountSnapshot> loadAccountSnapshot(std::shared_ptr<TvnAccountLoadFlight> flight);
  QCoro::Task<QHash<QString, QList<TvnWorkspaceMember>>> loadClubMembers(TvnBackendSession session);
  QCoro::Task<TvnAccountActionResult> browserFlow(bool link, QString provider, QString scopes, QString done,
                                                  QString failed);
  TvnBackendSession sessionOrNone() const;

  TvnBackendClient *m_client;
  std::shared_ptr<TvnAccountLoadFlight> m_inFlightLoad;
  std::optional<QString> m_inFlightUserId;
};

namespace tvn::account {
// Forgets the snapshot the stale fallback reads (also done by sign-out, a load
// without user or profile, and a failed start).
void forgetLastAccountSnapshot();
}  // namespace tvn::account

// Makes the backend's service; throws with a readable message when it cannot.
using TvnAccountBackendFactory = std::function<QCoro::Task<std::unique_ptr<TvnAccountService>>()>;

// The configured backend: client, session store and service. Throws when no
// backend address or key is configured.
QCoro::Task<std::unique_ptr<TvnAccountService>> makeConfiguredAccountService();

// Installs the backend's service, or — on any error or after `timeout` — an
// unavailable service whose message starts "Account-Dienst konnte nicht
// initialisiert werden: ". Never throws and never waits longer than `timeout`.
// Without a factory and without a configured backend it installs the
// not-configured service at once.
QCoro::Task<> initializeTvnAccountService(TvnAccountBackendFactory factory = {},
                                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

// QML access to the current service: `TvnAccount.service`.
class TvnAccount : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(TvnAccountService *service READ service NOTIFY serviceChanged)
 public:
  static TvnAccount &instance();
  static TvnAccount *create(QQmlEngine *, QJSEngine *);
  TvnAccountService *service() const { return TvnAccountService::current(); }
  // The forms' email check: an "@" with a "." after it.
  Q_INVOKABLE bool isValidEmail(const QString &text) const;
 signals:
  void serviceChanged();

 private:
  TvnAccount() = default;
};
