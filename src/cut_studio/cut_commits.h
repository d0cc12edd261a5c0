#pragma once
// The roads by which the cut commands store what they changed: the current
// team's edits (new record stamped, saved with a backup, its peer event, the
// push to the remotes) and the remote edits of any team by id.

#include "tvn_json.h"
#include "tvn_team.h"

#include <QString>
#include <qcoro/qcorotask.h>

class TvnCutCommits {
 public:
  virtual ~TvnCutCommits() = default;
  // A changed cut list of the current team: the record replaces the current
  // team, "team.cut.upsert" with the cut and its index is queued, the teams
  // are pushed.
  virtual void commitCurrentCutList(const TvnTeamPtr &team, const TvnSegment &cut, int index,
                                    const QString &programId) = 0;
  // Any other edit of the current team: stamped, put in place, saved with a backup.
  virtual void replaceCurrentTeam(const TvnTeamPtr &team) = 0;
  // A remote edit of the team with the record's id: stamped and put in place,
  // the event queued (none for an empty type), then the teams pushed.
  virtual QCoro::Task<> commitRemoteTeamEdit(TvnTeamPtr team, QString eventType, tvn::Json payload) = 0;
  virtual void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId) = 0;
  virtual QCoro::Task<> pushTeamsState() = 0;
  // Who authors this host's cut edits.
  virtual QString stageLinkServerId() const = 0;
  // The host page is still shown.
  virtual bool mounted() const = 0;
};
