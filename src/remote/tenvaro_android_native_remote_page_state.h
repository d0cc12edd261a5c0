#pragma once
// The state of the remote page: one per process in remote mode, made by the
// page as the host page makes its own. It owns the rooms, wires them and
// ends them with the page; QML reaches them through its properties.

#include "remote_actions.h"
#include "remote_connection.h"
#include "remote_control_center.h"
#include "remote_device.h"
#include "remote_flows.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "remote_standalone.h"
#include "server_selection_page.h"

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
  Q_PROPERTY(TvnRemoteActions *actions READ actions CONSTANT)
  Q_PROPERTY(TvnRemoteServerSelection *serverSelection READ serverSelection CONSTANT)
  Q_PROPERTY(TvnRemoteControlCenter *controlCenter READ controlCenter CONSTANT)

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
  TvnRemoteActions *actions() { return m_actions.get(); }
  TvnRemoteServerSelection *serverSelection() { return m_serverSelection.get(); }
  TvnRemoteControlCenter *controlCenter() { return m_controlCenter.get(); }
  const TvnRemoteDevice &device() const { return m_device; }

  // The page is shown: identity and settings load, the last host connects.
  Q_INVOKABLE void initState();
  // The page is gone: timers stop, the host hears that this remote leaves,
  // late answers change nothing.
  Q_INVOKABLE void dispose();

  // For the screens and the menu, started without waiting.
  Q_INVOKABLE void connectTo(const QString &text);
  Q_INVOKABLE void disconnectRemote();
  Q_INVOKABLE void switchServer();
  Q_INVOKABLE void openServerSelection();
  Q_INVOKABLE void scanQr();
  // Player mode, remembered, without a word to any host.
  Q_INVOKABLE void switchToPlayerMode() { emit playerModeWanted(); }
  // Tells the host, then asks the application for player mode.
  Q_INVOKABLE void switchToStandalone();

 signals:
  // The application is to switch to player mode and remember it.
  void playerModeWanted();

 private:
  TvnRemoteDevice m_device;
  std::unique_ptr<TvnRemoteConnection> m_connection;
  std::unique_ptr<TvnRemoteMirror> m_mirror;
  std::unique_ptr<TvnRemoteStandalone> m_standalone;
  std::unique_ptr<TvnRemoteScreens> m_screens;
  std::unique_ptr<TvnRemoteActions> m_actions;
  std::unique_ptr<TvnRemoteFlows> m_flows;
  std::unique_ptr<TvnRemoteServerSelection> m_serverSelection = std::make_unique<TvnRemoteServerSelection>();
  std::unique_ptr<TvnRemoteControlCenter> m_controlCenter;
  bool m_disposed = false;
};
