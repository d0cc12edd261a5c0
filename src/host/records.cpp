// Stamps and identities that the host gives to the records it edits.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"

#include <QRandomGenerator>

// Builds changed copies of teams and cuts, reading TvnClock for the stamps: a team gets a marker
// converted from epoch microseconds, a cut gets the microseconds themselves. The methods are const
// and return the new record, so a caller has to store it.
double TenvaroDesktopPageState::nowMarker() const {
  return tvn::team::markerFromEpochMicros(TvnClock::instance().epochMicroseconds());
}

TvnTeamPtr TenvaroDesktopPageState::stampTeamModified(const TvnTeamPtr &team) const {
  return team->copyWith({.teamModified = nowMarker()});
}

TvnSegment TenvaroDesktopPageState::markCutChanged(const TvnSegment &cut) const {
  return tvn::cuts::markCutChanged(cut, tvn::cuts::cutAuthor(m_peerSync.stageLinkServerId),
                                   TvnClock::instance().epochMicroseconds());
}

TvnSegment TenvaroDesktopPageState::newSyncedCut(double start, std::optional<double> end) const {
  // bounded excludes its limit: the draw is 0 to 46655.
  return tvn::cuts::newSyncedCut(start, end, tvn::cuts::cutAuthor(m_peerSync.stageLinkServerId),
                                 TvnClock::instance().epochMicroseconds(), QRandomGenerator::global()->bounded(46656u));
}
