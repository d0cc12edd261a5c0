#pragma once
// Playback fields of the host page state, with their values at page start.

#include "extra_tracks_display_preferences.h"
#include "tvn_setting.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <vector>

// The playback settings of the control center, the Stage Player and the
// extra tracks, each declared once.
namespace tvn::playback::settings {
inline constexpr TvnIntSetting analyzerDelayMs{"analyzerDelayMs", "tvn_analyzer_delay_ms", nullptr, 0, 0, 2000};
inline constexpr TvnTextSetting specialTabataFolder{"specialTabataFolder", "tvn_special_tabata_folder"};
inline constexpr TvnTextSetting specialSallyFolder{"specialSallyFolder", "tvn_special_sally_folder"};
inline constexpr TvnBoolSetting startupViewStagePlayer{"startupViewStagePlayer", "tvn_startup_view", false,
                                                      "stage_player", "training"};
inline constexpr TvnBoolSetting startupIntroEnabled{"startupIntroEnabled", "tvn_startup_intro_enabled", true};
inline constexpr TvnIntSetting startupIntroVolume{"startupIntroVolume", "tvn_startup_intro_volume", nullptr, 45, 0, 100};
inline constexpr TvnBoolSetting stagePlayerForceMaxVolume{"stagePlayerForceMaxVolume",
                                                          "tvn_stage_player_force_max_volume", false};
inline constexpr TvnTextSetting audioOutputDevice{"audioOutputDevice", "tvn_audio_output_device"};
using tvn::settings::extraTracksExpanded;
inline constexpr TvnIntSetting extraTrackFadeOutSeconds{"extraTrackFadeOutSeconds", "tvn_extra_track_fade_out_seconds",
                                                        "extraTrackFadeOutSeconds", 3, 1, 10};
inline constexpr TvnIntSetting extraTrackPlayedThresholdPercent{
    "extraTrackPlayedThresholdPercent", "tvn_extra_track_played_threshold_percent", "extraTrackPlayedThresholdPercent",
    50, 5, 50, 5};
inline constexpr TvnIntSetting extraTrackPlayedVisibleMinutes{
    "extraTrackPlayedVisibleMinutes", "tvn_extra_track_played_visible_minutes", "extraTrackPlayedVisibleMinutes", 20, 1, 20};
}  // namespace tvn::playback::settings

struct TvnPlaybackSettings {
  int analyzerDelayMs = tvn::playback::settings::analyzerDelayMs.fallback;
  QString specialTabataFolder;
  QString specialSallyFolder;
  bool startupViewStagePlayer = tvn::playback::settings::startupViewStagePlayer.fallback;
  bool startupIntroEnabled = tvn::playback::settings::startupIntroEnabled.fallback;
  int startupIntroVolume = tvn::playback::settings::startupIntroVolume.fallback;
  bool stagePlayerForceMaxVolume = tvn::playback::settings::stagePlayerForceMaxVolume.fallback;
  QString audioOutputDevice;
  bool extraTracksExpanded = tvn::playback::settings::extraTracksExpanded.fallback;
  int extraTrackFadeOutSeconds = tvn::playback::settings::extraTrackFadeOutSeconds.fallback;
  int extraTrackPlayedThresholdPercent = tvn::playback::settings::extraTrackPlayedThresholdPercent.fallback;
  int extraTrackPlayedVisibleMinutes = tvn::playback::settings::extraTrackPlayedVisibleMinutes.fallback;
  bool operator==(const TvnPlaybackSettings &) const = default;

  // Calls `visit(declaration, member)` for every setting kept in the
  // preferences, in the order they are loaded.
  template <typename Visit>
  static void forEach(Visit &&visit) {
    namespace s = tvn::playback::settings;
    using P = TvnPlaybackSettings;
    visit(s::analyzerDelayMs, &P::analyzerDelayMs);
    visit(s::specialTabataFolder, &P::specialTabataFolder);
    visit(s::specialSallyFolder, &P::specialSallyFolder);
    visit(s::startupViewStagePlayer, &P::startupViewStagePlayer);
    visit(s::startupIntroEnabled, &P::startupIntroEnabled);
    visit(s::startupIntroVolume, &P::startupIntroVolume);
    visit(s::extraTracksExpanded, &P::extraTracksExpanded);
    visit(s::audioOutputDevice, &P::audioOutputDevice);
    visit(s::stagePlayerForceMaxVolume, &P::stagePlayerForceMaxVolume);
    visit(s::extraTrackFadeOutSeconds, &P::extraTrackFadeOutSeconds);
    visit(s::extraTrackPlayedThresholdPercent, &P::extraTrackPlayedThresholdPercent);
    visit(s::extraTrackPlayedVisibleMinutes, &P::extraTrackPlayedVisibleMinutes);
  }
};

struct TvnPlaybackFields {
  using us = std::chrono::microseconds;

  bool cmPlaybackAllowed = false;
  bool mainPlaying = false;
  bool extraTrackPlaying = false;
  bool isCmPlaying = false;
  bool specialPlaying = false;
  us mainPosition{0}, mainDuration{0};
  us extraTrackPosition{0}, extraTrackDuration{0};
  us cmPosition{0}, cmDuration{0};
  us specialPosition{0}, specialDuration{0};
  int volMain = 100;
  int volCm = 100;
  int volTabata = 50;
  int volSally = 50;
  QString cmRepeat = QStringLiteral("Infinity");
  int cmRepeatsLeft = 0;
  std::optional<QString> loadedMainTrackPath;
  std::optional<QString> loadedCmTrackPath;
  std::optional<QString> activeOverlay;
  QStringList hostSpecialTracks;
  int hostSpecialIndex = 0;
  std::optional<QDateTime> specialStartedAt;
  int specialPrematureEnds = 0;
  std::optional<QString> activeExtraTrackId;
  // Played marks by extra-track id, in the order of their first mark.
  QList<QPair<QString, QDateTime>> playedExtraTrackIds;
  int extraTrackOperationToken = 0;
  std::optional<int> activeCutIndex;
  std::optional<double> activeCutStart;
  std::optional<double> activeCutEnd;
  // The active cut's sync id: its index follows edits of the cut list.
  std::optional<QString> activeCutSyncId;
  std::optional<us> cutCaptureStart;
  std::optional<QString> cutCaptureTeamId;
  // Main tracks held in memory, by path.
  QHash<QString, QByteArray> mainTrackMemory;
  int mainTrackMemoryGeneration = 0;
  bool mainTrackWarmupRunning = false;
  bool mainTrackWarmupRerun = false;
  bool mainTrackWarmupPaused = false;
  QString mainTrackWarmupKey;
  bool competitionMode = false;
  bool competitionTrackPreparing = false;
  bool competitionCueActive = false;
  int competitionPrepareRequest = 0;
  std::optional<QString> competitionReadyTeamId;
  std::optional<QString> competitionReadyTrackPath;
  bool startupIntroActive = false;
  bool startupIntroStarted = false;
  std::optional<QString> startupIntroFile;
  std::vector<double> smoothedAnalyzerBands;
  std::optional<QDateTime> lastAnalyzerBandsAt;
  int analyzerDelayToken = 0;
};
