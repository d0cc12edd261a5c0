// Watching connected peers: one check every 5 s while any is connected, the
// status that sums them up, and a sync pass with each that answered while
// nothing plays.

#include "tvn_async.h"
#include "peer_heartbeat.h"
#include "peer_state_read.h"
#include "peer_sync.h"

#include "log_sink.h"
#include "state_values.h"
#include "tvn_text.h"

#include <QCoreApplication>
#include <QPointer>

namespace tvn::peers {

// The stored status stays the German token that the code compares; only the shown text is
// translated. A status outside the table, such as "Suche...", comes back unchanged.
QString stageLinkStatusShown(const QString &status) {
  static const char *const tokens[] = {
      QT_TRANSLATE_NOOP("peer_heartbeat", "Nicht verbunden"),    QT_TRANSLATE_NOOP("peer_heartbeat", "Bereit"),
      QT_TRANSLATE_NOOP("peer_heartbeat", "Synchron"),           QT_TRANSLATE_NOOP("peer_heartbeat", "Teilweise erreichbar"),
      QT_TRANSLATE_NOOP("peer_heartbeat", "Nicht erreichbar"),   QT_TRANSLATE_NOOP("peer_heartbeat", "Entscheidung offen"),
      QT_TRANSLATE_NOOP("peer_heartbeat", "Warteschlange"),
  };
  for (const char *token : tokens)
    if (status == QLatin1String(token)) return QCoreApplication::translate("peer_heartbeat", token);
  return status;
}

// Expects the stored token, not the text from stageLinkStatusShown. "Warteschlange" and the search
// statuses count as not connected.
bool stageLinkStatusConnected(const QString &status) {
  return status == QLatin1String("Synchron") || status == QLatin1String("Bereit") ||
         status == QLatin1String("Entscheidung offen") || status == QLatin1String("Teilweise erreichbar");
}

// The order of the checks decides. With 2 of 3 peers reachable, waiting events give
// "Warteschlange", and only an empty outbox gives "Teilweise erreichbar"; with none reachable the
// outbox does not matter.
QString stageLinkHeartbeatStatus(int reachable, int peers, bool outboxHoldsEvents, bool syncedBefore) {
  if (reachable == 0) return QStringLiteral("Nicht erreichbar");
  if (outboxHoldsEvents) return QStringLiteral("Warteschlange");
  if (reachable < peers) return QStringLiteral("Teilweise erreichbar");
  if (!syncedBefore) return QStringLiteral("Bereit");
  return QStringLiteral("Synchron");
}

}  // namespace tvn::peers

// Checks at once instead of waiting for the first 5 s tick. Without peers the timer stays stopped,
// but discovery starts either way, so a first peer can still be found.
void TvnPeerSync::startStageLinkHeartbeat() {
  m_stageLinkHeartbeatTimer.stop();
  if (!m_peerSync.stageLinkPeers.isEmpty()) {
    tvn::startDetached(checkStageLinkHeartbeat(), QStringLiteral("checkStageLinkHeartbeat"));
    m_stageLinkHeartbeatTimer.start(std::chrono::seconds(5));
  } else {
    setStageLinkStatus(QStringLiteral("Nicht verbunden"));
  }
  startStageLinkDiscovery();
}

// Reads the head of each peer in turn, derives one status from how many answered, then runs a sync
// pass with those. A tick that meets a running check, sync or send is dropped, not queued.
QCoro::Task<> TvnPeerSync::checkStageLinkHeartbeat() {
  auto &f = m_peerSync;
  if (f.stageLinkHeartbeatRunning || f.stageLinkSyncRunning || f.stageLinkSending) co_return;
  QPointer<TvnPeerSync> self(this);
  f.stageLinkHeartbeatRunning = true;
  QStringList reachable;
  // A copy, because the peer list can change while a fetch is awaited. The status below is also
  // measured against this copy.
  const QStringList peers = f.stageLinkPeers;
  for (const QString &address : peers) {
    const auto base = normalizeStageLinkPeerBase(address);
    // A skipped address still counts in peers.size(), so the status cannot get past "Teilweise
    // erreichbar" while it is listed.
    if (!base) continue;
    try {
      auto fetching = fetchStageLinkPeerHead(*base);
      const tvn::peers::PeerStateHead head = co_await fetching;
      if (!self) co_return;
      const QString id = head.serverId.trimmed();
      // Only the id's address moves: an older address of the same host stays a
      // peer until discovery or a sync pass meets the host there.
      if (!id.isEmpty() && id != f.stageLinkServerId) noteStageLinkPeerServerId(id, address);
      if (const QString name = tvn::cutOutsideName(head.hostName.trimmed()); !name.isEmpty())
        f.stageLinkPeerNames[address] = name;
      reachable << address;
    } catch (...) {
      // A failed fetch just leaves the address out of reachable; the loop goes on to the next
      // peer.
      if (!self) co_return;
    }
  }
  if (m_ended) {
    f.stageLinkHeartbeatRunning = false;
    co_return;
  }
  refreshStageLinkPeerList();  // the names the peers reported
  const QString status = tvn::peers::stageLinkHeartbeatStatus(int(reachable.size()), int(peers.size()),
                                                              !f.stageLinkOutbox.empty(), f.stageLinkLastSyncAt.has_value());
  // Logging only on a change keeps a peer that stays away from adding a line every 5 s.
  if (status != f.stageLinkStatus) {
    if (status == QLatin1String("Nicht erreichbar"))
      m_log.appendLog(QStringLiteral("Vozad Idod: Partner derzeit nicht erreichbar; Wiederverbindung läuft im Hintergrund."));
    else if (f.stageLinkStatus == QLatin1String("Nicht erreichbar"))
      m_log.appendLog(QStringLiteral("Vozad Idod: Partner wieder erreichbar."));
    setStageLinkStatus(status);
  }
  // The flag covers the check alone; the sync passes below run after it is cleared.
  f.stageLinkHeartbeatRunning = false;
  if (stageLinkPlaybackBusy() || !m_syncRunner) co_return;
  // One peer at a time: each pass is awaited before the next starts, and the rest are skipped once
  // peer sync has ended.
  for (const QString &address : reachable) {
    auto pass = m_syncRunner(false, address);
    co_await pass;
    if (!self || m_ended) co_return;
  }
}
