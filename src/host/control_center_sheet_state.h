#pragma once
// What one shown control center holds: its own copy of the team list, taken
// when it opens, again for every new list of the library and after each team
// action it started.

#include "coaches_tab.h"
#include "control_center_host.h"
#include "team_library.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class TvnControlCenterSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TvnTeamLibrary *library READ library WRITE setLibrary NOTIFY inputsChanged)
  Q_PROPERTY(TvnControlCenterHost *center READ center WRITE setCenter NOTIFY inputsChanged)
  Q_PROPERTY(TvnTeamCardListModel *teams READ teams CONSTANT)

 public:
  explicit TvnControlCenterSheetState(QObject *parent = nullptr);

  TvnTeamLibrary *library() const { return m_library; }
  void setLibrary(TvnTeamLibrary *library);
  TvnControlCenterHost *center() const { return m_center; }
  void setCenter(TvnControlCenterHost *center);
  TvnTeamCardListModel *teams() { return &m_teams; }

  Q_INVOKABLE void refreshTeams();

 signals:
  void inputsChanged();

 private:
  QPointer<TvnTeamLibrary> m_library;
  QPointer<TvnControlCenterHost> m_center;
  QMetaObject::Connection m_libraryLink;
  QMetaObject::Connection m_centerLink;
  TvnTeamCardListModel m_teams;
};
