/*
 * Turns loosely typed JSON members into bools, counts, numbers and text without throwing a caller
 * back on type checks. A lookup through valueOf yields a null for a missing member, and the
 * readers take that null as input, so the two chain with no test between them. The state readers
 * and the command readers differ on unreadable text: readBool gives the caller's fallback where
 * readCommandBool gives false.
 */
#include "state_values.h"

#include "tvn_numbers.h"
#include "tvn_team.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvn::state {

// The reference points into `doc` or at one shared null that lives as long as the program, so
// `doc` must outlive its use.
const Json &valueOf(const Json &doc, const char *key) {
  static const Json null;
  if (!doc.is_object()) return null;
  const auto it = doc.find(key);
  return it == doc.end() ? null : *it;
}

QString textOf(const Json &doc, const char *key) { return tvn::jsonValueText(valueOf(doc, key)); }

bool readBool(const Json &value, bool fallback) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const QString t = tvn::qstr(value).trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no")) return false;
  }
  return fallback;
}

// The range is applied in 64 bits before the cast, and to the fallback too: 2.5 gives 3, -3 gives
// 0, and a number too large for int gives the largest int.
int readCount(const Json &value, int fallback) {
  std::optional<std::int64_t> v;
  if (value.is_number()) {
    const double d = value.get<double>();
    if (std::isfinite(d)) v = tvn::roundHalfAwayFromZero(d);
  } else if (value.is_string()) {
    v = tvn::parseIntText(tvn::qstr(value));
  }
  const std::int64_t result = v.value_or(fallback);
  return int(std::clamp<std::int64_t>(result, 0, std::numeric_limits<int>::max()));
}

int readVolume(const Json &value, int fallback) { return tvn::team::readVolumeValue(value, fallback); }

std::int64_t readCommandInt(const Json &value, std::int64_t fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? tvn::roundHalfAwayFromZero(d) : fallback;
  }
  return tvn::parseIntText(tvn::jsonValueText(value)).value_or(fallback);
}

double readCommandDouble(const Json &value, double fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? d : fallback;
  }
  return tvn::parseDoubleText(tvn::jsonValueText(value)).value_or(fallback);
}

bool readCommandBool(const Json &value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_null()) return false;
  const QString t = tvn::jsonValueText(value).trimmed().toLower();
  return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
}

// Absent means endless, while unreadable text means once; numbers are held to 1..5, so 0 gives "1"
// and 9 gives "5".
QString normalizeCmRepeat(const Json &value) {
  if (value.is_null()) return QStringLiteral("Infinity");
  const QString text = tvn::jsonValueText(value).trimmed();
  if (text == QStringLiteral("∞") || text.toLower() == QLatin1String("infinity")) return QStringLiteral("Infinity");
  const std::int64_t n = tvn::parseIntText(text).value_or(1);
  return QString::number(std::clamp<std::int64_t>(n, 1, 5));
}

}  // namespace tvn::state
