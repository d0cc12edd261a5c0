// The expected effect of each command this remote sends, applied to the
// mirror at once. The hold windows keep the host's older answers from
// undoing it; the host's real state replaces it once they have ended.

#include "remote_mirror.h"

#include "playback_fields.h"
#include "state_values.h"
#include "tvn_remote_command.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using tvn::Json;
using tvn::state::valueOf;

// One command's effect at work: the mirror's fields, the command's
// arguments, and the moves several effects share.
struct TvnRemoteOptimisticStep {
  using Ms = TvnRemoteMirror::Ms;

  TvnRemoteMirror &mirror;
  const Json &arguments;
  // Bound from `mirror`, so it has to stay declared below it: members are initialised in
  // declaration order. A write through it lands in the mirror's own fields at once; publish()
  // follows later, in applyOptimisticCommand().
  TvnRemoteMirror::Fields &f = mirror.m_f;

  std::int64_t intArgument(const char *key, std::int64_t fallback) const {
    return TvnRemoteMirror::readInt(valueOf(arguments, key), fallback);
  }
  // No value and an empty value both come out as an empty string, so callers need a single
  // isEmpty() test.
  QString textArgument(const char *key) const { return tvn::commandText(arguments, key).value_or(QString()); }

  void noMarks() {
    f.activeCutIndex.reset();
    f.activeExtraTrackId.reset();
  }
  bool nothingPlays() const { return !f.mainPlaying && !f.isCmPlaying && !f.specialPlaying; }
  // The main track plays alone.
  void mainAlone() {
    f.mainPlaying = true;
    f.isCmPlaying = false;
    f.specialPlaying = false;
    noMarks();
  }
  // A pause keeps the position, a stop rewinds it to 0. Both drop the marks, so a later
  // startMain() is not refused over an old extra track.
  void mainStops(bool toStart) {
    f.mainPlaying = false;
    noMarks();
    if (toStart) f.mainPosition = Ms(0);
  }
  // Play or cue the main track; only when nothing else plays.
  bool startMain(bool cue) {
    // A refusal changes no field and reports no activity. On success a plain play also clears a
    // cue left from before, since `cue` is written either way.
    if (!nothingPlays() || f.activeExtraTrackId) return false;
    mainAlone();
    f.competitionCueActive = cue;
    return true;
  }
  // The team a volume was meant for: its `teamId`, else the current team.
  std::optional<QString> volumeTeam() const {
    const QString id = textArgument("teamId");
    return id.isEmpty() ? f.currentId : std::optional<QString>(id);
  }
  void mainVolume() {
    // The clamp runs on 64 bits before the narrowing to int, so a huge value cannot wrap: 130
    // becomes 100, -5 becomes 0. The fallback is the volume shown now.
    const int v = int(std::clamp<std::int64_t>(intArgument("val", f.volMain), 0, 100));
    const std::optional<QString> team = volumeTeam();
    mirror.setPendingVolMain(v, team);
    f.volMain = v;
    f.teams = TvnRemoteMirror::replaceRemoteTeamVolumes(f.teams, team, v, std::nullopt);
  }
  void cmVolume() {
    const int v = int(std::clamp<std::int64_t>(intArgument("val", f.volCm), 0, 100));
    const std::optional<QString> team = volumeTeam();
    // The pending value, the shown volume and the team's record get the same clamped number, so
    // the three agree.
    mirror.setPendingVolCm(v, team);
    f.volCm = v;
    f.teams = TvnRemoteMirror::replaceRemoteTeamVolumes(f.teams, team, std::nullopt, v);
  }
  void togglePauseResetMode() {
    const TvnTeamPtr current = mirror.currentTeam();
    if (!current) return;
    // The record is not changed in place: a copy with the flag flipped takes its slot in the list
    // and is also handed on as the pending local team. `teamModified` is in seconds, so 1500 ms is
    // written as 1.5.
    TvnTeam::Changes changes;
    changes.pauseResetMode = !current->pauseResetMode;
    changes.teamModified = double(mirror.nowMs()) / 1000.0;
    const TvnTeamPtr flipped = current->copyWith(changes);
    for (TvnTeamPtr &team : f.teams)
      if (team->id == flipped->id) team = flipped;
    mirror.setPendingLocalTeam(flipped);
  }
  bool playCut() {
    // A missing index reads as -1 and is refused like any negative one.
    const std::int64_t i = intArgument("index", -1);
    if (i < 0 || !nothingPlays() || f.activeExtraTrackId) return false;
    Ms start{0};
    if (const TvnTeamPtr current = mirror.currentTeam()) {
      const TvnSegments cuts = current->activeMainProgram().segments;
      // Cuts start in seconds, positions count milliseconds: a start of 12.3456 gives 12346. A cut
      // without a start of its own leaves the position at 0.
      if (i < std::int64_t(cuts.size()) && cuts[std::size_t(i)].start)
        start = Ms(std::llround(*cuts[std::size_t(i)].start * 1000.0));
    }
    mainAlone();
    // Has to follow mainAlone(), which clears the marks and would take this index with it. The cap
    // at INT32_MAX keeps the narrowing to int from wrapping.
    f.activeCutIndex = int(std::min<std::int64_t>(i, INT32_MAX));
    f.mainPosition = start;
    return true;
  }
  bool playExtraTrack() {
    const QString id = textArgument("id");
    if (id.isEmpty() || !nothingPlays() || f.activeCutIndex || f.activeExtraTrackId) return false;
    // Main counts as playing until the host's document tells the extra track apart.
    mainAlone();
    f.activeExtraTrackId = id;
    f.mainPosition = Ms(0);
    return true;
  }
  void openSpecialMode() {
    const QString mode = textArgument("val");
    // An empty `val` closes the mode, any other names the one to show. Playback stops in both
    // cases: an opened mode waits for toggleSpecialPlayback().
    f.activeOverlay = mode.isEmpty() ? std::nullopt : std::optional<QString>(mode);
    f.specialPlaying = false;
    f.mainPlaying = false;
    f.isCmPlaying = false;
    noMarks();
  }
  bool toggleSpecialPlayback() {
    // One command both starts and stops, so the new flag is also the answer: a start counts as
    // activity, a stop does not.
    f.specialPlaying = !f.specialPlaying;
    f.mainPlaying = false;
    f.isCmPlaying = false;
    noMarks();
    return f.specialPlaying;
  }
};

