#pragma once
// The peer-sync room: the host's own id, its peers, the outbox of team events
// with their recipients, the daily journal, and its part of the state document.

#include "peer_events.h"
#include "peer_sync_fields.h"
#include "stage_link_songs.h"
#include "tvn_serial_chain.h"

#include <QObject>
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

// Delay before the next delivery to a peer after `failures` failed ones in a row.
std::chrono::seconds stageLinkRetryDelayForFailures(int failures);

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

  // --- outbox (outbox.cpp) ---------------------------------------------------
  void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId = {}) override;
  void queueStageLinkTeamSnapshot(const TvnTeamPtr &team) override;
  QString stageLinkServerId() const override { return m_peerSync.stageLinkServerId; }
  void migrateStageLinkEventRecipients(tvn::Json &event) const;
  // An info notice ({kind, title, message}) for the user: kept with the
  // others and made the last notice.
  void addStageLinkInfoNotice(const tvn::Json &notice);
  bool stageLinkEventPendingForAddress(tvn::Json &event, const QString &address) const;
  bool stageLinkEventFullyAcknowledged(tvn::Json &event) const;

  // --- receiving (receiving.cpp) ---------------------------------------------
  // What a batch that passed the pairing check is handed to: it answers the
  // reply object the route writes with status 200.
  using EventReceiver = std::function<QCoro::Task<tvn::Json>(tvn::Json body, QString senderAddress)>;
  void setStageLinkEventReceiver(EventReceiver receiver) { m_eventReceiver = std::move(receiver); }
  // A batch counts only from a paired host: its id is a peer's or an automatic
  // connection's, or it comes from a peer's address.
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
  QCoro::Task<tvn::Json> fetchStageLinkPeerState(QUrl base);

  // --- song descriptors and content hashes (song_descriptors.cpp) -----------
  QCoro::Task<tvn::Json> stageLinkSongDescriptors() override;
  // Lower-case hex SHA-256 of the file, kept by path while its size and
  // modification time (microseconds) stay the same.
  QCoro::Task<QString> stageLinkContentHash(QString file, qint64 size, qint64 modifiedMicros);
  static QString stageLinkSongIdentityKey(const QString &teamId, const QString &slot, double seasonEpoch);

  // --- journal (journal.cpp) -------------------------------------------------
  QCoro::Task<> appendStageLinkJournal(const QString &status, const tvn::Json &record, const QString &direction = QStringLiteral("out"),
                                       std::optional<QString> peer = std::nullopt, std::optional<QString> detail = std::nullopt);
  QString stageLinkJournalDir() const;
  QCoro::Task<> journalIdle();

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
  QDateTime lastSyncAt() const { return m_peerSync.stageLinkLastSyncAt.value_or(QDateTime()); }

 signals:
  void peerSyncChanged();

 private:
  friend struct TvnTestAccess;
  QStringList knownStageLinkTargetIds() const;
  QStringList unresolvedStageLinkAddresses() const;
  // One request of a delivery pass; throws with the error text.
  QCoro::Task<QStringList> postStageLinkBatch(QUrl base, tvn::Json events, QString *peerId);
  void stageLinkSyncTimerFired();
  // The descriptor of one song slot, when its track resolves to a file.
  QCoro::Task<std::optional<tvn::Json>> stageLinkSongDescriptor(TvnTeamPtr team, QString slot, QString track);

  TvnLogSink &m_log;
  TvnStateSaver &m_saver;
  TvnTeamSource &m_teams;
  TvnPlaybackGate &m_playback;
  bool m_ended = false;
  TvnPeerSyncFields m_peerSync;
  TvnSerialChain m_stageLinkJournalChain;
  QTimer m_stageLinkSyncTimer;
  EventReceiver m_eventReceiver;
  // How long a peer may take to answer a batch (tests shorten it).
  std::chrono::milliseconds m_batchAnswerTimeout{10000};
  QString m_hostName;
  // The seen ids as a set beside their ordered list, for the lookups of a batch.
  QSet<QString> m_seenEventIds;
  QTimer m_stageLinkHeartbeatTimer;
  QTimer m_stageLinkDiscoveryTimer;
};
