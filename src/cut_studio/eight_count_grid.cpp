#include "eight_count_grid.h"

#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using std::chrono::microseconds;

namespace {

// Differences and products of two microsecond counts can leave the int64 range
// for absurd inputs (a lookup near the end of the range against a lead-in that
// starts before 0, a visible range of +-max). 128-bit intermediates keep every
// step exact; only positions inside the song and eight numbers that fit an int
// ever leave this file.
using Wide = __int128;

constexpr Wide kMaxEightNumber = std::numeric_limits<int>::max();

// Rounded quotient, halves away from zero.
Wide roundedRatio(Wide numerator, Wide denominator) {
  return tvn::roundHalfAwayFromZero(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// Count 1..8 of a point `offset` into an eight of `length`.
int countWithin(Wide offset, Wide length) {
  const Wide count = 8 * offset / length + 1;
  return static_cast<int>(std::clamp<Wide>(count, 1, 8));
}

// The layout shared by the builder and the lookup: the usable anchors and the
// lead-in eights in front of the first one.
struct GridLayout {
  std::vector<microseconds> anchors;  // within the song, ascending, no repeats
  std::optional<Wide> floor;          // the audio start inside the song
  Wide eight = 0;                     // estimated length of one eight; 0 without an estimate
  Wide leadInCount = 0;
  Wide leadInStart = 0;
  Wide leadInLength = 0;
};

GridLayout layOutGrid(const std::vector<microseconds> &anchors, std::optional<microseconds> audioStart,
                      microseconds songDuration) {
  GridLayout grid;
  for (const microseconds anchor : anchors) {
    if (anchor.count() >= 0 && anchor <= songDuration) grid.anchors.push_back(anchor);
  }
  std::sort(grid.anchors.begin(), grid.anchors.end());
  grid.anchors.erase(std::unique(grid.anchors.begin(), grid.anchors.end()), grid.anchors.end());
  if (grid.anchors.empty()) return grid;

  if (audioStart) grid.floor = std::clamp<Wide>(audioStart->count(), 0, songDuration.count());

  const auto estimate = tvnEstimatedEightCountDuration(grid.anchors);
  if (!estimate) return grid;
  grid.eight = estimate->count();

  const Wide first = grid.anchors.front().count();
  if (grid.floor && *grid.floor <= first) {
    // Lead-in eights fill the gap from the start of the music exactly, so their
    // length bends to the gap; a gap under half an eight has no lead-in.
    const Wide gap = first - *grid.floor;
    const Wide count = roundedRatio(gap, grid.eight);
    if (count >= 1) {
      grid.leadInCount = count;
      grid.leadInStart = *grid.floor;
      grid.leadInLength = roundedRatio(gap, count);
    }
  } else {
    // Without a known start of the music the grid reaches back to 0 (or just
    // before it) in eights of the estimated length.
    grid.leadInCount = first / grid.eight + (first % grid.eight != 0 ? 1 : 0);
    grid.leadInLength = grid.eight;
    grid.leadInStart = first - grid.leadInCount * grid.eight;
  }
  return grid;
}

}  // namespace

std::optional<microseconds> tvnEstimatedEightCountDuration(const std::vector<microseconds> &anchors) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(anchors.size());
  if (n < 2) return std::nullopt;
  // Only the latest intervals: a routine's tempo can drift, and the eights to
  // estimate are those after the last anchor.
  std::vector<Wide> intervals;
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(1, n - 3); i < n; ++i)
    intervals.push_back(Wide(anchors[i].count()) - anchors[i - 1].count());
  std::sort(intervals.begin(), intervals.end());
  const Wide estimate = intervals.size() % 2 == 1
                            ? intervals[intervals.size() / 2]
                            : Wide(tvn::roundHalfAwayFromZero((static_cast<double>(intervals[0]) +
                                                               static_cast<double>(intervals[1])) / 2.0));
  if (estimate <= 0) return std::nullopt;
  return microseconds(static_cast<std::int64_t>(std::min<Wide>(estimate, std::numeric_limits<std::int64_t>::max())));
}

