#include "tvn_segment.h"

#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

using tvn::Json;

namespace tvn::cuts {

// Null, booleans, arrays and objects give none, so a stored null end reads back as no end.
std::optional<double> readSeconds(const Json &value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (value.is_string()) return parseDoubleText(qstr(value).replace(QLatin1Char(','), QLatin1Char('.')));
  return std::nullopt;
}

std::uint32_t stableSyncHash(const QString &text) {
  std::uint32_t hash = 2166136261u;
  for (const char byte : text.toUtf8()) {
    // char may be signed: without the cast a byte such as 0xC3 would be sign-extended and flip the
    // upper 24 bits too. The multiplication wraps modulo 2^32 by design.
    hash ^= std::uint8_t(byte);
    hash *= 16777619u;
  }
  return hash;
}

namespace {
Json secondsOrNull(const std::optional<double> &value) { return value ? Json(*value) : Json(nullptr); }
QString hashText(const Json &array) { return toBase36(stableSyncHash(jsonToString(array))); }
}  // namespace

// Depends on the cut's contents alone, so two hosts holding the same cut without a revision derive
// the same one and decideTvnCutMerge finds them unchanged. A missing start is hashed as 0, a
// missing end as null.
QString legacyCutRevision(const TvnSegment &cut) {
  return QStringLiteral("legacy-") + hashText(Json::array({cut.syncId.toStdString(), cut.name.toStdString(),
                                                           cut.start ? Json(*cut.start) : Json(0),
                                                           secondsOrNull(cut.end)}));
}

TvnSegments normalizeCutSyncData(const QString &ownerId, const TvnSegments &cuts) {
  TvnSegments out;
  out.reserve(cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    TvnSegment cut = cuts[i];
    // The id comes from the owner and the position: the third cut of owner "A" hashes "A:2". Ids
    // must therefore be filled in before the list is reordered or shortened.
    if (cut.syncId.isEmpty())
      cut.syncId = QStringLiteral("cut-") + toBase36(stableSyncHash(ownerId + QLatin1Char(':') + QString::number(i)));
    // Comes after the id is set, because the revision hashes syncId as well.
    if (cut.revision.isEmpty()) cut.revision = legacyCutRevision(cut);
    out.push_back(std::move(cut));
  }
  return out;
}

QString cutAuthor(const QString &stageLinkServerId) {
  return stageLinkServerId.isEmpty() ? QStringLiteral("local") : stageLinkServerId;
}

// Stamps a cut whose values the caller has changed already; it must still carry the revision it
// had before the edit, since that one becomes the newest ancestor.
TvnSegment markCutChanged(const TvnSegment &cut, const QString &author, std::int64_t epochMicros) {
  QStringList ancestors;
  for (const QString &a : cut.ancestorRevisions)
    if (!ancestors.contains(a)) ancestors.push_back(a);
  if (!cut.revision.isEmpty() && !ancestors.contains(cut.revision)) ancestors.push_back(cut.revision);
  TvnSegment out = cut;
  // A negative time is clamped to 0, as the conversion to unsigned would turn it into a huge
  // number.
  out.revision = author + QLatin1Char('-') + toBase36(std::uint64_t(std::max<std::int64_t>(0, epochMicros)));
  out.ancestorRevisions = ancestors;
  // The integer division drops what is below a millisecond: 1234567 us gives 1.234. The revision
  // keeps the full microseconds, so two edits within one millisecond still differ.
  out.modifiedAt = double(epochMicros / 1000) / 1000.0;
  out.modifiedBy = author;
  return out;
}

TvnSegment newSyncedCut(double start, std::optional<double> end, const QString &author, std::int64_t epochMicros,
                        std::uint32_t randomBelow46656) {
  const QString micros = toBase36(std::uint64_t(std::max<std::int64_t>(0, epochMicros)));
  TvnSegment cut;
  cut.start = start;
  cut.end = end;
  // 46656 is 36^3, so the suffix has at most three base-36 digits. It tells apart cuts created in
  // the same microsecond.
  cut.syncId = QStringLiteral("cut-") + micros + QLatin1Char('-') + toBase36(randomBelow46656 % 46656);
  cut.revision = author + QLatin1Char('-') + micros;
  cut.modifiedAt = double(epochMicros / 1000) / 1000.0;
  cut.modifiedBy = author;
  return cut;
}

// Halves go up for positive markers: 2499999 us is cut to 2499 ms and gives 2 s, 2500000 us gives
// 3 s.
std::chrono::seconds roundCutMarkerToNearestSecond(std::chrono::microseconds marker) {
  const std::int64_t wholeMs = marker.count() / 1000;
  return std::chrono::seconds(roundHalfAwayFromZero(double(wholeMs) / 1000.0));
}

// The pointer leads into `tombstones` and is valid only until that list changes or goes away. The
// search is linear, so the list may be in any order.
const TvnCutTombstone *tombstoneOf(const TvnCutTombstones &tombstones, const QString &syncId) {
  const auto it = std::find_if(tombstones.begin(), tombstones.end(),
                               [&](const TvnCutTombstone &t) { return t.syncId == syncId; });
  return it == tombstones.end() ? nullptr : &*it;
}

// A version made in the very millisecond of the delete counts as deleted:
// the delete of a cut comes after the version it was shown.
bool buriedBy(const TvnCutTombstone &tombstone, const TvnSegment &cut) {
  // A cut without a time counts as changed at 0, so a delete at any time from the epoch on holds
  // over it.
  return tombstone.syncId == cut.syncId && tombstone.deletedAt >= cut.modifiedAt.value_or(0.0);
}

bool buriedIn(const TvnCutTombstones &tombstones, const TvnSegment &cut) {
  const TvnCutTombstone *tombstone = tombstoneOf(tombstones, cut.syncId);
  return tombstone && buriedBy(*tombstone, cut);
}

namespace {
// Deletes are kept by cut id, so that hosts that learnt them in different
// orders hold the same list.
bool bySyncId(const TvnCutTombstone &a, const TvnCutTombstone &b) { return a.syncId < b.syncId; }
}  // namespace

bool recordTombstone(TvnCutTombstones &tombstones, const TvnCutTombstone &tombstone) {
  if (tombstone.syncId.isEmpty()) return false;
  // The binary search needs the list sorted by syncId; inserting at the position it finds keeps it
  // so.
  const auto at = std::lower_bound(tombstones.begin(), tombstones.end(), tombstone, bySyncId);
  if (at != tombstones.end() && at->syncId == tombstone.syncId) {
    // An equal or older delete changes nothing, so the result tells the caller whether the list is
    // different now.
    if (at->deletedAt >= tombstone.deletedAt) return false;
    at->deletedAt = tombstone.deletedAt;
    return true;
  }
  tombstones.insert(at, tombstone);
  return true;
}

void pruneTombstones(TvnCutTombstones &tombstones, double seasonEpoch, double now) {
  constexpr double kKeptSeconds = 180.0 * 24 * 3600;
  std::erase_if(tombstones, [&](const TvnCutTombstone &t) {
    // Both limits are strict: a delete exactly 180 days old, or made at the very start of the
    // season, stays.
    return t.deletedAt < now - kKeptSeconds || t.deletedAt < seasonEpoch;
  });
  if (tombstones.size() <= kMaxCutTombstones) return;
  // Being stable, the sort keeps deletes of the same time in id order, so hosts with the same list
  // cut it at the same place.
  std::stable_sort(tombstones.begin(), tombstones.end(),
                   [](const TvnCutTombstone &a, const TvnCutTombstone &b) { return a.deletedAt > b.deletedAt; });
  tombstones.resize(kMaxCutTombstones);
  // Back to id order, which the next recordTombstone searches by.
  std::sort(tombstones.begin(), tombstones.end(), bySyncId);
}

}  // namespace tvn::cuts

