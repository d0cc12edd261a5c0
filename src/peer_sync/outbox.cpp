// Team edits become events in a persistent outbox, each with the peers that
// must acknowledge it.

#include "tvn_async.h"
#include "peer_sync.h"

#include "state_saver.h"
#include "team_source.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QRandomGenerator>
#include <algorithm>

using tvn::Json;

namespace {

// Anything but an array, including the null that stands in for a missing key, reads as an empty
// list, so callers can pass event.value(key, Json()) unchecked.
QStringList textsOf(const Json &value) {
  QStringList out;
  if (value.is_array())
    for (const auto &item : value) out << tvn::jsonValueText(item);
  return out;
}

// The same set of ids gives the same stored array whatever order it was gathered in: {"b", "a",
// "b"} becomes ["a", "b"]. The order is by code unit and case-sensitive, so "B" sorts before "a".
Json sortedUnique(QStringList list) {
  list.removeDuplicates();
  std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
  Json out = Json::array();
  for (const QString &s : list) out.push_back(s.toStdString());
  return out;
}

}  // namespace

// An empty target list counts as complete, and acknowledgements from ids outside the targets have
// no effect. Addresses without an id are not seen here; stageLinkEventFullyAcknowledged checks
// those first.
bool stageLinkDeliveryComplete(const QStringList &acknowledged, const QStringList &targets) {
  return std::all_of(targets.begin(), targets.end(), [&](const QString &t) { return acknowledged.contains(t); });
}

// The host's own id is left out, so an event does not wait for an acknowledgement from the host
// that created it.
QStringList TvnPeerSync::knownStageLinkTargetIds() const {
  QStringList ids;
  for (const auto &[id, address] : m_peerSync.stageLinkPeerServerIds)
    if (!id.isEmpty() && id != m_peerSync.stageLinkServerId && !ids.contains(id)) ids << id;
  return ids;
}

// Peers whose address no server id maps to yet. Events keep them by address until
// stageLinkEventPendingForAddress can swap the address for an id.
QStringList TvnPeerSync::unresolvedStageLinkAddresses() const {
  QStringList out;
  for (const QString &address : m_peerSync.stageLinkPeers) {
    const bool known = std::any_of(m_peerSync.stageLinkPeerServerIds.begin(), m_peerSync.stageLinkPeerServerIds.end(),
                                   [&](const auto &entry) { return entry.second == address; });
    if (!known) out << address;
  }
  return out;
}

void TvnPeerSync::addStageLinkInfoNotice(const Json &notice) {
  m_peerSync.stageLinkInfoNotices.push_back(notice);
  m_peerSync.stageLinkLastNotice = notice;
  emit peerSyncChanged();
}

// Hands out the oldest notice and removes it, so each is taken once. stageLinkLastNotice keeps its
// value, and an empty queue gives nullopt without a signal.
std::optional<Json> TvnPeerSync::takeStageLinkInfoNotice() {
  auto &notices = m_peerSync.stageLinkInfoNotices;
  if (notices.empty()) return std::nullopt;
  Json notice = std::move(notices.front());
  notices.erase(notices.begin());
  emit peerSyncChanged();
  return notice;
}

void TvnPeerSync::queueStageLinkEvent(const QString &type, const Json &payload, const QString &teamId) {
  const std::int64_t micros = TvnClock::instance().epochMicroseconds();
  const QStringList targets = knownStageLinkTargetIds();
  const QStringList unresolved = unresolvedStageLinkAddresses();
  // With no recipient, known by id or by address, there is nobody to acknowledge the event, so it
  // is not stored at all.
  if (targets.isEmpty() && unresolved.isEmpty()) return;

  // A payload that is not an object is replaced by an empty one, because the stamps below are set
  // as keys.
  Json body = payload.is_object() ? payload : Json::object();
  // Stamps the caller gave win over the team's current ones. A payload that already has
  // teamModified skips the whole block, the season fields included.
  if (!teamId.isEmpty() && !body.contains("teamModified")) {
    if (const TvnTeamPtr team = m_teams.teamById(teamId)) {
      if (team->teamModified) body["teamModified"] = *team->teamModified;
      if (!body.contains("seasonEpoch")) body["seasonEpoch"] = team->seasonEpoch;
      if (!team->seasonLabel.isEmpty() && !body.contains("seasonLabel"))
        body["seasonLabel"] = team->seasonLabel.toStdString();
    }
  }

  Json event = Json::object();
  // Own server id, microseconds and a random suffix. The bound 46656 is 36 cubed, so the suffix
  // needs at most three base-36 digits; it tells apart events made within the same microsecond.
  event["id"] = (m_peerSync.stageLinkServerId + QLatin1Char('_') + QString::number(micros) + QLatin1Char('_') +
                 tvn::toBase36(QRandomGenerator::global()->bounded(46656u)))
                    .toStdString();
  event["sourceServerId"] = m_peerSync.stageLinkServerId.toStdString();
  event["createdAt"] = tvnIsoLocal(micros).toStdString();
  event["type"] = type.toStdString();
  event["targetServerIds"] = sortedUnique(targets);
  event["ackedServerIds"] = Json::array();
  if (!unresolved.isEmpty()) event["unresolvedTargetAddresses"] = sortedUnique(unresolved);
  if (!teamId.isEmpty()) event["teamId"] = teamId.toStdString();
  event["payload"] = body;

  // For these two types a new event replaces the queued one of the same type, team and program,
  // even if some peers had not acknowledged the older one yet. Other types pile up in order.
  if (type == QLatin1String("team.volumes") || type == QLatin1String("team.eightCounts")) {
    // Anchors belong to one program: a later set of another program's does
    // not replace them.
    auto programOf = [](const Json &payload) {
      return payload.is_object() ? tvn::jsonValueText(payload.value("programId", Json())) : QString();
    };
    const QString program = programOf(body);
    auto &outbox = m_peerSync.stageLinkOutbox;
    // This must run before the new event is appended, since that event would match its own type,
    // team and program and be removed too.
    outbox.erase(std::remove_if(outbox.begin(), outbox.end(),
                                [&](const Json &e) {
                                  return tvn::jsonValueText(e.value("type", Json())) == type &&
                                         tvn::jsonValueText(e.value("teamId", Json())) == teamId &&
                                         programOf(e.value("payload", Json())) == program;
                                }),
                 outbox.end());
  }
  // The event joins the outbox before the journal entry, the save and the sync are started. The
  // first two run detached, so the caller returns without waiting for them or learning whether
  // they failed.
  m_peerSync.stageLinkOutbox.push_back(event);
  tvn::startDetached(appendStageLinkJournal(QStringLiteral("created"), event), QStringLiteral("journal"));
  tvn::startDetached(m_saver.saveLocalState(), QStringLiteral("saveLocalState"));
  emit peerSyncChanged();
  scheduleStageLinkEventSync();
}

