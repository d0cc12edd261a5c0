/*
 * Reading cleans up what was stored, by rounding, range checks, sorting and removal of repeats;
 * writing only converts, so its caller decides order and repeats.
 */
#include "eight_count_anchors.h"

#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::vector<microseconds> readEightCountAnchors(const tvn::Json &value) {
  std::vector<microseconds> anchors;
  if (!value.is_array()) return anchors;
  // Whole milliseconds beyond this cannot be held as microseconds.
  constexpr std::int64_t maxMilliseconds = std::numeric_limits<std::int64_t>::max() / 1000;
  for (const tvn::Json &element : value) {
    if (!element.is_number()) continue;
    const double seconds = element.get<double>();
    if (!std::isfinite(seconds)) continue;
    const std::int64_t ms = tvn::roundHalfAwayFromZero(seconds * 1000.0);
    if (ms < 0 || ms > maxMilliseconds) continue;
    anchors.push_back(milliseconds(ms));
  }
  // unique drops adjacent repeats only, so the sort must come first. 1.0001 and 1.0004 both round
  // to 1000 ms and leave one anchor.
  std::sort(anchors.begin(), anchors.end());
  anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
  return anchors;
}

tvn::Json writeEightCountAnchors(const std::vector<microseconds> &anchors) {
  tvn::Json out = tvn::Json::array();
  for (const microseconds anchor : anchors) {
    // The cast cuts off microseconds below a whole millisecond: 1999 us is written as 0.001.
    const auto ms = std::chrono::duration_cast<milliseconds>(anchor).count();
    out.push_back(static_cast<double>(ms) / 1000.0);
  }
  return out;
}