// Stricter than reading a cut: a time stored as text is refused here, while readSeconds would
// parse it.
std::optional<TvnCutTombstone> TvnCutTombstone::fromJson(const Json &map) {
  if (!map.is_object()) return std::nullopt;
  const auto id = map.find("syncId");
  const auto at = map.find("deletedAt");
  if (id == map.end() || !id->is_string() || at == map.end() || !at->is_number()) return std::nullopt;
  const double deletedAt = at->get<double>();
  const QString syncId = tvn::qstr(*id);
  if (syncId.isEmpty() || !std::isfinite(deletedAt)) return std::nullopt;
  return TvnCutTombstone{syncId, deletedAt};
}

Json TvnCutTombstone::toJson() const {
  Json out = Json::object();
  out["syncId"] = syncId.toStdString();
  out["deletedAt"] = deletedAt;
  return out;
}

// Equal stamps give false both ways, as do two missing ones, so receiving the same edit again
// replaces nothing.
bool tvnEditStampNewer(const std::optional<TvnEditStamp> &a, const std::optional<TvnEditStamp> &b) {
  if (!a) return false;
  if (!b) return true;
  if (a->at != b->at) return a->at > b->at;
  return a->by > b->by;
}

std::optional<TvnEditStamp> tvnReadEditStamp(const Json &map, const char *atKey, const char *byKey) {
  if (!map.is_object()) return std::nullopt;
  const auto at = map.find(atKey);
  const auto by = map.find(byKey);
  if (at == map.end() || !at->is_number() || by == map.end() || !by->is_string()) return std::nullopt;
  const double time = at->get<double>();
  const QString host = tvn::qstr(*by);
  if (!std::isfinite(time) || host.isEmpty()) return std::nullopt;
  return TvnEditStamp{time, host};
}

