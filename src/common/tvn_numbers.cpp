/*
 * Turns loosely typed values and text into finite numbers or nothing, rounds and clamps doubles,
 * and writes base 36. readDouble and readInt choose a path by the type stored in the variant: text
 * goes to the matching parser, and readInt sends floating values through roundHalfAwayFromZero. A
 * type without a case gives nullopt. The functions share no state.
 */
#include "tvn_numbers.h"

#include <cmath>
#include <limits>

namespace tvn {

std::int64_t roundHalfAwayFromZero(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it is out of range.
  constexpr double limit = 9223372036854775808.0;
  // The largest int64, 2^63 - 1, has no exact double, so the test is against 2^63 with >=; casting
  // 2^63 itself would be undefined.
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double r = std::round(value);
  if (r >= limit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(r);
}

double roundToDecimals(double value, int digits) {
  if (!std::isfinite(value)) return value;
  const double factor = std::pow(10.0, digits);
  const double scaled = value * factor;
  // Near 9e15 neighbouring doubles are about 1 apart, so no useful fraction is left to round; this
  // also catches a product that overflowed. Otherwise 1.23456 with 3 digits becomes 1234.56, then
  // 1235, then 1.235.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) return value;
  return std::round(scaled) / factor;
}

double clampFinite(double value, double lo, double hi) {
  // NaN compares false with both bounds and would pass through the next line unchanged.
  if (std::isnan(value)) return lo;
  return value < lo ? lo : (value > hi ? hi : value);
}

std::optional<double> parseDoubleText(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double d = trimmed.toDouble(&ok);
  // Qt accepts "inf" and "nan" as valid doubles, so ok alone is not enough.
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::int64_t> parseIntText(const QString &text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  const qlonglong v = trimmed.toLongLong(&ok);
  // Empty text fails here too. "4.2" gives nothing, although readInt turns a double 4.2 into 4.
  if (!ok) return std::nullopt;
  return v;
}

std::optional<double> readDouble(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return d;
    }
    case QMetaType::QString:
      return parseDoubleText(value.toString());
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> readInt(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      // Saturates, because a plain cast of 18446744073709551615 would give -1.
      return u > qulonglong(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                       : std::int64_t(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return roundHalfAwayFromZero(d);
    }
    case QMetaType::QString:
      return parseIntText(value.toString());
    default:
      return std::nullopt;
  }
}

bool isIntegerVariant(const QVariant &value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool isNumberVariant(const QVariant &value) {
  return isIntegerVariant(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QString toBase36(std::uint64_t value) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (value == 0) return QStringLiteral("0");
  QString out;
  while (value > 0) {
    // Digits come out lowest first, so each goes in front: 71 gives 'z' (35), then '1', making
    // "1z".
    out.prepend(QChar(digits[value % 36]));
    value /= 36;
  }
  return out;
}

}  // namespace tvn
