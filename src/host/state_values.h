#pragma once
// Lenient readers of the values that state documents, pushes and commands
// carry, shared by every room that reads one.

#include "tvn_json.h"

#include <QString>
#include <cstdint>

namespace tvn::state {

bool readBool(const Json &value, bool fallback);
int readCount(const Json &value, int fallback);
int readVolume(const Json &value, int fallback);
std::int64_t readCommandInt(const Json &value, std::int64_t fallback);
QString normalizeCmRepeat(const Json &value);
int normalizeExtraTrackPlayedThresholdPercent(std::int64_t value);
// The member `key` of an object, or null.
const Json &valueOf(const Json &doc, const char *key);

}  // namespace tvn::state
