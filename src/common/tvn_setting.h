#pragma once
// A setting declared once: its name as the screens read it, the preference it
// is kept in, its key in the state document, its value until one is chosen
// and the values it may take. Loading, a setter's clamping, the document
// sections and the limits the screens show all read the same declaration, so
// a setting is added where its room declares it and nowhere else.

#include <QString>
#include <QVariantMap>
#include <cstdint>

class TvnPreferenceStore;

struct TvnIntSetting {
  const char *name;
  const char *preferenceKey;
  const char *documentKey;  // nullptr: not in the state document
  int fallback;
  int min;
  int max;
  int step = 1;  // values are held on multiples of it

  // Into [min, max], then to the nearest step (halves away from zero).
  int clamp(std::int64_t value) const;
  // The stored value held to the limits; the fallback when none is stored.
  int load(const TvnPreferenceStore &store) const;
  void save(TvnPreferenceStore &store, int value) const;
  // {fallback, min, max, step} for a stepper on screen.
  QVariantMap limits() const;
};

// A switch. Kept as a bool, or, when `onText` is set, as the text `onText`
// or `offText` (any other text reads as off).
struct TvnBoolSetting {
  const char *name;
  const char *preferenceKey;
  bool fallback;
  const char *onText = nullptr;
  const char *offText = nullptr;

  bool load(const TvnPreferenceStore &store) const;
  void save(TvnPreferenceStore &store, bool value) const;
};

// A text, kept trimmed; "" when none is stored.
struct TvnTextSetting {
  const char *name;
  const char *preferenceKey;
  const char *documentKey = nullptr;  // nullptr: not in the state document

  QString load(const TvnPreferenceStore &store) const;
  void save(TvnPreferenceStore &store, const QString &value) const;
  // Back to none: the preference is removed, not kept empty.
  void remove(TvnPreferenceStore &store) const;
};
