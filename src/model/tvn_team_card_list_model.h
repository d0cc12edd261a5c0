#pragma once
// The control center's own copy of a team list, one card each, in list order:
// the host's sheet fills it from its library, the remote's from its mirror.

#include "tvn_team.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QStringList>
#include <vector>

class TvnTeamCardListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The control center owns its team list.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, CategoryRole, ClubRole, InfoRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(m_teams.size()); }
  // Every team's id, in list order.
  Q_INVOKABLE QStringList ids() const;
  const std::vector<TvnTeamPtr> &teams() const { return m_teams; }
  void reset(std::vector<TvnTeamPtr> teams);
  // The small line under a card's name: club and category, or "Kategorie fehlt".
  static QString infoLine(const TvnTeam &team);

 signals:
  void countChanged();
  // A new list arrived (also one with the same length).
  void teamsReplaced();

 private:
  std::vector<TvnTeamPtr> m_teams;
};
