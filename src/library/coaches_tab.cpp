#include "coaches_tab.h"

int TvnTeamCardListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_teams.size());
}

QVariant TvnTeamCardListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= m_teams.size()) return {};
  const TvnTeam &team = *m_teams[std::size_t(index.row())];
  switch (role) {
    case IdRole: return team.id;
    case NameRole: return team.name;
    case CategoryRole: return team.category;
    case ClubRole: return team.club;
    case InfoRole: return infoLine(team);
    default: return {};
  }
}

QHash<int, QByteArray> TvnTeamCardListModel::roleNames() const {
  return {{IdRole, "teamId"}, {NameRole, "name"}, {CategoryRole, "category"}, {ClubRole, "club"}, {InfoRole, "info"}};
}

QStringList TvnTeamCardListModel::ids() const {
  QStringList out;
  for (const auto &team : m_teams) out << team->id;
  return out;
}

void TvnTeamCardListModel::reset(std::vector<TvnTeamPtr> teams) {
  const int before = count();
  beginResetModel();
  m_teams = std::move(teams);
  endResetModel();
  if (count() != before) emit countChanged();
  emit teamsReplaced();
}

QString TvnTeamCardListModel::infoLine(const TvnTeam &team) {
  const QString category = team.category.isEmpty() ? QStringLiteral("Kategorie fehlt") : team.category;
  return team.club.isEmpty() ? category : team.club + QStringLiteral(" / ") + category;
}

void TvnCoachesTabState::setTeams(TvnTeamCardListModel *teams) {
  if (m_teams == teams) return;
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