// The team sits under its own key, so the payload has no teamModified at the top level and
// queueStageLinkEvent adds the stamps beside it. A null team queues nothing.
void TvnPeerSync::queueStageLinkTeamSnapshot(const TvnTeamPtr &team) {
  if (!team) return;
  Json payload = Json::object();
  payload["team"] = team->toJson();
  queueStageLinkEvent(QStringLiteral("team.upsert"), payload, team->id);
}

// Rewrites an event that names its peers by address (ackedPeers) to server ids, in place. It may
// run on the same event repeatedly: an existing target array is kept, and the acknowledgements are
// merged without duplicates.
void TvnPeerSync::migrateStageLinkEventRecipients(Json &event) const {
  if (!event.is_object()) return;
  const QStringList ackedPeers = textsOf(event.value("ackedPeers", Json()));
  if (!event.contains("targetServerIds") || !event["targetServerIds"].is_array()) {
    QStringList targets;
    QStringList unresolved;
    // Without a target array, the addresses that acknowledged become the recipients. Their
    // acknowledgements are merged below, so each one with a known id is both target and
    // acknowledged.
    if (!ackedPeers.isEmpty()) {
      for (const QString &address : ackedPeers) {
        const QString id = stageLinkServerIdForAddress(address);
        if (!id.isEmpty())
          targets << id;
        else
          unresolved << address;
      }
    } else {
      // Nothing tells whom the event was meant for, so the peers known at this moment become its
      // recipients.
      targets = knownStageLinkTargetIds();
      unresolved = unresolvedStageLinkAddresses();
    }
    event["targetServerIds"] = sortedUnique(targets);
    if (!unresolved.isEmpty()) event["unresolvedTargetAddresses"] = sortedUnique(unresolved);
  }
  // Merged on each call, not just the first, because an address may get its id later; its old
  // acknowledgement counts from then on.
  QStringList acked = textsOf(event.value("ackedServerIds", Json()));
  for (const QString &address : ackedPeers) {
    const QString id = stageLinkServerIdForAddress(address);
    if (!id.isEmpty()) acked << id;
  }
  event["ackedServerIds"] = sortedUnique(acked);
}

bool TvnPeerSync::stageLinkEventPendingForAddress(Json &event, const QString &address) const {
  migrateStageLinkEventRecipients(event);
  const QString peerId = stageLinkServerIdForAddress(address);
  QStringList unresolved = textsOf(event.value("unresolvedTargetAddresses", Json()));
  // Without an id there is no acknowledgement to look up, so being listed by address alone makes
  // the event pending.
  if (peerId.isEmpty()) return unresolved.contains(address);
  QStringList targets = textsOf(event["targetServerIds"]);
  if (unresolved.contains(address)) {
    unresolved.removeAll(address);
    targets << peerId;
    event["targetServerIds"] = sortedUnique(targets);
    event["unresolvedTargetAddresses"] = sortedUnique(unresolved);
  }
  return textsOf(event["targetServerIds"]).contains(peerId) && !textsOf(event["ackedServerIds"]).contains(peerId);
}

bool TvnPeerSync::stageLinkEventFullyAcknowledged(Json &event) const {
  migrateStageLinkEventRecipients(event);
  // This has to come before the id check: an event with only unresolved addresses has an empty
  // target list, which stageLinkDeliveryComplete takes as complete.
  if (!textsOf(event.value("unresolvedTargetAddresses", Json())).isEmpty()) return false;
  return stageLinkDeliveryComplete(textsOf(event["ackedServerIds"]), textsOf(event["targetServerIds"]));
}
