#include "account_service.h"

#include "tvn_async.h"

#include <QPointer>
#include <QTimer>
#include <exception>
#include <qcoro/qcorosignal.h>

namespace {
std::unique_ptr<TvnAccountService> &currentSlot() {
  static std::unique_ptr<TvnAccountService> service;
  return service;
}

const QString kInitFailed = QStringLiteral("Account-Dienst konnte nicht initialisiert werden: ");

// Until the hosted backend client is configured there is nothing to connect to.
QCoro::Task<std::unique_ptr<TvnAccountService>> unconfiguredBackend() {
  throw std::runtime_error("Kein Account-Backend konfiguriert");
  co_return std::unique_ptr<TvnAccountService>();
}

// Collects whichever comes first: the backend's service, its error or the time-out.
class InitRace : public QObject {
  Q_OBJECT
 public:
  bool settled = false;
  std::unique_ptr<TvnAccountService> service;
  QString error;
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

QCoro::Task<> runBackend(TvnAccountBackendFactory factory, QPointer<InitRace> race) {
  std::unique_ptr<TvnAccountService> service;
  QString error;
  try {
    auto creating = factory();
    service = co_await creating;
    if (!service) error = QStringLiteral("kein Dienst erhalten");
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unbekannter Fehler");
  }
  if (race) race->settle(std::move(service), error);
}
}  // namespace

TvnAccountService::TvnAccountService(QObject *parent) : QObject(parent) {}

bool TvnAccountService::consumePasswordRecoveryRequest() {
  if (!m_recoveryPending) return false;
  m_recoveryPending = false;
  emit changes();
  return true;
}

void TvnAccountService::requestPasswordRecovery() {
  m_recoveryPending = true;
  emit changes();
  emit passwordRecoveryRequests();
}

TvnAccountService *TvnAccountService::current() {
  auto &slot = currentSlot();
  if (!slot) slot = std::make_unique<TvnUnavailableAccountService>(kInitFailed + QStringLiteral("nicht gestartet"));
  return slot.get();
}

void TvnAccountService::setCurrent(std::unique_ptr<TvnAccountService> service) {
  auto &slot = currentSlot();
  if (slot) slot.release()->deleteLater();  // listeners may still be inside one of its signals
  slot = std::move(service);
  QQmlEngine::setObjectOwnership(slot.get(), QQmlEngine::CppOwnership);
  emit TvnAccount::instance().serviceChanged();
}

QCoro::Task<> initializeTvnAccountService(TvnAccountBackendFactory factory, std::chrono::milliseconds timeout) {
  if (!factory) factory = unconfiguredBackend;
  // The race object outlives this call only through the backend task's guard:
  // a backend that answers after the time-out finds it gone and is dropped.
  auto *race = new InitRace();
  QPointer<InitRace> guard(race);
  QTimer::singleShot(timeout, race, [race, timeout] {
    race->settle(nullptr, QStringLiteral("Zeitüberschreitung nach %1 ms").arg(timeout.count()));
  });
  tvn::startDetached(runBackend(std::move(factory), guard), QStringLiteral("account service"));
  if (!race->settled) {
    auto settled = qCoro(race, &InitRace::done);
    co_await settled;
  }

  std::unique_ptr<TvnAccountService> service = std::move(race->service);
  const QString error = race->error;
  race->deleteLater();
  if (!service) service = std::make_unique<TvnUnavailableAccountService>(kInitFailed + error);
  TvnAccountService::setCurrent(std::move(service));
}

TvnAccount &TvnAccount::instance() {
  static TvnAccount *account = new TvnAccount();
  return *account;
}

TvnAccount *TvnAccount::create(QQmlEngine *, QJSEngine *) {
  auto *account = &instance();
  QQmlEngine::setObjectOwnership(account, QQmlEngine::CppOwnership);
  return account;
}

#include "account_service.moc"
