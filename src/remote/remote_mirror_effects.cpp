// The expected effect of each command this remote sends, applied to the
// mirror at once. The hold windows keep the host's older answers from
// undoing it; the host's real state replaces it once they have ended.

#include "remote_mirror.h"

#include "playback_fields.h"
#include "state_values.h"
#include "tvn_remote_command.h"

#include <QSet>
#include <algorithm>
#include <cmath>

using tvn::Json;
using tvn::state::valueOf;

namespace {

// The commands after which the host's playing flags lag behind the screen.
const QSet<QString> &playbackCommands() {
  static const QSet<QString> names{"play_main", "cue_main_start", "cue_main_end", "pause_main", "reset_main",
                                   "start_cut_capture", "finish_cut_capture", "play_cm", "pause_cm", "reset_cm",
                                   "play_cut", "stop_cut", "play_extra_track", "fade_extra_track", "reset_extra_track",
                                   "set_special_mode", "special_play", "special_reset", "special_stop"};
  return names;
}

QString argumentText(const Json &arguments, const char *key) { return tvn::commandText(arguments, key).value_or(QString()); }

}  // namespace

bool TvnRemoteMirror::applyOptimisticCommand(const QString &action, const Json &arguments) {
  if (m_ended) return false;
  if (playbackCommands().contains(action)) holdPlaybackFlags();
  if (action == QLatin1String("set_special_mode")) holdOverlay();

  const Fields before = m_f;
  bool activity = false;
  auto noMarks = [this] {
    m_f.activeCutIndex.reset();
    m_f.activeExtraTrackId.reset();
  };
  auto nothingPlays = [this] { return !m_f.mainPlaying && !m_f.isCmPlaying && !m_f.specialPlaying; };
  // Main plays alone.
  auto mainAlone = [this, &noMarks] {
    m_f.mainPlaying = true;
    m_f.isCmPlaying = false;
    m_f.specialPlaying = false;
    noMarks();
  };
  auto mainStops = [this, &noMarks](bool toStart) {
    m_f.mainPlaying = false;
    noMarks();
    if (toStart) m_f.mainPosition = Ms(0);
  };
  auto argumentInt = [&arguments](const char *key, std::int64_t fallback) {
    return readInt(valueOf(arguments, key), fallback);
  };
  // The team a volume was meant for: its `teamId`, else the current team.
  auto volumeTeam = [&]() -> std::optional<QString> {
    const QString id = argumentText(arguments, "teamId");
    return id.isEmpty() ? m_f.currentId : std::optional<QString>(id);
  };
  namespace settings = tvn::playback::settings;

  if (action == QLatin1String("play_main") || action == QLatin1String("cue_main_start")) {
    if (nothingPlays() && !m_f.activeExtraTrackId) {
      mainAlone();
      m_f.competitionCueActive = action == QLatin1String("cue_main_start");
      activity = true;
    }
  } else if (action == QLatin1String("cue_main_end")) {
    mainStops(true);
    m_f.competitionCueActive = false;
  } else if (action == QLatin1String("pause_main")) {
    mainStops(false);
  } else if (action == QLatin1String("reset_main") || action == QLatin1String("stop_cut")) {
    mainStops(true);
  } else if (action == QLatin1String("start_cut_capture")) {
    m_f.cutCaptureActive = true;
    m_f.cutCaptureStart = m_f.mainPosition;
    m_f.mainPlaying = true;
  } else if (action == QLatin1String("finish_cut_capture")) {
    m_f.cutCaptureActive = false;
    m_f.cutCaptureStart.reset();
  } else if (action == QLatin1String("play_cm")) {
    m_f.isCmPlaying = true;
    m_f.mainPlaying = false;
    m_f.specialPlaying = false;
    noMarks();
    activity = true;
  } else if (action == QLatin1String("pause_cm")) {
    m_f.isCmPlaying = false;
  } else if (action == QLatin1String("reset_cm")) {
    m_f.isCmPlaying = false;
    m_f.cmPosition = Ms(0);
    m_f.activeExtraTrackId.reset();
  } else if (action == QLatin1String("set_cm_repeat")) {
    const QString value = argumentText(arguments, "val");
    if (!value.isEmpty()) {
      m_f.cmRepeat = value;
      setPendingCmRepeat(value);
    }
  } else if (action == QLatin1String("vol_main") || action == QLatin1String("vol_cm")) {
    const bool main = action == QLatin1String("vol_main");
    const int v = int(std::clamp<std::int64_t>(argumentInt("val", main ? m_f.volMain : m_f.volCm), 0, 100));
    const std::optional<QString> team = volumeTeam();
    if (main) {
      setPendingVolMain(v, team);
      m_f.volMain = v;
      m_f.teams = replaceRemoteTeamVolumes(m_f.teams, team, v, std::nullopt);
    } else {
      setPendingVolCm(v, team);
      m_f.volCm = v;
      m_f.teams = replaceRemoteTeamVolumes(m_f.teams, team, std::nullopt, v);
    }
  } else if (action == QLatin1String("toggle_pause_reset_mode")) {
    if (const TvnTeamPtr current = currentTeam()) {
      TvnTeam::Changes changes;
      changes.pauseResetMode = !current->pauseResetMode;
      changes.teamModified = double(nowMs()) / 1000.0;
      const TvnTeamPtr flipped = current->copyWith(changes);
      for (TvnTeamPtr &team : m_f.teams)
        if (team->id == flipped->id) team = flipped;
      setPendingLocalTeam(flipped);
    }
  } else if (action == QLatin1String("play_cut")) {
    const std::int64_t i = argumentInt("index", -1);
    if (i >= 0 && nothingPlays() && !m_f.activeExtraTrackId) {
      Ms start{0};
      if (const TvnTeamPtr current = currentTeam()) {
        const TvnSegments cuts = current->activeMainProgram().segments;
        if (i < std::int64_t(cuts.size()) && cuts[std::size_t(i)].start)
          start = Ms(std::llround(*cuts[std::size_t(i)].start * 1000.0));
      }
      mainAlone();
      m_f.activeCutIndex = int(std::min<std::int64_t>(i, INT32_MAX));
      m_f.mainPosition = start;
      activity = true;
    }
  } else if (action == QLatin1String("play_extra_track")) {
    const QString id = argumentText(arguments, "id");
    if (!id.isEmpty() && nothingPlays() && !m_f.activeCutIndex && !m_f.activeExtraTrackId) {
      // Main counts as playing until the host's document tells the extra track apart.
      mainAlone();
      m_f.activeExtraTrackId = id;
      m_f.mainPosition = Ms(0);
      activity = true;
    }
  } else if (action == QLatin1String("fade_extra_track")) {
    m_f.activeCutIndex.reset();
    activity = true;
  } else if (action == QLatin1String("reset_extra_track")) {
    if (!argumentText(arguments, "id").isEmpty()) mainStops(true);
  } else if (action == QLatin1String("set_special_mode")) {
    const QString mode = argumentText(arguments, "val");
    m_f.activeOverlay = mode.isEmpty() ? std::nullopt : std::optional<QString>(mode);
    m_f.specialPlaying = false;
    m_f.mainPlaying = false;
    m_f.isCmPlaying = false;
    noMarks();
  } else if (action == QLatin1String("special_play")) {
    m_f.specialPlaying = !m_f.specialPlaying;
    m_f.mainPlaying = false;
    m_f.isCmPlaying = false;
    noMarks();
    activity = m_f.specialPlaying;
  } else if (action == QLatin1String("special_reset")) {
    m_f.specialPlaying = false;
  } else if (action == QLatin1String("special_stop")) {
    m_f.activeOverlay.reset();
    m_f.specialPlaying = false;
  } else if (action == QLatin1String("special_vol")) {
    const int v = int(std::clamp<std::int64_t>(argumentInt("val", m_f.specialVolume), 0, 100));
    setPendingSpecialVolume(v);
    m_f.specialVolume = v;
  } else if (action == QLatin1String("set_extra_track_fade_out_seconds")) {
    const int v = settings::extraTrackFadeOutSeconds.clamp(argumentInt("val", m_f.extraTrackFadeOutSeconds));
    setPendingExtraTrackFadeOutSeconds(v);
    m_f.extraTrackFadeOutSeconds = v;
  } else if (action == QLatin1String("set_extra_track_played_threshold_percent")) {
    const int v =
        settings::extraTrackPlayedThresholdPercent.clamp(argumentInt("val", m_f.extraTrackPlayedThresholdPercent));
    setPendingExtraTrackPlayedThresholdPercent(v);
    m_f.extraTrackPlayedThresholdPercent = v;
  } else if (action == QLatin1String("set_extra_track_played_visible_minutes")) {
    const int v = settings::extraTrackPlayedVisibleMinutes.clamp(argumentInt("val", m_f.extraTrackPlayedVisibleMinutes));
    setPendingExtraTrackPlayedVisibleMinutes(v);
    m_f.extraTrackPlayedVisibleMinutes = v;
  }
  publish(before);
  return activity;
}
