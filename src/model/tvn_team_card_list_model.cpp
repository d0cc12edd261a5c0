/*
 * Serves a list of teams to QML as flat rows, one per team. reset() swaps in a whole new list, and
 * data() then reads each row straight from the shared records, translating default names and
 * building the info line on the way.
 */
#include "tvn_team_card_list_model.h"

#include "tvn_shown_names.h"

#include <QCoreApplication>

int TvnTeamCardListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_teams.size());
}

QVariant TvnTeamCardListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= m_teams.size()) return {};
  const TvnTeam &team = *m_teams[std::size_t(index.row())];
  switch (role) {
    case IdRole: return team.id;
    case NameRole: return tvn::shownName(team.name);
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

// Views rebuild all rows on each call, even for an equal list. Both signals come after
// endResetModel(), so their receivers already see the new teams.
void TvnTeamCardListModel::reset(std::vector<TvnTeamPtr> teams) {
  const int before = count();
  beginResetModel();
  m_teams = std::move(teams);
  endResetModel();
  if (count() != before) emit countChanged();
  emit teamsReplaced();
}

// Club "A" with category "B" gives "A / B"; without a club only the category is left, with no
// separator.
QString TvnTeamCardListModel::infoLine(const TvnTeam &team) {
  const QString category = team.category.isEmpty() ? QCoreApplication::translate("tvn_team_card_list_model", "Kategorie fehlt") : team.category;
  return team.club.isEmpty() ? category : team.club + QStringLiteral(" / ") + category;
}
