// Stamps and identities that the host gives to the records it edits.

#include "records.h"

#include "tvn_clock.h"

#include <QRandomGenerator>
#include <algorithm>

namespace tvn::records {

double nowMarker() { return tvn::team::markerFromEpochMicros(TvnClock::instance().epochMicroseconds()); }

TvnTeamPtr stampTeamModified(const TvnTeamPtr &team) { return team->copyWith({.teamModified = nowMarker()}); }

TvnSegment markCutChanged(const TvnSegment &cut, const QString &serverId) {
  return tvn::cuts::markCutChanged(cut, tvn::cuts::cutAuthor(serverId), TvnClock::instance().epochMicroseconds());
}

TvnSegment newSyncedCut(const QString &serverId, double start, std::optional<double> end) {
  // The upper bound is exclusive, so the random part runs from 0 to 46655.
  return tvn::cuts::newSyncedCut(start, end, tvn::cuts::cutAuthor(serverId), TvnClock::instance().epochMicroseconds(),
                                 QRandomGenerator::global()->bounded(46656u));
}

CutDelete deleteCut(const TvnTeamPtr &team, std::size_t index) {
  // Copied before the erase, since the tombstone and the payload still need the cut's identity and
  // content. The caller must pass an index below the segment count.
  const TvnSegment removed = team->segments[index];
  // Read once, so the delete time and the pruning use the same moment. If now is 100 and the cut
  // was stamped 105, deletedAt becomes 105; a cut without a stamp counts as 0, so now wins.
  const double now = nowMarker();
  // The delete holds over the version it removed, whatever that version's clock said.
  const double deletedAt = std::max(now, removed.modifiedAt.value_or(0.0));
  // The index was taken from the team's segments but erases in this program's, so both must hold
  // the same cuts in the same order.
  const QString programId = team->resolvedActiveProgramId();
  const TvnTeamPtr edited = team->withProgram(programId, [&](TvnMainProgram &program) {
    program.segments.erase(program.segments.begin() + std::ptrdiff_t(index));
    tvn::cuts::recordTombstone(program.deletedCuts, {removed.syncId, deletedAt});
    tvn::cuts::pruneTombstones(program.deletedCuts, team->seasonEpoch, now);
    return true;
  });
  tvn::Json payload = tvn::Json::object();
  payload["cut"] = removed.toJson();
  payload["programId"] = programId.toStdString();
  // The same time as in the local tombstone, so both records of the delete agree.
  payload["deletedAt"] = deletedAt;
  return {edited, std::move(payload)};
}

TvnEditStamp editStampNow(const QString &serverId) { return {nowMarker(), tvn::cuts::cutAuthor(serverId)}; }

void writeOrderStamp(tvn::Json &payload, const TvnEditStamp &stamp) {
  tvnWriteEditStamp(payload, stamp, "orderedAt", "orderedBy");
}

}  // namespace tvn::records
