#pragma once
// The tests' own way into the rooms of the host: the fields behind each room
// and the hooks only a test sets. Production code never calls these.

#include "tenvaro_desktop_page_state.h"
#include "tvn_locale_controller.h"

#include <QHostAddress>
#include <functional>

struct TvnTestAccess {
  // --- the language --------------------------------------------------------
  // German and the system's languages, as a fresh start has them.
  static void resetLocale() {
    auto &locale = TvnLocaleController::instance();
    locale.m_language = TvnLanguage::German;
    locale.m_systemUiLanguages = QLocale::system().uiLanguages();
    locale.applyLocale();
    emit locale.languageChanged();
  }

  // --- the page ------------------------------------------------------------
  static void setDisposeObserver(TenvaroDesktopPageState &page, std::function<void(const QString &)> observer) {
    page.m_disposeObserver = std::move(observer);
  }

  // --- the store -------------------------------------------------------------
  static void setDiskSaveFaultHook(TvnLocalStateStore &store, std::function<void(const QString &)> hook) {
    store.m_diskSaveFaultHook = std::move(hook);
  }
  // The timer that saves again after a failed save.
  static QTimer &saveRetry(TvnLocalStateStore &store) { return store.m_saveRetry; }

  // --- the boot --------------------------------------------------------------
  static void setRuntimeSearchDirs(TvnHostBoot &boot, const QString &workingDir, const QString &executableDir) {
    boot.m_runtimeSearchDirs = {workingDir, executableDir};
  }
  static void setBootComplete(TvnHostBoot &boot, bool complete) {
    boot.m_bootComplete = complete;
    emit boot.bootChanged();
  }

  // --- the team library ------------------------------------------------------
  static void setTeams(TvnTeamLibrary &library, std::vector<TvnTeamPtr> teams, std::optional<QString> currentId) {
    library.setTeamsAndCurrent(std::move(teams), std::move(currentId));
  }

  // --- playback ----------------------------------------------------------------
  static TvnPlaybackFields &playback(TvnPlaybackEngine &engine) { return engine.m_playback; }
  static TvnSettingsModel &playbackSettings(TvnPlaybackEngine &engine) { return engine.m_settings; }
  static void setPlaying(TvnPlaybackEngine &engine, bool main, bool extra, bool cm, bool special) {
    auto &p = engine.m_playback;
    p.mainPlaying = main;
    p.extraTrackPlaying = extra;
    p.isCmPlaying = cm;
    p.specialPlaying = special;
    engine.publish();
  }
  // Announces fields a test changed, as the room does after its own changes.
  static void publishPlayback(TvnPlaybackEngine &engine) { engine.publish(); }
  // How a fade waits between its steps, and which tabata file comes next.
  static void setFadeStepWait(TvnPlaybackEngine &engine, std::function<QCoro::Task<>(std::chrono::milliseconds)> wait) {
    engine.m_fadeStepWait = std::move(wait);
  }
  static void setSpecialRandomIndex(TvnPlaybackEngine &engine, std::function<int(int)> draw) {
    engine.m_specialRandomIndex = std::move(draw);
  }
  static void setCompetitionMode(TvnPlaybackEngine &engine, bool on) {
    engine.m_playback.competitionMode = on;
    engine.publish();
  }

  // --- the server --------------------------------------------------------------
  // Another operation behind a registered command, its flags kept.
  static void replaceRemoteOperation(TvnRemoteCommands &commands, const QString &name,
                                     TvnRemoteCommand::Operation operation) {
    commands.m_commands.at(commands.m_byName.value(name, commands.m_commands.size())).operation = std::move(operation);
  }
  static TvnServerFields &server(TvnHostServer &server) { return server.m_server; }
  static void setEndpoint(TvnHostServer &server, const QHostAddress &address, quint16 port) {
    server.m_server.bindAddress = address;
    server.m_server.port = port;
    server.m_server.boundPort = port;
  }
  static void setServerRunning(TvnHostServer &server, bool running) {
    server.m_server.serverRunning = running;
    emit server.serverChanged();
  }
  // The running HTTP server (none while it is down).
  static TvnHostHttpServer *httpServer(TvnHostServer &server) {
    return dynamic_cast<TvnHostHttpServer *>(server.m_server.server.get());
  }
  // Connections the running server accepted, and those of them still open.
  static int acceptedConnections(TvnHostServer &server) {
    auto *http = httpServer(server);
    return http ? http->acceptedConnections() : 0;
  }
  static int openConnections(TvnHostServer &server) {
    auto *http = httpServer(server);
    return http ? http->openConnections() : 0;
  }
  // The tags the loopback poll holds are those of the server's current
  // documents (with and without the poll's commands).
  static bool pollHoldsTheServedTags(const TvnHostServer &server) {
    const auto &state = server.m_lastStateDocuments[0].document, &poll = server.m_lastStateDocuments[1].document;
    return state && poll && server.m_lastStateTag == state->etag && server.m_lastValidPollTag == poll->etag;
  }

  // --- team transfer ------------------------------------------------------------
  // The download's deadlines and free space, and where it keeps its file.
  static void setDownload(TvnTeamTransfer &transfer, TvnPackageDownloadLimits limits, const QString &folder = {}) {
    transfer.m_limits = std::move(limits);
    transfer.m_downloadFolder = folder;
  }

  // --- peer sync ---------------------------------------------------------------
  static TvnPeerSyncFields &peerSync(TvnPeerSync &peers) { return peers.m_peerSync; }
  static void setServerId(TvnPeerSync &peers, const QString &id) { peers.m_peerSync.stageLinkServerId = id; }
  static int contentHashesComputed(const TvnPeerSync &peers) { return peers.m_contentHashesComputed; }
  // The one timer of delivery (debounce or retry), and what it runs when it fires.
  static QTimer &stageLinkSyncTimer(TvnPeerSync &peers) { return peers.m_stageLinkSyncTimer; }
  static void fireStageLinkSyncTimer(TvnPeerSync &peers) {
    peers.m_stageLinkSyncTimer.stop();
    peers.stageLinkSyncTimerFired();
  }
  static void setBatchAnswerTimeout(TvnPeerSync &peers, std::chrono::milliseconds timeout) {
    peers.m_batchAnswerTimeout = timeout;
  }
  // The URIs every discovery pass of `peers` probes.
  static void setDiscoveryCandidates(TvnPeerSync &peers, std::vector<QUrl> uris) {
    peers.m_discoveryCandidates = [uris] { return uris; };
  }
  static QTimer &stageLinkHeartbeatTimer(TvnPeerSync &peers) { return peers.m_stageLinkHeartbeatTimer; }
  static QTimer &stageLinkDiscoveryTimer(TvnPeerSync &peers) { return peers.m_stageLinkDiscoveryTimer; }
  static QTimer &earlyDiscoveryTimer(TvnPeerSync &peers) { return peers.m_stageLinkEarlyDiscoveryTimer; }
  static void setEarlyDiscoveryDelay(TvnPeerSync &peers, std::chrono::milliseconds delay) {
    peers.m_earlyDiscoveryDelay = delay;
  }

  // --- the team library's memory of resolved track texts ----------------------
  static const QHash<QString, std::optional<QString>> &trackFileCache(const TvnTeamLibrary &library) {
    return library.m_trackFileCache;
  }
};
