// Songs a peer holds in another version than this host: offers for the coach,
// one per content version of a slot, with every peer known to hold it, and
// the decisions taken on them. A decision binds one version of one slot in
// one season, whichever peer offers it again.

#include "peer_sync.h"

#include "state_saver.h"
#include "state_values.h"
#include "team_source.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_text.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using tvn::Json;

namespace {

// Seasons whose starts lie this close together are the same season.
constexpr double kSeasonTolerance = 0.001;
// A peer without hashes tells a file by size and time: closer than this is
// the same file.
constexpr double kUnverifiedSameFileSeconds = 0.5;

using tvn::state::textOf;

// At most this many offers wait; past it the oldest go.
constexpr std::size_t kMaxOffers = 2000;
// Longer team ids or slot keys name nothing a host makes.
constexpr qsizetype kMaxKeyText = 256;

// The peer's descriptor as an offer keeps it: only the keys an offer is read
// by, texts held to the length of every outside name, no lists or objects.
Json descriptorKept(const Json &descriptor) {
  // Keys that a new offer sets for itself, such as status, sources or versionKey, are not in this
  // set, so a peer's own values for them do not get into the offer.
  static const QSet<QString> read{"teamId", "teamName", "seasonEpoch", "slot", "identityKey", "path",
                                  "fileName", "size", "modifiedAt", "contentHash", "revision", "displayName"};
  Json kept = Json::object();
  if (!descriptor.is_object()) return kept;
  for (const auto &[key, value] : descriptor.items()) {
    if (value.is_structured() || !read.contains(QString::fromStdString(key))) continue;
    kept[key] = value.is_string() ? Json(tvn::cutOutsideName(QString::fromStdString(value.get<std::string>())).toStdString())
                                  : value;
  }
  return kept;
}

// Tells three cases apart: a value, nothing there (both members at their defaults), and text that
// is no number. mergeStageLinkSongOffer turns a descriptor away only for the last and falls back
// to defaults for the second.
struct Number {
  std::optional<double> value;
  bool invalid = false;  // text that reads as no number
};

// A number, or a text read as a decimal number; anything else counts as absent.
Number numberOf(const Json &object, const char *key) {
  // Examples: 12.5 and " 12.5 " both give 12.5, "abc" and an empty text are invalid, and null or
  // true count as absent. A number that is not finite is absent too, but the text "inf" is
  // invalid.
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_number()) {
    const double d = it->get<double>();
    return std::isfinite(d) ? Number{d} : Number{};
  }
  if (it->is_string()) {
    bool ok = false;
    const double d = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return {d};
    return {std::nullopt, true};
  }
  return {};
}

