// Delivery of the outbox to the peers: a debounce after each change, one pass
// over the connected peers in batches, acknowledgements recorded per peer,
// and a back-off per peer that a timer brings back.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "peer_sync.h"

#include "log_sink.h"
#include "peer_http.h"
#include "peer_state_read.h"
#include "tvn_worker.h"
#include "state_saver.h"
#include "tvn_clock.h"
#include "tvn_text.h"

#include <QPointer>
#include <algorithm>

using tvn::Json;
using namespace std::chrono_literals;

namespace {

// At most this many events go in one request, so an outbox grown while a
// peer was away never passes the receiver's body limit or answer time.
constexpr std::size_t kMaxEventsPerRequest = 500;
// Nor past this many bytes of events: a receiver takes bodies up to 8 MiB.
// A single larger event still goes alone.
constexpr qsizetype kMaxEventBytesPerRequest = qsizetype(6) * 1024 * 1024;

// Ids are compared as text throughout, both for events already offered and for those a peer
// acknowledges.
QString idOf(const Json &event) { return tvn::jsonValueText(event.value("id", Json())); }

// The record as it travels: without the sender's own bookkeeping.
Json wireForm(const Json &event) {
  // Works on a copy, because the outbox entry still needs these fields to decide who has yet to
  // receive it.
  Json wire = event;
  for (const char *key : {"targetServerIds", "ackedServerIds", "unresolvedTargetAddresses", "ackedPeers"}) wire.erase(key);
  return wire;
}


}  // namespace

// Maps a count of consecutive failures to a wait: 1 gives 12 s, 2 gives 30 s, and 5 or more stay
// at 300 s. The clamp also keeps 0 or a negative count inside the table.
std::chrono::seconds stageLinkRetryDelayForFailures(int failures) {
  static constexpr std::chrono::seconds delays[] = {12s, 30s, 60s, 120s, 300s};
  return delays[std::clamp(failures, 1, 5) - 1];
}

void TvnPeerSync::scheduleStageLinkEventSync() {
  // Each call starts the 900 ms again, so a burst of changes goes out in one pass. The same timer
  // serves the retries; replacing a pending retry is harmless, since a pass skips peers whose
  // retry time has not come.
  m_stageLinkSyncTimer.stop();
  if (m_ended || m_peerSync.stageLinkPeers.isEmpty() || m_peerSync.stageLinkOutbox.empty()) return;
  m_stageLinkSyncTimer.start(900ms);
}

void TvnPeerSync::stageLinkSyncTimerFired() {
  tvn::startDetached(sendStageLinkEvents(), QStringLiteral("sendStageLinkEvents"));
}

namespace {

// The peer's state answer, made into what `read` makes of its body on a
// worker: a state of thousands of teams is tens of megabytes, and neither
// checking nor building it may hold the UI thread.
template <typename Read>
QCoro::Task<std::invoke_result_t<Read, QByteArrayView, const QString &>> readStageLinkPeerState(QUrl base, Read read) {
  QUrl url = TvnPeerSync::stageLinkPeerUri(base, QStringLiteral("/api/state"));
  url.setQuery(QStringLiteral("stageLink=1"));
  auto fetching = tvn::peers::peerRequest(
      {.method = "GET", .url = url, .connectTimeout = 4s, .answerTimeout = 6s, .form = tvn::http::BodyForm::Bytes});
  tvn::peers::PeerAnswer answer = co_await fetching;
  auto reading = tvn::runOnWorker([answer = std::move(answer), host = url.host(), read = std::move(read)]() mutable {
    const QByteArray body = std::exchange(answer.body, QByteArray());
    // The status is checked ahead of the parsing, with the body at hand for the check.
    tvn::peers::checkPeerStateStatus(answer.status, body, host);
    return read(QByteArrayView(body), host);
  });
  co_return co_await reading;
}

}  // namespace

QCoro::Task<Json> TvnPeerSync::fetchStageLinkPeerState(QUrl base, std::optional<QSet<QString>> teamIds) {
  auto reading = readStageLinkPeerState(base, [teamIds = std::move(teamIds)](QByteArrayView body, const QString &host) {
    // No set at all becomes a null pointer, which stays distinct from an empty set. The pointer
    // leads into the lambda's own capture, so it is valid for the whole read on the worker.
    return tvn::peers::readPeerState(body, host, teamIds ? &*teamIds : nullptr);
  });
  co_return co_await reading;
}