namespace {

using Step = TvnRemoteOptimisticStep;
namespace cmd = tvn::cmd;
namespace settings = tvn::playback::settings;

// What of the host's answers waits after the command: its playing flags
// lag behind the screen, and a special mode too.
enum class Hold { Nothing, PlaybackFlags, PlaybackFlagsAndOverlay };

// One row of the table: which command, which host answers to hold back, and the change to make.
// `apply` is a plain function pointer, so its lambdas cannot capture; whatever they need comes
// through the Step.
struct Effect {
  const TvnRemoteCommandRow *command;
  Hold hold;
  // True when the command counts as playback activity.
  bool (*apply)(Step &);
};

// A command the remote sends without a row here changes nothing before the
// host answers.
const Effect kEffects[] = {
    {&cmd::playMain, Hold::PlaybackFlags, [](Step &s) { return s.startMain(false); }},
    {&cmd::cueMainStart, Hold::PlaybackFlags, [](Step &s) { return s.startMain(true); }},
    {&cmd::cueMainEnd, Hold::PlaybackFlags,
     [](Step &s) {
       s.mainStops(true);
       s.f.competitionCueActive = false;
       return false;
     }},
    {&cmd::pauseMain, Hold::PlaybackFlags,
     [](Step &s) {
       s.mainStops(false);
       return false;
     }},
    {&cmd::resetMain, Hold::PlaybackFlags,
     [](Step &s) {
       s.mainStops(true);
       return false;
     }},
    {&cmd::stopCut, Hold::PlaybackFlags,
     [](Step &s) {
       s.mainStops(true);
       return false;
     }},
    {&cmd::startCutCapture, Hold::PlaybackFlags,
     [](Step &s) {
       // The position is copied as the capture's start, so it stays put while the main track runs
       // on. The marks and the other playing flags are left as they are.
       s.f.cutCaptureActive = true;
       s.f.cutCaptureStart = s.f.mainPosition;
       s.f.mainPlaying = true;
       return false;
     }},
    {&cmd::finishCutCapture, Hold::PlaybackFlags,
     [](Step &s) {
       // Ends the capture alone: `mainPlaying` is not touched, so a running track is still shown
       // as running.
       s.f.cutCaptureActive = false;
       s.f.cutCaptureStart.reset();
       return false;
     }},
    {&cmd::playCm, Hold::PlaybackFlags,
     [](Step &s) {
       s.f.isCmPlaying = true;
       s.f.mainPlaying = false;
       s.f.specialPlaying = false;
       s.noMarks();
       return true;
     }},
    {&cmd::pauseCm, Hold::PlaybackFlags,
     [](Step &s) {
       s.f.isCmPlaying = false;
       return false;
     }},
    {&cmd::resetCm, Hold::PlaybackFlags,
     [](Step &s) {
       s.f.isCmPlaying = false;
       s.f.cmPosition = Step::Ms(0);
       s.f.activeExtraTrackId.reset();
       return false;
     }},
    {&cmd::setCmRepeat, Hold::Nothing,
     [](Step &s) {
       const QString value = s.textArgument("val");
       // An empty value is ignored altogether; it must not become the shown repeat mode or a
       // pending one.
       if (!value.isEmpty()) {
         s.f.cmRepeat = value;
         s.mirror.setPendingCmRepeat(value);
       }
       return false;
     }},
    {&cmd::volMain, Hold::Nothing,
     [](Step &s) {
       s.mainVolume();
       return false;
     }},
    {&cmd::volCm, Hold::Nothing,
     [](Step &s) {
       s.cmVolume();
       return false;
     }},
    {&cmd::togglePauseResetMode, Hold::Nothing,
     [](Step &s) {
       s.togglePauseResetMode();
       return false;
     }},
    {&cmd::playCut, Hold::PlaybackFlags, [](Step &s) { return s.playCut(); }},
    {&cmd::playExtraTrack, Hold::PlaybackFlags, [](Step &s) { return s.playExtraTrack(); }},
    {&cmd::fadeExtraTrack, Hold::PlaybackFlags,
     [](Step &s) {
       // The extra track's mark stays, as the track is still sounding while it fades; only a cut's
       // mark is dropped. The fade counts as activity.
       s.f.activeCutIndex.reset();
       return true;
     }},
    {&cmd::resetExtraTrack, Hold::PlaybackFlags,
     [](Step &s) {
       // An extra track is shown through the main track's flag and position, so its reset is the
       // main track's stop with a rewind.
       if (!s.textArgument("id").isEmpty()) s.mainStops(true);
       return false;
     }},
    {&cmd::setSpecialMode, Hold::PlaybackFlagsAndOverlay,
     [](Step &s) {
       s.openSpecialMode();
       return false;
     }},
    {&cmd::specialPlay, Hold::PlaybackFlags, [](Step &s) { return s.toggleSpecialPlayback(); }},
    {&cmd::specialReset, Hold::PlaybackFlags,
     [](Step &s) {
       // Stops the playback but leaves the overlay open; specialStop below closes it too.
       s.f.specialPlaying = false;
       return false;
     }},
    {&cmd::specialStop, Hold::PlaybackFlags,
     [](Step &s) {
       s.f.activeOverlay.reset();
       s.f.specialPlaying = false;
       return false;
     }},
    {&cmd::specialVol, Hold::Nothing,
     [](Step &s) {
       const int v = int(std::clamp<std::int64_t>(s.intArgument("val", s.f.specialVolume), 0, 100));
       s.mirror.setPendingSpecialVolume(v);
       s.f.specialVolume = v;
       return false;
     }},
    {&cmd::setExtraTrackFadeOutSeconds, Hold::Nothing,
     [](Step &s) {
       // The range comes from the shared playback settings, not from numbers written here. The
       // clamped value goes to both the pending slot and the field, so the two cannot differ.
       const int v = settings::extraTrackFadeOutSeconds.clamp(s.intArgument("val", s.f.extraTrackFadeOutSeconds));
       s.mirror.setPendingExtraTrackFadeOutSeconds(v);
       s.f.extraTrackFadeOutSeconds = v;
       return false;
     }},
    {&cmd::setExtraTrackPlayedThresholdPercent, Hold::Nothing,
     [](Step &s) {
       const int v = settings::extraTrackPlayedThresholdPercent.clamp(
           s.intArgument("val", s.f.extraTrackPlayedThresholdPercent));
       s.mirror.setPendingExtraTrackPlayedThresholdPercent(v);
       s.f.extraTrackPlayedThresholdPercent = v;
       return false;
     }},
    {&cmd::setExtraTrackPlayedVisibleMinutes, Hold::Nothing,
     [](Step &s) {
       const int v =
           settings::extraTrackPlayedVisibleMinutes.clamp(s.intArgument("val", s.f.extraTrackPlayedVisibleMinutes));
       s.mirror.setPendingExtraTrackPlayedVisibleMinutes(v);
       s.f.extraTrackPlayedVisibleMinutes = v;
       return false;
     }},
};

// Finds the row for an action, or nullptr when it has none. The index is built once, at the first
// call, and holds pointers into kEffects, which lives as long as the program. Two rows with the
// same command name would leave the later one in force.
const Effect *effectOf(const QString &action) {
  static const QHash<QString, const Effect *> byName = [] {
    QHash<QString, const Effect *> out;
    for (const Effect &effect : kEffects) out.insert(effect.command->name, &effect);
    return out;
  }();
  return byName.value(action, nullptr);
}

}  // namespace

// Holds first, then the effect, then one publish() for all the fields it changed. The holds are
// set even when the effect then refuses, as playCut() does while something plays. Returns whether
// the command counts as playback activity, not whether anything changed: a new volume returns
// false.
bool TvnRemoteMirror::applyOptimisticCommand(const QString &action, const Json &arguments) {
  if (m_ended) return false;
  const Effect *effect = effectOf(action);
  if (effect && effect->hold != Hold::Nothing) holdPlaybackFlags();
  if (effect && effect->hold == Hold::PlaybackFlagsAndOverlay) holdOverlay();

  // Copied before the step exists, because the step writes straight into m_f and publish() needs
  // the fields as they were.
  const Fields before = m_f;
  TvnRemoteOptimisticStep step{*this, arguments};
  // Without a row nothing is applied and the answer is false; publish() then gets fields equal to
  // the present ones.
  const bool activity = effect && effect->apply(step);
  publish(before);
  return activity;
}
