#pragma once
// The coaches tab of the control center: the sheet's own copy of the team
// list as cards, and the tab's marking mode with its marked teams.

#include "tvn_team.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <vector>

// The teams the control center shows, one card each, in library order.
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

class TvnCoachesTabState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TvnTeamCardListModel *teams READ teams WRITE setTeams NOTIFY teamsChanged)
  Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
  Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionLabel READ selectionLabel NOTIFY selectionChanged)

 public:
  using QObject::QObject;

  TvnTeamCardListModel *teams() const { return m_teams; }
  void setTeams(TvnTeamCardListModel *teams);
  bool selectionMode() const { return m_selectionMode; }
  // The marked teams' ids, in list order.
  QStringList selectedIds() const;
  int selectedCount() const { return int(selectedIds().size()); }
  bool allSelected() const;
  QString selectionLabel() const;

  Q_INVOKABLE void toggleSelectionMode();
  Q_INVOKABLE void toggleTeamSelection(const QString &teamId, bool marked);
  Q_INVOKABLE void toggleAllTeams();

 signals:
  void teamsChanged();
  void selectionChanged();

 private:
  // Marks of teams that left the list go.
  void pruneMarks();

  QPointer<TvnTeamCardListModel> m_teams;
  QMetaObject::Connection m_replaced;
  bool m_selectionMode = false;
  QSet<QString> m_selected;
};
