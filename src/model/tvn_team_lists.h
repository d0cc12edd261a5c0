#pragma once
// The lists of teams, cuts and extra tracks the screens show, for every room
// that mirrors or owns teams (the host's library, the remote's mirror).

#include "tvn_team.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

// The teams in library order. A new list moves, inserts and removes rows
// rather than resetting the model, so a view keeps its scroll position.
class TvnTeamListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A room owns its list.")
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    CategoryRole,
    ClubRole,
    CurrentRole,
    CutCountRole,
    ProgramsRole,         // the resolved main programs: [{id, name}], at most two
    ActiveProgramIdRole,  // the resolved active program's id
  };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  // The row of the team with this id, -1 when none.
  Q_INVOKABLE int indexOfTeam(const QString &teamId) const;

  // Makes the rows those of `teams` (tests build lists of their own).
  void reset(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId);

 private:
  std::vector<TvnTeamPtr> m_teams;
  std::optional<QString> m_currentId;
};

// Applies a new list row by row: a changed row is announced by itself, rows
// come and go at the tail, and only a new team resets the list. Views keep
// their delegates (and a field being edited keeps its text) across edits and
// the rebuilds of playback.
class TvnIndexedRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
  int count() const { return m_count; }

 signals:
  void countChanged();

 protected:
  // `replace` swaps the stored rows; `changed` tells whether row i differs
  // between the old and the new list (for rows both have).
  void applyRows(int newCount, bool newOwner, const std::function<bool(int)> &changed,
                 const std::function<void()> &replace);

 private:
  int m_count = 0;
};

// The cuts of the current team's active program.
class TvnCutListModel : public TvnIndexedRowsModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A room owns its list.")
 public:
  enum Role { SyncIdRole = Qt::UserRole + 1, NameRole, StartRole, EndRole };
  using TvnIndexedRowsModel::TvnIndexedRowsModel;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const TvnSegments &rows() const { return m_cuts; }
  // The row of the cut with this sync id, -1 when it is gone.
  Q_INVOKABLE int indexOfSyncId(const QString &syncId) const;

  // The cuts of `owner`: a new owner resets the list, else rows change one by one.
  void apply(TvnSegments cuts, const QString &owner);

 private:
  TvnSegments m_cuts;
  std::optional<QString> m_owner;
};

// The extra tracks of the current team.
class TvnExtraTrackListModel : public TvnIndexedRowsModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A room owns its list.")
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, TrackRole };
  using TvnIndexedRowsModel::TvnIndexedRowsModel;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<TvnExtraTrack> &rows() const { return m_tracks; }
  // The row of the extra track with this id, -1 when it is gone.
  Q_INVOKABLE int indexOfId(const QString &id) const;

  void apply(std::vector<TvnExtraTrack> tracks, const QString &owner);

 private:
  std::vector<TvnExtraTrack> m_tracks;
  std::optional<QString> m_owner;
};

// The teams of `teams` whose id is in `ids`, in list order; all of them
// without a set. The answer is the caller's own list.
std::vector<TvnTeamPtr> tvnTeamsForDeviceSelection(const std::vector<TvnTeamPtr> &teams,
                                                   const std::optional<QSet<QString>> &ids);
