#pragma once
// Number readers shared by every part that takes numbers from outside. Rounding
// is half away from zero everywhere (qRound rounds -2.5 to -2, which is wrong here),
// and every double -> integer conversion is clamped first so a huge or
// non-finite value can never reach undefined behaviour.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace tvn {

// Half away from zero; NaN gives 0, values beyond the int64 range are clamped.
std::int64_t roundHalfAwayFromZero(double value);

// Rounds to `digits` decimals, half away from zero (e.g. seconds to milliseconds).
double roundToDecimals(double value, int digits);

// Clamps a finite double into [lo, hi]; NaN gives lo.
double clampFinite(double value, double lo, double hi);

// Lenient readers of a loosely typed value (JSON number, numeric text, bool).
// Non-finite results count as unparsable.
std::optional<double> readDouble(const QVariant &value);
std::optional<std::int64_t> readInt(const QVariant &value);  // numbers are rounded
std::optional<double> parseDoubleText(const QString &text);  // trimmed, finite only
std::optional<std::int64_t> parseIntText(const QString &text);  // trimmed, whole numbers only

// Whether a loosely typed value holds a number, or a whole-number type (a
// double is never a whole-number type, whatever its value).
bool isNumberVariant(const QVariant &value);
bool isIntegerVariant(const QVariant &value);

// Base-36 in lower case, as the ids and hashes of the system are written.
QString toBase36(std::uint64_t value);

}  // namespace tvn