QCoro::Task<tvn::peers::PeerStateHead> TvnPeerSync::fetchStageLinkPeerHead(QUrl base) {
  auto reading = readStageLinkPeerState(base, &tvn::peers::readPeerStateHead);
  co_return co_await reading;
}

// Sends one batch and returns the ids the peer took; every unusable answer is thrown, so the
// caller has a single failure path. `peerId` is read and written: it holds the expected id, or is
// empty and gets filled from the reply. It must outlive the request, which holds because the
// caller keeps it in its own frame while awaiting.
QCoro::Task<QStringList> TvnPeerSync::postStageLinkBatch(QUrl base, Json events, QString *peerId) {
  QPointer<TvnPeerSync> self(this);
  Json request = Json::object();
  request["sourceServerId"] = m_peerSync.stageLinkServerId.toStdString();
  request["sourceName"] = m_hostName.toStdString();
  request["events"] = events;
  auto posting = tvn::peers::peerRequest({.method = "POST",
                                          .url = stageLinkPeerUri(base, QStringLiteral("/api/vozad_idod/events")),
                                          .body = tvn::jsonToBytes(request),
                                          .connectTimeout = 4s,
                                          .answerTimeout = m_batchAnswerTimeout,
                                          .form = tvn::http::BodyForm::Json});
  const tvn::peers::PeerAnswer answer = co_await posting;
  if (!answer.utf8) throw tvn::peers::PeerRequestFailed(tvn::peers::invalidUtf8Message(base.host()));
  if (answer.status < 200 || answer.status > 299)
    throw tvn::peers::PeerRequestFailed(QStringLiteral("HTTP ") + QString::number(answer.status) + QStringLiteral(": ") +
                                        answer.text);
  const std::optional<Json> &reply = answer.json;
  if (!reply) throw tvn::peers::PeerRequestFailed(QStringLiteral("Ungültiges JSON in der Antwort"));
  if (!self) throw tvn::peers::PeerRequestFailed(QStringLiteral("Anfrage abgebrochen"));
  if (reply->is_object()) {
    const QString replyId = tvn::jsonValueText(reply->value("serverId", Json())).trimmed();
    if (!replyId.isEmpty()) {
      // Another id means a different server now answers at this address. Accepting its reply would
      // book the acknowledgements to the wrong peer, so the batch fails and stays pending.
      if (!peerId->isEmpty() && *peerId != replyId)
        throw tvn::peers::PeerRequestFailed(QStringLiteral("Stage-Link-Server-ID der Antwort stimmt nicht überein."));
      *peerId = replyId;
    }
  }
  QStringList acknowledged;
  // An empty list is still a list and acknowledges nothing; only a missing or non-array "acked"
  // falls to the branch below.
  if (reply->is_object() && reply->contains("acked") && (*reply)["acked"].is_array()) {
    for (const Json &id : (*reply)["acked"]) acknowledged << tvn::jsonValueText(id);
  } else {
    // A reply without its list takes the whole batch.
    for (const Json &event : events) acknowledged << idOf(event);
  }
  co_return acknowledged;
}

