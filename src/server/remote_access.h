#pragma once
// Remote access from the host's side: the QR address read back from the
// host's own server, the remote-access dialog with its open and stop actions,
// and the connected-remotes dialog, which lists the registry's remotes and
// hands the master role to one of them.

#include "tvn_json.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnHostServer;

// One remote of the connected-remotes dialog, read from one object of the
// remotes list.
struct RemoteDeviceInfo {
  QString id;
  QString name;
  QString role = QStringLiteral("follower");
  QString ip;
  bool online = false;
  double lastSeen = 0;  // seconds since the epoch, 0: unknown

  static RemoteDeviceInfo fromJson(const tvn::Json &map);
  // The address while the remote is online, else "".
  QString liveIp() const { return online && !ip.isEmpty() ? ip : QString(); }
  bool master() const { return role == QLatin1String("master"); }
  QVariantMap toVariant() const;
  static RemoteDeviceInfo fromVariant(const QVariantMap &map);
};

class TvnRemoteAccess : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host server makes its remote access.")
  Q_PROPERTY(TvnHostServer *server READ server CONSTANT)
  Q_PROPERTY(QString stageLinkStatus READ stageLinkStatus NOTIFY stageLinkStatusChanged)

 public:
  TvnRemoteAccess(TvnLogSink &log, TvnHostServer &server, QObject *parent = nullptr);

  TvnHostServer *server() const { return &m_server; }
  QString stageLinkStatus() const { return m_stageLinkStatus; }
  // The peer-sync status the QR card shows (wired from the peer sync).
  void setStageLinkStatus(const QString &status);

  // Reloads the host address and says in the log and a notice what came of it.
  QCoro::Task<> refreshQrHostInfo();
  // Starts the server when needed, reloads the address and shows the
  // remote-access dialog until it closes.
  QCoro::Task<> openRemotePairingDialog();
  // The dialog's two actions.
  QCoro::Task<> openRemoteAccess();
  QCoro::Task<> stopRemoteAccess();
  // Loads the remotes and shows the connected-remotes dialog until it closes.
  QCoro::Task<> openRemoteDevicesDialog();
  // The remotes of the host's own state document; throws on a transport or
  // format error.
  QCoro::Task<std::vector<RemoteDeviceInfo>> fetchRemoteDevices();
  // Makes the remote master or follower; throws when the host refused.
  QCoro::Task<> setRemoteMaster(RemoteDeviceInfo info, bool master);

  // For QML: each runs in the background.
  Q_INVOKABLE void openRemotePairing();
  Q_INVOKABLE void refreshQrHostInfoLater();
  Q_INVOKABLE void openAccess();
  Q_INVOKABLE void stopAccess();
  Q_INVOKABLE void openRemoteDevices();

  void end() { m_ended = true; }

 signals:
  void stageLinkStatusChanged();

 private:
  TvnLogSink &m_log;
  TvnHostServer &m_server;
  QString m_stageLinkStatus = QStringLiteral("Nicht verbunden");
  bool m_ended = false;
};

// The rows of the connected-remotes dialog.
class TvnRemoteDeviceListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The connected-remotes dialog owns its list.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, OnlineRole, MasterRole, LiveIpRole, LastSeenTextRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(m_rows.size()); }
  void reset(std::vector<RemoteDeviceInfo> rows);
  const std::vector<RemoteDeviceInfo> &rows() const { return m_rows; }

 signals:
  void countChanged();

 private:
  std::vector<RemoteDeviceInfo> m_rows;
};

// What one shown connected-remotes dialog holds: its list, whether a reload
// runs, and its status line.
class TvnRemoteDevicesDialogState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TvnRemoteAccess *access READ access WRITE setAccess NOTIFY accessChanged)
  Q_PROPERTY(QVariantList initialRemotes READ initialRemotes WRITE setInitialRemotes NOTIFY initialRemotesChanged)
  Q_PROPERTY(TvnRemoteDeviceListModel *remotes READ remotes CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)

 public:
  explicit TvnRemoteDevicesDialogState(QObject *parent = nullptr);

  TvnRemoteAccess *access() const { return m_access; }
  void setAccess(TvnRemoteAccess *access);
  QVariantList initialRemotes() const { return m_initial; }
  // The list loaded before the dialog opened.
  void setInitialRemotes(const QVariantList &remotes);
  TvnRemoteDeviceListModel *remotes() { return &m_model; }
  bool loading() const { return m_loading; }
  QString message() const { return m_message; }

  // Reloads the list; with a row, the status line tells what became of it.
  QCoro::Task<> refresh(std::optional<RemoteDeviceInfo> compare = std::nullopt);
  // The row's button: master becomes follower and the others master.
  QCoro::Task<> toggleMaster(int row);
  Q_INVOKABLE void reload();
  Q_INVOKABLE void checkLiveIp(int row);
  Q_INVOKABLE void setMasterAt(int row);

  static QString lastSeenLabel(const RemoteDeviceInfo &info, qint64 nowMs);

 signals:
  void accessChanged();
  void initialRemotesChanged();
  void changed();

 private:
  QPointer<TvnRemoteAccess> m_access;
  QVariantList m_initial;
  TvnRemoteDeviceListModel m_model;
  bool m_loading = false;
  QString m_message;
};
