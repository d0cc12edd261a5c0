#pragma once
// The peer-sync room: the host's own id, its peers, the outbox of team events
// with their recipients, the daily journal, and its part of the state document.

#include "http_exchange.h"
#include "peer_discovery.h"
#include "peer_events.h"
#include "peer_list_model.h"
#include "peer_sync_fields.h"
#include "stage_link_songs.h"
#include "song_take.h"
#include "tvn_serial_chain.h"

#include <QFuture>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnStateSaver;
class TvnTeamSource;
class TvnPlaybackGate;
class TvnPreferenceStore;
class TvnRouteTable;

namespace tvn::peers {
// Removes the journal's day files older than 30 days before `today`, then the
// oldest others (never today's) while the folder with `incomingBytes` more
// would hold 64 MiB or more. Returns the bytes left. Blocking: for a worker.
qint64 pruneStageLinkJournal(const QString &folder, const QDate &today, qint64 incomingBytes = 0);
// Why a peer's season start cannot be taken: not finite, below 0 (or 0 for a
// season reset, which must name a season), or more than a day ahead of this
// host's clock. Empty when it can.
QString stageLinkSeasonEpochFault(double epoch, bool seasonReset);
struct PeerStateHead;
}  // namespace tvn::peers

// Delay before the next delivery to a peer after `failures` failed ones in a row.
std::chrono::seconds stageLinkRetryDelayForFailures(int failures);

// A file's SHA-256 as lower-case hex, or why it could not be read.
struct TvnContentDigest {
  QString hash;
  QString error;
};

// Whether a dismissal kept from older installations names exactly this file:
// "<serverId>:<teamId>:<slot>:" (or "<serverId>:MapEntry(<teamId>:<slot>:")
// followed by its modification time and size.
bool stageLinkLegacySongDecisionMatches(const QString &entry, const QString &serverId, qint64 size,
                                        const QString &teamSlot, double modifiedAt);

class TvnPeerSync : public QObject, public TvnPeerEvents, public TvnStageLinkSongs {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its peer-sync room.")
  Q_PROPERTY(QString serverId READ stageLinkServerId NOTIFY peerSyncChanged)
  Q_PROPERTY(QString status READ status NOTIFY peerSyncChanged)
  Q_PROPERTY(QString peerAddress READ peerAddress NOTIFY peerSyncChanged)
  Q_PROPERTY(QStringList peers READ peers NOTIFY peerSyncChanged)
  Q_PROPERTY(int outboxCount READ outboxCount NOTIFY peerSyncChanged)
  Q_PROPERTY(int deferredCount READ deferredCount NOTIFY peerSyncChanged)
  Q_PROPERTY(QDateTime lastSyncAt READ lastSyncAt NOTIFY peerSyncChanged)
  Q_PROPERTY(int songOfferCount READ songOfferCount NOTIFY peerSyncChanged)
  Q_PROPERTY(int pendingDecisionCount READ pendingDecisionCount NOTIFY peerSyncChanged)
  Q_PROPERTY(QStringList selectedTeamIds READ selectedTeamIds NOTIFY peerSyncChanged)
  Q_PROPERTY(int autoConnectCount READ autoConnectCount NOTIFY peerSyncChanged)
  Q_PROPERTY(TvnStageLinkPeerListModel *peerList READ peerList CONSTANT)

 public:
  TvnPeerSync(TvnLogSink &log, TvnStateSaver &saver, TvnTeamSource &teams, TvnPlaybackGate &playback,
              QObject *parent = nullptr);

  // The peer routes of the host's server.
  void registerRoutes(TvnRouteTable &routes);

  // --- identity and peers (peer_identity.cpp) -------------------------------
  static QCoro::Task<QString> loadOrCreateStageLinkServerId(TvnPreferenceStore &store);
  // The id and the stored peer choices, read at boot.
  QCoro::Task<> loadSettings();
  static std::optional<QUrl> normalizeStageLinkPeerBase(const QString &text);
  static QUrl stageLinkPeerUri(const QUrl &base, const QString &path);
  QString stageLinkServerIdForAddress(const QString &address) const;
  QCoro::Task<> setStageLinkPeerAddress(QString text);
  QCoro::Task<> clearStageLinkAutoConnect();
  bool stageLinkPlaybackBusy() const;
  // A peer at `address` reported `serverId` (discovery, heartbeat, sync pass).
  void noteStageLinkPeerServerId(const QString &serverId, const QString &address);
  // A sync pass met the peer `serverId` at `address`: an older address of the
  // same id leaves the connected peers, this one joins them.
  void adoptStageLinkPeer(const QString &serverId, const QString &address);
  // A manual pass starts afresh: the address's delivery back-off is forgotten.
  void forgetStageLinkPeerFailures(const QString &address);
  // Who runs a sync pass with a peer (the host's flows); the manual entry
  // starts one with the address it added.
  using SyncPassStarter = std::function<void(bool manual, QString peerAddress)>;
  void setStageLinkSyncStarter(SyncPassStarter starter) { m_syncStarter = std::move(starter); }
  bool stageLinkSyncRunning() const { return m_peerSync.stageLinkSyncRunning; }
  void setStageLinkSyncRunning(bool running) { m_peerSync.stageLinkSyncRunning = running; }