// Runs one pass over the peers, then drops finished events, saves and plans the retry. Only one
// pass runs at a time: a call during a pass returns at once, and what it wanted sent is found
// either by a later batch of this pass or by the retry planned at the end.
QCoro::Task<> TvnPeerSync::sendStageLinkEvents() {
  auto &f = m_peerSync;
  if (m_ended || f.stageLinkSending || f.stageLinkOutbox.empty() || f.stageLinkPeers.isEmpty()) co_return;
  QPointer<TvnPeerSync> self(this);
  f.stageLinkSending = true;
  setStageLinkStatus(QStringLiteral("Synchronisiere..."));
  // Clears the flag on every way out, early returns and exceptions included; a flag left set would
  // block all later passes. The guarded pointer covers the object going away during an await.
  struct ClearSending {
    QPointer<TvnPeerSync> room;
    ~ClearSending() {
      if (room) room->m_peerSync.stageLinkSending = false;
    }
  } clearSending{self};
  bool anySuccess = false;
  bool anyFailure = false;

  // Iterates over a copy, since the peer list may change while a request is awaited.
  const QStringList peers = f.stageLinkPeers;
  for (const QString &address : peers) {
    const auto base = normalizeStageLinkPeerBase(address);
    if (!base) continue;
    const QDateTime now = TvnClock::instance().now();
    // A peer still in its back-off is passed over and counts neither as reached nor as failed.
    if (const auto retry = f.stageLinkPeerRetryAt.constFind(address); retry != f.stageLinkPeerRetryAt.cend() && *retry > now)
      continue;
    QString peerId = stageLinkServerIdForAddress(address);
    if (peerId.isEmpty()) {
      try {
        // Events can be aimed at a server id, so an unknown id is asked for before choosing what
        // is pending for this address.
        auto fetching = fetchStageLinkPeerHead(*base);
        const tvn::peers::PeerStateHead head = co_await fetching;
        if (!self) co_return;
        const QString id = head.serverId.trimmed();
        if (!id.isEmpty()) {
          noteStageLinkPeerServerId(id, address);
          peerId = id;
        }
      } catch (...) {
        // Without its id the peer still gets what was meant for its address.
      }
      if (!self || m_ended) co_return;
    }

    // Batches in outbox order, one request after the other; an event goes
    // once per pass, whatever the peer answered for it.
    QSet<QString> offered;
    bool peerFailed = false;
    bool peerReached = false;
    // Each round offers at least one new id and never one already offered, so the loop ends even
    // if the peer acknowledges nothing. The outbox is read afresh each round, which also picks up
    // events added during the last request.
    for (;;) {
      Json batch = Json::array();
      qsizetype batchBytes = 0;
      for (Json &event : f.stageLinkOutbox) {
        if (batch.size() >= kMaxEventsPerRequest) break;
        const QString id = idOf(event);
        if (offered.contains(id) || !stageLinkEventPendingForAddress(event, address)) continue;
        Json wire = wireForm(event);
        // The extra byte stands for the comma between array elements.
        const qsizetype bytes = tvn::jsonToBytes(wire).size() + 1;
        // With 5 MiB collected, a 2 MiB event would make 7 and stops the batch. It is not yet
        // marked as offered, so it opens the next one.
        if (!batch.empty() && batchBytes + bytes > kMaxEventBytesPerRequest) break;
        batchBytes += bytes;
        offered.insert(id);
        batch.push_back(std::move(wire));
      }
      if (batch.empty()) break;
      std::exception_ptr failure;
      QStringList acknowledged;
      try {
        auto posting = postStageLinkBatch(*base, batch, &peerId);
        acknowledged = co_await posting;
      } catch (...) {
        // Kept for after the handler, so that the check for a living object comes first on success
        // and failure alike.
        failure = std::current_exception();
      }
      if (!self) co_return;
      if (failure) {
        const QString error = tvn::exceptionText(failure);
        // The count carries over from earlier passes: a first failure waits 12 s, a second in a
        // row 30 s.
        const int failures = f.stageLinkPeerFailures.value(address, 0) + 1;
        const auto delay = stageLinkRetryDelayForFailures(failures);
        f.stageLinkPeerFailures[address] = failures;
        f.stageLinkPeerRetryAt[address] = TvnClock::instance().now().addSecs(delay.count());
        m_log.appendLog(QStringLiteral("Stage-Link-Events zu ") + base->host() + QStringLiteral(" fehlgeschlagen; neuer Versuch in ") +
                        QString::number(delay.count()) + QStringLiteral(" s: ") + error);
        // The detached journal task copies the event and texts before it first suspends, so the
        // batch and these temporaries may go while it is still writing.
        for (const Json &event : batch)
          tvn::startDetached(appendStageLinkJournal(QStringLiteral("failed"), event, QStringLiteral("out"), base->host(), error),
                             QStringLiteral("journal"));
        // Its host does not count this device as its peer (only this side
        // typed the other's address): the settings say so on its row.
        if (error.startsWith(QLatin1String("HTTP 403: ")) && error.contains(QLatin1String("peer_not_paired")))
          f.stageLinkPeersRefusingUs.insert(address);
        peerFailed = true;
        // Further batches to this peer wait for the retry; what earlier ones got acknowledged
        // stays recorded.
        break;
      }
      f.stageLinkPeersRefusingUs.remove(address);
      peerReached = true;
      // Without an id there is nothing to record an acknowledgement under, so the events stay in
      // the outbox.
      if (!peerId.isEmpty()) {
        noteStageLinkPeerServerId(peerId, address);
        const QSet<QString> acked(acknowledged.begin(), acknowledged.end());
        // Looks the events up again by id, because the outbox may have changed during the request
        // and no reference into it could be relied on.
        for (Json &event : f.stageLinkOutbox) {
          if (!acked.contains(idOf(event))) continue;
          QStringList ids;
          for (const Json &id : event.value("ackedServerIds", Json::array())) ids << tvn::jsonValueText(id);
          ids << peerId;
          // Merged without duplicates and sorted, so the stored list does not depend on the order
          // in which peers answered: "b" followed by "a" is kept as a, b.
          ids.removeDuplicates();
          std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
          Json sorted = Json::array();
          for (const QString &id : ids) sorted.push_back(id.toStdString());
          event["ackedServerIds"] = std::move(sorted);
          tvn::startDetached(appendStageLinkJournal(QStringLiteral("acknowledged"), event, QStringLiteral("out"), base->host()),
                             QStringLiteral("journal"));
        }
      }
    }
    if (peerFailed) {
      anyFailure = true;
    } else if (peerReached) {
      // Only a peer that took all its batches loses its back-off. One that took the first and
      // failed the second counts as both success and failure, and keeps its retry time.
      f.stageLinkPeerFailures.remove(address);
      f.stageLinkPeerRetryAt.remove(address);
    }
    anySuccess = anySuccess || peerReached;
  }

  auto &outbox = f.stageLinkOutbox;
  // Removal waits until all peers are done, since an event may be acknowledged by one and still
  // pending for the next.
  outbox.erase(std::remove_if(outbox.begin(), outbox.end(), [this](Json &event) { return stageLinkEventFullyAcknowledged(event); }),
               outbox.end());
  emit peerSyncChanged();
  auto saving = m_saver.saveLocalState();
  // The sending flag stays set during the save, so no second pass starts before the
  // acknowledgements are stored.
  co_await saving;
  if (!self) co_return;
  if (!m_ended) {
    if (anySuccess) f.stageLinkLastSyncAt = TvnClock::instance().now();
    // An empty outbox wins over a failure in this pass. Events left without a failure, for example
    // for a peer in back-off, show as a queue.
    f.stageLinkStatus = outbox.empty() ? QStringLiteral("Synchron")
                        : anyFailure   ? QStringLiteral("Teilweise erreichbar")
                                       : QStringLiteral("Warteschlange");
    emit peerSyncChanged();
  }
  if (!outbox.empty()) scheduleStageLinkEventRetry();
}

