#pragma once
// Every setting of the host, one row each. Loading and clamping, the state
// document's setting keys, the remote's mirror, the limits the screens show
// and the control center's copy all read these rows; a new setting is a new
// row here (and in `table` below), its control on a screen, and the code that
// reads it.

#include "tvn_setting.h"

#include <QString>
#include <variant>

namespace tvn::settings {

using Owner = TvnSettingOwner;
using Document = TvnSettingDocument;

// --- the playback room -----------------------------------------------------------
inline constexpr TvnIntSetting analyzerDelayMs{
    .name = "analyzerDelayMs", .preferenceKey = "tvn_analyzer_delay_ms", .fallback = 0, .min = 0, .max = 2000};
inline constexpr TvnTextSetting specialTabataFolder{.name = "specialTabataFolder",
                                                    .preferenceKey = "tvn_special_tabata_folder"};
inline constexpr TvnTextSetting specialSallyFolder{.name = "specialSallyFolder",
                                                   .preferenceKey = "tvn_special_sally_folder"};
inline constexpr TvnBoolSetting startupViewStagePlayer{.name = "startupViewStagePlayer",
                                                       .preferenceKey = "tvn_startup_view",
                                                       .fallback = false,
                                                       .onText = "stage_player",
                                                       .offText = "training"};
inline constexpr TvnBoolSetting startupIntroEnabled{
    .name = "startupIntroEnabled", .preferenceKey = "tvn_startup_intro_enabled", .fallback = true};
inline constexpr TvnIntSetting startupIntroVolume{
    .name = "startupIntroVolume", .preferenceKey = "tvn_startup_intro_volume", .fallback = 45, .min = 0, .max = 100};
// Shared by the host and the remote of one installation.
inline constexpr TvnBoolSetting extraTracksExpanded{
    .name = "extraTracksExpanded", .preferenceKey = "tvn_extra_tracks_expanded_v1", .fallback = true};
inline constexpr TvnTextSetting audioOutputDevice{.name = "audioOutputDevice",
                                                  .preferenceKey = "tvn_audio_output_device"};
inline constexpr TvnBoolSetting stagePlayerForceMaxVolume{
    .name = "stagePlayerForceMaxVolume", .preferenceKey = "tvn_stage_player_force_max_volume", .fallback = false};
inline constexpr TvnIntSetting extraTrackFadeOutSeconds{.name = "extraTrackFadeOutSeconds",
                                                        .preferenceKey = "tvn_extra_track_fade_out_seconds",
                                                        .documentKey = "extraTrackFadeOutSeconds",
                                                        .fallback = 3,
                                                        .min = 1,
                                                        .max = 10,
                                                        .document = Document::live,
                                                        .syncedToRemotes = true};
inline constexpr TvnIntSetting extraTrackPlayedThresholdPercent{
    .name = "extraTrackPlayedThresholdPercent",
    .preferenceKey = "tvn_extra_track_played_threshold_percent",
    .documentKey = "extraTrackPlayedThresholdPercent",
    .fallback = 50,
    .min = 5,
    .max = 50,
    .step = 5,
    .document = Document::saved,
    .syncedToRemotes = true};
inline constexpr TvnIntSetting extraTrackPlayedVisibleMinutes{.name = "extraTrackPlayedVisibleMinutes",
                                                              .preferenceKey = "tvn_extra_track_played_visible_minutes",
                                                              .documentKey = "extraTrackPlayedVisibleMinutes",
                                                              .fallback = 20,
                                                              .min = 1,
                                                              .max = 20,
                                                              .document = Document::saved,
                                                              .syncedToRemotes = true};

// --- the boot room -----------------------------------------------------------------
inline constexpr TvnBoolSetting startupFullscreenEnabled{.name = "startupFullscreenEnabled",
                                                         .preferenceKey = "tvn_startup_fullscreen_enabled",
                                                         .fallback = true,
                                                         .owner = Owner::boot};

// --- the server room ---------------------------------------------------------------
// The name remotes and peers see; made from the machine's name at first start.
// Remotes read it through the server's own answers, not as a mirrored setting.
inline constexpr TvnTextSetting hostName{.name = "hostName",
                                         .preferenceKey = "tvn_host_name",
                                         .documentKey = "hostName",
                                         .owner = Owner::server,
                                         .document = Document::saved};

using Row = std::variant<const TvnIntSetting *, const TvnBoolSetting *, const TvnTextSetting *>;

// Every row, in the order a room loads its own; rows of one document part
// are written in this order too.
inline constexpr Row table[] = {&analyzerDelayMs,
                                &specialTabataFolder,
                                &specialSallyFolder,
                                &startupViewStagePlayer,
                                &startupIntroEnabled,
                                &startupIntroVolume,
                                &extraTracksExpanded,
                                &audioOutputDevice,
                                &stagePlayerForceMaxVolume,
                                &extraTrackFadeOutSeconds,
                                &extraTrackPlayedThresholdPercent,
                                &extraTrackPlayedVisibleMinutes,
                                &startupFullscreenEnabled,
                                &hostName};

// Calls `visit(row)` with each row as its own shape, in table order.
template <typename Visit>
void forEach(Visit &&visit) {
  for (const Row &row : table) std::visit([&](const auto *setting) { visit(*setting); }, row);
}

// The row of that name; none for a name no setting has.
const Row *find(const QString &name);

// Columns every shape has, whatever the row.
const char *nameOf(const Row &row);
const char *documentKeyOf(const Row &row);
TvnSettingOwner ownerOf(const Row &row);
TvnSettingDocument documentOf(const Row &row);
bool syncedToRemotes(const Row &row);

// The value a row takes for an edit or a document: held to its limits (a
// whole number), read as a switch, or trimmed text; a value of another kind
// reads as the row would read it.
QVariant normalized(const Row &row, const QVariant &value);
QVariant fallbackOf(const Row &row);
QVariant load(const Row &row, const TvnPreferenceStore &store);
void save(const Row &row, TvnPreferenceStore &store, const QVariant &value);
QVariantMap limitsOf(const Row &row);

}  // namespace tvn::settings
