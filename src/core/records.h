#pragma once
// Stamps and identities that the host gives to the records it edits.

#include "tvn_segment.h"
#include "tvn_team.h"

#include <optional>

namespace tvn::records {
// Seconds since the epoch with millisecond resolution, as teams are stamped.
double nowMarker();
TvnTeamPtr stampTeamModified(const TvnTeamPtr &team);
// A local edit of a cut's name or times, and a new cut, authored by this host.
TvnSegment markCutChanged(const TvnSegment &cut, const QString &serverId);
TvnSegment newSyncedCut(const QString &serverId, double start = 0.0, std::optional<double> end = std::nullopt);
}  // namespace tvn::records
