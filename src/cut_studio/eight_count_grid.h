#pragma once
// The eight-count grid of a main program. A coach marks the "1" of an eight
// while the music plays; those anchors give the grid of counts 1..8 across the
// song that the timeline draws and the main-deck badge reads. Before the first
// anchor the grid reaches back to the start of the music, after the last one it
// runs on with the estimated length of one eight.
//
// Everything here is pure. Durations are whole microseconds; rounding is half
// away from zero.

#include "eight_count_anchors.h"

#include <chrono>
#include <optional>
#include <vector>

struct TvnEightCountMarker {
  std::chrono::microseconds position{0};
  int blockNumber = 0;  // 1 = first eight of the grid
  int count = 0;        // 1..8 within the eight
  // True for lead-in eights and for eights from the last anchor on, whose
  // length is estimated; false between two anchors.
  bool extrapolated = false;

  friend bool operator==(const TvnEightCountMarker &, const TvnEightCountMarker &) = default;
};

struct TvnEightCountPosition {
  int blockNumber = 0;
  int count = 0;

  friend bool operator==(const TvnEightCountPosition &, const TvnEightCountPosition &) = default;
};

// The length of one eight from the last up to three intervals between
// neighbouring anchors (median; the rounded mean when there are two). None
// with fewer than two anchors or when the estimate is not positive. The list is
// taken in the order given; callers pass it sorted.
std::optional<std::chrono::microseconds> tvnEstimatedEightCountDuration(
    const std::vector<std::chrono::microseconds> &anchors);

// The marks of the grid within [visibleStart, visibleEnd] and inside the song,
// sorted by position. `audioStart` (the first audible point, none while it is
// unknown) is the floor of the grid: no mark lies before it. `visibleStart` may
// be negative.
std::vector<TvnEightCountMarker> tvnBuildEightCountMarkers(
    const std::vector<std::chrono::microseconds> &anchors,
    std::optional<std::chrono::microseconds> audioStart,
    std::chrono::microseconds songDuration,
    std::chrono::microseconds visibleEnd,
    std::chrono::microseconds visibleStart);

// The eight and count that `position` falls in, or none where the grid has no
// answer (before the music or the lead-in, fewer than two usable anchors).
std::optional<TvnEightCountPosition> tvnEightCountAtPosition(
    const std::vector<std::chrono::microseconds> &anchors,
    std::optional<std::chrono::microseconds> audioStart,
    std::chrono::microseconds position,
    std::chrono::microseconds songDuration);
