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
#include "state_values.h"
#include "team_library.h"
#include "tvn_numbers.h"

#include <algorithm>

using tvn::Json;

namespace {

QCoro::Task<> done() { co_return; }

// A body value as text; none when absent.
std::optional<QString> textOf(const Json &body, const char *key) {
  const Json &value = tvn::state::valueOf(body, key);
  if (value.is_null()) return std::nullopt;
  return tvn::jsonValueText(value);
}

int clampedInt(std::int64_t value) { return int(std::clamp<std::int64_t>(value, -1'000'000, 1'000'000)); }

// The rows of POST /api/cmd whose operations exist; each reads its own
// arguments. A row is one line: name, then what runs (returning the task the
// dispatcher awaits for a waiting command, or a finished one).
void registerRemoteCommands(const TvnHostRooms &r, TvnHostFlows &flows) {
  auto &cmds = r.server.remoteCommands();
  auto &playback = r.playback;
  auto &library = r.library;
  auto &server = r.server;
  auto &cuts = r.cuts;
  auto row = [&cmds](const char *name, TvnRemoteCommands::Operation op) { cmds.add(QLatin1String(name), std::move(op)); };
  using tvn::state::readCommandBool;
  using tvn::state::readCommandDouble;
  using tvn::state::readCommandInt;
  using tvn::state::valueOf;

  row("enter_stage_player", [&playback](Json) {
    if (!playback.competitionMode()) playback.enterCompetitionMode();
    return playback.pushPlaybackState();
  });
  row("exit_stage_player", [&playback](Json) {
    playback.exitCompetitionModeFromRemote();
    return done();
  });
  row("open_cuts", [&flows, &playback](Json) {
    flows.openCompetitionCuts();
    return playback.pushPlaybackState();
  });
  row("open_countmaster", [&flows, &playback](Json) {
    flows.openCompetitionCountmaster();
    return playback.pushPlaybackState();
  });
  row("toggle_fullscreen", [](Json) { return done(); });
  row("select_team", [&flows](Json body) {
    const auto id = textOf(body, "id");
    if (id && !id->isEmpty()) flows.selectTeam(*id);
    return done();
  });
  row("select_main_program", [&flows](Json body) {
    const QString teamId = textOf(body, "teamId").value_or(QString());
    const QString programId = textOf(body, "programId").value_or(QString());
    if (!teamId.isEmpty() && !programId.isEmpty()) flows.selectMainProgram(teamId, programId);
    return done();
  });
  row("play_main", [&playback](Json) { return playback.playMain(); });
  row("cue_main_start", [&playback](Json) { return playback.startCompetitionCue(); });
  row("cue_main_end", [&playback](Json) { return playback.endCompetitionCue(); });
  row("pause_main", [&flows, &server](Json body) {
    return flows.pausePlayback(readCommandBool(valueOf(body, "preservePosition")) || server.deckSplitMode());
  });
  row("reset_main", [&playback](Json) { return playback.resetMain(); });
  row("seek_main", [&playback](Json body) {
    // Seconds to whole milliseconds; far-off values are held before narrowing.
    const double seconds = std::clamp(readCommandDouble(valueOf(body, "pos"), 0.0), -1e9, 1e9);
    return playback.seekMain(std::chrono::milliseconds(tvn::roundHalfAwayFromZero(seconds * 1000.0)));
  });
  row("start_cut_capture", [&cuts](Json) { return cuts.startCutCapture(); });
  row("finish_cut_capture", [&cuts](Json) { return cuts.finishCutCapture(std::nullopt, false); });
  row("vol_main", [&flows, &playback](Json body) {
    const int value = clampedInt(readCommandInt(valueOf(body, "val"), playback.volMain()));
    flows.setMainVolume(value, textOf(body, "teamId").value_or(QString()));
    return done();
  });
  row("pause_cm", [&flows](Json) { return flows.pausePlayback(false); });
  row("vol_cm", [&flows, &playback](Json body) {
    const int value = clampedInt(readCommandInt(valueOf(body, "val"), playback.volCm()));
    flows.setCmVolume(value, textOf(body, "teamId").value_or(QString()));
    return done();
  });
  row("update_segment", [&cuts](Json body) { return cuts.applyRemoteSegmentUpdate(std::move(body)); });
  row("add_segment", [&cuts](Json body) { return cuts.applyRemoteSegmentAdd(std::move(body)); });
  row("delete_segment", [&cuts](Json body) { return cuts.applyRemoteSegmentDelete(std::move(body)); });
  row("reorder_segment", [&cuts](Json body) { return cuts.applyRemoteSegmentReorder(std::move(body)); });
  row("reorder_extra_track", [&cuts](Json body) { return cuts.applyRemoteExtraTrackReorder(std::move(body)); });
  row("play_cut", [&cuts, &library](Json body) {
    // Compared before narrowing: an index of 2^32 plays nothing.
    const std::int64_t index = readCommandInt(valueOf(body, "index"), -1);
    const TvnTeamPtr team = library.currentTeam();
    if (!team || index < 0 || index >= std::int64_t(team->segments.size())) return done();
    return cuts.playCut(int(index));
  });
  row("stop_cut", [&cuts](Json) { return cuts.finishActiveCut(); });
  row("toggle_pause_reset_mode", [&flows](Json) { return flows.togglePauseResetMode(); });
  row("set_remote_deck_split", [&server](Json body) {
    server.setRemoteDeckSplitMode(readCommandBool(valueOf(body, "val")));
    return done();
  });

  // The extra tracks' settings: the setter runs, the push is only started.
  row("set_extra_track_fade_out_seconds", [&playback](Json body) {
    playback.setExtraTrackFadeOutSeconds(clampedInt(readCommandInt(valueOf(body, "val"), 3)));
    tvn::startDetached(playback.pushPlaybackState(), QStringLiteral("pushPlaybackState"));
    return done();
  });
  row("set_extra_track_played_threshold_percent", [&playback](Json body) {
    playback.setExtraTrackPlayedThresholdPercent(clampedInt(readCommandInt(valueOf(body, "val"), 50)));
    return done();
  });
  row("set_extra_track_played_visible_minutes", [&playback](Json body) {
    playback.setExtraTrackPlayedVisibleMinutes(clampedInt(readCommandInt(valueOf(body, "val"), 20)));
    return done();
  });

  // The count-master. A pick keeps its request open until the host's user
  // closes the picker.
  row("play_cm", [&playback](Json) { return playback.playCountmaster(); });
  row("reset_cm", [&playback](Json) { return playback.resetCountmaster(); });
  row("set_cm_repeat", [&playback](Json body) {
    playback.setCmRepeat(textOf(body, "val").value_or(playback.cmRepeat()));
    return done();
  });
  row("pick_cm", [&flows](Json) { return flows.pickCountmasterTrack(); });
  row("clear_cm", [&flows](Json) {
    flows.clearCountmasterTrack();
    return done();
  });

  // Extra tracks by id, among the current team's.
  auto extraTrackRow = [&row, &playback](const char *name, QCoro::Task<> (TvnPlaybackEngine::*operation)(TvnExtraTrack)) {
    row(name, [&playback, operation](Json body) {
      const auto track = playback.currentTeamExtraTrack(textOf(body, "id").value_or(QString()));
      return track ? (playback.*operation)(*track) : done();
    });
  };
  extraTrackRow("play_extra_track", &TvnPlaybackEngine::playExtraTrack);
  extraTrackRow("fade_extra_track", &TvnPlaybackEngine::fadeOutExtraTrack);
  extraTrackRow("reset_extra_track", &TvnPlaybackEngine::resetExtraTrack);

  // The tabata and sally folders.
  row("set_special_mode", [&playback](Json body) {
    const std::optional<QString> kind = textOf(body, "val");
    if (!kind || kind->isEmpty() || *kind == QLatin1String("null")) {
      playback.closeHostSpecialMode();
      return done();
    }
    return playback.openHostSpecialMode(*kind);
  });
  row("special_play", [&playback](Json) { return playback.toggleHostSpecialPlayback(); });
  row("special_reset", [&playback](Json) {
    playback.resetHostSpecial();
    return done();
  });
  row("special_select", [&playback](Json body) {
    playback.selectHostSpecial(clampedInt(readCommandInt(valueOf(body, "index"), playback.hostSpecialIndex())));
    return done();
  });
  row("special_next", [&playback](Json) {
    playback.nextHostSpecial();
    return done();
  });
  row("special_stop", [&playback](Json) {
    playback.closeHostSpecialMode();
    return done();
  });
  row("special_vol", [&playback](Json body) {
    const int value = clampedInt(readCommandInt(valueOf(body, "val"), playback.activeHostSpecialVolume()));
    playback.setHostSpecialVolume(value, textOf(body, "mode"));
    return done();
  });
}

}  // namespace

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

  registerRemoteCommands(r, flows);
  // The QR card of the remote-access dialog shows the peer-sync status.
  server.remoteAccess()->setStageLinkStatus(peerSync.status());
  QObject::connect(&peerSync, &TvnPeerSync::peerSyncChanged, server.remoteAccess(),
                   [&peerSync, &server] { server.remoteAccess()->setStageLinkStatus(peerSync.status()); });
}

void tvnWireControlCenter(const TvnHostRooms &r, TvnControlCenterHost &controlCenter) {
  auto &cmds = r.server.remoteCommands();
  // The sheet is shown without holding the request open.
  cmds.add(QStringLiteral("open_control_center"), [&controlCenter](Json) {
    controlCenter.show();
    return done();
  });
  cmds.add(QStringLiteral("close_control_center"), [&controlCenter](Json) {
    controlCenter.closeControlCenterFromRemote();
    return done();
  });
  QObject::connect(&r.playback, &TvnPlaybackEngine::settingsChanged, &controlCenter,
                   &TvnControlCenterHost::specialFoldersChanged);
}
