// Every connection between two rooms of the host, in one place.

#include "tvn_async.h"
#include "host_wiring.h"

#include "control_center_host.h"
#include "cut_studio.h"
#include "host_boot.h"
#include "host_flows.h"
#include "host_screens.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "team_library.h"

void tvnWireHostRooms(const TvnHostRooms &r, TvnHostFlows &flows) {
  auto &boot = r.boot;
  auto &server = r.server;
  auto &playback = r.playback;
  auto &library = r.library;
  auto &screens = r.screens;
  auto &cuts = r.cuts;
  auto &peerSync = r.peerSync;

  // The no-output warning waits for the boot; a server started after the boot
  // brings its poll back.
  QObject::connect(&boot, &TvnHostBoot::bootChanged, &playback, [&boot, &playback] {
    playback.setBootComplete(boot.bootComplete());
  });
  QObject::connect(&boot, &TvnHostBoot::bootChanged, &server, [&boot, &server] {
    server.setBootComplete(boot.bootComplete());
  });
  // Playback pushes have readers only while the server runs.
  QObject::connect(&server, &TvnHostServer::serverChanged, &playback, [&server, &playback] {
    playback.setPublishing(server.serverRunning());
  });
  QObject::connect(&playback, &TvnPlaybackEngine::playbackPushed, &server, [&server, &playback] {
    if (!server.serverRunning()) return;
    playback.prepareLiveState();
    if (server.hasServer()) server.markNativeStateChanged();
  });
  // A pushed selection is no longer pending.
  QObject::connect(&server, &TvnHostServer::currentTeamPushed, &library,
                   [&library](const QString &id) { library.clearPendingCurrentId(id); });
  // Settings kept in the local state document are saved when they change.
  QObject::connect(&playback, &TvnPlaybackEngine::localStateChanged, &r.store, [&store = r.store] {
    tvn::startDetached(store.saveLocalState(), QStringLiteral("saveLocalState"));
  });
  // The debounced volume push.
  QObject::connect(&playback, &TvnPlaybackEngine::volumePushDue, &flows, [&flows](const QSet<QString> &teams) {
    tvn::startDetached(flows.pushVolumes(teams), QStringLiteral("pushVolumes"));
  });
  // The player chosen after the Stage Player opened the cut list goes back to
  // the Stage Player; entering or leaving it forgets that it opened the list
  // (opening the list sets it again after leaving).
  QObject::connect(&screens, &TvnHostScreens::returnToStagePlayer, &playback,
                   [&playback] { playback.resumeCompetitionMode(); });
  QObject::connect(&playback, &TvnPlaybackEngine::playbackChanged, &screens,
                   [&playback, &screens, stagePlayer = playback.competitionMode()]() mutable {
                     if (playback.competitionMode() == stagePlayer) return;
                     stagePlayer = playback.competitionMode();
                     screens.setCutsOpenedFromStagePlayer(false);
                   });
  // The cut studio needs the current team's song loaded to show and play it.
  QObject::connect(&screens, &TvnHostScreens::layoutChanged, &playback, [&screens, &playback] {
    if (screens.hostDeckSplitMode()) playback.loadCurrentTeamTrackIfIdle();
  });
  // An edit of the current team's cut list keeps the active cut on its cut.
  QObject::connect(&library, &TvnTeamLibrary::teamsChanged, &playback, [&library, &playback] {
    if (const TvnTeamPtr team = library.teamById(library.currentId())) playback.followActiveCut(team->segments);
  });
  // The capture controls follow playback and the current team.
  QObject::connect(&playback, &TvnPlaybackEngine::playbackChanged, &cuts, &TvnCutStudio::cutCommandsChanged);
  QObject::connect(&library, &TvnTeamLibrary::currentTeamChanged, &cuts, &TvnCutStudio::cutCommandsChanged);
  QObject::connect(&library, &TvnTeamLibrary::teamsChanged, &cuts, &TvnCutStudio::cutCommandsChanged);
  // A capture running when the main track ends is finished at its length.
  QObject::connect(&playback, &TvnPlaybackEngine::mainTrackEndedDuringCapture, &flows,
                   [&flows](std::chrono::microseconds length) { flows.finishCaptureAtTrackEnd(length); });

  // Peer sync: batches from peers are applied across the rooms; an idle
  // playback takes deferred events and stored conflicts; team pushes bring
  // delivery; every batch carries the host's name.
  peerSync.setStageLinkEventReceiver([&flows](tvn::Json body, QString sender) {
    return flows.receiveStageLinkEvents(std::move(body), std::move(sender));
  });
  QObject::connect(&playback, &TvnPlaybackEngine::playbackPushed, &flows, [&flows, &playback, &peerSync] {
    if (playback.playbackBusyForPeers()) return;
    if (!peerSync.deferredStageLinkEvents().empty())
      tvn::startDetached(flows.applyDeferredStageLinkEventsIfIdle(), QStringLiteral("applyDeferredStageLinkEventsIfIdle"));
    flows.scheduleStageLinkNotice();
  });
  QObject::connect(&server, &TvnHostServer::teamsPushed, &peerSync, &TvnPeerSync::scheduleStageLinkEventSync);
  // Sync passes: the manual entry passes with the peer it added, the server
  // start with the last entered one.
  peerSync.setStageLinkSyncStarter([&flows](bool manual, QString address) {
    tvn::startDetached(flows.syncPassFlows()->runStageLinkSync(manual, std::move(address)), QStringLiteral("runStageLinkSync"));
  });
  peerSync.setStageLinkSyncRunner(
      [&flows](bool manual, QString address) { return flows.syncPassFlows()->runStageLinkSync(manual, std::move(address)); });
  // Discovery scans around the server's LAN address when the interfaces
  // cannot be listed; a closed pairing question lets stored conflicts show.
  peerSync.setLocalAddressSource([&server] { return server.detectLocalIpAddress(); });
  QObject::connect(&peerSync, &TvnPeerSync::stageLinkPairingClosed, &flows, [&flows] { flows.scheduleStageLinkNotice(); });
  QObject::connect(&server, &TvnHostServer::serverStartCompleted, &flows, [&flows, &peerSync] {
    tvn::startDetached(flows.syncPassFlows()->runStageLinkSync(), QStringLiteral("runStageLinkSync"));
    peerSync.scheduleEarlyStageLinkDiscovery();
  });
  peerSync.setHostName(server.hostName());
  QObject::connect(&server, &TvnHostServer::hostNameChanged, &peerSync,
                   [&server, &peerSync] { peerSync.setHostName(server.hostName()); });

  // The commands of POST /api/cmd, each registered by the room that runs it.
  auto &commands = server.remoteCommands();
  boot.registerRemoteCommands(commands);
  playback.registerRemoteCommands(commands);
  flows.registerRemoteCommands(commands);
  cuts.registerRemoteCommands(commands);
  server.registerRemoteCommands(commands);
  // The QR card of the remote-access dialog shows the peer-sync status.
  server.remoteAccess()->setStageLinkStatus(peerSync.status());
  QObject::connect(&peerSync, &TvnPeerSync::peerSyncChanged, server.remoteAccess(),
                   [&peerSync, &server] { server.remoteAccess()->setStageLinkStatus(peerSync.status()); });
}

void tvnWireControlCenter(const TvnHostRooms &r, TvnControlCenterHost &controlCenter) {
  controlCenter.registerRemoteCommands(r.server.remoteCommands());
  QObject::connect(&r.playback, &TvnPlaybackEngine::settingsChanged, &controlCenter,
                   &TvnControlCenterHost::specialFoldersChanged);
}
