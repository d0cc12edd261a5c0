#pragma once
// The host page's state: in player mode the host lives in the rooms made
// here. The page makes them in one place, starts the boot, and ends them in
// order; QML reaches each room through its property.

#include "control_center_host.h"
#include "cut_studio.h"
#include "host_boot.h"
#include "host_flows.h"
#include "host_keyboard.h"
#include "host_log.h"
#include "host_screens.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "team_library.h"
#include "team_packages.h"
#include "team_seasons.h"
#include "team_send_receive.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <functional>

class TenvaroDesktopPageState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(TvnHostLog *log READ log CONSTANT)
  Q_PROPERTY(TvnHostBoot *boot READ boot CONSTANT)
  Q_PROPERTY(TvnHostScreens *screens READ screens CONSTANT)
  Q_PROPERTY(TvnLocalStateStore *store READ store CONSTANT)
  Q_PROPERTY(TvnTeamLibrary *teams READ teams CONSTANT)
  Q_PROPERTY(TvnPlaybackEngine *playback READ playback CONSTANT)
  Q_PROPERTY(TvnPeerSync *peerSync READ peerSync CONSTANT)
  Q_PROPERTY(TvnHostServer *server READ server CONSTANT)
  Q_PROPERTY(TvnHostFlows *flows READ flows CONSTANT)
  Q_PROPERTY(TvnCutStudio *cuts READ cuts CONSTANT)
  Q_PROPERTY(TvnTeamPackages *packages READ packages CONSTANT)
  Q_PROPERTY(TvnTeamSeasons *seasons READ seasons CONSTANT)
  Q_PROPERTY(TvnControlCenterHost *controlCenter READ controlCenter CONSTANT)
  Q_PROPERTY(TvnTeamTransfer *transfer READ transfer CONSTANT)

 public:
  explicit TenvaroDesktopPageState(QObject *parent = nullptr);
  ~TenvaroDesktopPageState() override;

  void classBegin() override {}
  void componentComplete() override {
    initState();
    startBoot();
  }

  // Start of the page: players wired, the 1 s clock runs from here on.
  void initState();
  void startBoot() { m_flows.startBoot(); }
  // End of the page; runs once, also from the destructor.
  void dispose();
  bool mounted() const { return m_flows.mounted(); }

  TvnHostLog *log() { return &m_log; }
  TvnHostBoot *boot() { return &m_boot; }
  TvnHostScreens *screens() { return &m_screens; }
  TvnLocalStateStore *store() { return &m_store; }
  TvnTeamLibrary *teams() { return &m_library; }
  TvnPlaybackEngine *playback() { return &m_playback; }
  TvnPeerSync *peerSync() { return &m_peerSync; }
  TvnHostServer *server() { return &m_server; }
  TvnHostFlows *flows() { return &m_flows; }
  TvnCutStudio *cuts() { return &m_cuts; }
  TvnHostKeyboard *keyboard() { return &m_keyboard; }
  TvnTeamPackages *packages() { return &m_packages; }
  TvnTeamSeasons *seasons() { return &m_seasons; }
  TvnControlCenterHost *controlCenter() { return &m_controlCenter; }
  TvnTeamTransfer *transfer() { return &m_transfer; }

 private:
  friend struct TvnTestAccess;
  bool m_started = false;
  // Declared in the order they are made; a room only uses its neighbours
  // after the page is made.
  TvnHostLog m_log;
  TvnHostBoot m_boot;
  TvnLocalStateStore m_store;
  TvnTeamLibrary m_library;
  TvnPlaybackEngine m_playback;
  TvnHostScreens m_screens;
  TvnPeerSync m_peerSync;
  TvnHostFlows m_flows;
  TvnCutStudio m_cuts;
  TvnHostServer m_server;
  TvnHostRooms m_rooms;
  TvnHostKeyboard m_keyboard;
  TvnTeamPackages m_packages;
  TvnTeamSeasons m_seasons;
  TvnControlCenterHost m_controlCenter;
  TvnTeamTransfer m_transfer;
  // Tests see each step of the end by its name.
  std::function<void(const QString &)> m_disposeObserver;
};
