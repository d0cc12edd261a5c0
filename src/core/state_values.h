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
// Command arguments: a number (rounded half away from zero), else its text
// read as an integer with sign and white space; anything else, absent or not
// finite gives the fallback.
std::int64_t readCommandInt(const Json &value, std::int64_t fallback);
// A number, else its text read as a number; absent, unreadable or not finite
// ("NaN", "Infinity") gives the fallback.
double readCommandDouble(const Json &value, double fallback);
// True for true, a number other than 0, or the text "true", "1" or "yes"
// (trimmed, any case); false for everything else, absence included.
bool readCommandBool(const Json &value);
QString normalizeCmRepeat(const Json &value);
// The member `key` of an object, or null.
const Json &valueOf(const Json &doc, const char *key);
// That member as text; empty when absent or null.
QString textOf(const Json &doc, const char *key);

}  // namespace tvn::state