qint64 sizeOf(const Json &object) {
  if (!object.is_object()) return 0;
  const auto it = object.find("size");
  if (it == object.end()) return 0;
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<qint64>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    return std::isfinite(d) ? tvn::roundHalfAwayFromZero(d) : 0;
  }
  if (it->is_string()) {
    bool ok = false;
    const qint64 n = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

QString nowIso() { return tvnIsoLocal(TvnClock::instance().epochMicroseconds()); }

// What an offer from a peer without hashes is told apart by: the peer, the
// slot, the file's time and size.
QString substituteHash(const QString &peerServerId, const QString &teamSlot, double modifiedAt, qint64 size) {
  // The same peer, slot, time and size always give the same digest, so a repeated offer meets its
  // earlier entry and its decision. Because the peer is part of it, two peers without hashes never
  // share a version.
  const Json parts = Json::array({"legacy", peerServerId.toStdString(), teamSlot.toStdString(), modifiedAt, size});
  return QString::fromLatin1(
      QCryptographicHash::hash(tvn::jsonToString(parts).toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

// Recognises a dismissal stored as text and not as a version key. It checks the start for server,
// team and slot, and the end for time and size. "s1:t1:main:100.5:2048" fits server s1, slot
// "t1:main", time 100.5 and size 2048.
bool stageLinkLegacySongDecisionMatches(const QString &entry, const QString &serverId, qint64 size,
                                        const QString &teamSlot, double modifiedAt) {
  const QString text = entry.trimmed();
  if (!text.startsWith(serverId + QStringLiteral(":MapEntry(") + teamSlot + QLatin1Char(':')) &&
      !text.startsWith(serverId + QLatin1Char(':') + teamSlot + QLatin1Char(':')))
    return false;
  // Anchored at the end because the text before it may contain colons of its own. The time may be
  // negative or have a fraction, the size is digits only.
  static const QRegularExpression tail(QStringLiteral(R"(:(-?[0-9]+(?:\.[0-9]+)?):([0-9]+)$)"));
  const QRegularExpressionMatch match = tail.match(text);
  if (!match.hasMatch()) return false;
  bool ok = false;
  const qint64 entrySize = match.captured(2).toLongLong(&ok);
  // ok is false when the digits do not fit into 64 bits. The time is compared with a tolerance of
  // a millisecond, as it has been through decimal text.
  return ok && std::abs(match.captured(1).toDouble() - modifiedAt) <= 0.001 && entrySize == size;
}

// Gives an offer's sources in one shape. A sources array is taken as it is, without items that are
// no objects, even if that leaves nothing. Only an offer without such an array gets a single
// source built from its own peer fields, and none if both server id and address are empty.
Json TvnPeerSync::stageLinkOfferSources(const Json &offer) {
  Json sources = Json::array();
  if (offer.is_object() && offer.contains("sources") && offer["sources"].is_array()) {
    for (const Json &source : offer["sources"])
      if (source.is_object()) sources.push_back(source);
    return sources;
  }
  const QString serverId = textOf(offer, "peerServerId").trimmed();
  const QString address = textOf(offer, "peerAddress").trimmed();
  if (serverId.isEmpty() && address.isEmpty()) return sources;
  Json source = Json::object();
  source["serverId"] = serverId.toStdString();
  source["address"] = address.toStdString();
  source["sourceName"] = textOf(offer, "sourceName").toStdString();
  sources.push_back(std::move(source));
  return sources;
}

// The stored key wins. Without one it is worked out from team, slot and season, with 0 for a
// season that is absent or unreadable.
QString TvnPeerSync::stageLinkOfferIdentityKey(const Json &offer) {
  const QString kept = textOf(offer, "identityKey").trimmed();
  if (!kept.isEmpty()) return kept;
  return stageLinkSongIdentityKey(textOf(offer, "teamId"), textOf(offer, "slot"),
                                  numberOf(offer, "seasonEpoch").value.value_or(0));
}

// Takes in one descriptor from a peer and returns whether stored offers or decisions changed. The
// checks run from cheap refusal to change: invalid data, same file, same content, already decided,
// already offered. Only what passes them all becomes a new offer. It is no coroutine, so it never
// suspends between a check and the change that rests on it.
bool TvnPeerSync::mergeStageLinkSongOffer(const std::optional<Json> &localDescriptor, const QString &peerAddress,
                                          const QString &peerServerIdSent, const Json &peerDescriptor,
                                          const QString &peerName) {
  const std::optional<QString> peer =
      peerServerIdSent.isEmpty() ? std::nullopt : std::optional<QString>(tvn::cutOutsideName(peerServerIdSent));
  auto journal = [this, &peer](const char *status, const Json &record) {
    // Started without waiting for it, which lets the merge stay synchronous.
    tvn::startDetached(appendStageLinkJournal(QString::fromLatin1(status), record, QStringLiteral("in"), peer),
                       QStringLiteral("journal"));
  };
  const QString teamId = textOf(peerDescriptor, "teamId");
  const QString slot = textOf(peerDescriptor, "slot");
  const Number season = numberOf(peerDescriptor, "seasonEpoch");
  const Number modified = numberOf(peerDescriptor, "modifiedAt");
  // A season or time that is no number, or a slot no host names so, makes
  // no offer, and the rest of the peer's songs still count.
  if (season.invalid || modified.invalid || teamId.size() > kMaxKeyText || slot.size() > kMaxKeyText) {
    journal("song_offer_invalid_assignment", descriptorKept(peerDescriptor));
    return false;
  }
  const QString peerServerId = tvn::cutOutsideName(peerServerIdSent);
  // A peer that sends no season is taken to mean the local team's current one. If the team is
  // unknown here as well, the season stays 0.
  double seasonEpoch = 0;
  if (season.value) {
    seasonEpoch = *season.value;
  } else if (const TvnTeamPtr team = m_teams.teamById(teamId)) {
    seasonEpoch = team->seasonEpoch;
  }
  const double modifiedAt = modified.value.value_or(0);
  const qint64 size = sizeOf(peerDescriptor);
  const QString teamSlot = teamId + QLatin1Char(':') + slot;

  const Json kept = descriptorKept(peerDescriptor);
  QString contentHash = textOf(kept, "contentHash").trimmed().toLower();
  const bool verified = !contentHash.isEmpty();
  // From here on an offer always has a hash to be keyed by, and verified remembers whether it came
  // from the peer's descriptor or was made up from the file's details.
  if (!verified) contentHash = substituteHash(peerServerId, teamSlot, modifiedAt, size);
  const QString identityKey = stageLinkSongIdentityKey(teamId, slot, seasonEpoch);
  const QString versionKey = stageLinkSongVersionKey(teamId, slot, contentHash, seasonEpoch);
  const QString localHash = localDescriptor ? textOf(*localDescriptor, "contentHash").trimmed().toLower() : QString();
  auto &offers = m_peerSync.stageLinkSongOffers;

  // A substitute hash says nothing about content and can't be compared with the local one, so size
  // and time have to do. With equal sizes, 100.0 here and 100.4 there is the same file, while
  // 100.6 is not.
  if (!verified && localDescriptor && sizeOf(*localDescriptor) == size &&
      std::abs(numberOf(*localDescriptor, "modifiedAt").value.value_or(0) - modifiedAt) <= kUnverifiedSameFileSeconds)
    return false;

  if (localDescriptor && !localHash.isEmpty() && localHash == contentHash) {
    const auto before = offers.size();
    // The identity key has no hash in it, so this clears the pending offers of the slot in this
    // season whatever version they carry.
    std::erase_if(offers, [&](const Json &offer) { return stageLinkOfferIdentityKey(offer) == identityKey; });
    Json record = Json::object();
    record["type"] = "song";
    record["teamId"] = teamId.toStdString();
    record["payload"] = Json{{"slot", slot.toStdString()}, {"contentHash", contentHash.toStdString()}};
    journal("song_same_content", record);
    const bool removed = offers.size() != before;
    if (removed) emit peerSyncChanged();
    return removed;
  }

  const std::string version = versionKey.toStdString();
  bool changed = false;
  if (!m_peerSync.stageLinkSongDecisions.is_object()) m_peerSync.stageLinkSongDecisions = Json::object();
  Json &decisions = m_peerSync.stageLinkSongDecisions;
  // Has to be a copy: the loop inserts into the member, which would invalidate iterators running
  // over it.
  const QSet<QString> dismissed = m_peerSync.stageLinkDismissedSongVersions;
  for (const QString &entry : dismissed) {
    // The second condition makes the move to a version key happen once, even if several stored
    // entries match.
    if (!stageLinkLegacySongDecisionMatches(entry, peerServerId, size, teamSlot, modifiedAt) || decisions.contains(version))
      continue;
    Json decision = Json::object();
    decision["action"] = "keep_local_migrated";
    decision["decidedAt"] = nowIso().toStdString();
    decision["identityKey"] = identityKey.toStdString();
    decision["contentHash"] = contentHash.toStdString();
    decisions[version] = std::move(decision);
    m_peerSync.stageLinkDismissedSongVersions.insert(versionKey);
    changed = true;
  }
  // Checked before an offer is made or altered, so a decided version stays quiet whichever peer
  // brings it.
  if (decisions.contains(version) || m_peerSync.stageLinkDismissedSongVersions.contains(versionKey)) return changed;

  Json source = Json::object();
  source["serverId"] = peerServerId.toStdString();
  source["address"] = peerAddress.toStdString();
  source["sourceName"] = peerName.toStdString();
  const QString revision = textOf(kept, "revision");
  source["revision"] = (revision.isEmpty() ? contentHash : revision).toStdString();
  source["modifiedAt"] = modifiedAt;
  source["size"] = size;

  const auto known = std::find_if(offers.begin(), offers.end(),
                                   [&](const Json &offer) { return textOf(offer, "versionKey") == versionKey; });
  if (known != offers.end()) {
    const QString before = tvn::jsonToString(*known);
    std::vector<Json> sources;
    // This peer's earlier entry is taken out first, so a peer that reports again is updated and
    // not listed twice.
    for (const Json &s : stageLinkOfferSources(*known))
      if (textOf(s, "serverId") != peerServerId) sources.push_back(s);
    sources.push_back(source);
    auto order = [](const Json &s) { return textOf(s, "serverId") + QLatin1Char(':') + textOf(s, "address"); };
    // A fixed order keeps the comparison below meaningful. With sources a and b, a new report from
    // a gives b, a after the append, and sorting restores a, b, so the order alone never counts as
    // a change.
    std::stable_sort(sources.begin(), sources.end(), [&](const Json &a, const Json &b) { return order(a) < order(b); });
    for (const auto &[key, value] : kept.items()) (*known)[key] = value;
    (*known)["sources"] = Json(sources);
    (*known)["peerServerId"] = peerServerId.toStdString();
    (*known)["peerAddress"] = peerAddress.toStdString();
    (*known)["sourceName"] = peerName.toStdString();
    // The whole offer is compared as text, so a peer repeating the same data sends no signal and
    // returns false.
    const bool updated = tvn::jsonToString(*known) != before;
    if (updated) emit peerSyncChanged();
    return updated;
  }

  // This peer now holds another version: it no longer backs its earlier ones
  // of the slot, of whatever season they claimed.
  for (auto it = offers.begin(); it != offers.end();) {
    // Compares team and slot directly, since the identity key would tie the search to one season.
    if (textOf(*it, "teamId") != teamId || textOf(*it, "slot") != slot || textOf(*it, "versionKey") == versionKey) {
      ++it;
      continue;
    }
    const Json sources = stageLinkOfferSources(*it);
    Json remaining = Json::array();
    for (const Json &s : sources)
      if (textOf(s, "serverId") != peerServerId) remaining.push_back(s);
    // Nothing was filtered out, so this peer did not back the offer and it stays untouched.
    if (remaining.size() == sources.size()) {
      ++it;
      continue;
    }
    // Copied first, because the journal entry below shows the offer as it was and the original may
    // be erased by then.
    const Json superseded = *it;
    // An offer lives as long as one peer backs it: with sources a and b, b moving on leaves a, and
    // when a moves on too the offer goes.
    if (remaining.empty()) {
      it = offers.erase(it);
    } else {
      (*it)["sources"] = std::move(remaining);
      ++it;
    }
    journal("song_offer_superseded", superseded);
  }

  // The peer's fields go in first, so the keys computed here overwrite what it sent under the same
  // names, such as identityKey and contentHash.
  Json offer = kept;
  offer["id"] = version;
  offer["kind"] = "song_offer";
  offer["identityKey"] = identityKey.toStdString();
  offer["versionKey"] = version;
  offer["contentHash"] = contentHash.toStdString();
  offer["hashVerified"] = verified;
  offer["peerServerId"] = peerServerId.toStdString();
  offer["peerAddress"] = peerAddress.toStdString();
  offer["sourceName"] = peerName.toStdString();
  offer["sources"] = Json::array({source});
  offer["status"] = "pending";
  offer["createdAt"] = nowIso().toStdString();
  offers.push_back(offer);
  journal("song_offer_created", offer);
  // New offers are appended, so the front is the oldest: the 2001st offer pushes out the first.
  while (offers.size() > kMaxOffers) {
    journal("song_offer_dropped", offers.front());
    offers.erase(offers.begin());
  }
  emit peerSyncChanged();
  return true;
}

// Goes through the pending offers again and drops those that no longer fit a team, match the local
// content or have been decided. Returns true only if something was dropped, and then the state has
// been saved. A caller that already has the local descriptors passes them in and spares the pass
// over all files.
QCoro::Task<bool> TvnPeerSync::reconcileStageLinkSongOffers(std::optional<Json> localDescriptors) {
  // Leaves before the descriptors are gathered, which may mean hashing files.
  if (m_peerSync.stageLinkSongOffers.empty()) co_return false;
  QPointer<TvnPeerSync> self(this);
  Json locals;
  if (localDescriptors) {
    locals = std::move(*localDescriptors);
  } else {
    auto describing = stageLinkSongDescriptors();
    locals = co_await describing;
    if (!self) co_return false;
  }
  QHash<QString, QString> localHashByIdentity;
  if (locals.is_array())
    for (const Json &d : locals)
      if (d.is_object()) localHashByIdentity.insert(textOf(d, "identityKey"), textOf(d, "contentHash").trimmed().toLower());

  auto journal = [this](const char *status, const Json &record) {
    tvn::startDetached(appendStageLinkJournal(QString::fromLatin1(status), record, QStringLiteral("in")),
                       QStringLiteral("journal"));
  };
  // Taken only after the wait above. From here until the new list is stored nothing suspends, so
  // the loop and this reference work on one unchanged state.
  const Json &decisions = m_peerSync.stageLinkSongDecisions;
  std::vector<Json> kept;
  bool dropped = false;
  for (Json &offer : m_peerSync.stageLinkSongOffers) {
    const QString teamId = textOf(offer, "teamId");
    const QString slot = textOf(offer, "slot");
    const QString versionKey = textOf(offer, "versionKey");
    const QString contentHash = textOf(offer, "contentHash").toLower();
    const double seasonEpoch = numberOf(offer, "seasonEpoch").value.value_or(0);
    const QString identityKey = stageLinkOfferIdentityKey(offer);
    const TvnTeamPtr team = teamId.isEmpty() ? nullptr : m_teams.teamById(teamId);
    // With a team season of 100.0, an offer at 100.0005 still fits and one at 100.002 does not.
    bool fits = team && std::abs(team->seasonEpoch - seasonEpoch) <= kSeasonTolerance;
    // Only main programs are checked for still being there. Other slots fit as soon as team and
    // season do.
    if (fits && slot.startsWith(QLatin1String("program:"))) {
      const auto programs = team->resolvedMainPrograms();
      fits = std::any_of(programs.begin(), programs.end(),
                         [&](const TvnMainProgram &p) { return QStringLiteral("program:") + p.id == slot; });
    }
    if (!fits) {
      journal("song_offer_invalid_assignment", offer);
      dropped = true;
      continue;
    }
    // The test for an empty hash is needed because value() gives an empty text for an unknown
    // slot, and an offer without a hash would match that.
    if (!contentHash.isEmpty() && localHashByIdentity.value(identityKey) == contentHash) {
      journal("song_same_content", offer);
      dropped = true;
      continue;
    }
    if (!versionKey.isEmpty() && ((decisions.is_object() && decisions.contains(versionKey.toStdString())) ||
                                  m_peerSync.stageLinkDismissedSongVersions.contains(versionKey))) {
      dropped = true;
      continue;
    }
    // Written through the reference into the stored list, so an offer gets its key and sources in
    // this form even on a pass that drops nothing, though such a pass neither signals nor saves.
    offer["identityKey"] = identityKey.toStdString();
    offer["sources"] = stageLinkOfferSources(offer);
    kept.push_back(offer);
  }
  if (!dropped) co_return false;
  m_peerSync.stageLinkSongOffers = std::move(kept);
  emit peerSyncChanged();
  // No member is touched after this wait, so self need not be checked again.
  auto saving = m_saver.saveLocalState();
  co_await saving;
  co_return true;
}
