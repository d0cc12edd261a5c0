#include "tenvaro_desktop_page_state.h"

#include "tvn_clock.h"
#include "main_track_warmup_types.h"

TenvaroDesktopPageState::TenvaroDesktopPageState(QObject *parent) : QObject(parent) {
  applyDefaultServerEndpoint();
  m_boot.clockNow = TvnClock::instance().now();
  auto &factory = tvn::audio::playerFactory();
  m_mainPlayer = factory(TvnPlayerRole::Main);
  m_extraPlayer = factory(TvnPlayerRole::Extra);
  m_cmPlayer = factory(TvnPlayerRole::CountMaster);
  m_specialPlayer = factory(TvnPlayerRole::Special);

  m_clockTimer.setInterval(1000);
  connect(&m_clockTimer, &QTimer::timeout, this, [this] {
    if (!m_mounted) return;
    m_boot.clockNow = TvnClock::instance().now();
    emit clockChanged();
  });
  m_noticeTimer.setSingleShot(true);
  m_noticeTimer.setInterval(3000);
  connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
    if (!m_mounted) return;
    m_diagnostics.noticeText.reset();
    m_diagnostics.noticeSuccess = false;
    emit noticeChanged();
  });
  for (QTimer *t : {&m_serverPollTimer, &m_volumePushTimer, &m_stageLinkSyncTimer}) t->setSingleShot(true);
  connect(&m_serverPollTimer, &QTimer::timeout, this,
          [this] { tvn::startDetached(pollServerState(), QStringLiteral("loopback poll")); });
  m_mounted = true;
}

TenvaroDesktopPageState::~TenvaroDesktopPageState() { dispose(); }

void TenvaroDesktopPageState::initState() {
  if (m_started || m_disposed) return;
  m_started = true;
  wireAudioPlayers();
  configureAudioPlayers();
  m_clockTimer.start();
}

void TenvaroDesktopPageState::disposeStep(const QString &name) {
  if (m_disposeObserver) m_disposeObserver(name);
}

void TenvaroDesktopPageState::clearMainTrackMemory() {
  ++m_playback.mainTrackMemoryGeneration;
  m_playback.mainTrackMemory.clear();
  m_mainTrackMemoryLoads.clear();
  m_playback.mainTrackWarmupRerun = false;
  m_playback.mainTrackWarmupKey.clear();
}

void TenvaroDesktopPageState::dispose() {
  if (m_disposed) return;
  m_disposed = true;
  m_mounted = false;

  disposeStep(QStringLiteral("clearMainTrackMemory"));
  clearMainTrackMemory();

  disposeStep(QStringLiteral("cancelTimers"));
  m_clockTimer.stop();
  m_serverPollTimer.stop();
  m_volumePushTimer.stop();
  m_noticeTimer.stop();

  disposeStep(QStringLiteral("removeExportProgress"));
  clearExportProgress();

  disposeStep(QStringLiteral("cancelStageLinkTimers"));
  m_stageLinkSyncTimer.stop();
  m_stageLinkHeartbeatTimer.stop();
  m_stageLinkDiscoveryTimer.stop();

  disposeStep(QStringLiteral("cancelPlayerSubscriptions"));
  for (const auto &subscription : m_playerSubscriptions) disconnect(subscription);
  m_playerSubscriptions.clear();

  disposeStep(QStringLiteral("disposePlayers"));
  for (auto *player : {m_mainPlayer.get(), m_extraPlayer.get(), m_cmPlayer.get(), m_specialPlayer.get()})
    if (player) player->dispose();

  disposeStep(QStringLiteral("closeServer"));
  std::unique_ptr<TvnHostServerHandle> server = std::move(m_server.server);
  m_server.server.reset();
  if (server) server->closeForcibly();
  // Requests of the host to itself end after the page is gone, so what waits
  // for them finds the page gone instead of half torn down.
  if (m_loopbackNetwork) m_loopbackNetwork.release()->deleteLater();
}

bool TenvaroDesktopPageState::anyPlayerPlaying() const {
  return m_playback.mainPlaying || m_playback.extraTrackPlaying || m_playback.isCmPlaying ||
         m_playback.specialPlaying;
}
