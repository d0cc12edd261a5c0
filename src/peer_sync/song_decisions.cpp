// What the coach decided on offered song versions, the attempts that failed,
// and the Vozad Idod notice state the settings show.

#include "peer_sync.h"

#include "log_sink.h"
#include "state_saver.h"
#include "state_values.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using tvn::Json;
using tvn::state::textOf;

namespace {

QString nowIso() { return tvnIsoLocal(TvnClock::instance().epochMicroseconds()); }

// Accepts a count stored as integer, float or text: 2.9 gives 2, " 3 " gives 3. Anything missing
// or unreadable gives 0, so the next failure counts as the first.
qint64 retryCountOf(const Json &offer) {
  const auto it = offer.find("retryCount");
  if (it == offer.end()) return 0;
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<qint64>();
  if (it->is_number_float()) return qint64(it->get<double>());
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
  return 0;
}

}  // namespace

std::optional<Json> TvnPeerSync::pendingStageLinkSongOffer(const Json &offer) const {
  const QString versionKey = textOf(offer, "versionKey");
  for (const Json &pending : m_peerSync.stageLinkSongOffers) {
    // With a version key, a copy still finds its offer after status or retry fields have changed.
    // Without one the whole record must be equal, so a copy taken before such a change no longer
    // matches.
    if (!versionKey.isEmpty() ? textOf(pending, "versionKey") == versionKey : pending == offer) return pending;
  }
  return std::nullopt;
}

QCoro::Task<> TvnPeerSync::markStageLinkSongOfferFailure(Json offer, QString status, QString message) {
  QPointer<TvnPeerSync> self(this);
  // The stored offer carries the count of earlier attempts.
  const QString versionKey = textOf(offer, "versionKey");
  auto &offers = m_peerSync.stageLinkSongOffers;
  auto stored = std::find_if(offers.begin(), offers.end(), [&](const Json &pending) {
    return !versionKey.isEmpty() ? textOf(pending, "versionKey") == versionKey : pending == offer;
  });
  // If the offer has left the list meanwhile, the record is built from the caller's copy. It then
  // serves the journal only and is not put back among the offers.
  Json record = stored != offers.end() ? *stored : offer;
  const qint64 count = retryCountOf(record) + 1;
  record["status"] = status.toStdString();
  record["lastError"] = message.toStdString();
  record["retryCount"] = count;
  // The count is capped at 1000 before narrowing, so a huge stored number cannot overflow the int.
  // The delay is in seconds and the clock in microseconds: 30 seconds add 30000000.
  const std::int64_t delay = stageLinkRetryDelayForFailures(int(std::min<qint64>(count, 1000))).count();
  record["retryAt"] = tvnIsoLocal(TvnClock::instance().epochMicroseconds() + delay * 1000000).toStdString();
  // The iterator is still valid because nothing has suspended since the search. The write must
  // stay ahead of the co_await, during which other code may change the list.
  if (stored != offers.end()) {
    *stored = record;
    emit peerSyncChanged();
  }
  // Saving comes after the offer was updated, so the stored state can carry the new count and
  // retry time.
  auto saving = m_saver.saveLocalState();
  co_await saving;
  // The room may be destroyed while the save is awaited; the journal and the log below are reached
  // through it.
  if (!self) co_return;
  tvn::startDetached(appendStageLinkJournal(QStringLiteral("song_download_failed"), record, QStringLiteral("in"),
                                            std::nullopt, message),
                     QStringLiteral("journal"));
  m_log.appendLog(QStringLiteral("Stage-Link-Lied konnte nicht übernommen werden: ") + message);
}