void tvnWriteEditStamp(Json &map, const std::optional<TvnEditStamp> &stamp, const char *atKey, const char *byKey) {
  // Without a stamp the map stays as it is, including any values already under these keys.
  if (!stamp) return;
  map[atKey] = stamp->at;
  map[byKey] = stamp->by.toStdString();
}

// Never fails: anything but an object gives an empty cut, and missing fields stay empty. Ids and
// revisions are left for normalizeCutSyncData to fill in.
TvnSegment TvnSegment::fromJson(const Json &map) {
  TvnSegment cut;
  if (!map.is_object()) return cut;
  auto text = [&map](const char *key) {
    const auto it = map.find(key);
    return it == map.end() ? QString() : tvn::jsonValueText(*it);
  };
  auto seconds = [&map](const char *key) -> std::optional<double> {
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : tvn::cuts::readSeconds(*it);
  };
  cut.name = text("name");
  cut.start = seconds("start");
  cut.end = seconds("end");
  cut.syncId = text("syncId");
  cut.revision = text("revision");
  if (const auto it = map.find("ancestorRevisions"); it != map.end() && it->is_array()) {
    for (const auto &item : *it) {
      const QString a = tvn::jsonValueText(item);
      // An empty ancestor would match a version without a revision in decideTvnCutMerge and pass
      // it off as an older one.
      if (!a.isEmpty()) cut.ancestorRevisions.push_back(a);
    }
  }
  cut.modifiedAt = seconds("modifiedAt");
  cut.modifiedBy = text("modifiedBy");
  return cut;
}

Json TvnSegment::toJson() const {
  Json out = Json::object();
  out["name"] = name.toStdString();
  // A missing start is written as 0 and so reads back as 0, while a missing end survives as null.
  out["start"] = start ? Json(*start) : Json(0);
  out["end"] = end ? Json(*end) : Json(nullptr);
  if (!syncId.isEmpty()) out["syncId"] = syncId.toStdString();
  if (!revision.isEmpty()) out["revision"] = revision.toStdString();
  if (!ancestorRevisions.isEmpty()) {
    Json list = Json::array();
    for (const QString &a : ancestorRevisions) list.push_back(a.toStdString());
    out["ancestorRevisions"] = list;
  }
  if (modifiedAt) out["modifiedAt"] = *modifiedAt;
  if (!modifiedBy.isEmpty()) out["modifiedBy"] = modifiedBy.toStdString();
  return out;
}

TvnSegment TvnSegment::copyWith(const Changes &c) const {
  TvnSegment out = *this;
  if (c.name) out.name = *c.name;
  if (c.start) out.start = c.start;
  // An unset end means "keep", so removing the end needs its own flag; the flag wins when both are
  // given.
  if (c.clearEnd)
    out.end.reset();
  else if (c.end)
    out.end = c.end;
  if (c.syncId) out.syncId = *c.syncId;
  if (c.revision) out.revision = *c.revision;
  if (c.ancestorRevisions) out.ancestorRevisions = *c.ancestorRevisions;
  if (c.modifiedAt) out.modifiedAt = c.modifiedAt;
  if (c.modifiedBy) out.modifiedBy = *c.modifiedBy;
  return out;
}

