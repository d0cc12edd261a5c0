// Stamps and identities that the host gives to the records it edits.

#include "records.h"

#include "tvn_clock.h"

#include <QRandomGenerator>

namespace tvn::records {

double nowMarker() { return tvn::team::markerFromEpochMicros(TvnClock::instance().epochMicroseconds()); }

TvnTeamPtr stampTeamModified(const TvnTeamPtr &team) { return team->copyWith({.teamModified = nowMarker()}); }

TvnSegment markCutChanged(const TvnSegment &cut, const QString &serverId) {
  return tvn::cuts::markCutChanged(cut, tvn::cuts::cutAuthor(serverId), TvnClock::instance().epochMicroseconds());
}

TvnSegment newSyncedCut(const QString &serverId, double start, std::optional<double> end) {
  return tvn::cuts::newSyncedCut(start, end, tvn::cuts::cutAuthor(serverId), TvnClock::instance().epochMicroseconds(),
                                 QRandomGenerator::global()->bounded(46656u));
}

}  // namespace tvn::records
