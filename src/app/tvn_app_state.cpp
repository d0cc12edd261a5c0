/*
 * Holds the start mode and opens the password-recovery page once both the mode has been read and a
 * navigator is registered. start() hooks the account service and launches loadMode(), which reads
 * the stored text and then sets m_modeLoaded. Start, mode load and service requests all go through
 * one single-shot timer, and its timeout in openPasswordRecovery() either pushes the page, waits
 * another interval or stops. Since loadMode() suspends, it checks a QPointer before it touches
 * members again.
 */
#include "tvn_app_state.h"

#include "account_service.h"
#include "tvn_async.h"
#include "tvn_preferences.h"

namespace {
const QString kModeKey = QStringLiteral("tvn_app_mode");
}

namespace tvn::appmode {

QString storageText(TvnAppMode mode) {
  return mode == TvnAppMode::Player ? QStringLiteral("player") : QStringLiteral("remote");
}

// Compares with storageText() of each listed mode, so writing and reading share one spelling. A
// mode added to the enum must join this list too, or its stored text reads back as none.
std::optional<TvnAppMode> fromStorage(const std::optional<QString> &text) {
  if (!text) return std::nullopt;
  for (TvnAppMode mode : {TvnAppMode::Player, TvnAppMode::Remote})
    if (storageText(mode) == *text) return mode;
  return std::nullopt;
}

}  // namespace tvn::appmode

TvnAppState::TvnAppState(QObject *parent) : QObject(parent) {
  m_recoveryTimer.setSingleShot(true);
  m_recoveryTimer.setInterval(350);
  connect(&m_recoveryTimer, &QTimer::timeout, this, &TvnAppState::openPasswordRecovery);
}

TvnAppState::~TvnAppState() {
  m_recoveryTimer.stop();
  disconnect(m_recoverySubscription);
  disconnect(m_serviceSwap);
}

void TvnAppState::start() {
  if (m_started) return;
  m_started = true;
  subscribeToAccountService();
  // A later swap of the service (the real backend replacing a placeholder) must
  // not leave the hook listening to the old one.
  m_serviceSwap = connect(&TvnAccount::instance(), &TvnAccount::serviceChanged, this,
                          &TvnAppState::subscribeToAccountService);
  schedulePasswordRecovery();
  tvn::startDetached(loadMode(), QStringLiteral("loadMode"));
}

void TvnAppState::subscribeToAccountService() {
  // Dropping the old connection first keeps one subscription at a time; on the first call the
  // handle is still empty and disconnecting it does nothing.
  disconnect(m_recoverySubscription);
  m_recoverySubscription = connect(TvnAccountService::current(), &TvnAccountService::passwordRecoveryRequests, this,
                                   &TvnAppState::schedulePasswordRecovery);
}

void TvnAppState::setNavigator(QObject *navigator) {
  if (m_navigator == navigator) return;
  m_navigator = navigator;
  emit navigatorChanged();
}

QCoro::Task<> TvnAppState::loadMode() {
  QPointer<TvnAppState> self(this);
  // Reading is asynchronous like every preference access, so the loading page
  // gets its first frame before the mode decides the page.
  auto firstFrame = tvn::sleepFor(std::chrono::milliseconds(0));
  co_await firstFrame;
  if (!tvn::stillAlive(self)) co_return;
  const auto mode = tvn::appmode::fromStorage(TvnPreferenceStore::instance().getString(kModeKey));
  if (!tvn::stillAlive(self)) co_return;
  m_mode = mode;
  // Set even when no valid mode was stored, so a loaded state with an empty mode means "not
  // chosen" rather than "not read yet".
  m_modeLoaded = true;
  emit modeChanged();
  if (TvnAccountService::current()->passwordRecoveryPending()) schedulePasswordRecovery();
}

QCoro::Task<> TvnAppState::selectMode(TvnAppMode mode, bool remember) {
  QPointer<TvnAppState> self(this);
  auto &prefs = TvnPreferenceStore::instance();
  // Without `remember` an earlier stored choice is erased too, while m_mode below still changes
  // for this run.
  if (remember)
    prefs.setString(kModeKey, tvn::appmode::storageText(mode));
  else
    prefs.remove(kModeKey);
  if (!tvn::stillAlive(self)) co_return;
  if (m_mode != mode) {
    m_mode = mode;
    emit modeChanged();
  }
}

QCoro::Task<> TvnAppState::forgetMode() {
  TvnPreferenceStore::instance().remove(kModeKey);
  co_return;
}

void TvnAppState::requestSelectMode(const QString &mode, bool remember) {
  const auto parsed = tvn::appmode::fromStorage(mode);
  if (!parsed) return;
  tvn::startDetached(selectMode(*parsed, remember), QStringLiteral("selectMode"));
}

void TvnAppState::requestForgetMode() { tvn::startDetached(forgetMode(), QStringLiteral("forgetMode")); }

// Starting a running timer restarts it, so requests in quick succession end in one timeout,
// counted from the last.
void TvnAppState::schedulePasswordRecovery() { m_recoveryTimer.start(); }

void TvnAppState::openPasswordRecovery() {
  if (m_modeLoaded && !m_recoveryPageOpen) {
    // Checked before the request is consumed: consuming it with nowhere to push the page would
    // lose it.
    if (!m_navigator) {
      schedulePasswordRecovery();
      return;
    }
    if (!TvnAccountService::current()->consumePasswordRecoveryRequest()) return;
    m_recoveryPageOpen = true;
    emit recoveryPageOpenChanged();
    QMetaObject::invokeMethod(m_navigator.data(), "pushRecoveryPage");
    return;
  }
  // With the page already open the timer rests; otherwise the mode is still unread and the hook
  // tries again.
  if (!m_recoveryPageOpen) schedulePasswordRecovery();
}

void TvnAppState::recoveryPageClosed() {
  if (!m_recoveryPageOpen) return;
  m_recoveryPageOpen = false;
  emit recoveryPageOpenChanged();
}
