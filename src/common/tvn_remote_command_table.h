#pragma once
// Every command of POST /api/cmd, one row each: its name on the wire and who
// may send it while a master remote is set. The host's rooms register their
// operation under a row, the host's master gate and a remote's own refusal
// read the rows' senders, and a remote sends and predicts a command by its
// row. A new command is a row here (and in `all` below), its operation in the
// room that runs it, and, where the remote should show it before the host
// answers, its effect on the remote's mirror.

#include <QLatin1String>
#include <QString>

struct TvnRemoteCommandRow {
  enum Sender { AnyRemote, MasterOnly };

  QLatin1String name;
  Sender sender = MasterOnly;

  constexpr bool masterOnly() const { return sender == MasterOnly; }
};

namespace tvn::cmd {

using Row = TvnRemoteCommandRow;
inline constexpr Row::Sender master = Row::MasterOnly;
inline constexpr Row::Sender anyone = Row::AnyRemote;

// The team and its programs.
inline constexpr Row selectTeam{QLatin1String("select_team"), master};
inline constexpr Row selectMainProgram{QLatin1String("select_main_program"), master};
inline constexpr Row togglePauseResetMode{QLatin1String("toggle_pause_reset_mode"), anyone};
// The main track.
inline constexpr Row playMain{QLatin1String("play_main"), master};
inline constexpr Row cueMainStart{QLatin1String("cue_main_start"), master};
inline constexpr Row cueMainEnd{QLatin1String("cue_main_end"), master};
inline constexpr Row pauseMain{QLatin1String("pause_main"), master};
inline constexpr Row resetMain{QLatin1String("reset_main"), master};
inline constexpr Row seekMain{QLatin1String("seek_main"), master};
inline constexpr Row volMain{QLatin1String("vol_main"), master};
// Cuts and their capture.
inline constexpr Row startCutCapture{QLatin1String("start_cut_capture"), master};
inline constexpr Row finishCutCapture{QLatin1String("finish_cut_capture"), master};
inline constexpr Row updateSegment{QLatin1String("update_segment"), master};
inline constexpr Row addSegment{QLatin1String("add_segment"), master};
inline constexpr Row deleteSegment{QLatin1String("delete_segment"), master};
inline constexpr Row reorderSegment{QLatin1String("reorder_segment"), master};
inline constexpr Row playCut{QLatin1String("play_cut"), master};
inline constexpr Row stopCut{QLatin1String("stop_cut"), master};
// The count-master.
inline constexpr Row playCm{QLatin1String("play_cm"), master};
inline constexpr Row pauseCm{QLatin1String("pause_cm"), master};
inline constexpr Row resetCm{QLatin1String("reset_cm"), master};
inline constexpr Row volCm{QLatin1String("vol_cm"), master};
inline constexpr Row setCmRepeat{QLatin1String("set_cm_repeat"), master};
inline constexpr Row pickCm{QLatin1String("pick_cm"), master};
inline constexpr Row clearCm{QLatin1String("clear_cm"), master};
// Extra tracks and their settings.
inline constexpr Row playExtraTrack{QLatin1String("play_extra_track"), master};
inline constexpr Row fadeExtraTrack{QLatin1String("fade_extra_track"), master};
inline constexpr Row resetExtraTrack{QLatin1String("reset_extra_track"), master};
inline constexpr Row reorderExtraTrack{QLatin1String("reorder_extra_track"), anyone};
inline constexpr Row setExtraTrackFadeOutSeconds{QLatin1String("set_extra_track_fade_out_seconds"), master};
inline constexpr Row setExtraTrackPlayedThresholdPercent{QLatin1String("set_extra_track_played_threshold_percent"),
                                                        master};
inline constexpr Row setExtraTrackPlayedVisibleMinutes{QLatin1String("set_extra_track_played_visible_minutes"), master};
// The tabata and sally folders.
inline constexpr Row setSpecialMode{QLatin1String("set_special_mode"), master};
inline constexpr Row specialPlay{QLatin1String("special_play"), master};
inline constexpr Row specialReset{QLatin1String("special_reset"), master};
inline constexpr Row specialStop{QLatin1String("special_stop"), master};
inline constexpr Row specialNext{QLatin1String("special_next"), master};
inline constexpr Row specialSelect{QLatin1String("special_select"), anyone};
inline constexpr Row specialVol{QLatin1String("special_vol"), master};
// The host's screens.
inline constexpr Row enterStagePlayer{QLatin1String("enter_stage_player"), master};
inline constexpr Row exitStagePlayer{QLatin1String("exit_stage_player"), anyone};
inline constexpr Row openCuts{QLatin1String("open_cuts"), master};
inline constexpr Row openCountmaster{QLatin1String("open_countmaster"), master};
inline constexpr Row setRemoteDeckSplit{QLatin1String("set_remote_deck_split"), master};
inline constexpr Row openControlCenter{QLatin1String("open_control_center"), anyone};
inline constexpr Row closeControlCenter{QLatin1String("close_control_center"), anyone};
inline constexpr Row toggleFullscreen{QLatin1String("toggle_fullscreen"), anyone};

inline constexpr const Row *all[] = {
    &selectTeam, &selectMainProgram, &togglePauseResetMode,
    &playMain, &cueMainStart, &cueMainEnd, &pauseMain, &resetMain, &seekMain, &volMain,
    &startCutCapture, &finishCutCapture, &updateSegment, &addSegment, &deleteSegment, &reorderSegment, &playCut, &stopCut,
    &playCm, &pauseCm, &resetCm, &volCm, &setCmRepeat, &pickCm, &clearCm,
    &playExtraTrack, &fadeExtraTrack, &resetExtraTrack, &reorderExtraTrack, &setExtraTrackFadeOutSeconds,
    &setExtraTrackPlayedThresholdPercent, &setExtraTrackPlayedVisibleMinutes,
    &setSpecialMode, &specialPlay, &specialReset, &specialStop, &specialNext, &specialSelect, &specialVol,
    &enterStagePlayer, &exitStagePlayer, &openCuts, &openCountmaster, &setRemoteDeckSplit, &openControlCenter,
    &closeControlCenter, &toggleFullscreen,
};

// The row of a name on the wire; none for a name no room runs.
inline const Row *find(QStringView name) {
  for (const Row *row : all)
    if (row->name == name) return row;
  return nullptr;
}

}  // namespace tvn::cmd
