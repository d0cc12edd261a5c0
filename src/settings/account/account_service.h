#pragma once
// The process-wide account service. Until the hosted backend client is
// configured, start-up installs the unavailable service, which tells why; the
// recovery-request interface is shared by every implementation.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class TvnAccountService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the account service is created at start-up")
  Q_PROPERTY(bool available READ isAvailable NOTIFY changes)
  Q_PROPERTY(QString message READ message NOTIFY changes)
  Q_PROPERTY(bool passwordRecoveryPending READ passwordRecoveryPending NOTIFY changes)

 public:
  explicit TvnAccountService(QObject *parent = nullptr);

  virtual bool isAvailable() const = 0;
  virtual QString message() const = 0;

  bool passwordRecoveryPending() const { return m_recoveryPending; }
  // True once per pending request, and clears it.
  Q_INVOKABLE bool consumePasswordRecoveryRequest();
  // Called when the backend reports that the user follows a password-reset link.
  void requestPasswordRecovery();

  static TvnAccountService *current();
  static void setCurrent(std::unique_ptr<TvnAccountService> service);

 signals:
  void changes();
  // One signal per password-recovery request.
  void passwordRecoveryRequests();

 private:
  bool m_recoveryPending = false;
};

class TvnUnavailableAccountService final : public TvnAccountService {
  Q_OBJECT
 public:
  explicit TvnUnavailableAccountService(QString message, QObject *parent = nullptr)
      : TvnAccountService(parent), m_message(std::move(message)) {}
  bool isAvailable() const override { return false; }
  QString message() const override { return m_message; }

 private:
  QString m_message;
};

// Makes the hosted-backend service; throws with a readable message when it cannot.
using TvnAccountBackendFactory = std::function<QCoro::Task<std::unique_ptr<TvnAccountService>>()>;

// Installs the backend's service, or — on any error or after `timeout` — an
// unavailable service whose message starts "Account-Dienst konnte nicht
// initialisiert werden: ". Never throws and never waits longer than `timeout`.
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
 signals:
  void serviceChanged();

 private:
  TvnAccount() = default;
};
