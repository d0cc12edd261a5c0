/*
 * Keeps list models in step with new team data while disturbing the views as little as it can. The
 * team list matches rows by team id and reports single removals, moves and inserts. Cuts and extra
 * tracks are compared by position in applyRows(), which resets only when the owner changes. In
 * each model the stored data changes between the begin and end calls, as Qt requires, and
 * dataChanged follows once the rows are in place.
 */
#include "tvn_team_lists.h"

#include "tvn_shown_names.h"

#include <algorithm>
#include <utility>

int TvnTeamListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_teams.size()); }

QVariant TvnTeamListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= m_teams.size()) return {};
  const TvnTeamPtr &team = m_teams[std::size_t(index.row())];
  switch (role) {
    case IdRole: return team->id;
    case NameRole: return tvn::shownName(team->name);
    case CategoryRole: return team->category;
    case ClubRole: return team->club;
    case CurrentRole: return m_currentId == team->id;
    case CutCountRole: return int(team->activeMainProgram().segments.size());
    // Built from the resolved programs, so a team that stores none still offers one entry.
    case ProgramsRole: {
      QVariantList programs;
      for (const auto &program : team->resolvedMainPrograms())
        programs.append(QVariantMap{{QStringLiteral("id"), program.id}, {QStringLiteral("name"), tvn::shownName(program.name)}});
      return programs;
    }
    case ActiveProgramIdRole: return team->resolvedActiveProgramId();
    default: return {};
  }
}

QHash<int, QByteArray> TvnTeamListModel::roleNames() const {
  return {{IdRole, "teamId"},         {NameRole, "name"},         {CategoryRole, "category"},
          {ClubRole, "club"},         {CurrentRole, "current"},   {CutCountRole, "cutCount"},
          {ProgramsRole, "programs"}, {ActiveProgramIdRole, "activeProgramId"}};
}

int TvnTeamListModel::indexOfTeam(const QString &teamId) const {
  for (std::size_t i = 0; i < m_teams.size(); ++i)
    if (m_teams[i]->id == teamId) return int(i);
  return -1;
}

namespace {
// Matching rows by id needs each id once; a list with a repeated id makes reset() rebuild
// everything instead.
bool uniqueIds(const std::vector<TvnTeamPtr> &teams) {
  QSet<QString> seen;
  for (const auto &team : teams)
    if (seen.contains(team->id)) return false;
    else seen.insert(team->id);
  return true;
}
}  // namespace

void TvnTeamListModel::reset(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId) {
  // Compares pointers, not contents: records are immutable, so the same pointers mean the same
  // teams.
  if (teams == m_teams && currentId == m_currentId) return;
  if (!uniqueIds(teams) || !uniqueIds(m_teams)) {
    beginResetModel();
    m_teams = std::move(teams);
    m_currentId = std::move(currentId);
    endResetModel();
    return;
  }
  // Rows follow their team by id: gone ones are removed, the others moved
  // into the new order, new ones inserted where they belong.
  QSet<QString> wanted;
  for (const auto &team : teams) wanted.insert(team->id);
  // Runs from the bottom up, so that a removal doesn't shift the rows still to be looked at.
  for (int row = int(m_teams.size()) - 1; row >= 0; --row) {
    if (wanted.contains(m_teams[std::size_t(row)]->id)) continue;
    beginRemoveRows({}, row, row);
    m_teams.erase(m_teams.begin() + row);
    endRemoveRows();
  }
  // Before each step, the rows above `row` already have their final team. Example: [A, B, C]
  // becomes [C, A, D]. B is gone already, leaving [A, C]; C moves from 1 to 0, A is then in place,
  // and D is inserted at 2.
  for (int row = 0; row < int(teams.size()); ++row) {
    const QString &id = teams[std::size_t(row)]->id;
    int from = -1;
    for (int i = row; i < int(m_teams.size()); ++i)
      if (m_teams[std::size_t(i)]->id == id) {
        from = i;
        break;
      }
    if (from == row) continue;
    if (from < 0) {
      beginInsertRows({}, row, row);
      m_teams.insert(m_teams.begin() + row, teams[std::size_t(row)]);
      endInsertRows();
      continue;
    }
    // `from` is greater than `row` here, so a row only ever moves up. beginMoveRows() would refuse
    // a move onto its own place, which the check above has ruled out.
    beginMoveRows({}, from, from, {}, row);
    auto moving = m_teams[std::size_t(from)];
    m_teams.erase(m_teams.begin() + from);
    m_teams.insert(m_teams.begin() + row, std::move(moving));
    endMoveRows();
  }
  // Same rows now; tell the views which ones show something new.
  const std::optional<QString> oldCurrent = std::exchange(m_currentId, std::move(currentId));
  for (std::size_t i = 0; i < teams.size(); ++i) {
    // Moved and kept rows still hold their old record at this point, while inserted ones already
    // have the new one and don't count as changed.
    const bool recordChanged = m_teams[i] != teams[i];
    const bool currentChanged = (oldCurrent == teams[i]->id) != (m_currentId == teams[i]->id);
    m_teams[i] = teams[i];
    // A new record refreshes all roles; if only the selection moved, just the old and the new
    // current row are refreshed, and only for CurrentRole.
    if (recordChanged) emit dataChanged(index(int(i)), index(int(i)));
    else if (currentChanged) emit dataChanged(index(int(i)), index(int(i)), {CurrentRole});
  }
}

