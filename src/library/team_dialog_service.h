#pragma once
// The team dialogs the program shows: each opens its QML dialog above the
// program's window, with a view model made for that opening, and hands back
// what the coach chose. Installed at start; the cancelling default of the seam
// serves only tests.

#include "team_dialogs.h"

class TvnQmlTeamDialogs final : public TvnTeamDialogs {
 public:
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override;
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest request) override;
  QCoro::Task<bool> confirmDelete(TvnTeamPtr team) override;
  QCoro::Task<std::optional<TvnCountmasterPickerResult>> pickCountmasterTrack(
      std::vector<TvnCountmasterTrackEntry> entries) override;
};

namespace tvn::library {
// What the program does at start: the team dialogs are the real ones.
void installTeamDialogs();
}  // namespace tvn::library
