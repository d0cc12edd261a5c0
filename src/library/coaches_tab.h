#pragma once
// The coaches tab of the control center: the tab's marking mode with its
// marked teams, over the sheet's own copy of the team list.

#include "tvn_team.h"
#include "tvn_team_card_list_model.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <vector>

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
