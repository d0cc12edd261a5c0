/*
 * Moves single settings between a preference store and their typed values. Corrections happen on
 * reading: load clamps whole numbers and trims text, while save writes the value exactly as given.
 * A missing preference gives the row's fallback, or an empty string for text.
 */
#include "tvn_setting.h"

#include "tvn_numbers.h"
#include "tvn_preferences.h"

#include <algorithm>

// Rounding comes after limiting, so min and max must themselves be multiples of step, or the
// result could leave the range. With 5 to 50 in steps of 5, 13 gives 2.6, rounds to 3 and becomes
// 15.
int TvnIntSetting::clamp(std::int64_t value) const {
  const std::int64_t held = std::clamp<std::int64_t>(value, min, max);
  if (step <= 1) return int(held);
  return int(tvn::roundHalfAwayFromZero(double(held) / step) * step);
}

int TvnIntSetting::load(const TvnPreferenceStore &store) const {
  return clamp(store.getInt(QString::fromLatin1(preferenceKey)).value_or(fallback));
}

void TvnIntSetting::save(TvnPreferenceStore &store, int value) const {
  store.setInt(QString::fromLatin1(preferenceKey), value);
}

QVariantMap TvnIntSetting::limits() const {
  return {{QStringLiteral("fallback"), fallback},
          {QStringLiteral("min"), min},
          {QStringLiteral("max"), max},
          {QStringLiteral("step"), step}};
}

bool TvnBoolSetting::load(const TvnPreferenceStore &store) const {
  const QString key = QString::fromLatin1(preferenceKey);
  if (!onText) return store.getBool(key).value_or(fallback);
  const std::optional<QString> text = store.getString(key);
  // The fallback covers only a missing preference; stored text that differs from onText is off
  // even where the fallback is true.
  if (!text) return fallback;
  return text->trimmed() == QLatin1String(onText);
}

void TvnBoolSetting::save(TvnPreferenceStore &store, bool value) const {
  const QString key = QString::fromLatin1(preferenceKey);
  if (!onText)
    store.setBool(key, value);
  else
    store.setString(key, QString::fromLatin1(value ? onText : offText));
}

QString TvnTextSetting::load(const TvnPreferenceStore &store) const {
  return store.getString(QString::fromLatin1(preferenceKey)).value_or(QString()).trimmed();
}

void TvnTextSetting::save(TvnPreferenceStore &store, const QString &value) const {
  store.setString(QString::fromLatin1(preferenceKey), value);
}

void TvnTextSetting::remove(TvnPreferenceStore &store) const { store.remove(QString::fromLatin1(preferenceKey)); }
