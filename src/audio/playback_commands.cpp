// The playback room's commands of POST /api/cmd.

#include "tvn_async.h"
#include "playback_engine.h"

#include "state_values.h"
#include "tvn_numbers.h"
#include "tvn_remote_command.h"

#include <algorithm>

using tvn::Json;

void TvnPlaybackEngine::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  using C = TvnRemoteCommand;
  using tvn::clampedCommandInt;
  using tvn::commandText;
  using tvn::finishedTask;
  using tvn::state::readCommandDouble;
  using tvn::state::readCommandInt;
  using tvn::state::valueOf;
  namespace settings = tvn::playback::settings;
  // A master's command whose operation the answer waits for.
  auto waited = [&commands](const char *name, C::Operation operation) {
    commands.add({name, C::MasterOnly, C::AnswersWhenDone, std::move(operation)});
  };

  // The Stage Player.
  commands.add({"enter_stage_player", C::MasterOnly, C::AnswersAtOnce, [this](Json) {
                  if (!competitionMode()) enterCompetitionMode();
                  return pushPlaybackState();
                }});
  commands.add({"exit_stage_player", C::AnyRemote, C::AnswersWhenDone, [this](Json) {
                  exitCompetitionModeFromRemote();
                  return finishedTask();
                }});

  // The main track.
  waited("play_main", [this](Json) { return playMain(); });
  waited("cue_main_start", [this](Json) { return startCompetitionCue(); });
  waited("cue_main_end", [this](Json) { return endCompetitionCue(); });
  waited("reset_main", [this](Json) { return resetMain(); });
  waited("seek_main", [this](Json body) {
    // Seconds to whole milliseconds; far-off values are held before narrowing.
    const double seconds = std::clamp(readCommandDouble(valueOf(body, "pos"), 0.0), -1e9, 1e9);
    return seekMain(std::chrono::milliseconds(tvn::roundHalfAwayFromZero(seconds * 1000.0)));
  });

  // The extra tracks' settings; an absent value is the setting's first value.
  // The fade's push is only started.
  waited("set_extra_track_fade_out_seconds", [this](Json body) {
    setExtraTrackFadeOutSeconds(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackFadeOutSeconds.fallback)));
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
    return finishedTask();
  });
  waited("set_extra_track_played_threshold_percent", [this](Json body) {
    setExtraTrackPlayedThresholdPercent(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackPlayedThresholdPercent.fallback)));
    return finishedTask();
  });
  waited("set_extra_track_played_visible_minutes", [this](Json body) {
    setExtraTrackPlayedVisibleMinutes(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackPlayedVisibleMinutes.fallback)));
    return finishedTask();
  });

  // The count-master.
  waited("play_cm", [this](Json) { return playCountmaster(); });
  waited("reset_cm", [this](Json) { return resetCountmaster(); });
  commands.add({"set_cm_repeat", C::MasterOnly, C::AnswersAtOnce, [this](Json body) {
                  setCmRepeat(commandText(body, "val").value_or(cmRepeat()));
                  return finishedTask();
                }});

  // Extra tracks by id, among the current team's.
  auto extraTrack = [this, &waited](const char *name, QCoro::Task<> (TvnPlaybackEngine::*operation)(TvnExtraTrack)) {
    waited(name, [this, operation](Json body) {
      const auto track = currentTeamExtraTrack(commandText(body, "id").value_or(QString()));
      return track ? (this->*operation)(*track) : finishedTask();
    });
  };
  extraTrack("play_extra_track", &TvnPlaybackEngine::playExtraTrack);
  extraTrack("fade_extra_track", &TvnPlaybackEngine::fadeOutExtraTrack);
  extraTrack("reset_extra_track", &TvnPlaybackEngine::resetExtraTrack);

  // The tabata and sally folders.
  waited("set_special_mode", [this](Json body) {
    const std::optional<QString> kind = commandText(body, "val");
    if (!kind || kind->isEmpty() || *kind == QLatin1String("null")) {
      closeHostSpecialMode();
      return finishedTask();
    }
    return openHostSpecialMode(*kind);
  });
  waited("special_play", [this](Json) { return toggleHostSpecialPlayback(); });
  waited("special_reset", [this](Json) {
    resetHostSpecial();
    return finishedTask();
  });
  commands.add({"special_select", C::AnyRemote, C::AnswersWhenDone, [this](Json body) {
                  selectHostSpecial(clampedCommandInt(readCommandInt(valueOf(body, "index"), hostSpecialIndex())));
                  return finishedTask();
                }});
  waited("special_next", [this](Json) {
    nextHostSpecial();
    return finishedTask();
  });
  waited("special_stop", [this](Json) {
    closeHostSpecialMode();
    return finishedTask();
  });
  waited("special_vol", [this](Json body) {
    const int value = clampedCommandInt(readCommandInt(valueOf(body, "val"), activeHostSpecialVolume()));
    setHostSpecialVolume(value, commandText(body, "mode"));
    return finishedTask();
  });
}
