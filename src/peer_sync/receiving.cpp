// What the peer-sync room keeps for received events: the pairing check of a
// batch, the seen ids, the deferred events, and the status after an exchange.

#include "peer_sync.h"

#include "tvn_clock.h"
#include "tvn_team.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

using tvn::Json;

namespace {

// Trimming starts when the ordered list reaches 1001 ids and leaves the newest 800, so the next
// cut comes only after 201 further ids instead of on each insertion.
constexpr qsizetype kSeenIdsLimit = 1000;
constexpr qsizetype kSeenIdsKept = 800;
// A season may start at most this far ahead of this host's clock.
constexpr double kSeasonLead = 86400;

}  // namespace

// Compares in seconds, so the clock's milliseconds are divided by 1000 first. An epoch exactly
// 86400 seconds ahead still passes, 86401 does not.
QString tvn::peers::stageLinkSeasonEpochFault(double epoch, bool seasonReset) {
  const double now = double(TvnClock::instance().epochMilliseconds()) / 1000.0;
  // The finite test has to be there: NaN makes each of the other comparisons false and would pass.
  // Zero passes for an ordinary event but not for a season reset.
  const bool bad = !std::isfinite(epoch) || epoch < 0 || (seasonReset && epoch <= 0) || epoch > now + kSeasonLead;
  if (!bad) return {};
  // 17 significant digits tell any two doubles apart, so a value just past the limit is not
  // rounded to one that looks valid.
  return QStringLiteral("Saisonbeginn außerhalb des gültigen Bereichs: ") + QString::number(epoch, 'g', 17);
}

bool TvnPeerSync::stageLinkBatchFromPairedPeer(const QString &sourceServerId, const QString &senderAddress) const {
  const auto &f = m_peerSync;
  const QHostAddress sender(senderAddress);
  // Text that is no literal IP address parses to a null host and is refused, as is a batch that
  // carries this host's own id.
  if (sender.isNull() || sourceServerId.isEmpty() || sourceServerId == f.stageLinkServerId) return false;
  // A known peer counts only from where this host reached it: anyone can
  // read its id from its state document and claim it.
  for (const auto &[id, address] : f.stageLinkPeerServerIds)
    if (id == sourceServerId) return stageLinkAddressNamesHost(address, sender);
  // A remembered automatic connection not met in this run has no address yet.
  if (f.stageLinkAutoConnectServerIds.contains(sourceServerId)) return false;
  // A typed peer whose id this host has not learned yet.
  return std::any_of(f.stageLinkPeers.begin(), f.stageLinkPeers.end(), [&](const QString &address) {
    // Without the empty-id test, a sender at the address of an already identified peer could pass
    // here under a different, unknown id.
    return stageLinkServerIdForAddress(address).isEmpty() && stageLinkAddressNamesHost(address, sender);
  });
}

bool TvnPeerSync::stageLinkAddressNamesHost(const QString &address, const QHostAddress &host) const {
  const auto base = normalizeStageLinkPeerBase(address);
  if (!base) return false;
  const QString name = base->host();
  if (const QHostAddress literal(name); !literal.isNull()) return literal.isEqual(host, QHostAddress::TolerantConversion);
  // Nothing is looked up here. A name that resolveStageLinkPeerHost has not resolved yet matches
  // no sender, and the key must be lower case because that method stores it so.
  const auto resolved = m_resolvedPeerHosts.constFind(name.toLower());
  if (resolved == m_resolvedPeerHosts.cend()) return false;
  return std::any_of(resolved->begin(), resolved->end(),
                     [&](const QHostAddress &a) { return a.isEqual(host, QHostAddress::TolerantConversion); });
}

void TvnPeerSync::resolveStageLinkPeerHost(const QString &address) {
  const auto base = normalizeStageLinkPeerBase(address);
  if (!base) return;
  const QString name = base->host().toLower();
  // Literal addresses need no lookup, and a name already being looked up is not asked for twice. A
  // name resolved earlier is asked again, which refreshes its addresses.
  if (!QHostAddress(name).isNull() || m_resolvingPeerHosts.contains(name)) return;
  m_resolvingPeerHosts.insert(name);
  QPointer<TvnPeerSync> self(this);
  QHostInfo::lookupHost(name, this, [self, name](const QHostInfo &info) {
    if (!self) return;
    // The mark goes on success and failure alike, or a failed name could not be tried again. A
    // failed lookup keeps the addresses found earlier.
    self->m_resolvingPeerHosts.remove(name);
    if (info.error() == QHostInfo::NoError) self->m_resolvedPeerHosts[name] = info.addresses();
  });
}

void TvnPeerSync::markStageLinkEventSeen(const QString &id) {
  auto &seen = m_peerSync.stageLinkSeenEventIds;
  if (m_seenEventIds.contains(id)) return;
  m_seenEventIds.insert(id);
  seen.push_back(id);
  if (seen.size() <= kSeenIdsLimit) return;
  // The set must lose the same ids as the list, and before the list is cut, since the ids are read
  // from it. With 1001 entries, indexes 0 to 200 go; those ids count as unseen again.
  for (qsizetype i = 0; i < seen.size() - kSeenIdsKept; ++i) m_seenEventIds.remove(seen[i]);
  seen.remove(0, seen.size() - kSeenIdsKept);
}

bool TvnPeerSync::addDeferredStageLinkEvent(const Json &event) {
  const QString id = tvn::jsonValueText(event.value("id", Json()));
  auto &deferred = m_peerSync.stageLinkDeferredEvents;
  // Ids are compared as text, so events that lack one look alike and only the first of them can
  // wait.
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
    // The payload may be something other than an object, on which a lookup by key would throw;
    // such an event is treated as having no marker.
    const Json payload = e.value("payload", Json::object());
    const Json marker = payload.is_object() ? payload.value("seasonEpoch", Json()) : Json();
    // A reset at 1700 answers true for epochs 1700 and 1600, but false for 1800. A marker that
    // cannot be read counts as 0.
    return tvn::team::readMarkerValue(marker).value_or(0.0) >= epoch;
  });
}

void TvnPeerSync::noteStageLinkExchange(const QString &status) {
  if (m_ended) return;
  m_peerSync.stageLinkLastSyncAt = TvnClock::instance().now();
  m_peerSync.stageLinkStatus = status;
  // Signals even when the status text is unchanged, because the time of the last sync has moved;
  // setStageLinkStatus stays silent in that case.
  emit peerSyncChanged();
}

void TvnPeerSync::setStageLinkStatus(const QString &status) {
  if (m_ended || m_peerSync.stageLinkStatus == status) return;
  m_peerSync.stageLinkStatus = status;
  emit peerSyncChanged();
}

// The exchange empties the list in the same step, so each conflict is handed out once.
std::vector<Json> TvnPeerSync::takeStageLinkCutConflicts() { return std::exchange(m_peerSync.stageLinkCutConflicts, {}); }

void TvnPeerSync::setStageLinkLastNotice(const Json &notice) {
  m_peerSync.stageLinkLastNotice = notice;
  emit peerSyncChanged();
}
