/*
 * Keeps the shared team sheet behind instance(): setInstance() replaces it, and a null pointer
 * brings back the sheet that answers at once with no team, so the slot is never empty.
 */
#include "competition_team_sheet.h"

namespace {
class ClosedTeamSheet final : public TvnCompetitionTeamSheet {
 public:
  QCoro::Task<std::optional<QString>> chooseTeam(std::vector<TvnTeamPtr>, std::optional<QString>) override {
    co_return std::nullopt;
  }
};

std::shared_ptr<TvnCompetitionTeamSheet> &slot() {
  static std::shared_ptr<TvnCompetitionTeamSheet> sheet = std::make_shared<ClosedTeamSheet>();
  return sheet;
}
}  // namespace

TvnCompetitionTeamSheet &TvnCompetitionTeamSheet::instance() { return *slot(); }

void TvnCompetitionTeamSheet::setInstance(std::shared_ptr<TvnCompetitionTeamSheet> sheet) {
  slot() = sheet ? std::move(sheet) : std::make_shared<ClosedTeamSheet>();
}
