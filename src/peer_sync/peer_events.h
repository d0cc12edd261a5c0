#pragma once
// What other rooms hand to peer sync: team edits as events for the peers,
// and the host's own peer-sync id that stamps cut edits.

#include "tvn_json.h"
#include "tvn_team.h"

#include <QString>

class TvnPeerEvents {
 public:
  virtual ~TvnPeerEvents() = default;
  virtual void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId = {}) = 0;
  virtual void queueStageLinkTeamSnapshot(const TvnTeamPtr &team) = 0;
  virtual QString stageLinkServerId() const = 0;
};
