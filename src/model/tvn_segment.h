#pragma once
// A cut: a named stretch of a main program's song. Cuts are edited on several
// hosts at once, so each carries a shared identity (syncId), its revision, the
// revisions it replaced, and who changed it when. The merge rules below are
// pure so that every host reaches the same answer for the same pair.

#include "tvn_json.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct TvnSegment {
  QString name;
  std::optional<double> start;
  std::optional<double> end;  // none: to the end of the song
  QString syncId;
  QString revision;
  QStringList ancestorRevisions;
  std::optional<double> modifiedAt;  // seconds since the epoch, ms resolution
  QString modifiedBy;

  static TvnSegment fromJson(const tvn::Json &map);
  tvn::Json toJson() const;

  // Fields left unset keep their value; a start cannot be cleared.
  struct Changes {
    std::optional<QString> name;
    std::optional<double> start;
    std::optional<double> end;
    bool clearEnd = false;
    std::optional<QString> syncId;
    std::optional<QString> revision;
    std::optional<QStringList> ancestorRevisions;
    std::optional<double> modifiedAt;
    std::optional<QString> modifiedBy;
  };
  TvnSegment copyWith(const Changes &changes) const;

  bool operator==(const TvnSegment &) const = default;
};

using TvnSegments = std::vector<TvnSegment>;

// A cut deleted on some host. The delete holds wherever no version of the cut
// is newer than it, so a peer that still has the cut cannot bring it back.
struct TvnCutTombstone {
  QString syncId;
  double deletedAt = 0;  // seconds since the epoch, ms resolution

  // None for an entry without id or without a finite time.
  static std::optional<TvnCutTombstone> fromJson(const tvn::Json &map);
  tvn::Json toJson() const;
  bool operator==(const TvnCutTombstone &) const = default;
};
using TvnCutTombstones = std::vector<TvnCutTombstone>;

// When an edit that replaces a whole value (an order of cuts or teams, a
// team's volumes) was made and by which host. Of two such edits the later one
// holds everywhere; at the same time the larger host id.
struct TvnEditStamp {
  double at = 0;
  QString by;

  bool operator==(const TvnEditStamp &) const = default;
};
// Whether `a` replaces `b`; an edit without a stamp never replaces one with.
bool tvnEditStampNewer(const std::optional<TvnEditStamp> &a, const std::optional<TvnEditStamp> &b);
// From `atKey` and `byKey` of `map`: none unless the time is a finite number
// and the host a non-empty text.
std::optional<TvnEditStamp> tvnReadEditStamp(const tvn::Json &map, const char *atKey, const char *byKey);
void tvnWriteEditStamp(tvn::Json &map, const std::optional<TvnEditStamp> &stamp, const char *atKey, const char *byKey);

enum class TvnCutMergeDecision { unchanged, useIncoming, keepLocal, sameValues, conflict };

namespace tvn::cuts {

// A JSON number, or a text with "," read as "." (so "12,5" is 12.5); non-finite is none.
std::optional<double> readSeconds(const Json &value);

// 32-bit FNV-1a over the UTF-8 bytes.
std::uint32_t stableSyncHash(const QString &text);

// Fills in ids and revisions of cuts stored without them; the same list gives the
// same ids on every host.
TvnSegments normalizeCutSyncData(const QString &ownerId, const TvnSegments &cuts);
QString legacyCutRevision(const TvnSegment &cut);

// The author is the host's peer-sync server id, or "local" while it has none.
QString cutAuthor(const QString &stageLinkServerId);
TvnSegment markCutChanged(const TvnSegment &cut, const QString &author, std::int64_t epochMicros);
TvnSegment newSyncedCut(double start, std::optional<double> end, const QString &author, std::int64_t epochMicros,
                        std::uint32_t randomBelow46656);

std::chrono::seconds roundCutMarkerToNearestSecond(std::chrono::microseconds marker);

// The delete of `syncId` in `tombstones`, or null.
const TvnCutTombstone *tombstoneOf(const TvnCutTombstones &tombstones, const QString &syncId);
// The delete holds over this version of the cut: the cut was not changed after it.
bool buriedBy(const TvnCutTombstone &tombstone, const TvnSegment &cut);
bool buriedIn(const TvnCutTombstones &tombstones, const TvnSegment &cut);
// Records the delete (a later time replaces an earlier one of the same cut);
// false when the list already held it.
bool recordTombstone(TvnCutTombstones &tombstones, const TvnCutTombstone &tombstone);
// Deletes older than 180 days or from before the current season are forgotten;
// of the rest the newest kMaxCutTombstones stay.
constexpr std::size_t kMaxCutTombstones = 1000;
void pruneTombstones(TvnCutTombstones &tombstones, double seasonEpoch, double now);

}  // namespace tvn::cuts

TvnCutMergeDecision decideTvnCutMerge(const TvnSegment &local, const TvnSegment &incoming);
int compareTvnCutFreshness(const TvnSegment &a, const TvnSegment &b);
TvnSegment resolveTvnCutConflict(const TvnSegment &local, const TvnSegment &incoming);
