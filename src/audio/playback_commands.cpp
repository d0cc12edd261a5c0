// The playback room's commands of POST /api/cmd.

#include "tvn_async.h"
#include "playback_engine.h"

#include "state_values.h"
#include "tvn_numbers.h"
#include "tvn_remote_command.h"

#include <algorithm>

using tvn::Json;

// Binds each command row to an operation that takes the request's JSON body, calls the playback
// engine and returns a task. Most rows answer when that task is done, a few at once, and work that
// is finished on return hands back finishedTask(). Missing values fall back to a default or to the
// present value. The operations hold a plain pointer to the engine, so none may run after it is
// destroyed.
void TvnPlaybackEngine::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  using C = TvnRemoteCommand;
  namespace cmd = tvn::cmd;
  using tvn::clampedCommandInt;
  using tvn::commandText;
  using tvn::finishedTask;
  using tvn::state::readCommandDouble;
  using tvn::state::readCommandInt;
  using tvn::state::valueOf;
  namespace settings = tvn::playback::settings;
  // A command whose operation the answer waits for.
  auto waited = [&commands](const TvnRemoteCommandRow &row, C::Operation operation) {
    // The registry is held by reference only while this method runs; the stored operations do not
    // use it.
    commands.add({row, C::AnswersWhenDone, std::move(operation)});
  };

  // The Stage Player.
  commands.add({cmd::enterStagePlayer, C::AnswersAtOnce, [this](Json) {
                  // Entering is skipped when the mode is already on, but the state is pushed
                  // either way.
                  if (!competitionMode()) enterCompetitionMode();
                  return pushPlaybackState();
                }});
  commands.add({cmd::exitStagePlayer, C::AnswersWhenDone, [this](Json) {
                  exitCompetitionModeFromRemote();
                  return finishedTask();
                }});

  // The main track.
  waited(cmd::playMain, [this](Json) { return playMain(); });
  waited(cmd::cueMainStart, [this](Json) { return startCompetitionCue(); });
  waited(cmd::cueMainEnd, [this](Json) { return endCompetitionCue(); });
  waited(cmd::resetMain, [this](Json) { return resetMain(); });
  waited(cmd::seekMain, [this](Json body) {
    // Seconds to whole milliseconds; far-off values are held before narrowing.
    const double seconds = std::clamp(readCommandDouble(valueOf(body, "pos"), 0.0), -1e9, 1e9);
    // A missing pos gives 0 and so rewinds; 12.3456 becomes 12346 ms. The limit of 1e9 seconds is
    // 1e15 microseconds, well within 64 bits. Negative values get through and are held at 0 by
    // seekMain.
    return seekMain(std::chrono::milliseconds(tvn::roundHalfAwayFromZero(seconds * 1000.0)));
  });

  // The extra tracks' settings; an absent value is the setting's first value.
  // The fade's push is only started.
  waited(cmd::setExtraTrackFadeOutSeconds, [this](Json body) {
    setExtraTrackFadeOutSeconds(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackFadeOutSeconds.fallback)));
    tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
    return finishedTask();
  });
  waited(cmd::setExtraTrackPlayedThresholdPercent, [this](Json body) {
    setExtraTrackPlayedThresholdPercent(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackPlayedThresholdPercent.fallback)));
    return finishedTask();
  });
  waited(cmd::setExtraTrackPlayedVisibleMinutes, [this](Json body) {
    setExtraTrackPlayedVisibleMinutes(
        clampedCommandInt(readCommandInt(valueOf(body, "val"), settings::extraTrackPlayedVisibleMinutes.fallback)));
    return finishedTask();
  });

  // The count-master.
  waited(cmd::playCm, [this](Json) { return playCountmaster(); });
  waited(cmd::resetCm, [this](Json) { return resetCountmaster(); });
  commands.add({cmd::setCmRepeat, C::AnswersAtOnce, [this](Json body) {
                  // Without a val the current repeat is set again, so nothing changes.
                  setCmRepeat(commandText(body, "val").value_or(cmRepeat()));
                  return finishedTask();
                }});

  // Extra tracks by id, among the current team's.
  auto extraTrack = [this, &waited](const TvnRemoteCommandRow &row, QCoro::Task<> (TvnPlaybackEngine::*operation)(TvnExtraTrack)) {
    waited(row, [this, operation](Json body) {
      // The lookup happens when the command arrives, so it follows the team selected at that
      // moment. A missing id is looked up as empty text.
      const auto track = currentTeamExtraTrack(commandText(body, "id").value_or(QString()));
      // An unknown id is not an error: the command answers as done and no player is touched.
      return track ? (this->*operation)(*track) : finishedTask();
    });
  };
  extraTrack(cmd::playExtraTrack, &TvnPlaybackEngine::playExtraTrack);
  extraTrack(cmd::fadeExtraTrack, &TvnPlaybackEngine::fadeOutExtraTrack);
  extraTrack(cmd::resetExtraTrack, &TvnPlaybackEngine::resetExtraTrack);

  // The tabata and sally folders.
  waited(cmd::setSpecialMode, [this](Json body) {
    const std::optional<QString> kind = commandText(body, "val");
    // A missing value, empty text and the word null all close the folder; other text goes to
    // openHostSpecialMode as it stands.
    if (!kind || kind->isEmpty() || *kind == QLatin1String("null")) {
      closeHostSpecialMode();
      return finishedTask();
    }
    return openHostSpecialMode(*kind);
  });
  waited(cmd::specialPlay, [this](Json) { return toggleHostSpecialPlayback(); });
  waited(cmd::specialReset, [this](Json) {
    resetHostSpecial();
    return finishedTask();
  });
  commands.add({cmd::specialSelect, C::AnswersWhenDone, [this](Json body) {
                  // A missing index selects the present one again.
                  selectHostSpecial(clampedCommandInt(readCommandInt(valueOf(body, "index"), hostSpecialIndex())));
                  return finishedTask();
                }});
  waited(cmd::specialNext, [this](Json) {
    nextHostSpecial();
    return finishedTask();
  });
  waited(cmd::specialStop, [this](Json) {
    closeHostSpecialMode();
    return finishedTask();
  });
  waited(cmd::specialVol, [this](Json body) {
    // The number is brought into int range here, and without a val it is the volume of the active
    // folder.
    const int value = clampedCommandInt(readCommandInt(valueOf(body, "val"), activeHostSpecialVolume()));
    setHostSpecialVolume(value, commandText(body, "mode"));
    return finishedTask();
  });
}