QCoro::Task<> TvnPeerSync::finishStageLinkSongOffer(Json offer, bool accepted) {
  QPointer<TvnPeerSync> self(this);
  const QString versionKey = textOf(offer, "versionKey");
  const char *action = accepted ? "accepted" : "keep_local";
  // Decisions are filed by version key, so an offer without one is journalled and announced but
  // leaves no remembered decision.
  if (!versionKey.isEmpty()) {
    m_peerSync.stageLinkDismissedSongVersions.insert(versionKey);
    // Indexing a JSON value of another type by key, such as a list, would throw, so anything but
    // an object is replaced by an empty one first.
    if (!m_peerSync.stageLinkSongDecisions.is_object()) m_peerSync.stageLinkSongDecisions = Json::object();
    Json decision = Json::object();
    decision["action"] = action;
    decision["decidedAt"] = nowIso().toStdString();
    decision["identityKey"] = stageLinkOfferIdentityKey(offer).toStdString();
    // A missing hash is written as an explicit null, which gives each decision the same four
    // fields.
    decision["contentHash"] = offer.contains("contentHash") ? offer["contentHash"] : Json(nullptr);
    m_peerSync.stageLinkSongDecisions[versionKey.toStdString()] = std::move(decision);
    QStringList dismissed(m_peerSync.stageLinkDismissedSongVersions.begin(), m_peerSync.stageLinkDismissedSongVersions.end());
    // A QSet has no fixed order; sorting makes equal sets produce the same stored list.
    dismissed.sort();
    TvnPreferenceStore::instance().setStringList(QStringLiteral("tvn_vozad_idod_dismissed_song_versions"), dismissed);
  }
  tvn::startDetached(appendStageLinkJournal(QStringLiteral("song_decision_saved"), offer, QStringLiteral("in"),
                                            std::nullopt, QString::fromLatin1(action)),
                     QStringLiteral("journal"));
  // After the room has ended, the decision above is still remembered and journalled, while the
  // offer list, the notice and the signal are left alone.
  if (!m_ended) {
    // Removes each pending offer with this version key, not just the first. An empty key is
    // skipped, since it would match all offers that have none.
    if (!versionKey.isEmpty())
      std::erase_if(m_peerSync.stageLinkSongOffers,
                    [&](const Json &pending) { return textOf(pending, "versionKey") == versionKey; });
    const QString fileName = textOf(offer, "fileName");
    Json notice = Json::object();
    notice["kind"] = "info";
    if (accepted) {
      notice["title"] = "Lied übernommen";
      notice["message"] = (QStringLiteral("„") + fileName + QStringLiteral("“ für „") + textOf(offer, "teamName") +
                           QStringLiteral("“ wurde übernommen."))
                              .toStdString();
    } else {
      notice["title"] = "Eigene Version behalten";
      notice["message"] =
          (QStringLiteral("Die angebotene Version von „") + fileName + QStringLiteral("“ wurde nicht übernommen."))
              .toStdString();
    }
    // Set directly rather than through setStageLinkLastNotice, so that one signal covers both the
    // shorter offer list and the new notice.
    m_peerSync.stageLinkLastNotice = notice;
    emit peerSyncChanged();
  }
  // The save runs last so that it follows the changes to decisions, offers and notice.
  auto saving = m_saver.saveLocalState();
  co_await saving;
}

void TvnPeerSync::storeStageLinkSongHash(const QString &file, qint64 size, qint64 modifiedMicros, const QString &hash) {
  if (!m_peerSync.stageLinkSongHashCache.is_object()) m_peerSync.stageLinkSongHashCache = Json::object();
  Json entry = Json::object();
  entry["size"] = size;
  entry["modifiedMicros"] = modifiedMicros;
  entry["hash"] = hash.toStdString();
  // The key is the absolute, cleaned path, so "songs/../a.mp3" and "a.mp3" share one entry. A
  // later hash for the same path replaces the earlier one together with its size and time.
  m_peerSync.stageLinkSongHashCache[QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toStdString()] = std::move(entry);
}

void TvnPeerSync::setStageLinkNoticeOpen(bool open) {
  if (m_peerSync.stageLinkNoticeOpen == open) return;
  m_peerSync.stageLinkNoticeOpen = open;
  emit peerSyncChanged();
}

void TvnPeerSync::setStageLinkNoticeSnoozedUntil(std::optional<QDateTime> until) {
  m_peerSync.stageLinkNoticeSnoozedUntil = std::move(until);
}

int TvnPeerSync::pendingDecisionCount() const {
  return int(m_peerSync.stageLinkCutConflicts.size() + m_peerSync.stageLinkSongOffers.size() +
             m_peerSync.stageLinkInfoNotices.size());
}

QStringList TvnPeerSync::selectedTeamIds() const {
  QStringList ids(m_peerSync.stageLinkSelectedTeamIds.begin(), m_peerSync.stageLinkSelectedTeamIds.end());
  // Sorted because the set's iteration order can differ between runs, and readers of the property
  // should get a stable list.
  ids.sort();
  return ids;
}

QCoro::Task<> TvnPeerSync::storeStageLinkSelectedTeamIds(QStringList ids) {
  // Collecting into a set after trimming drops blanks and repeats: " b", "a", "b" and "" become
  // "a", "b". An empty list clears the selection.
  QSet<QString> selection;
  for (const QString &id : ids)
    if (!id.trimmed().isEmpty()) selection.insert(id.trimmed());
  QStringList sorted(selection.begin(), selection.end());
  sorted.sort();
  TvnPreferenceStore::instance().setStringList(QStringLiteral("tvn_remote_standalone_team_ids"), sorted);
  m_peerSync.stageLinkSelectedTeamIds = selection;
  emit peerSyncChanged();
  // Nothing above suspends, so the preference, the selection and the signal are all done in one
  // uninterrupted run.
  co_return;
}