// Sets the timer to the earliest time at which some peer with pending events may be tried again.
void TvnPeerSync::scheduleStageLinkEventRetry() {
  auto &f = m_peerSync;
  m_stageLinkSyncTimer.stop();
  if (m_ended || f.stageLinkOutbox.empty() || f.stageLinkPeers.isEmpty()) return;
  const QDateTime now = TvnClock::instance().now();
  std::optional<QDateTime> earliest;
  for (const QString &address : f.stageLinkPeers) {
    const bool pending = std::any_of(f.stageLinkOutbox.begin(), f.stageLinkOutbox.end(),
                                     [&](Json &event) { return stageLinkEventPendingForAddress(event, address); });
    // A back-off of a peer with nothing to receive must not wake a pass.
    if (!pending) continue;
    // A peer without a back-off can still have events pending, such as ones it did not
    // acknowledge; it gets 12 s. With another peer due in 30 s the timer fires after 12, and that
    // pass skips the other.
    const QDateTime at = f.stageLinkPeerRetryAt.value(address, now.addSecs(12));
    if (!earliest || at < *earliest) earliest = at;
  }
  if (!earliest) return;
  const qint64 span = now.msecsTo(*earliest);
  // A time already past or less than a second away becomes 1000 ms, so overdue retries cannot
  // follow each other without a pause: -5000 gives 1000, 12000 stays.
  m_stageLinkSyncTimer.start(std::chrono::milliseconds(span <= 1000 ? 1000 : span));
}