// `replace` must put the new rows into the model's storage and is called once. `changed` compares
// the old row i with the new one and is asked only about rows that both lists have.
void TvnIndexedRowsModel::applyRows(int newCount, bool newOwner, const std::function<bool(int)> &changed,
                                    const std::function<void()> &replace) {
  const int before = m_count;
  if (newOwner) {
    beginResetModel();
    replace();
    m_count = newCount;
    endResetModel();
    if (before != newCount) emit countChanged();
    return;
  }
  const int oldCount = m_count;
  const int shared = std::min(oldCount, newCount);
  // Collected before replace(), since the old rows are gone afterwards. The signals wait until the
  // row count is right.
  std::vector<int> changedRows;
  for (int i = 0; i < shared; ++i)
    if (changed(i)) changedRows.push_back(i);
  // Rows are added and removed only at the end. Going from [A, B, C] to [A, C] reports row 2 as
  // removed and row 1 as changed; going from 3 to 5 rows inserts rows 3 and 4.
  if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    replace();
    m_count = newCount;
    endRemoveRows();
  } else if (newCount > oldCount) {
    beginInsertRows({}, oldCount, newCount - 1);
    replace();
    m_count = newCount;
    endInsertRows();
  } else {
    replace();
  }
  for (const int row : changedRows) emit dataChanged(index(row), index(row));
  if (before != newCount) emit countChanged();
}

QVariant TvnCutListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= m_cuts.size()) return {};
  const TvnSegment &cut = m_cuts[std::size_t(index.row())];
  switch (role) {
    case SyncIdRole: return cut.syncId;
    case NameRole: return cut.name;
    // A cut without a start or end gives an invalid QVariant, which QML sees as undefined rather
    // than as 0.
    case StartRole: return cut.start ? QVariant(*cut.start) : QVariant();
    case EndRole: return cut.end ? QVariant(*cut.end) : QVariant();
    default: return {};
  }
}

QHash<int, QByteArray> TvnCutListModel::roleNames() const {
  return {{SyncIdRole, "syncId"}, {NameRole, "name"}, {StartRole, "start"}, {EndRole, "end"}};
}

int TvnCutListModel::indexOfSyncId(const QString &syncId) const {
  for (std::size_t i = 0; i < m_cuts.size(); ++i)
    if (m_cuts[i].syncId == syncId) return int(i);
  return -1;
}

// `owner` tells whose cuts these are. Another owner resets the rows even if the cuts are equal, so
// the views don't treat them as edits of the old ones.
void TvnCutListModel::apply(TvnSegments cuts, const QString &owner) {
  const bool newOwner = m_owner != owner;
  if (!newOwner && cuts == m_cuts) return;
  m_owner = owner;
  // The comparison reads `cuts` before the second lambda moves it away; this relies on applyRows()
  // asking for changes before it replaces.
  applyRows(int(cuts.size()), newOwner, [&](int i) { return !(m_cuts[std::size_t(i)] == cuts[std::size_t(i)]); },
            [&] { m_cuts = std::move(cuts); });
}

QVariant TvnExtraTrackListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= m_tracks.size()) return {};
  const TvnExtraTrack &track = m_tracks[std::size_t(index.row())];
  switch (role) {
    case IdRole: return track.id;
    case NameRole: return track.name;
    case TrackRole: return track.track;
    default: return {};
  }
}

QHash<int, QByteArray> TvnExtraTrackListModel::roleNames() const {
  return {{IdRole, "trackId"}, {NameRole, "name"}, {TrackRole, "track"}};
}

int TvnExtraTrackListModel::indexOfId(const QString &id) const {
  for (std::size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i].id == id) return int(i);
  return -1;
}

// Works like TvnCutListModel::apply(): the same owner gets row changes, a new one a reset, and
// equal tracks from the same owner nothing.
void TvnExtraTrackListModel::apply(std::vector<TvnExtraTrack> tracks, const QString &owner) {
  const bool newOwner = m_owner != owner;
  if (!newOwner && tracks == m_tracks) return;
  m_owner = owner;
  applyRows(int(tracks.size()), newOwner,
            [&](int i) { return !(m_tracks[std::size_t(i)] == tracks[std::size_t(i)]); },
            [&] { m_tracks = std::move(tracks); });
}

std::vector<TvnTeamPtr> tvnTeamsForDeviceSelection(const std::vector<TvnTeamPtr> &teams,
                                                   const std::optional<QSet<QString>> &ids) {
  // No set at all means every team, while an empty set means none. The result keeps the order of
  // `teams`, and ids without a team are ignored.
  if (!ids) return teams;
  std::vector<TvnTeamPtr> kept;
  for (const auto &team : teams)
    if (ids->contains(team->id)) kept.push_back(team);
  return kept;
}
