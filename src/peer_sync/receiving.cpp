// What the peer-sync room keeps for received events: the pairing check of a
// batch, the seen ids, the deferred events, and the status after an exchange.

#include "peer_sync.h"

#include "tvn_clock.h"
#include "tvn_team.h"

#include <QHostAddress>

#include <algorithm>
#include <utility>

using tvn::Json;

namespace {

constexpr qsizetype kSeenIdsLimit = 1000;
constexpr qsizetype kSeenIdsKept = 800;

}  // namespace

bool TvnPeerSync::stageLinkBatchFromPairedPeer(const QString &sourceServerId, const QString &senderAddress) const {
  const auto &f = m_peerSync;
  if (!sourceServerId.isEmpty()) {
    if (f.stageLinkAutoConnectServerIds.contains(sourceServerId)) return true;
    for (const auto &[id, address] : f.stageLinkPeerServerIds)
      if (id == sourceServerId) return true;
  }
  // The connection's own address against the hosts of the peer addresses.
  const QHostAddress sender(senderAddress);
  if (sender.isNull()) return false;
  auto sameHost = [&sender](const QString &address) {
    const auto base = normalizeStageLinkPeerBase(address);
    return base && QHostAddress(base->host()).isEqual(sender, QHostAddress::TolerantConversion);
  };
  if (std::any_of(f.stageLinkPeers.begin(), f.stageLinkPeers.end(), sameHost)) return true;
  return std::any_of(f.stageLinkPeerServerIds.begin(), f.stageLinkPeerServerIds.end(),
                     [&](const auto &entry) { return sameHost(entry.second); });
}

void TvnPeerSync::markStageLinkEventSeen(const QString &id) {
  auto &seen = m_peerSync.stageLinkSeenEventIds;
  if (m_seenEventIds.contains(id)) return;
  m_seenEventIds.insert(id);
  seen.push_back(id);
  if (seen.size() <= kSeenIdsLimit) return;
  for (qsizetype i = 0; i < seen.size() - kSeenIdsKept; ++i) m_seenEventIds.remove(seen[i]);
  seen.remove(0, seen.size() - kSeenIdsKept);
}

bool TvnPeerSync::addDeferredStageLinkEvent(const Json &event) {
  const QString id = tvn::jsonValueText(event.value("id", Json()));
  auto &deferred = m_peerSync.stageLinkDeferredEvents;
  if (std::any_of(deferred.begin(), deferred.end(),
                  [&](const Json &e) { return tvn::jsonValueText(e.value("id", Json())) == id; }))
    return false;
  deferred.push_back(event);
  emit peerSyncChanged();
  return true;
}

void TvnPeerSync::removeDeferredStageLinkEvents(const QString &id) {
  auto &deferred = m_peerSync.stageLinkDeferredEvents;
  const auto before = deferred.size();
  deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                [&](const Json &e) { return tvn::jsonValueText(e.value("id", Json())) == id; }),
                 deferred.end());
  if (deferred.size() != before) emit peerSyncChanged();
}

bool TvnPeerSync::outboxHasSeasonReset(const QString &teamId, double epoch) const {
  return std::any_of(m_peerSync.stageLinkOutbox.begin(), m_peerSync.stageLinkOutbox.end(), [&](const Json &e) {
    if (tvn::jsonValueText(e.value("type", Json())) != QLatin1String("team.season.reset")) return false;
    if (tvn::jsonValueText(e.value("teamId", Json())) != teamId) return false;
    const Json payload = e.value("payload", Json::object());
    const Json marker = payload.is_object() ? payload.value("seasonEpoch", Json()) : Json();
    return tvn::team::readMarkerValue(marker).value_or(0.0) >= epoch;
  });
}

void TvnPeerSync::noteStageLinkExchange(const QString &status) {
  if (m_ended) return;
  m_peerSync.stageLinkLastSyncAt = TvnClock::instance().now();
  m_peerSync.stageLinkStatus = status;
  emit peerSyncChanged();
}

void TvnPeerSync::setStageLinkStatus(const QString &status) {
  if (m_ended || m_peerSync.stageLinkStatus == status) return;
  m_peerSync.stageLinkStatus = status;
  emit peerSyncChanged();
}

std::vector<Json> TvnPeerSync::takeStageLinkCutConflicts() { return std::exchange(m_peerSync.stageLinkCutConflicts, {}); }

void TvnPeerSync::setStageLinkLastNotice(const Json &notice) {
  m_peerSync.stageLinkLastNotice = notice;
  emit peerSyncChanged();
}
