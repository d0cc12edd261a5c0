#pragma once
// The state of the remote page: one per process in remote mode, made by the
// page as the host page makes its own. It owns the rooms, wires them and
// ends them with the page; QML reaches them through its properties.

#include "remote_connection.h"
#include "remote_device.h"
#include "remote_flows.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "remote_standalone.h"

#include <QObject>
#include <QQmlEngine>
#include <memory>

class TenvaroAndroidNativeRemotePageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TvnRemoteConnection *connection READ connection CONSTANT)
  Q_PROPERTY(TvnRemoteMirror *mirror READ mirror CONSTANT)
  Q_PROPERTY(TvnRemoteStandalone *standalone READ standalone CONSTANT)
  Q_PROPERTY(TvnRemoteScreens *screens READ screens CONSTANT)

 public:
  // On the process's device.
  explicit TenvaroAndroidNativeRemotePageState(QObject *parent = nullptr);
  TenvaroAndroidNativeRemotePageState(TvnRemoteDevice device, QObject *parent = nullptr);
  ~TenvaroAndroidNativeRemotePageState() override;

  TvnRemoteConnection *connection() { return m_connection.get(); }
  TvnRemoteMirror *mirror() { return m_mirror.get(); }
  TvnRemoteStandalone *standalone() { return m_standalone.get(); }
  TvnRemoteScreens *screens() { return m_screens.get(); }
  TvnRemoteFlows *flows() { return m_flows.get(); }
  const TvnRemoteDevice &device() const { return m_device; }

  // The page is gone: timers stop, late answers change nothing.
  void dispose();

 private:
  TvnRemoteDevice m_device;
  std::unique_ptr<TvnRemoteConnection> m_connection;
  std::unique_ptr<TvnRemoteMirror> m_mirror;
  std::unique_ptr<TvnRemoteStandalone> m_standalone;
  std::unique_ptr<TvnRemoteScreens> m_screens;
  std::unique_ptr<TvnRemoteFlows> m_flows;
};
