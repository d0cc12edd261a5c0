#pragma once
#include "tvn_preferences.h"

// Whether the extra-track section of the cuts panel is expanded; shared by the
// host and the remote of one installation.
struct TvnExtraTracksDisplayPreferences {
  static bool read(const TvnPreferenceStore &store) {
    return store.getBool(QStringLiteral("tvn_extra_tracks_expanded_v1")).value_or(true);
  }
  static void save(bool expanded) {
    TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_extra_tracks_expanded_v1"), expanded);
  }
};
