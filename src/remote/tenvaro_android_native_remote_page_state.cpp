/*
 * Builds the rooms of the remote page on one device, links them, and ends them together. Calls
 * from QML are passed to m_flows, mostly as detached tasks, so they return without waiting for the
 * outcome. Rooms are built in the order the header declares them, since later ones take references
 * to earlier ones.
 */
#include "tenvaro_android_native_remote_page_state.h"

#include "remote_wiring.h"
#include "tvn_async.h"

#include <QPointer>

TenvaroAndroidNativeRemotePageState::TenvaroAndroidNativeRemotePageState(QObject *parent)
    : TenvaroAndroidNativeRemotePageState(TvnRemoteDevice::process(), parent) {}

TenvaroAndroidNativeRemotePageState::TenvaroAndroidNativeRemotePageState(TvnRemoteDevice device, QObject *parent)
    : QObject(parent),
      m_device(std::move(device)),
      m_connection(std::make_unique<TvnRemoteConnection>(m_device)),
      m_mirror(std::make_unique<TvnRemoteMirror>(m_device.clock)),
      m_standalone(std::make_unique<TvnRemoteStandalone>(m_device)),
      m_screens(std::make_unique<TvnRemoteScreens>(m_device)),
      m_actions(std::make_unique<TvnRemoteActions>(*m_connection, *m_mirror, *m_screens)),
      m_flows(std::make_unique<TvnRemoteFlows>(*m_connection, *m_mirror, *m_standalone, *m_screens)),
      m_controlCenter(std::make_unique<TvnRemoteControlCenter>(*m_connection, *m_mirror, *m_standalone, *m_screens,
                                                               *m_actions)) {
  // m_flows is declared before m_serverSelection and so is built first; the selection can only be
  // handed over here, when both exist.
  m_flows->setServerSelection(*m_serverSelection);
  tvn::remote::wireRooms(*this);
}

// Covers a page destroyed without dispose(); after an earlier call m_disposed makes this one do
// nothing, so no second notice is sent.
TenvaroAndroidNativeRemotePageState::~TenvaroAndroidNativeRemotePageState() { dispose(); }

void TenvaroAndroidNativeRemotePageState::initState() {
  tvn::startDetached(m_standalone->settleInterruptedImports(), QStringLiteral("Standalone-Import"));
  tvn::startDetached(m_flows->initRemoteIdentity(), QStringLiteral("Remote-Identität"));
}

void TenvaroAndroidNativeRemotePageState::connectTo(const QString &text) {
  tvn::startDetached(m_flows->connect(text), QStringLiteral("Verbinden"));
}

void TenvaroAndroidNativeRemotePageState::disconnectRemote() {
  tvn::startDetached(m_flows->disconnectRemote(), QStringLiteral("Trennen"));
}

void TenvaroAndroidNativeRemotePageState::switchServer() { m_flows->switchServer(); }

void TenvaroAndroidNativeRemotePageState::openServerSelection() {
  tvn::startDetached(m_flows->openServerSelection(), QStringLiteral("Server wechseln"));
}

void TenvaroAndroidNativeRemotePageState::scanQr() {
  tvn::startDetached(m_flows->scanQr(), QStringLiteral("QR-Code scannen"));
}

void TenvaroAndroidNativeRemotePageState::switchToStandalone() {
  // The lambda captures nothing: a capture would live in run, which is gone when this method
  // returns, while a parameter is copied into the coroutine and lasts through the wait.
  auto run = [](QPointer<TenvaroAndroidNativeRemotePageState> self) -> QCoro::Task<> {
    auto disconnecting = self->m_flows->disconnectRemote();
    co_await disconnecting;
    // An exception from the disconnect skips this line, and a page deleted during the wait emits
    // nothing.
    if (self) emit self->playerModeWanted();
  };
  tvn::startDetached(run(this), QStringLiteral("Standalone"));
}

void TenvaroAndroidNativeRemotePageState::dispose() {
  if (m_disposed) return;
  m_disposed = true;
  // The notice runs on its own: the page's end must not cut it off.
  tvn::startDetached(m_connection->sendRemoteDisconnectNotice(), QStringLiteral("Abmeldung"));
  // The actions and the control center were built on the connection, mirror and screens, so they
  // end before those do.
  m_actions->end();
  m_controlCenter->end();
  m_connection->end();
  m_mirror->end();
  m_screens->end();
}
