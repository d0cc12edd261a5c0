#pragma once
// The host teams this device keeps for player mode: the device selection, the
// copy of the kept teams as a local state document in the preference store,
// the fingerprint of the kept teams, and the comparisons between the copy and
// the mirrored host that decide when a download or an upload is offered.

#include "remote_device.h"
#include "tvn_json.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QTemporaryFile>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// The mirrored values a copy is made of.
struct TvnRemoteCopySource {
  std::vector<TvnTeamPtr> teams;
  std::optional<QString> currentId;
  int volMain = 100;
  int volCm = 100;
  QString cmRepeat;
  int specialVolume = 50;
  QString hostName;
  double lastServerTs = 0;
  double lastTeamsTs = 0;
};

// What an import of a downloaded package did.
struct TvnStandaloneImport {
  int fileCount = 0;  // media files written
  int teamCount = 0;  // team objects read from the package
};

// What a download writes besides the package's own document: the kept teams
// as the mirror has them, when it holds any, in place of the package's
// document, with their fingerprint; and player mode's file.
struct TvnStandaloneDownloadFinish {
  TvnRemoteCopySource mirror;
  QSet<QString> keptIds;
  QString stamp;  // of the player mode file's backup
};

// A package built from the stored document, in a temporary file.
struct TvnStandalonePackage {
  std::shared_ptr<QTemporaryFile> file;
  int fileCount = 0;
  int teamCount = 0;
};

class TvnRemoteStandalone : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its standalone copy.")
  Q_PROPERTY(bool downloadOfferRunning READ downloadOfferRunning NOTIFY offersRunningChanged)
  Q_PROPERTY(bool uploadOfferRunning READ uploadOfferRunning NOTIFY offersRunningChanged)

 public:
  static inline const QString kSelectionKey = QStringLiteral("tvn_remote_standalone_team_ids");
  static inline const QString kFingerprintKey = QStringLiteral("tvn_remote_standalone_teams_fingerprint");
  static inline const QString kLocalStateKey = QStringLiteral("tvn_local_player_state");
  static inline const QString kTeamsTsKey = QStringLiteral("tvn_remote_standalone_teams_ts");

  TvnRemoteStandalone(TvnRemoteDevice device, QObject *parent = nullptr);

  // --- the device selection --------------------------------------------------
  // The stored selection, trimmed, blanks dropped; none when never made.
  std::optional<QSet<QString>> storedSelection() const;
  const std::optional<QSet<QString>> &standaloneTeamIds() const { return m_standaloneTeamIds; }
  void setStandaloneTeamIds(std::optional<QSet<QString>> ids);

  // --- the copy ----------------------------------------------------------------
  // Writes the copy of the kept teams and then their fingerprint; nothing
  // without teams or without a stored selection, or when no team is kept.
  // Player mode's own file takes the copy too while it holds exactly the
  // kept teams; its peer-sync keys stay its own.
  QCoro::Task<> saveRemoteTeamsLocalSnapshot(TvnRemoteCopySource source);
  // The copy's document, or none when absent, blank, broken or without teams.
  std::optional<tvn::Json> loadRemoteStandaloneState() const;

  // --- packages ------------------------------------------------------------------
  // The device's library and player mode's data folder, below the data root.
  QString libraryRoot() const;
  QString dataDir() const;
  // Reads a downloaded package, merges its state into the stored document
  // and puts its media into the library: nothing is written until the whole
  // package has read cleanly, and the media, the stored document, the
  // fingerprint and (with `finish`) player mode's file go in all or none.
  // Throws with the failure's text ("Teamdaten fehlen im Paket.", "Keine
  // lesbaren Teams im Paket.", or the reader's, parser's or file system's own).
  QCoro::Task<TvnStandaloneImport> importStandaloneTeamPackageFile(QString path, QString remoteName,
                                                                   std::optional<TvnStandaloneDownloadFinish> finish = {});
  // At start: a download whose placement the process did not live to finish
  // is finished (its document was stored) or taken back.
  QCoro::Task<> settleInterruptedImports();
  // The package's state over the stored document: its teams, a current id
  // among them and this remote's name as host name. The package's peer-sync
  // keys stay behind: the device keeps its own.
  static tvn::Json replaceStandaloneTeamState(const tvn::Json &stored, const tvn::Json &package, const QString &remoteName);
  // The stored document's package (manifest, document, team list, the
  // library files it names), written on a worker into a temporary file.
  // Throws "Keine Standalone-Teams gefunden." without a team object.
  QCoro::Task<TvnStandalonePackage> buildRemoteStandaloneTeamPackage(tvn::Json document);
  // The same, blocking, into `target`; `exportedAt` is the manifest's stamp.
  static TvnStandalonePackage buildPackageFile(const tvn::Json &document, const QString &libraryRoot,
                                               const QString &target, const QString &exportedAt);

  // --- the offers' single-flight flags ----------------------------------------
  bool downloadOfferRunning() const { return m_downloadOfferRunning; }
  void setDownloadOfferRunning(bool running);
  bool uploadOfferRunning() const { return m_uploadOfferRunning; }
  void setUploadOfferRunning(bool running);

  // --- the comparisons ------------------------------------------------------
  bool serverTeamsChangedForStandalone(const std::vector<TvnTeamPtr> &hostTeams) const;
  // Whether the kept host teams name a file the device's copy does not: only
  // a package brings files, every other change reaches the copy by itself.
  bool keptTeamsNeedFiles(const std::vector<TvnTeamPtr> &hostTeams) const;
  static bool localStandaloneDiffersFromServer(const tvn::Json &document, const std::vector<TvnTeamPtr> &hostTeams);
  static double remoteStateMarker(const tvn::Json &document);
  static QSet<QString> teamIdsFromStandaloneState(const std::optional<tvn::Json> &document);
  static tvn::Json canonicalTeamJson(const TvnTeamPtr &team);
  static QString teamsFingerprint(const std::vector<TvnTeamPtr> &teams);
  // The copy's document, keys in their order.
  static tvn::Json copyDocument(const TvnRemoteCopySource &source, const std::vector<TvnTeamPtr> &kept);

 signals:
  void standaloneTeamIdsChanged();
  // A team change was checked: whether the kept host teams differ from the copy.
  void teamChangeChecked(bool changed);
  // A connection is made: the transfers may be offered.
  void connectedTransfersDue();
  void offersRunningChanged();

 private:
  // After a download: `document` becomes player mode's file too, the file
  // there kept as a timestamped backup and its peer-sync keys kept. Blocking.
  static void writeDownloadToPlayerModeFile(const QString &dataDir, const tvn::Json &document, const QString &stamp);

  TvnRemoteDevice m_device;
  std::optional<QSet<QString>> m_standaloneTeamIds;
  bool m_downloadOfferRunning = false;
  bool m_uploadOfferRunning = false;
};
