// The commands of POST /api/cmd whose operation runs across rooms: the
// screens of the Stage Player, team and program, the global pause, the
// volumes and the count-master's track.

#include "tvn_async.h"
#include "host_flows.h"

#include "host_server.h"
#include "playback_engine.h"
#include "state_values.h"
#include "tvn_remote_command.h"

using tvn::Json;

void TvnHostFlows::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  using C = TvnRemoteCommand;
  namespace cmd = tvn::cmd;
  using tvn::clampedCommandInt;
  using tvn::commandText;
  using tvn::finishedTask;
  using tvn::state::readCommandBool;
  using tvn::state::readCommandInt;
  using tvn::state::valueOf;
  auto &playback = m_rooms.playback;
  auto &server = m_rooms.server;
  // A master's command answered at once, or once its operation ended.
  auto atOnce = [&commands](const TvnRemoteCommandRow &row, C::Operation operation) {
    commands.add({row, C::AnswersAtOnce, std::move(operation)});
  };
  auto waited = [&commands](const TvnRemoteCommandRow &row, C::Operation operation) {
    commands.add({row, C::AnswersWhenDone, std::move(operation)});
  };

  atOnce(cmd::openCuts, [this, &playback](Json) {
    openCompetitionCuts();
    return playback.pushPlaybackState();
  });
  atOnce(cmd::openCountmaster, [this, &playback](Json) {
    openCompetitionCountmaster();
    return playback.pushPlaybackState();
  });
  atOnce(cmd::selectTeam, [this](Json body) {
    const auto id = commandText(body, "id");
    if (id && !id->isEmpty()) selectTeam(*id);
    return finishedTask();
  });
  atOnce(cmd::selectMainProgram, [this](Json body) {
    const QString teamId = commandText(body, "teamId").value_or(QString());
    const QString programId = commandText(body, "programId").value_or(QString());
    if (!teamId.isEmpty() && !programId.isEmpty()) selectMainProgram(teamId, programId);
    return finishedTask();
  });
  waited(cmd::pauseMain, [this, &server](Json body) {
    return pausePlayback(readCommandBool(valueOf(body, "preservePosition")) || server.deckSplitMode());
  });
  waited(cmd::pauseCm, [this](Json) { return pausePlayback(false); });
  atOnce(cmd::volMain, [this, &playback](Json body) {
    const int value = clampedCommandInt(readCommandInt(valueOf(body, "val"), playback.volMain()));
    setMainVolume(value, commandText(body, "teamId").value_or(QString()));
    return finishedTask();
  });
  atOnce(cmd::volCm, [this, &playback](Json body) {
    const int value = clampedCommandInt(readCommandInt(valueOf(body, "val"), playback.volCm()));
    setCmVolume(value, commandText(body, "teamId").value_or(QString()));
    return finishedTask();
  });
  commands.add({cmd::togglePauseResetMode, C::AnswersWhenDone,
                [this](Json) { return togglePauseResetMode(); }});
  // A pick keeps its request open until the host's user closes the picker.
  // One pick at a time: every further one would hold a connection for as
  // long as the picker on the host stays open.
  waited(cmd::pickCm, [this](Json) {
    if (m_countmasterPicking) throw TvnRemoteCommandRefused(409, "picker_busy");
    return pickCountmasterTrack();
  });
  atOnce(cmd::clearCm, [this](Json) {
    clearCountmasterTrack();
    return finishedTask();
  });
}
