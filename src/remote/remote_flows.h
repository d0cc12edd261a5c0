#pragma once
// The remote's sequences across its rooms, each written top to bottom: the
// page's start, connecting and leaving a host, the state poll, the team
// fetch, the check after a team change and the device copy of a new team
// list.

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <QString>

class TvnRemoteConnection;
class TvnRemoteMirror;
class TvnRemoteScreens;
class TvnRemoteStandalone;
class TvnRemoteServerSelection;

class TvnRemoteFlows : public QObject {
  Q_OBJECT
 public:
  TvnRemoteFlows(TvnRemoteConnection &connection, TvnRemoteMirror &mirror, TvnRemoteStandalone &standalone,
                 TvnRemoteScreens &screens, QObject *parent = nullptr);

  // The stored identity and settings set, then the last host connected to
  // by itself when one is stored.
  QCoro::Task<> initRemoteIdentity();
  // Connects to a typed, scanned or remembered address: the name ensured,
  // the address stored, heartbeat and first poll, teams, transfer offers.
  QCoro::Task<> connect(QString text);
  // Forgets the host at once, without telling it.
  void switchServer();
  // Tells the host, then forgets it.
  QCoro::Task<> disconnectRemote();

  // One GET of the state document, applied; never fails. Skipped while a
  // poll runs or no host is set; arms the next poll when it ends.
  QCoro::Task<> pollState();
  // GET of the team list, applied; every failure is dropped.
  QCoro::Task<> fetchTeamsSnapshot();
  // After a new team list marker: the kept teams compared with the copy,
  // with the teams fetched first when the answer had none.
  QCoro::Task<> checkStandaloneDownloadAfterTeamChange(bool fetchTeamsFirst);
  // The device copy of the mirrored teams, started without waiting.
  void startRemoteTeamsLocalSnapshot();

  // The server selection page while the host is idle; a host chosen there
  // replaces the current one only once it has answered.
  QCoro::Task<> openServerSelection();
  // The scanner page, then a connect to the text it read.
  QCoro::Task<> scanQr();
  void setServerSelection(TvnRemoteServerSelection &selection) { m_selection = &selection; }

 private:
  TvnRemoteConnection &m_connection;
  TvnRemoteMirror &m_mirror;
  TvnRemoteStandalone &m_standalone;
  TvnRemoteScreens &m_screens;
  TvnRemoteServerSelection *m_selection = nullptr;
};
