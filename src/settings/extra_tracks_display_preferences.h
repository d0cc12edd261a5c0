#pragma once
#include "tvn_setting.h"

namespace tvn::settings {
// Whether the extra-track section of the cuts panel is expanded; shared by the
// host and the remote of one installation.
inline constexpr TvnBoolSetting extraTracksExpanded{"extraTracksExpanded", "tvn_extra_tracks_expanded_v1", true};
}  // namespace tvn::settings
