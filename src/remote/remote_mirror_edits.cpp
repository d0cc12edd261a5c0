// The mirror's side of the edits a coach makes on this remote: each shows at
// once, in one state change, before the command reaches the host.

#include "remote_mirror.h"

namespace {

// Every record of `teams` with the id of `team` replaced by it.
bool replaceById(std::vector<TvnTeamPtr> &teams, const TvnTeamPtr &team) {
  bool replaced = false;
  for (TvnTeamPtr &t : teams)
    if (t->id == team->id) {
      t = team;
      replaced = true;
    }
  return replaced;
}

}  // namespace

TvnTeamPtr TvnRemoteMirror::teamById(const QString &id) const {
  for (const TvnTeamPtr &team : m_f.teams)
    if (team->id == id) return team;
  return nullptr;
}

bool TvnRemoteMirror::replaceCurrentSegment(int index, const TvnSegment &cut) {
  const TvnTeamPtr current = currentTeam();
  if (m_ended || !current || index < 0 || index >= int(current->segments.size())) return false;
  TvnSegments cuts = current->segments;
  cuts[std::size_t(index)] = cut;
  const TvnTeamPtr edited = current->copyWith({.segments = cuts, .teamModified = double(nowMs()) / 1000.0});
  const Fields before = m_f;
  replaceById(m_f.teams, edited);
  publish(before);
  return true;
}

void TvnRemoteMirror::replaceCurrentTeam(TvnTeamPtr team) {
  if (m_ended || !team) return;
  setPendingLocalTeam(team);
  const Fields before = m_f;
  replaceById(m_f.teams, team);
  if (!m_f.currentId) m_f.currentId = team->id;
  publish(before);
}

void TvnRemoteMirror::showMainProgramHere(TvnTeamPtr team) {
  if (m_ended || !team) return;
  const Fields before = m_f;
  replaceById(m_f.teams, team);
  m_f.mainPosition = Ms(0);
  m_f.mainDuration = Ms(0);
  m_f.activeCutIndex.reset();
  publish(before);
}

void TvnRemoteMirror::showSpecialModeHere(std::optional<QString> mode) {
  if (m_ended) return;
  holdOverlay();
  const Fields before = m_f;
  m_f.activeOverlay = std::move(mode);
  m_f.specialPlaying = false;
  publish(before);
}
