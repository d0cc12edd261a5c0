#pragma once
// Teams handed from one host to the one beside it: the sender shows a QR code
// that points at a team package on its own server; the receiver scans it (or
// types the address), downloads the package and imports it with the preview.

#include "team_transfer.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnHostServer;
class TvnTeamSource;
class TvnTeamPackages;

// What the send dialog shows: the QR payload, the package address and the
// number of teams, as of the moment it opened.
class TvnTeamSendOffer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The sending host makes the offer.")
  Q_PROPERTY(QString payload READ payload CONSTANT)
  Q_PROPERTY(QString packageUrl READ packageUrl CONSTANT)
  Q_PROPERTY(int teamCount READ teamCount CONSTANT)
  Q_PROPERTY(QString instruction READ instruction CONSTANT)

 public:
  TvnTeamSendOffer(QString payload, QString packageUrl, int teamCount, QObject *parent = nullptr);
  QString payload() const { return m_payload; }
  QString packageUrl() const { return m_packageUrl; }
  int teamCount() const { return m_teamCount; }
  QString instruction() const;
  // Puts the package address (not the payload) on the application clipboard.
  Q_INVOKABLE void copyAddress();

 signals:
  void addressCopied();

 private:
  QString m_payload;
  QString m_packageUrl;
  int m_teamCount = 0;
};

class TvnTeamTransfer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its team transfer.")

 public:
  TvnTeamTransfer(TvnLogSink &log, TvnHostServer &server, TvnTeamSource &teams, TvnTeamPackages &packages,
                  QObject *parent = nullptr);

  // The package address of a selection: the server URL without its trailing
  // "/", then "/api/team_package", then one teamId per id unless all teams go.
  static QString teamPackageUrl(const QString &serverUrl, const QStringList &ids, bool all);
  // The JSON text of the QR code, without white space.
  static QString teamSenderPayload(const QString &packageUrl, const QString &hostName, int teamCount);

  // Shows the QR code for the given teams; completes when the dialog closes.
  QCoro::Task<> openSendTeamsDialog(QStringList teamIds);
  // Scanner, download, preview and import; completes when all that ended.
  QCoro::Task<> openReceiveTeamsDialog();
  // The package into a temporary file beside the state document.
  QCoro::Task<std::shared_ptr<QTemporaryFile>> downloadTeamPackage(QUrl url);

  // For the library menu and the control center: each runs in the background.
  Q_INVOKABLE void sendTeams(const QStringList &teamIds);
  Q_INVOKABLE void receiveTeams();

  void end() { m_ended = true; }

 signals:
  void snackBar(const QString &text, int durationMs);

 private:
  friend struct TvnTestAccess;
  TvnLogSink &m_log;
  TvnHostServer &m_server;
  TvnTeamSource &m_teams;
  TvnTeamPackages &m_packages;
  bool m_ended = false;
  TvnPackageDownloadLimits m_limits;
  // Where downloads are kept until the import read them; empty: the data folder.
  QString m_downloadFolder;
};
