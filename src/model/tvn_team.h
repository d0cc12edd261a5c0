#pragma once
// The team: the unit coaches manage and that travels between devices (state
// documents, peer events, packages, archives). Records are immutable and shared
// through TvnTeamPtr, so "nothing changed" is visible as the same pointer.

#include "tvn_json.h"
#include "tvn_segment.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using TvnAnchors = std::vector<std::chrono::microseconds>;

struct TvnExtraTrack {
  QString id;
  QString name;
  QString track;

  static TvnExtraTrack fromJson(const tvn::Json &map);
  tvn::Json toJson() const;
  bool operator==(const TvnExtraTrack &) const = default;
};

struct TvnMainProgram {
  QString id;
  QString name;
  QString track;
  TvnSegments segments;
  TvnAnchors eightCountAnchors;
  // The order of the cuts in force, and the cuts deleted from the program;
  // both travel beside the cuts so that every host keeps the same.
  std::optional<TvnEditStamp> cutsOrdered;
  TvnCutTombstones deletedCuts;
  // When the eight-count anchors last changed and on which host: the later
  // set holds everywhere, whatever else changed on the team meanwhile.
  std::optional<TvnEditStamp> eightCountsChanged;

  static TvnMainProgram fromJson(const tvn::Json &map, const QString &teamId);
  tvn::Json toJson() const;

  struct Changes {
    std::optional<QString> track;
    bool clearTrack = false;
    std::optional<TvnSegments> segments;
    std::optional<TvnAnchors> eightCountAnchors;
    std::optional<TvnEditStamp> eightCountsChanged;
  };
  // Anchors belong to a track: a new track without new anchors drops them.
  TvnMainProgram copyWith(const Changes &changes) const;
  bool operator==(const TvnMainProgram &) const = default;
};

class TvnTeam;
using TvnTeamPtr = std::shared_ptr<const TvnTeam>;

// What a team record writes of itself for the library texts.
struct TvnTeamTexts {
  QByteArray json;  // toJson() as compact text
  // The record's part of the library fingerprint (its JSON text without
  // `teamModified`) as the inside of a JSON string: escaped, without quotes.
  QByteArray fingerprintPiece;
};

class TvnTeam : public std::enable_shared_from_this<TvnTeam> {
 public:
  QString id;
  QString name = QStringLiteral("Unbenannt");
  QString category;
  QString club;
  QString musicSetup = QStringLiteral("compact");
  QString track;
  std::vector<TvnExtraTrack> extraTracks;
  TvnSegments segments;
  QString cmTrack;
  bool pauseResetMode = false;
  int volMain = 100;
  int volCm = 100;
  // When the volumes last changed and on which host: two hosts that change
  // them at once keep the later pair, whatever else changed on the team.
  std::optional<TvnEditStamp> volumesChanged;
  // The same for the team's details (name, category, club, music setup),
  // which the coach edits together.
  std::optional<TvnEditStamp> detailsChanged;
  std::optional<double> teamModified;
  double seasonEpoch = 0;
  QString seasonLabel;
  std::vector<TvnMainProgram> mainPrograms;  // at most two
  QString activeProgramId;
  TvnAnchors eightCountAnchors;

  static TvnTeamPtr fromJson(const tvn::Json &map);
  tvn::Json toJson() const;

  QString legacyMainProgramId() const { return id + QStringLiteral(":main"); }
  QString resolvedActiveProgramId() const;
  std::vector<TvnMainProgram> resolvedMainPrograms() const;
  TvnMainProgram activeMainProgram() const;

  struct Changes {
    std::optional<QString> name;
    std::optional<QString> category;
    std::optional<QString> club;
    std::optional<QString> musicSetup;
    std::optional<QString> track;
    bool clearTrack = false;
    std::optional<std::vector<TvnExtraTrack>> extraTracks;
    std::optional<TvnSegments> segments;
    std::optional<QString> cmTrack;
    bool clearCmTrack = false;
    std::optional<bool> pauseResetMode;
    std::optional<int> volMain;
    std::optional<int> volCm;
    std::optional<TvnEditStamp> volumesChanged;
    std::optional<double> teamModified;
    std::optional<double> seasonEpoch;
    std::optional<QString> seasonLabel;
    std::optional<TvnEditStamp> detailsChanged;
  };
  TvnTeamPtr copyWith(const Changes &changes) const;
  // Both return this very record when they change nothing.
  TvnTeamPtr withMainPrograms(const std::vector<TvnMainProgram> &programs) const;
  TvnTeamPtr withActiveProgram(const QString &programId) const;
  // The record with `edit` applied to the program `programId` (the active
  // one when empty); this very record when there is no such program or
  // `edit` answers that it changed nothing.
  TvnTeamPtr withProgram(const QString &programId, const std::function<bool(TvnMainProgram &)> &edit) const;
  // The program with the delete recorded and every version of the cut it
  // holds over removed; deletes from before the season or older than their
  // keeping time are forgotten on the way (`now` in seconds).
  TvnTeamPtr withCutDeleted(const QString &programId, const TvnCutTombstone &tombstone, double now) const;

  TvnTeamPtr self() const { return shared_from_this(); }
  bool sameValues(const TvnTeam &other) const;

  // The record's texts, made on the first call (from any thread) and kept
  // with it. A record is complete once it is shared, so they never go stale;
  // a copy, which may still change, starts without them.
  const TvnTeamTexts &texts() const;

 private:
  class TextCache {
   public:
    TextCache() = default;
    TextCache(const TextCache &) {}
    TextCache &operator=(const TextCache &) {
      std::lock_guard lock(mutex);
      texts.reset();
      return *this;
    }
    std::mutex mutex;
    std::unique_ptr<const TvnTeamTexts> texts;
  };
  mutable TextCache m_texts;
};

namespace tvn::team {
// Shared value readers of teams and of the documents that carry them.
std::optional<double> readMarkerValue(const Json &value);
std::optional<double> readTeamModifiedMarker(const Json &map);
int readVolumeValue(const Json &value, int fallback);
QString normalizeTeamMusicSetup(const Json &value);
// Seconds since the epoch with millisecond resolution.
double markerFromEpochMicros(std::int64_t epochMicros);
}  // namespace tvn::team
