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

// A local delete of the current program's cut at `index` (the caller checked
// it): the record without the cut, the delete kept beside the cuts, and the
// payload of its "team.cut.delete".
struct CutDelete {
  TvnTeamPtr team;
  tvn::Json payload;
};
CutDelete deleteCut(const TvnTeamPtr &team, std::size_t index);
// An order or another stamped edit made here and now.
TvnEditStamp editStampNow(const QString &serverId);
void writeOrderStamp(tvn::Json &payload, const TvnEditStamp &stamp);
}  // namespace tvn::records
