#include "tenvaro_android_native_remote_page_state.h"

#include "remote_wiring.h"

TenvaroAndroidNativeRemotePageState::TenvaroAndroidNativeRemotePageState(QObject *parent)
    : TenvaroAndroidNativeRemotePageState(TvnRemoteDevice::process(), parent) {}

TenvaroAndroidNativeRemotePageState::TenvaroAndroidNativeRemotePageState(TvnRemoteDevice device, QObject *parent)
    : QObject(parent),
      m_device(std::move(device)),
      m_connection(std::make_unique<TvnRemoteConnection>(m_device)),
      m_mirror(std::make_unique<TvnRemoteMirror>(m_device.clock)),
      m_standalone(std::make_unique<TvnRemoteStandalone>(m_device)),
      m_screens(std::make_unique<TvnRemoteScreens>(m_device)),
      m_flows(std::make_unique<TvnRemoteFlows>(*m_connection, *m_mirror, *m_standalone)) {
  tvn::remote::wireRooms(*this);
}

TenvaroAndroidNativeRemotePageState::~TenvaroAndroidNativeRemotePageState() { dispose(); }

void TenvaroAndroidNativeRemotePageState::dispose() {
  m_connection->end();
  m_mirror->end();
  m_screens->end();
}