// Expects two versions of the same cut; syncId is not compared. With local r1 and incoming r2 that
// lists r1, incoming wins. When r2 and r3 both replaced r1, neither lists the other, and the
// values decide between sameValues and conflict.
TvnCutMergeDecision decideTvnCutMerge(const TvnSegment &local, const TvnSegment &incoming) {
  // Two empty revisions match as well, whatever the cuts contain, so normalize both sides first.
  if (local.revision == incoming.revision) return TvnCutMergeDecision::unchanged;
  if (incoming.ancestorRevisions.contains(local.revision)) return TvnCutMergeDecision::useIncoming;
  if (local.ancestorRevisions.contains(incoming.revision)) return TvnCutMergeDecision::keepLocal;
  if (local.name != incoming.name) return TvnCutMergeDecision::conflict;
  if (local.start == incoming.start && local.end == incoming.end) return TvnCutMergeDecision::sameValues;
  return TvnCutMergeDecision::conflict;
}

namespace {
QString freshnessText(const TvnSegment &cut) {
  auto seconds = [](const std::optional<double> &v) { return v ? tvn::Json(*v) : tvn::Json(nullptr); };
  return tvn::jsonToString(tvn::Json::array({cut.revision.toStdString(), cut.name.toStdString(), seconds(cut.start),
                                             seconds(cut.end), cut.modifiedBy.toStdString()}));
}
}  // namespace

int compareTvnCutFreshness(const TvnSegment &a, const TvnSegment &b) {
  // A missing time counts as older than any other. With both missing the difference of the
  // infinities would be NaN, so that case goes straight to the text comparison.
  if (a.modifiedAt || b.modifiedAt) {
    const double ta = a.modifiedAt.value_or(-std::numeric_limits<double>::infinity());
    const double tb = b.modifiedAt.value_or(-std::numeric_limits<double>::infinity());
    // Times within a millisecond count as equal: 100.0 and 100.0005 are decided by the text, which
    // both hosts build alike.
    if (std::fabs(ta - tb) > 0.001) return ta < tb ? -1 : 1;
  }
  // Ordinal comparison by UTF-16 code units, the same on every host.
  const int c = QString::compare(freshnessText(a), freshnessText(b), Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Gives the same revision whichever side is local: the winner does not depend on the argument
// order, and the ancestors are merged and sorted before they are hashed.
TvnSegment resolveTvnCutConflict(const TvnSegment &local, const TvnSegment &incoming) {
  const TvnSegment &winner = compareTvnCutFreshness(local, incoming) < 0 ? incoming : local;
  QStringList ancestors;
  auto add = [&ancestors](const QString &r) {
    if (!r.isEmpty() && !ancestors.contains(r)) ancestors.push_back(r);
  };
  for (const QString &r : local.ancestorRevisions) add(r);
  for (const QString &r : incoming.ancestorRevisions) add(r);
  for (const QString &r : {local.revision, incoming.revision})
    if (!r.startsWith(QLatin1String("resolved-"))) add(r);
  std::sort(ancestors.begin(), ancestors.end(),
            [](const QString &x, const QString &y) { return QString::compare(x, y, Qt::CaseSensitive) < 0; });

  tvn::Json ancestorJson = tvn::Json::array();
  for (const QString &r : ancestors) ancestorJson.push_back(r.toStdString());
  auto seconds = [](const std::optional<double> &v) { return v ? tvn::Json(*v) : tvn::Json(nullptr); };
  const tvn::Json input = tvn::Json::array({winner.syncId.toStdString(), winner.name.toStdString(),
                                            seconds(winner.start), seconds(winner.end), ancestorJson});

  TvnSegment out = winner;
  out.revision = QStringLiteral("resolved-") + tvn::toBase36(tvn::cuts::stableSyncHash(tvn::jsonToString(input)));
  out.ancestorRevisions = ancestors;
  // Within the millisecond tolerance the winner may be the slightly older version. Keeping the
  // later time stops a delete made between the two from burying the result.
  if (local.modifiedAt && incoming.modifiedAt)
    out.modifiedAt = std::max(*local.modifiedAt, *incoming.modifiedAt);
  else if (local.modifiedAt || incoming.modifiedAt)
    out.modifiedAt = local.modifiedAt ? local.modifiedAt : incoming.modifiedAt;
  return out;
}
