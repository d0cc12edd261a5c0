#pragma once
// Picking a subset of offered teams: the remote chooses which host teams it
// keeps on the device, a host which teams it syncs with its peers. The
// dialog shows this model and answers the chosen ids in the order they were
// ticked, or nothing when it is left.

#include "team_selection_dialog.h"
#include "tvn_team.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class TvnTeamSelectionModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The caller of the team selection makes its model.")
  Q_PROPERTY(int teamCount READ teamCount CONSTANT)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
  Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
  Q_PROPERTY(QString counterText READ counterText NOTIFY selectionChanged)
  Q_PROPERTY(QString toggleAllLabel READ toggleAllLabel NOTIFY selectionChanged)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString message READ message CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)

 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, CategoryRole, SelectedRole };

  // The initial ids keep their order; those of teams not offered are dropped
  // and never come back in the answer.
  // `hostName` names the device the teams come from in the default explanation.
  TvnTeamSelectionModel(std::vector<TvnTeamPtr> teams, const QStringList &initialSelectedIds,
                        const QString &hostName = {}, const TvnTeamSelectionTexts &texts = {},
                        QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int teamCount() const { return int(m_teams.size()); }
  int selectedCount() const { return int(m_selectedIds.size()); }
  // In the order the ids entered the selection.
  QStringList selectedIds() const { return m_selectedIds; }
  bool allSelected() const { return !m_teams.empty() && selectedCount() == teamCount(); }
  QString counterText() const;
  QString toggleAllLabel() const;
  QString title() const { return m_title; }
  QString message() const { return m_message; }
  QString confirmLabel() const { return m_confirmLabel; }

  Q_INVOKABLE void toggleTeam(const QString &teamId, bool selected);
  // Everything selected empties the selection; otherwise every offered team,
  // in list order.
  Q_INVOKABLE void selectAll();

  // The dialog's size on a screen of this size.
  static QSizeF dialogSize(QSizeF screen);
  Q_INVOKABLE QSizeF dialogSizeFor(qreal width, qreal height) const { return dialogSize({width, height}); }
  // The explanation shown when the caller gives none.
  static QString defaultMessage(const QString &hostName);

 signals:
  void selectionChanged();

 private:
  void changed();

  std::vector<TvnTeamPtr> m_teams;
  QStringList m_selectedIds;
  QString m_title;
  QString m_message;
  QString m_confirmLabel;
};
