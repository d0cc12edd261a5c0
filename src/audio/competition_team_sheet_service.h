#pragma once
// The program's team sheet: the Stage Player's team chooser opened as a sheet
// over the window through the dialog host.

#include "competition_team_sheet.h"

class TvnQmlCompetitionTeamSheet final : public TvnCompetitionTeamSheet {
 public:
  QCoro::Task<std::optional<QString>> chooseTeam(std::vector<TvnTeamPtr> teams,
                                                 std::optional<QString> currentTeamId) override;
};

namespace tvn::audio {
void installCompetitionTeamSheet();
}