std::vector<TvnEightCountMarker> tvnBuildEightCountMarkers(const std::vector<microseconds> &anchors,
                                                           std::optional<microseconds> audioStart,
                                                           microseconds songDuration, microseconds visibleEnd,
                                                           microseconds visibleStart) {
  std::vector<TvnEightCountMarker> marks;
  if (anchors.empty() || visibleEnd <= visibleStart) return marks;
  const GridLayout grid = layOutGrid(anchors, audioStart, songDuration);
  if (grid.anchors.empty()) return marks;

  if (grid.eight == 0) {
    // One anchor shows where the counting starts but gives no length.
    const microseconds only = grid.anchors.front();
    if (only >= visibleStart && only <= visibleEnd) marks.push_back({only, 1, 1, false});
    return marks;
  }

  // Every kept mark lies within [low, high]: inside the song, not before the
  // music and inside the visible range.
  Wide low = std::max<Wide>(0, visibleStart.count());
  if (grid.floor) low = std::max(low, *grid.floor);
  const Wide high = std::min(visibleEnd, songDuration).count();
  if (low > high) return marks;

  // False once the eight numbers no longer fit: the walk ends there.
  auto addEight = [&](Wide start, Wide length, Wide number, bool extrapolated) {
    if (number > kMaxEightNumber) return false;
    for (int k = 1; k <= 8; ++k) {
      const Wide position = start + roundedRatio(length * (k - 1), 8);
      if (position < low || position > high) continue;
      marks.push_back({microseconds(static_cast<std::int64_t>(position)), static_cast<int>(number), k, extrapolated});
    }
    return true;
  };

  // No mark lies past the end of its eight, so the walks start one eight before
  // the first that reaches `low` instead of at the beginning: a long song
  // zoomed in stays cheap to draw.
  if (grid.leadInCount >= 1) {
    for (Wide i = std::max<Wide>(0, (low - grid.leadInStart) / grid.leadInLength - 1); i < grid.leadInCount; ++i) {
      const Wide start = grid.leadInStart + i * grid.leadInLength;
      if (start > high) break;
      if (!addEight(start, grid.leadInLength, i + 1, true)) break;
    }
  }

  const std::size_t count = grid.anchors.size();
  bool walking = true;
  for (std::size_t j = 0; walking && j + 1 < count; ++j) {
    const Wide start = grid.anchors[j].count();
    const Wide next = grid.anchors[j + 1].count();
    if (start > high) {
      walking = false;
    } else if (next >= low) {
      walking = addEight(start, next - start, grid.leadInCount + Wide(j) + 1, false);
    }
  }
  // From the last anchor on the eights follow each other at the estimated length.
  const Wide last = grid.anchors.back().count();
  for (Wide t = low > last ? std::max<Wide>(0, (low - last) / grid.eight - 1) : 0; walking; ++t) {
    const Wide start = last + t * grid.eight;
    if (start > high) break;
    walking = addEight(start, grid.eight, grid.leadInCount + Wide(count) + t, true);
  }

  // A rounded lead-in can overlap the first anchor's eight by a microsecond.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const TvnEightCountMarker &a, const TvnEightCountMarker &b) { return a.position < b.position; });
  return marks;
}

std::optional<TvnEightCountPosition> tvnEightCountAtPosition(const std::vector<microseconds> &anchors,
                                                             std::optional<microseconds> audioStart,
                                                             microseconds position, microseconds songDuration) {
  if (position.count() < 0 || songDuration.count() <= 0) return std::nullopt;
  const GridLayout grid = layOutGrid(anchors, audioStart, songDuration);
  if (grid.eight == 0) return std::nullopt;  // also covers "no usable anchor"
  const Wide at = position.count();
  if (grid.floor && at < *grid.floor) return std::nullopt;

  Wide number = 0;
  int count = 0;
  const Wide first = grid.anchors.front().count();
  if (at < first) {
    if (grid.leadInCount < 1 || at < grid.leadInStart || grid.leadInLength < 1) return std::nullopt;
    const Wide offset = at - grid.leadInStart;
    const Wide eight = offset / grid.leadInLength;
    if (eight >= grid.leadInCount) return std::nullopt;
    number = eight + 1;
    count = countWithin(offset - eight * grid.leadInLength, grid.leadInLength);
  } else {
    const auto after = std::upper_bound(grid.anchors.begin(), grid.anchors.end(), position);
    const std::size_t j = static_cast<std::size_t>(after - grid.anchors.begin()) - 1;
    const Wide anchor = grid.anchors[j].count();
    if (after != grid.anchors.end()) {
      const Wide length = Wide(after->count()) - anchor;
      if (length < 1) return std::nullopt;
      number = grid.leadInCount + Wide(j) + 1;
      count = countWithin(at - anchor, length);
    } else {
      const Wide eight = (at - anchor) / grid.eight;
      number = grid.leadInCount + Wide(grid.anchors.size()) + eight;
      count = countWithin(at - anchor - eight * grid.eight, grid.eight);
    }
  }
  if (number > kMaxEightNumber) return std::nullopt;
  return TvnEightCountPosition{static_cast<int>(number), count};
}
