/*
 * Keeps the one dialog implementation that the host reaches through instance(). It starts with one
 * that answers each request at once as cancelled, so callers can await a dialog before any screens
 * are installed.
 */
#include "team_dialogs.h"

namespace {
class CancellingTeamDialogs final : public TvnTeamDialogs {
 public:
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override { co_return std::nullopt; }
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest) override { co_return std::nullopt; }
  QCoro::Task<bool> confirmDelete(TvnTeamPtr) override { co_return false; }
};

std::shared_ptr<TvnTeamDialogs> &slot() {
  static std::shared_ptr<TvnTeamDialogs> dialogs = std::make_shared<CancellingTeamDialogs>();
  return dialogs;
}
}  // namespace

QCoro::Task<std::optional<TvnCountmasterPickerResult>> TvnTeamDialogs::pickCountmasterTrack(
    std::vector<TvnCountmasterTrackEntry>) {
  co_return std::nullopt;
}

TvnTeamDialogs &TvnTeamDialogs::instance() { return *slot(); }

void TvnTeamDialogs::setInstance(std::shared_ptr<TvnTeamDialogs> dialogs) {
  // A null pointer puts the cancelling dialogs back, so the slot is never empty and instance() can
  // dereference it unchecked.
  slot() = dialogs ? std::move(dialogs) : std::make_shared<CancellingTeamDialogs>();
}
