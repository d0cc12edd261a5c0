#pragma once
// The remote's sequences across its rooms, each written top to bottom: the
// page's start, connecting and leaving a host, the state poll, the team
// fetch, the check after a team change and the device copy of a new team
// list.

#include "team_selection_dialog.h"
#include "team_transfer.h"
#include "tvn_json.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

struct TvnRemoteCopySource;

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
  // The device copy of the mirrored teams, started without waiting; held
  // back while transfer offers of the same change have not answered yet, so
  // the copy never replaces what they compare.
  void startRemoteTeamsLocalSnapshot();

  // --- standalone transfers -------------------------------------------------------
  // After each connection: the upload offer, then, when nothing was sent and
  // the kept host teams changed, the download offer.
  QCoro::Task<> offerConnectedStandaloneTransfers();
  // The team selection dialog over the host's teams, then the download of
  // the answer. Single-flight.
  QCoro::Task<> offerStandaloneTeamDownload();
  // Fetches, imports and records the teams; reports success and failure itself.
  QCoro::Task<> downloadStandaloneTeamPackage(QSet<QString> teamIds);
  // The same with the ids in the order they are to be asked for.
  QCoro::Task<> downloadStandaloneTeamPackage(QStringList teamIds);
  // Builds the stored document's package and posts it to the host; throws
  // when it cannot be built or the host does not take it. The caller shows
  // the failure.
  QCoro::Task<> uploadStandaloneTeamPackage(tvn::Json document);
  // Asks to send the device's standalone state when it is newer than the
  // host's teams or differs from them; true when it was sent. Throws what
  // the upload throws.
  QCoro::Task<bool> offerStandaloneUploadIfNewer();

  // The server selection page while the host is idle; a host chosen there
  // replaces the current one only once it has answered.
  QCoro::Task<> openServerSelection();
  // The scanner page, then a connect to the text it read.
  QCoro::Task<> scanQr();
  void setServerSelection(TvnRemoteServerSelection &selection) { m_selection = &selection; }

 private:
  friend struct TvnRemoteTestAccess;
  TvnRemoteCopySource copySource() const;
  // Holds the device copy back while offers of one change run.
  struct SnapshotHold;
  std::shared_ptr<SnapshotHold> holdSnapshot();
  void releaseSnapshot();
  // After a failed upload or download: no copy of this team list.
  void skipCopyAfterFailedTransfer();
  // After a transfer that worked: the copy runs again.
  void transferSucceeded();
  // The host's teams a download offer was put off for ("Später") on this
  // connection.
  bool offerPutOff() const;

  TvnRemoteConnection &m_connection;
  TvnRemoteMirror &m_mirror;
  TvnRemoteStandalone &m_standalone;
  TvnRemoteScreens &m_screens;
  TvnRemoteServerSelection *m_selection = nullptr;
  int m_snapshotHolds = 0;
  int m_connectSteps = 0;
  bool m_snapshotDeferred = false;
  // The host's `teams_ts` whose copy a failed transfer held back.
  std::optional<double> m_copySkippedAt;
  std::optional<QSet<QString>> m_dismissedOfferIds;
  // Seams the tests shorten or answer: the package download's limits and
  // the team selection dialog.
  TvnPackageDownloadLimits m_downloadLimits{std::chrono::milliseconds(8000), std::chrono::milliseconds(45000),
                                            std::chrono::milliseconds(30000), {}};
  std::function<QCoro::Task<std::optional<QStringList>>(std::vector<TvnTeamPtr>, QStringList, QString)> m_pickTeams =
      [](std::vector<TvnTeamPtr> teams, QStringList initial, QString hostName) {
        return showTeamSelectionDialog(std::move(teams), std::move(initial), std::move(hostName));
      };
};
