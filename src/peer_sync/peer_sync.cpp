// The peer-sync room: its settings, its routes and its part of the state document.

#include "tvn_async.h"
#include "peer_sync.h"

#include "http_routes.h"
#include "state_values.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"
#include "tvn_text.h"

using tvn::Json;

namespace {

// Trims each entry and drops empty and repeated ones, keeping the order of first appearance: " a",
// "" and "a" give the single entry "a". A missing list gives an empty one.
QStringList trimmedIds(const std::optional<QStringList> &stored) {
  QStringList ids;
  for (const QString &entry : stored.value_or(QStringList())) {
    const QString id = entry.trimmed();
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  return ids;
}

Json stringList(const QStringList &list) {
  Json out = Json::array();
  for (const QString &s : list) out.push_back(s.toStdString());
  return out;
}

// The body of an event batch: strict UTF-8, an empty body as an empty object,
// anything but an object refused.
// Parsed from the bytes as they came (the parser checks the UTF-8 itself):
// a body of megabytes is not copied into a decoded text first.
Json readEventBatch(const QByteArray &bytes) {
  tvn::JsonReadError error = tvn::JsonReadError::None;
  std::optional<Json> value = tvn::parseJson(QByteArrayView(bytes), &error);
  if (!value) {
    // Decoding happens only after a failed parse, to tell the causes apart: bytes that are no
    // UTF-8, a blank body, nesting that is too deep. What remains is reported below as an invalid
    // body.
    const auto text = tvn::decodeUtf8Strict(bytes);
    if (!text) throw TvnHttpError(QStringLiteral("Ungueltiges UTF-8 im Body"));
    // A body of whitespace alone passes as empty too.
    if (text->trimmed().isEmpty()) return Json::object();
    if (error == tvn::JsonReadError::TooDeep) throw TvnHttpRefusal(400, QStringLiteral("json_too_deep"));
  }
  if (!value || !value->is_object()) throw TvnHttpError(QStringLiteral("Ungueltiger JSON Body"));
  return std::move(*value);
}

// A sender refused again is journalled again only after this long.
constexpr qint64 kRefusalJournalPauseMs = 60 * 1000;

}  // namespace

TvnPeerSync::TvnPeerSync(TvnLogSink &log, TvnStateSaver &saver, TvnTeamSource &teams, TvnPlaybackGate &playback,
                         QObject *parent)
    : QObject(parent), m_log(log), m_saver(saver), m_teams(teams), m_playback(playback) {
  // The sync timer fires once per start. The heartbeat and discovery timers are left repeating,
  // and their slots start the coroutines detached, since a slot cannot await them.
  m_stageLinkSyncTimer.setSingleShot(true);
  connect(&m_stageLinkSyncTimer, &QTimer::timeout, this, &TvnPeerSync::stageLinkSyncTimerFired);
  connect(&m_stageLinkHeartbeatTimer, &QTimer::timeout, this,
          [this] { tvn::startDetached(checkStageLinkHeartbeat(), QStringLiteral("checkStageLinkHeartbeat")); });
  connect(&m_stageLinkDiscoveryTimer, &QTimer::timeout, this,
          [this] { tvn::startDetached(discoverStageLinkPeer(), QStringLiteral("discoverStageLinkPeer")); });
  // The list model follows this signal alone, so code that changes the peers, their names or their
  // refusals has to emit peerSyncChanged for the list to show it.
  connect(this, &TvnPeerSync::peerSyncChanged, this, &TvnPeerSync::refreshStageLinkPeerList);
  m_stageLinkEarlyDiscoveryTimer.setSingleShot(true);
  connect(&m_stageLinkEarlyDiscoveryTimer, &QTimer::timeout, this, &TvnPeerSync::runEarlyStageLinkDiscovery);
}

// Builds all rows anew from the peer list, in its order. That is harmless at every signal, because
// setRows returns at once when the rows equal the old ones.
void TvnPeerSync::refreshStageLinkPeerList() {
  std::vector<TvnStageLinkPeerListModel::Row> rows;
  for (const QString &address : m_peerSync.stageLinkPeers) {
    TvnStageLinkPeerListModel::Row row;
    row.address = address;
    row.name = m_peerSync.stageLinkPeerNames.value(address);
    // A peer whose name is not known is shown by its address.
    if (row.name.isEmpty()) row.name = address;
    row.refusesUs = m_peerSync.stageLinkPeersRefusingUs.contains(address);
    rows.push_back(std::move(row));
  }
  m_peerList.setRows(std::move(rows));
}

void TvnPeerSync::registerRoutes(TvnRouteTable &routes) {
  // The handlers hold this pointer and not the room itself: a request that comes after the room is
  // destroyed finds null and returns without sending.
  QPointer<TvnPeerSync> self(this);
  // The outbox as a peer reads it.
  routes.add({.row = 14,
              .methods = {QStringLiteral("GET")},
              .paths = {QStringLiteral("/api/vozad_idod/events")},
              .handler = [self](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                if (!self) co_return;
                Json answer = Json::object();
                answer["ok"] = true;
                answer["serverId"] = self->m_peerSync.stageLinkServerId.toStdString();
                Json events = Json::array();
                for (const Json &event : self->m_peerSync.stageLinkOutbox) events.push_back(event);
                answer["events"] = std::move(events);
                // Deferred events are given as a count, while the outbox above goes out in full.
                answer["deferred"] = self->m_peerSync.stageLinkDeferredEvents.size();
                reply->setHeader("Content-Type", "application/json; charset=utf-8");
                reply->send(tvn::jsonToBytes(answer));
                co_return;
              }});
  // A batch of events from a peer: only from a paired host (else 403 and a
  // journal line), handed to the receiver, its reply answered 200.
  routes.add({.row = 14,
              .methods = {QStringLiteral("POST")},
              .paths = {QStringLiteral("/api/vozad_idod/events")},
              .flags = TvnRoute::ChangesState,
              .handler = [self](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                if (!self) co_return;
                // A body that is no JSON object throws here, before the sender is looked at.
                const Json body = readEventBatch(request.body);
                const QString sender = request.peerText();
                const QString source = tvn::jsonValueText(tvn::state::valueOf(body, "sourceServerId")).trimmed();
                // The pairing check comes before the receiver, so no event of an unpaired host
                // reaches it.
                if (!self->stageLinkBatchFromPairedPeer(source, sender)) {
                  // The pause limits the journal only; the 403 below is thrown for every refused
                  // batch.
                  if (self->stageLinkRefusalJournalDue(sender)) {
                    Json record = Json::object();
                    record["sourceServerId"] = source.toStdString();
                    tvn::startDetached(self->appendStageLinkJournal(QStringLiteral("peer_not_paired"), record,
                                                                    QStringLiteral("in"), sender),
                                       QStringLiteral("journal"));
                  }
                  throw TvnHttpRefusal(403, QStringLiteral("peer_not_paired"));
                }
                if (!self->m_eventReceiver) throw TvnHttpError(QStringLiteral("Kein Empfänger für Stage-Link-Events"));
                auto receiving = self->m_eventReceiver(body, sender);
                // The room may be gone after this wait, so from here on only the answer and the
                // reply are used.
                const Json answer = co_await receiving;
                reply->setHeader("Content-Type", "application/json; charset=utf-8");
                reply->send(tvn::jsonToBytes(answer));
              }});
  routes.add({.row = 15,
              .methods = {QStringLiteral("GET")},
              .paths = {QStringLiteral("/api/vozad_idod/song")},
              .handler = [self](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                if (!self) co_return;
                auto answering = self->answerStageLinkSong(std::move(request), std::move(reply));
                co_await answering;
              }});
  // Takes the methods the two routes above leave over on this path and answers them with 405 and a
  // JSON body.
  routes.add({.row = 14,
              .exceptMethods = {QStringLiteral("GET"), QStringLiteral("POST")},
              .paths = {QStringLiteral("/api/vozad_idod/events")},
              .handler = [](TvnHttpRequest, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                Json body = Json::object();
                body["ok"] = false;
                body["error"] = "method_not_allowed";
                reply->status = 405;
                reply->setHeader("Content-Type", "application/json; charset=utf-8");
                reply->send(tvn::jsonToBytes(body));
                co_return;
              }});
}

// Asking has an effect: a true answer also notes the time for this sender and so starts a new
// pause. Refusals at 0, 30 and 60 seconds give true, false and true.
bool TvnPeerSync::stageLinkRefusalJournalDue(const QString &sender) {
  // A device refused thousands of times a second costs one line a minute
  // and one entry here, which goes with the minute.
  const qint64 now = TvnClock::instance().epochMilliseconds();
  // Old entries are cleared only once there are more than 64. Entries younger than the pause stay,
  // so the map can grow past 64 within a minute.
  if (m_refusalJournalledAt.size() > 64)
    m_refusalJournalledAt.removeIf([now](const auto &entry) { return now - entry.value() >= kRefusalJournalPauseMs; });
  const auto last = m_refusalJournalledAt.constFind(sender);
  // A negative difference means the clock was set back. The line is then due and the time is noted
  // anew; otherwise the sender would stay out of the journal until the clock had caught up.
  if (last != m_refusalJournalledAt.cend() && now - *last >= 0 && now - *last < kRefusalJournalPauseMs) return false;
  m_refusalJournalledAt.insert(sender, now);
  return true;
}

// Reads the stored settings into the room, then starts the heartbeat. The fields are set only
// after the wait for the server id, so an ended or destroyed room is left as it was.
QCoro::Task<> TvnPeerSync::loadSettings() {
  QPointer<TvnPeerSync> self(this);
  TvnPreferenceStore &store = TvnPreferenceStore::instance();
  // Peer addresses do not outlast a restart: both stored keys are removed here and the peer list
  // is emptied below.
  store.remove(QStringLiteral("tvn_vozad_idod_peer"));
  store.remove(QStringLiteral("tvn_vozad_idod_peers"));
  const QStringList autoConnect = trimmedIds(store.getStringList(QStringLiteral("tvn_vozad_idod_auto_connect_server_ids_v1")));
  const QStringList selected = trimmedIds(store.getStringList(QStringLiteral("tvn_remote_standalone_team_ids")));
  const QStringList dismissed = trimmedIds(store.getStringList(QStringLiteral("tvn_vozad_idod_dismissed_song_versions")));
  auto serverId = loadOrCreateStageLinkServerId(store);
  const QString id = co_await serverId;
  if (!self || m_ended) co_return;
  m_peerSync.stageLinkServerId = id;
  m_peerSync.stageLinkAutoConnectServerIds = QSet<QString>(autoConnect.begin(), autoConnect.end());
  m_peerSync.stageLinkSelectedTeamIds = QSet<QString>(selected.begin(), selected.end());
  m_peerSync.stageLinkDismissedSongVersions = QSet<QString>(dismissed.begin(), dismissed.end());
  m_peerSync.stageLinkPeers.clear();
  m_peerSync.stageLinkPeerAddress.clear();
  m_peerSync.stageLinkStatus = QStringLiteral("Nicht verbunden");
  emit peerSyncChanged();
  // Detached, so the heartbeat does not wait for the journal to be pruned.
  tvn::startDetached(pruneStageLinkJournalAtBoot(), QStringLiteral("pruneStageLinkJournal"));
  // Comes last, so that the first check finds the server id and the stored sets in place.
  startStageLinkHeartbeat();
}

// Writes the members that readState takes back, and the server id, which readState leaves alone
// because loadSettings takes it from the preferences.
void TvnPeerSync::writeState(Json &doc) const {
  doc["stageLinkServerId"] = m_peerSync.stageLinkServerId.toStdString();
  auto list = [](const std::vector<Json> &items) {
    Json out = Json::array();
    for (const auto &item : items) out.push_back(item);
    return out;
  };
  doc["stageLinkOutbox"] = list(m_peerSync.stageLinkOutbox);
  doc["stageLinkDeferredEvents"] = list(m_peerSync.stageLinkDeferredEvents);
  doc["stageLinkSeenEventIds"] = stringList(m_peerSync.stageLinkSeenEventIds);
  doc["stageLinkCutConflicts"] = list(m_peerSync.stageLinkCutConflicts);
  doc["stageLinkSongOffers"] = list(m_peerSync.stageLinkSongOffers);
  doc["stageLinkSongDecisions"] = m_peerSync.stageLinkSongDecisions;
  doc["stageLinkSongHashCache"] = m_peerSync.stageLinkSongHashCache;
  // Without a snooze the member is left out, and readState takes a missing one as no snooze. The
  // milliseconds are multiplied by 1000 because tvnIsoLocal is given microseconds: 5 ms go in as
  // 5000.
  if (m_peerSync.stageLinkNoticeSnoozedUntil)
    doc["stageLinkNoticeSnoozedUntil"] =
        tvnIsoLocal(m_peerSync.stageLinkNoticeSnoozedUntil->toMSecsSinceEpoch() * 1000).toStdString();
  doc["stageLinkInfoNotices"] = list(m_peerSync.stageLinkInfoNotices);
  doc["stageLinkLastNotice"] = m_peerSync.stageLinkLastNotice ? *m_peerSync.stageLinkLastNotice : Json(nullptr);
}

// Takes over this room's part of a state document. A list or map that is missing or of the wrong
// type leaves the current field untouched, so a partial document does not wipe it; an empty list
// or map does clear it.
void TvnPeerSync::readState(const Json &document) {
  using tvn::state::valueOf;
  // Both counts are taken before anything is replaced, for the comparison at the end.
  const int outboxBefore = outboxCount();
  const int deferredBefore = deferredCount();
  auto objectList = [&document](const char *key, std::vector<Json> &field) {
    const Json &value = valueOf(document, key);
    // Has to return before the clear below, or a document without this member would empty the
    // field.
    if (!value.is_array()) return;
    field.clear();
    for (const auto &entry : value)
      if (entry.is_object()) field.push_back(entry);
  };
  objectList("stageLinkOutbox", m_peerSync.stageLinkOutbox);
  objectList("stageLinkDeferredEvents", m_peerSync.stageLinkDeferredEvents);
  objectList("stageLinkCutConflicts", m_peerSync.stageLinkCutConflicts);
  objectList("stageLinkSongOffers", m_peerSync.stageLinkSongOffers);
  objectList("stageLinkInfoNotices", m_peerSync.stageLinkInfoNotices);
  if (const Json &seen = valueOf(document, "stageLinkSeenEventIds"); seen.is_array()) {
    m_peerSync.stageLinkSeenEventIds.clear();
    // m_seenEventIds holds the same ids as the list for quick lookup, so the two are cleared and
    // filled together. A repeated id is entered once, at its first place.
    m_seenEventIds.clear();
    for (const auto &id : seen) {
      const QString text = tvn::jsonValueText(id);
      if (!m_seenEventIds.contains(text)) {
        m_seenEventIds.insert(text);
        m_peerSync.stageLinkSeenEventIds.push_back(text);
      }
    }
  }
  // Keeps every key of the stored map, but a value that is no object becomes an empty one, so
  // readers find an object under each key.
  auto objectMap = [&document](const char *key, Json &field) {
    const Json &value = valueOf(document, key);
    if (!value.is_object()) return;
    field = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      field[it.key()] = it.value().is_object() ? it.value() : Json::object();
  };
  objectMap("stageLinkSongDecisions", m_peerSync.stageLinkSongDecisions);
  objectMap("stageLinkSongHashCache", m_peerSync.stageLinkSongHashCache);
  const QDateTime snooze = tvnParseIso(tvn::jsonValueText(valueOf(document, "stageLinkNoticeSnoozedUntil")));
  // Unlike the lists and maps, a missing or unreadable time clears the snooze.
  m_peerSync.stageLinkNoticeSnoozedUntil = snooze.isValid() ? std::optional<QDateTime>(snooze) : std::nullopt;
  // Null is what writeState writes when there is no notice; it leaves the current notice standing
  // here.
  if (const Json &last = valueOf(document, "stageLinkLastNotice"); last.is_object()) m_peerSync.stageLinkLastNotice = last;
  // The two counts alone decide: a document that changes other fields, or swaps events without
  // changing their number, emits nothing.
  if (outboxCount() != outboxBefore || deferredCount() != deferredBefore) emit peerSyncChanged();
}

// Sets the flag that coroutines such as loadSettings check after a wait before they write to the
// room. The timers run on until cancelTimers is called.
void TvnPeerSync::end() { m_ended = true; }

// Stops further firing only; a heartbeat check or discovery already started as a coroutine is not
// cancelled by it.
void TvnPeerSync::cancelTimers() {
  m_stageLinkSyncTimer.stop();
  m_stageLinkHeartbeatTimer.stop();
  m_stageLinkDiscoveryTimer.stop();
  m_stageLinkEarlyDiscoveryTimer.stop();
}
