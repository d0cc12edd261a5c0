#pragma once
// Parts of a team that carry an edit stamp of their own: the volumes, the
// details (name, category, club, music setup) and each program's eight-count
// anchors. Of two edits of one part the later one holds on every host,
// whatever else changed on the team meanwhile, so a peer's record or event is
// taken part by part by these stamps, never by the team-wide marker.

#include "tvn_json.h"
#include "tvn_segment.h"
#include "tvn_team.h"

#include <optional>

namespace tvn::team {

// Each returns `local` itself when the peer's part is not newer, has no
// stamp, or is stamped later than `latestAllowed` (a clock far ahead would
// hold over every later edit for good).

// The volumes of a peer's team record (`volumesChangedAt`/`By`).
TvnTeamPtr withNewerVolumes(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed);
// The details of a peer's team record (`detailsChangedAt`/`By`); names from
// outside are cut to the length every outside name is held to.
TvnTeamPtr withNewerDetails(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed);
// The anchors `anchors` (a list of seconds) of program `programId`, edited
// at `stamp`.
TvnTeamPtr withNewerEightCounts(const TvnTeamPtr &local, const QString &programId, const Json &anchors,
                                const std::optional<TvnEditStamp> &stamp, double latestAllowed);
// All of the above from a peer's team record, for each program both hold.
TvnTeamPtr withNewerStampedParts(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed);

}  // namespace tvn::team
