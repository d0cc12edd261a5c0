/*
 * Keeps the latest account snapshot for a small status display and derives its texts, icon and
 * tone from it on demand. After `start`, a change report from the service, a swap of the service
 * or the return from the account page leads to `reload`. Loads may overlap, and a generation
 * counter decides which result is stored before `changed` goes out.
 */
#include "account_status_pill_state.h"

#include "account_service.h"
#include "account_texts.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"

TvnAccountStatusPillState::TvnAccountStatusPillState(QObject *parent) : QObject(parent) {}

TvnAccountStatusPillState::~TvnAccountStatusPillState() {
  // No load still running may store its snapshot now.
  ++m_generation;
  disconnect(m_subscription);
  disconnect(m_serviceSwap);
}

void TvnAccountStatusPillState::start() {
  // A second call would connect the swap handler twice and load twice per swap.
  if (m_started) return;
  m_started = true;
  subscribe();
  m_serviceSwap = connect(&TvnAccount::instance(), &TvnAccount::serviceChanged, this, [this] {
    subscribe();
    reload();
  });
  reload();
}

void TvnAccountStatusPillState::subscribe() {
  // Drops the connection to the previous service, so repeated calls leave one subscription.
  disconnect(m_subscription);
  m_subscription = connect(TvnAccountService::current(), &TvnAccountService::changes, this,
                           &TvnAccountStatusPillState::reload, Qt::QueuedConnection);
}

QString TvnAccountStatusPillState::label() const { return look().label; }
QString TvnAccountStatusPillState::compactLabel() const { return look().compactLabel; }
QString TvnAccountStatusPillState::tooltip() const { return look().tooltip; }
QString TvnAccountStatusPillState::iconName() const { return look().iconName; }
QString TvnAccountStatusPillState::tone() const { return look().tone; }
QString TvnAccountStatusPillState::actionWord() const { return look().actionWord; }
bool TvnAccountStatusPillState::mayCollapse() const { return look().mayCollapse; }

// Nothing is cached: each getter computes the whole look again from the snapshot and the current
// service's configuration.
tvn::account::PillLook TvnAccountStatusPillState::look() const {
  return tvn::account::pillLook(m_snapshot, TvnAccountService::current()->isConfigured());
}

void TvnAccountStatusPillState::reload() { tvn::startDetached(runReload(), QStringLiteral("account pill load")); }

QCoro::Task<> TvnAccountStatusPillState::runReload() {
  QPointer<TvnAccountStatusPillState> self(this);
  // The newest load wins: if load 1 finishes after load 2 has started, it holds 1 against a
  // counter of 2 and is dropped.
  const int mine = ++m_generation;
  emit generationChanged();
  TvnAccountSnapshot snapshot;
  try {
    auto loading = TvnAccountService::current()->load();
    snapshot = co_await loading;
  } catch (const std::exception &e) {
    // A failed load replaces the earlier snapshot instead of leaving it on show.
    snapshot = TvnAccountSnapshot();
    snapshot.state = TvnAccountState::unavailable;
    snapshot.message = QStringLiteral("Account-Status konnte nicht geladen werden: ") + QString::fromUtf8(e.what());
  }
  // The alive check must come first, because `m_generation` is read through this object.
  if (!tvn::stillAlive(self) || m_generation != mine) co_return;
  m_snapshot = std::move(snapshot);
  emit changed();
}

void TvnAccountStatusPillState::openAccount() {
  tvn::startDetached(runOpenAccount(), QStringLiteral("account page"));
}

QCoro::Task<> TvnAccountStatusPillState::runOpenAccount() {
  QPointer<TvnAccountStatusPillState> self(this);
  // The page opens as a full-window route above the window's content and every
  // sheet: the settings card sits inside the control center.
  auto showing = TvnDialogHost::instance().open(QStringLiteral("TvnAccountSettingsRoute"),
                                                {{QStringLiteral("passwordRecovery"), false}});
  co_await showing;
  if (tvn::stillAlive(self)) reload();
}
