#pragma once
// The control center as the remote opens it: the host's sheet, filled with
// the remote's own values. What only the host can do answers with a short
// notice that says so, the package buttons become the standalone transfers,
// the host-name editor renames the host, and the host shows its own sheet
// for as long as this one is open.

#include "tvn_json.h"
#include "tvn_settings_model.h"
#include "tvn_team_card_list_model.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnRemoteActions;
class TvnRemoteConnection;
class TvnRemoteMirror;
class TvnRemoteScreens;
class TvnRemoteStandalone;

// The standalone transfers the package buttons start. Unset, a button does
// nothing.
struct TvnRemoteStandaloneTransfer {
  // The team selection with the download of the chosen teams.
  std::function<QCoro::Task<>()> offerDownload;
  // The teams of these ids, downloaded at once.
  std::function<QCoro::Task<>(QSet<QString>)> download;
  // The device's stored document sent to the host; throws when refused.
  std::function<QCoro::Task<>(tvn::Json)> upload;
};

// The remote's diagnostics: one line about the connection.
class TvnRemoteLogLineModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote's control center owns its log line.")
 public:
  enum Role { LineRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override { return {{LineRole, "line"}}; }
  void setLines(const QStringList &lines);
  const QStringList &lines() const { return m_lines; }

 private:
  QStringList m_lines;
};

class TvnRemoteControlCenter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its control center.")
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  Q_PROPERTY(QString hostName READ hostName NOTIFY hostNameChanged)
  Q_PROPERTY(bool serverStarting READ serverStarting NOTIFY connectionChanged)
  Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY connectionChanged)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY connectionChanged)
  Q_PROPERTY(QStringList logLines READ logLines NOTIFY connectionChanged)
  Q_PROPERTY(TvnRemoteLogLineModel *logModel READ logModel CONSTANT)
  Q_PROPERTY(TvnTeamCardListModel *teams READ teams CONSTANT)
  Q_PROPERTY(bool startupViewStagePlayer READ startupViewStagePlayer NOTIFY startupViewChanged)
  // The host's start and playback settings as the remote shows them: a remote
  // cannot change them, so each shows the host's default, except that the
  // Stage Player switch shows on and the start view follows the remote's own
  // Stage Player.
  Q_PROPERTY(TvnSettingsModel *settings READ shownSettings CONSTANT)
  Q_PROPERTY(QString stageLinkStatus READ stageLinkStatus CONSTANT)

 public:
  static inline const QString kStageLinkStatus = QStringLiteral("Nur am Server einstellbar");
  static inline const QString kHostNamePath = QStringLiteral("/api/host_name");
  static inline const QString kSentNotice = QStringLiteral("Standalone-Stand gesendet");

  TvnRemoteControlCenter(TvnRemoteConnection &connection, TvnRemoteMirror &mirror, TvnRemoteStandalone &standalone,
                         TvnRemoteScreens &screens, TvnRemoteActions &actions, QObject *parent = nullptr);

  // The transfers of the package buttons; none until the page gives them.
  void setStandaloneTransfer(TvnRemoteStandaloneTransfer transfer) { m_transfer = std::move(transfer); }

  // Tells the host, then shows the sheet until it closes.
  QCoro::Task<> openRemoteControlCenter();
  // Shows the sheet until it closes; then, however it closed, tells the host.
  QCoro::Task<> showRemoteControlCenter();
  void end() { m_ended = true; }

  bool isOpen() const { return m_open; }
  QString hostName() const;
  bool serverStarting() const;
  bool serverRunning() const;
  QString serverAddress() const;
  QStringList logLines() const { return m_log.lines(); }
  TvnRemoteLogLineModel *logModel() { return &m_log; }
  TvnTeamCardListModel *teams() { return &m_teams; }
  TvnSettingsModel *shownSettings() { return &m_shown; }
  bool startupViewStagePlayer() const;
  QString stageLinkStatus() const { return kStageLinkStatus; }

  // --- for the menu and the sheet ---------------------------------------------
  Q_INVOKABLE void show();
  // The sheet tells the room it is shown, so the room can close it.
  Q_INVOKABLE void attachSheet(QObject *sheet);
  Q_INVOKABLE void loadTeams();
  // The coaches tab.
  Q_INVOKABLE void createTeam();
  Q_INVOKABLE void editTeam(const QString &teamId);
  Q_INVOKABLE void deleteTeam(const QString &teamId);
  Q_INVOKABLE void startNewSeason(const QString &teamId);
  Q_INVOKABLE void showSeasonHistory(const QString &teamId);
  Q_INVOKABLE void exportTeams();
  Q_INVOKABLE void exportTeam(const QString &teamId);
  Q_INVOKABLE void exportSelectedTeams(const QStringList &teamIds);
  Q_INVOKABLE void sendTeams(const QStringList &teamIds);
  Q_INVOKABLE void importTeamZip();
  Q_INVOKABLE void importLegacyFolder();
  // The settings tab.
  Q_INVOKABLE void startServer();
  Q_INVOKABLE void stopServer();
  Q_INVOKABLE void openLocalView();
  Q_INVOKABLE void openSyncDebug();
  Q_INVOKABLE void setStartupViewStagePlayer(bool on);
  Q_INVOKABLE void saveHostName(const QString &text);
  Q_INVOKABLE void copyLogs();
  // A switch of the start mode closes the sheet, and the host hears of it
  // before the page is left.
  Q_INVOKABLE void selectMode(const QString &mode, bool remember);
  Q_INVOKABLE void forgetMode() { emit forgetModeRequested(); }

  // The device's stored document sent, then the notice; nothing without one.
  QCoro::Task<> sendStandaloneState();
  // "Tenvaro öffnen": the sheet closes, then the Stage Player opens.
  QCoro::Task<> openLocalStagePlayer();

 signals:
  void openChanged();
  void hostNameChanged();
  void connectionChanged();
  void startupViewChanged();
  void selectModeRequested(const QString &mode, bool remember);
  void forgetModeRequested();

 private:
  void notice(const QString &text);
  void teamActionNotice(const QString &text);
  void closeSheet();
  void refreshLog();
  // A new list of visible teams, not a poll that left them as they were.
  void followTeams();
  void startTransfer(QCoro::Task<> task, const QString &what);
  QCoro::Task<> postHostName(QString name);
  void takePolledHostName();
  bool shown() const { return !m_ended; }

  TvnRemoteConnection &m_connection;
  TvnRemoteMirror &m_mirror;
  TvnRemoteStandalone &m_standalone;
  TvnRemoteScreens &m_screens;
  TvnRemoteActions &m_actions;
  TvnRemoteStandaloneTransfer m_transfer;
  bool m_ended = false;
  bool m_open = false;
  QPointer<QObject> m_sheet;
  // The name the editor shows: the host's when the sheet opened, or the one
  // saved here until the first poll after its post brings the host's.
  QString m_dialogHostName;
  int m_hostNameEdits = 0;
  bool m_hostNameAwaitsPoll = false;
  // Polls whose answer the host built before it took the saved name.
  int m_hostNamePollsBefore = 0;
  std::optional<std::pair<QString, bool>> m_modeAfterClose;
  TvnRemoteLogLineModel m_log;
  TvnTeamCardListModel m_teams;
  TvnSettingsModel m_shown;
};
