#pragma once
// The Stage Player's team sheet: the teams as large cards with the current one
// marked. It gives the id of the team tapped, or nothing when it is closed
// otherwise. The Stage Player screen installs the sheet it shows; until then
// the sheet closes at once. Tests install their own answers.

#include "tvn_team.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnCompetitionTeamSheet {
 public:
  virtual ~TvnCompetitionTeamSheet() = default;
  virtual QCoro::Task<std::optional<QString>> chooseTeam(std::vector<TvnTeamPtr> teams,
                                                         std::optional<QString> currentTeamId) = 0;

  static TvnCompetitionTeamSheet &instance();
  static void setInstance(std::shared_ptr<TvnCompetitionTeamSheet> sheet);
};
