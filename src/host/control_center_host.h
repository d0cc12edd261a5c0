#pragma once
// The control center's room: the one open sheet (a second open is ignored),
// the start and playback settings the sheet shows from a copy taken when it
// opens, copying the log, opening the host's own pages in the browser, and
// the team actions the sheet starts, each followed by a fresh team list.

#include "host_boot.h"
#include "tvn_settings_model.h"
#include "tvn_team.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <qcoro/qcorotask.h>

struct TvnHostRooms;
class TvnHostFlows;
class TvnRemoteCommandRegistry;

class TvnControlCenterHost : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its control center.")
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  // The start and playback settings as the user set them, copied when the
  // sheet opens; an edit changes the copy and goes on to the room that keeps
  // the setting.
  Q_PROPERTY(TvnSettingsModel *settings READ shownSettings CONSTANT)
  Q_PROPERTY(QString specialTabataFolder READ specialTabataFolder NOTIFY specialFoldersChanged)
  Q_PROPERTY(QString specialSallyFolder READ specialSallyFolder NOTIFY specialFoldersChanged)

 public:
  // `page` is handed to the sheet, which binds to the page's rooms.
  TvnControlCenterHost(const TvnHostRooms &rooms, TvnHostFlows &flows, QObject *page);

  // Shows the sheet until it closes; does nothing while one is open or after
  // the page ended.
  QCoro::Task<> openControlCenter();
  // Closes the open sheet (the remote command); nothing when none is open.
  void closeControlCenterFromRemote();
  // Opening and closing the sheet, for any remote, answered at once.
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);
  QCoro::Task<> copyLogs();
  // Opens a path of the host's own server in the browser.
  QCoro::Task<> openUrl(QString path);
  void end() { m_ended = true; }

  bool isOpen() const { return m_open; }
  QObject *context() const { return m_context; }
  TvnSettingsModel *shownSettings() { return &m_shown; }
  // The stored special folders, empty for the default ones (live, no copy).
  QString specialTabataFolder() const;
  QString specialSallyFolder() const;

  // --- for the sheet ----------------------------------------------------------
  Q_INVOKABLE void show();
  // The sheet tells the room it is shown; the handle the remote command closes.
  Q_INVOKABLE void attachSheet(QObject *sheet);
  Q_INVOKABLE void copyLogsLater();
  Q_INVOKABLE void openLocalView();
  Q_INVOKABLE void openSyncDebug();
  Q_INVOKABLE void startServer();
  Q_INVOKABLE void stopServer();
  Q_INVOKABLE void setHostName(const QString &name);
  Q_INVOKABLE void pickSpecialFolder(const QString &kind);
  Q_INVOKABLE void resetSpecialFolder(const QString &kind);
  // The start mode: a switch closes the sheet before the page is replaced.
  Q_INVOKABLE void selectMode(const QString &mode, bool remember);
  Q_INVOKABLE void forgetMode();

  // --- the coaches tab: teams are named by id and looked up when acted on -------
  Q_INVOKABLE void createTeam();
  Q_INVOKABLE void editTeam(const QString &teamId);
  Q_INVOKABLE void deleteTeam(const QString &teamId);
  Q_INVOKABLE int seasonArchiveCount(const QString &teamId) const;
  // Create, edit and delete, awaited; the sheet's team list is refreshed after.
  QCoro::Task<> runTeamAction(QCoro::Task<> action);

 signals:
  void openChanged();
  void specialFoldersChanged();
  // A team action ended: the open sheet takes a fresh copy of the team list.
  void teamActionFinished();
  void selectModeRequested(const QString &mode, bool remember);
  void forgetModeRequested();

 private:
  void captureSnapshot();
  TvnTeamPtr teamById(const QString &teamId) const;

  const TvnHostRooms &m_rooms;
  TvnHostFlows &m_flows;
  QObject *m_page;
  bool m_open = false;
  bool m_ended = false;
  QPointer<QObject> m_context;
  TvnSettingsModel m_shown;
};
