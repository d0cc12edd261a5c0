/*
 * Keeps a set of marked team ids beside a team list it only points to, and derives the ids, the
 * label and the all-marked state from the two. When the list is replaced, marks without a team are
 * dropped; changes to the marks are announced through one shared signal.
 */
#include "coaches_tab.h"

void TvnCoachesTabState::setTeams(TvnTeamCardListModel *teams) {
  if (m_teams == teams) return;
  // Without this the previous list would go on triggering pruneMarks() after the switch.
  if (m_replaced) disconnect(m_replaced);
  m_teams = teams;
  if (teams) m_replaced = connect(teams, &TvnTeamCardListModel::teamsReplaced, this, &TvnCoachesTabState::pruneMarks);
  emit teamsChanged();
  pruneMarks();
}

QStringList TvnCoachesTabState::selectedIds() const {
  QStringList ids;
  if (!m_teams) return ids;
  for (const auto &team : m_teams->teams())
    if (m_selected.contains(team->id)) ids << team->id;
  return ids;
}

// Comparing sizes relies on the marks being ids of listed teams, which pruneMarks() restores after
// a replacement.
bool TvnCoachesTabState::allSelected() const { return m_teams && m_selected.size() == m_teams->count(); }

QString TvnCoachesTabState::selectionLabel() const {
  const int count = selectedCount();
  return count == 0 ? QStringLiteral("Teams markieren") : QString::number(count) + QStringLiteral(" ausgewählt");
}

void TvnCoachesTabState::toggleSelectionMode() {
  m_selectionMode = !m_selectionMode;
  if (!m_selectionMode) m_selected.clear();
  emit selectionChanged();
}

void TvnCoachesTabState::toggleTeamSelection(const QString &teamId, bool marked) {
  if (marked)
    m_selected.insert(teamId);
  else
    m_selected.remove(teamId);
  emit selectionChanged();
}

void TvnCoachesTabState::toggleAllTeams() {
  // Read before the clear below, which would change the answer.
  const bool clearOnly = allSelected();
  m_selected.clear();
  if (!clearOnly && m_teams)
    for (const auto &team : m_teams->teams()) m_selected.insert(team->id);
  emit selectionChanged();
}

void TvnCoachesTabState::pruneMarks() {
  QSet<QString> present;
  if (m_teams)
    for (const auto &team : m_teams->teams()) present.insert(team->id);
  const auto before = m_selected.size();
  m_selected.intersect(present);
  if (m_selected.size() != before) emit selectionChanged();
}