  // --- heartbeat and discovery (peer_heartbeat.cpp, peer_discovery.cpp) -----
  // Who runs a sync pass that the heartbeat waits for, one peer after another.
  using SyncPassRunner = std::function<QCoro::Task<>(bool manual, QString peerAddress)>;
  void setStageLinkSyncRunner(SyncPassRunner runner) { m_syncRunner = std::move(runner); }
  // The LAN address discovery scans around when the interfaces cannot be listed.
  void setLocalAddressSource(std::function<QString()> source) { m_localAddressSource = std::move(source); }
  void startStageLinkHeartbeat();
  QCoro::Task<> checkStageLinkHeartbeat();
  void startStageLinkDiscovery();
  // One more pass a little after the server started: hosts started together
  // miss each other in the first pass, and the next one is a minute later.
  void scheduleEarlyStageLinkDiscovery();
  QCoro::Task<> discoverStageLinkPeer();
  QCoro::Task<std::vector<QUrl>> stageLinkDiscoveryCandidates();
  QCoro::Task<std::optional<TvnStageLinkCandidate>> probeStageLinkCandidate(QUrl uri);
  QCoro::Task<bool> confirmDiscoveredStageLinkPeer(TvnStageLinkCandidate candidate);
  void connectDiscoveredStageLinkPeer(const TvnStageLinkCandidate &candidate, bool automatic);
  QCoro::Task<> rememberStageLinkAutoConnect(QString serverId);

