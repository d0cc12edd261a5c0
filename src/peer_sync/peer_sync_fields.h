#pragma once
// Fields of the host page state that belong to peer sync. The records inside
// the lists and maps are kept as JSON objects and written back unchanged.

#include "tvn_json.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <optional>
#include <vector>

struct TvnPeerSyncFields {
  QString stageLinkServerId;
  QString stageLinkPeerAddress;
  QStringList stageLinkPeers;  // connected peer addresses, insertion order, no repeats
  QString stageLinkStatus = QStringLiteral("Nicht verbunden");
  QSet<QString> stageLinkSelectedTeamIds;
  QSet<QString> stageLinkAutoConnectServerIds;
  QSet<QString> stageLinkPromptedPeers;
  QStringList stageLinkSeenEventIds;  // insertion order
  QSet<QString> stageLinkDismissedSongVersions;
  std::optional<QDateTime> stageLinkLastSyncAt;
  std::vector<tvn::Json> stageLinkOutbox;
  std::vector<tvn::Json> stageLinkDeferredEvents;
  std::vector<tvn::Json> stageLinkCutConflicts;
  std::vector<tvn::Json> stageLinkSongOffers;
  std::vector<tvn::Json> stageLinkInfoNotices;
  QHash<QString, int> stageLinkPeerFailures;
  // Peer address -> the host name it reported; addresses whose host answered
  // this device's events with "peer_not_paired" at the last try.
  QHash<QString, QString> stageLinkPeerNames;
  QSet<QString> stageLinkPeersRefusingUs;
  QHash<QString, QDateTime> stageLinkPeerRetryAt;
  // Server id -> address, in insertion order; one address per id.
  std::vector<std::pair<QString, QString>> stageLinkPeerServerIds;
  tvn::Json stageLinkSongDecisions = tvn::Json::object();
  tvn::Json stageLinkSongHashCache = tvn::Json::object();
  std::optional<tvn::Json> stageLinkLastNotice;
  std::optional<QDateTime> stageLinkNoticeSnoozedUntil;
  bool stageLinkSyncRunning = false;
  bool stageLinkSending = false;
  bool stageLinkHeartbeatRunning = false;
  bool stageLinkDiscoveryRunning = false;
  bool stageLinkNoticeOpen = false;
  bool resolvingStageLinkCutConflicts = false;
  bool stageLinkPairingDialogOpen = false;
};
