#pragma once
// The "1"s a coach marked on a main program, as a team record stores them: an
// array of seconds. Rounding is half away from zero.

#include "tvn_json.h"

#include <chrono>
#include <vector>

// Reads the JSON form (an array of seconds) leniently: anything but an array
// gives no anchors, only numeric elements count, each is rounded to whole
// milliseconds, negatives and repeats are dropped. The result is ascending.
std::vector<std::chrono::microseconds> readEightCountAnchors(const tvn::Json &value);

// Seconds with millisecond resolution (12 s is written as 12.0), in the order given.
tvn::Json writeEightCountAnchors(const std::vector<std::chrono::microseconds> &anchors);