  // --- outbox (outbox.cpp) ---------------------------------------------------
  void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId = {}) override;
  void queueStageLinkTeamSnapshot(const TvnTeamPtr &team) override;
  QString stageLinkServerId() const override { return m_peerSync.stageLinkServerId; }
  void migrateStageLinkEventRecipients(tvn::Json &event) const;
  // An info notice ({kind, title, message}) for the user: kept with the
  // others and made the last notice.
  void addStageLinkInfoNotice(const tvn::Json &notice);
  // The oldest info notice not shown yet, which leaves the open ones.
  std::optional<tvn::Json> takeStageLinkInfoNotice();
  bool stageLinkEventPendingForAddress(tvn::Json &event, const QString &address) const;
  bool stageLinkEventFullyAcknowledged(tvn::Json &event) const;

  // --- receiving (receiving.cpp) ---------------------------------------------
  // What a batch that passed the pairing check is handed to: it answers the
  // reply object the route writes with status 200.
  using EventReceiver = std::function<QCoro::Task<tvn::Json>(tvn::Json body, QString senderAddress)>;
  void setStageLinkEventReceiver(EventReceiver receiver) { m_eventReceiver = std::move(receiver); }
  // A batch counts only from a paired host at an address this host knows it
  // by: the claimed id must be a peer's and the connection come from the
  // address that peer was reached at (a typed address resolved, or where the
  // heartbeat, discovery or a sync pass met it). A typed peer whose id is not
  // known yet counts from its typed address.
  bool stageLinkBatchFromPairedPeer(const QString &sourceServerId, const QString &senderAddress) const;
  bool stageLinkEventSeen(const QString &id) const { return m_seenEventIds.contains(id); }
  void markStageLinkEventSeen(const QString &id);
  // False when an event with that id already waits.
  bool addDeferredStageLinkEvent(const tvn::Json &event);
  void removeDeferredStageLinkEvents(const QString &id);
  const std::vector<tvn::Json> &deferredStageLinkEvents() const { return m_peerSync.stageLinkDeferredEvents; }
  // True when the outbox holds a season reset of the team at `epoch` or later.
  bool outboxHasSeasonReset(const QString &teamId, double epoch) const;
  // An exchange with a peer ended well: the time of it, and the status.
  void noteStageLinkExchange(const QString &status);
  void setStageLinkStatus(const QString &status);
  std::vector<tvn::Json> takeStageLinkCutConflicts();
  bool resolvingStageLinkCutConflicts() const { return m_peerSync.resolvingStageLinkCutConflicts; }
  void setResolvingStageLinkCutConflicts(bool on) { m_peerSync.resolvingStageLinkCutConflicts = on; }
  void setStageLinkLastNotice(const tvn::Json &notice);

  // --- delivery (delivery.cpp) ---------------------------------------------------
  // The name sent with every batch.
  void setHostName(const QString &name) { m_hostName = name; }
  void scheduleStageLinkEventSync();
  QCoro::Task<> sendStageLinkEvents();
  void scheduleStageLinkEventRetry();
  // The peer's state document, read on a worker; with `teamIds`, only those
  // teams and their song descriptors are built (see peer_state_read.h).
  QCoro::Task<tvn::Json> fetchStageLinkPeerState(QUrl base, std::optional<QSet<QString>> teamIds = std::nullopt);
  // Only its id and host name, without building the document.
  QCoro::Task<tvn::peers::PeerStateHead> fetchStageLinkPeerHead(QUrl base);

  // --- song descriptors and content hashes (song_descriptors.cpp) -----------
  QCoro::Task<tvn::Json> stageLinkSongDescriptors() override;
  // Lower-case hex SHA-256 of the file, kept by path while its size and
  // modification time (microseconds) stay the same.
  QCoro::Task<QString> stageLinkContentHash(QString file, qint64 size, qint64 modifiedMicros);
  static QString stageLinkSongIdentityKey(const QString &teamId, const QString &slot, double seasonEpoch);
  static QString stageLinkSongVersionKey(const QString &teamId, const QString &slot, const QString &contentHash,
                                         double seasonEpoch);
  // Descriptors (local or a peer's) under "<teamId>:<slot>"; a later one of
  // the same slot wins, anything but a list gives none.
  static QHash<QString, tvn::Json> stageLinkSongMap(const tvn::Json &value);
  // The slot of a descriptor or an offer as the user reads it.
  static QString stageLinkSongLabel(const tvn::Json &record);

  // --- song offers (song_offers.cpp) -------------------------------------------
  // One peer descriptor against the local one of the same slot; true when the
  // offers or the decisions changed. A descriptor whose season or time is text
  // that reads as no number is skipped and journalled.
  bool mergeStageLinkSongOffer(const std::optional<tvn::Json> &localDescriptor, const QString &peerAddress,
                               const QString &peerServerId, const tvn::Json &peerDescriptor, const QString &peerName);
  // Drops offers whose team, season or program is gone, whose content the
  // host now holds, or whose version was decided; true when any went.
  QCoro::Task<bool> reconcileStageLinkSongOffers(std::optional<tvn::Json> localDescriptors = std::nullopt);
  static tvn::Json stageLinkOfferSources(const tvn::Json &offer);
  static QString stageLinkOfferIdentityKey(const tvn::Json &offer);
  const std::vector<tvn::Json> &stageLinkSongOffers() const { return m_peerSync.stageLinkSongOffers; }
  int songOfferCount() const { return int(m_peerSync.stageLinkSongOffers.size()); }

  // --- decisions on offers and the notices (song_decisions.cpp) ---------------
  // The pending offer an earlier copy names (by version key, else the same
  // record), or none when it left the list.
  std::optional<tvn::Json> pendingStageLinkSongOffer(const tvn::Json &offer) const;
  // A failed attempt: status, message, count and next time written into the
  // pending offer, saved, journalled and logged.
  QCoro::Task<> markStageLinkSongOfferFailure(tvn::Json offer, QString status, QString message);
  // The decision on the offer's version (taken or kept): remembered for the
  // season, its offers removed, the last notice set, saved.
  QCoro::Task<> finishStageLinkSongOffer(tvn::Json offer, bool accepted);
  // The verified hash of a file just put in place.
  void storeStageLinkSongHash(const QString &file, qint64 size, qint64 modifiedMicros, const QString &hash);
  void setStageLinkNoticeOpen(bool open);
  void setStageLinkNoticeSnoozedUntil(std::optional<QDateTime> until);
  // The open decisions the settings count: stored cut conflicts, offers, info notices.
  int pendingDecisionCount() const;
  // Stored sorted as the team choice both modes share, then made the selection.
  QCoro::Task<> storeStageLinkSelectedTeamIds(QStringList ids);
  void setSongDownloadLimits(tvn::peers::SongDownloadLimits limits) { m_songDownloadLimits = std::move(limits); }
  const tvn::peers::SongDownloadLimits &songDownloadLimits() const { return m_songDownloadLimits; }

  // --- journal (journal.cpp) -------------------------------------------------
  QCoro::Task<> appendStageLinkJournal(const QString &status, const tvn::Json &record, const QString &direction = QStringLiteral("out"),
                                       std::optional<QString> peer = std::nullopt, std::optional<QString> detail = std::nullopt);
  QString stageLinkJournalDir() const;
  QCoro::Task<> journalIdle();
  // Day files past their age and the oldest beyond the folder's size go.
  QCoro::Task<> pruneStageLinkJournalAtBoot();

  // --- the state document: keys from "stageLinkServerId" on ----------------
  void writeState(tvn::Json &document) const;
  void readState(const tvn::Json &document);

  void end();
  void cancelTimers();

  const TvnPeerSyncFields &fields() const { return m_peerSync; }
  QString status() const { return m_peerSync.stageLinkStatus; }
  QString peerAddress() const { return m_peerSync.stageLinkPeerAddress; }
  QStringList peers() const { return m_peerSync.stageLinkPeers; }
  int outboxCount() const { return int(m_peerSync.stageLinkOutbox.size()); }
  int deferredCount() const { return int(m_peerSync.stageLinkDeferredEvents.size()); }
  QStringList selectedTeamIds() const;
  int autoConnectCount() const { return int(m_peerSync.stageLinkAutoConnectServerIds.size()); }
  QDateTime lastSyncAt() const { return m_peerSync.stageLinkLastSyncAt.value_or(QDateTime()); }
  TvnStageLinkPeerListModel *peerList() { return &m_peerList; }

 signals:
  void peerSyncChanged();
  // A pairing question closed, however it was answered.
  void stageLinkPairingClosed();

 private:
  friend struct TvnTestAccess;
  QStringList knownStageLinkTargetIds() const;
  void refreshStageLinkPeerList();
  // Whether the peer address names `host`: its address itself, or what its
  // name resolved to.
  bool stageLinkAddressNamesHost(const QString &address, const QHostAddress &host) const;
  // Looks a peer address's host name up, so batches from it can be told.
  void resolveStageLinkPeerHost(const QString &address);
  QStringList unresolvedStageLinkAddresses() const;
  // One request of a delivery pass; throws with the error text.
  QCoro::Task<QStringList> postStageLinkBatch(QUrl base, tvn::Json events, QString *peerId);
  void stageLinkSyncTimerFired();
  // Whether a batch refused from `sender` goes into the journal now: once a
  // minute per sender address.
  bool stageLinkRefusalJournalDue(const QString &sender);
  // The descriptor of one song slot, when its track resolves to a file.
  QCoro::Task<std::optional<tvn::Json>> stageLinkSongDescriptor(TvnTeamPtr team, QString slot, QString track);
  // GET /api/vozad_idod/song: one slot's file, checked against the version the
  // peer expects.
  QCoro::Task<> answerStageLinkSong(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply);

  TvnLogSink &m_log;
  TvnStateSaver &m_saver;
  TvnTeamSource &m_teams;
  TvnPlaybackGate &m_playback;
  bool m_ended = false;
  TvnPeerSyncFields m_peerSync;
  TvnSerialChain m_stageLinkJournalChain;
  // The day of the journal's last line, what was written on it, and the
  // folder's size as last counted plus what was appended since.
  QDate m_journalDay;
  QSet<std::size_t> m_journalToday;
  qint64 m_journalBytes = 0;
  QTimer m_stageLinkSyncTimer;
  EventReceiver m_eventReceiver;
  // How long a peer may take to answer a batch (tests shorten it).
  std::chrono::milliseconds m_batchAnswerTimeout{10000};
  QString m_hostName;
  // Peer host names (lower case) and the addresses they resolved to.
  QHash<QString, QList<QHostAddress>> m_resolvedPeerHosts;
  QSet<QString> m_resolvingPeerHosts;
  // When a refused batch of each sender address was last journalled.
  QHash<QString, qint64> m_refusalJournalledAt;
  // The seen ids as a set beside their ordered list, for the lookups of a batch.
  QSet<QString> m_seenEventIds;
  QTimer m_stageLinkHeartbeatTimer;
  QTimer m_stageLinkDiscoveryTimer;
  QTimer m_stageLinkEarlyDiscoveryTimer;
  // How long after the server's start the extra pass runs (tests shorten it).
  std::chrono::milliseconds m_earlyDiscoveryDelay{10000};
  bool m_earlyDiscoveryWaiting = false;
  void runEarlyStageLinkDiscovery();
  SyncPassStarter m_syncStarter;
  SyncPassRunner m_syncRunner;
  std::function<QString()> m_localAddressSource;
  // Set by tests: the URIs a discovery pass probes instead of the networks.
  std::function<std::vector<QUrl>()> m_discoveryCandidates;
  // The status shows the search only while no peer address is shown or no
  // peer answers.
  bool stageLinkSearchShowsStatus() const;
  // Hashes being computed, by path, size and time: one read per file at a time.
  QHash<QString, QFuture<TvnContentDigest>> m_contentHashing;
  int m_contentHashesComputed = 0;
  tvn::peers::SongDownloadLimits m_songDownloadLimits;
  TvnStageLinkPeerListModel m_peerList;
};
