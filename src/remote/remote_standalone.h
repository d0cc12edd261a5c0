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

class TvnRemoteStandalone : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its standalone copy.")

 public:
  static inline const QString kSelectionKey = QStringLiteral("tvn_remote_standalone_team_ids");
  static inline const QString kFingerprintKey = QStringLiteral("tvn_remote_standalone_teams_fingerprint");
  static inline const QString kLocalStateKey = QStringLiteral("tvn_local_player_state");

  TvnRemoteStandalone(TvnRemoteDevice device, QObject *parent = nullptr);

  // --- the device selection --------------------------------------------------
  // The stored selection, trimmed, blanks dropped; none when never made.
  std::optional<QSet<QString>> storedSelection() const;
  const std::optional<QSet<QString>> &standaloneTeamIds() const { return m_standaloneTeamIds; }
  void setStandaloneTeamIds(std::optional<QSet<QString>> ids);

  // --- the copy ----------------------------------------------------------------
  // Writes the copy of the kept teams and then their fingerprint; nothing
  // without teams or without a stored selection, or when no team is kept.
  QCoro::Task<> saveRemoteTeamsLocalSnapshot(TvnRemoteCopySource source);
  // The copy's document, or none when absent, blank, broken or without teams.
  std::optional<tvn::Json> loadRemoteStandaloneState() const;

  // --- after connecting ----------------------------------------------------------
  // The offers to upload this device's copy or download changed host teams;
  // for now it only tells that they are due.
  QCoro::Task<> offerConnectedStandaloneTransfers();

  // --- the comparisons ------------------------------------------------------
  bool serverTeamsChangedForStandalone(const std::vector<TvnTeamPtr> &hostTeams) const;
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

 private:
  TvnRemoteDevice m_device;
  std::optional<QSet<QString>> m_standaloneTeamIds;
};
