#pragma once
// The shapes of a setting's row: its name as the screens read it, the
// preference it is kept in, its key in the state document, its value until
// one is chosen, the values it may take, the room that keeps it and whether
// remotes mirror it. The rows themselves are all in tvn_settings_table.h.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

class TvnPreferenceStore;

// The room that holds a setting and answers its edits.
enum class TvnSettingOwner { playback, boot, server };

// Where the state document carries a setting: not at all, in the part the
// host saves (and peers and remotes read), or in the live part only.
enum class TvnSettingDocument { none, saved, live };

struct TvnIntSetting {
  const char *name;
  const char *preferenceKey;
  const char *documentKey = nullptr;  // nullptr: not in the state document
  int fallback = 0;
  int min = 0;
  int max = 0;
  int step = 1;  // values are held on multiples of it
  TvnSettingOwner owner = TvnSettingOwner::playback;
  TvnSettingDocument document = TvnSettingDocument::none;
  bool syncedToRemotes = false;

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
  const char *documentKey = nullptr;
  bool fallback = false;
  const char *onText = nullptr;
  const char *offText = nullptr;
  TvnSettingOwner owner = TvnSettingOwner::playback;
  TvnSettingDocument document = TvnSettingDocument::none;
  bool syncedToRemotes = false;

  bool load(const TvnPreferenceStore &store) const;
  void save(TvnPreferenceStore &store, bool value) const;
  QVariantMap limits() const { return {{QStringLiteral("fallback"), fallback}}; }
};

// A text, kept trimmed; "" when none is stored.
struct TvnTextSetting {
  const char *name;
  const char *preferenceKey;
  const char *documentKey = nullptr;  // nullptr: not in the state document
  TvnSettingOwner owner = TvnSettingOwner::playback;
  TvnSettingDocument document = TvnSettingDocument::none;
  bool syncedToRemotes = false;

  QString load(const TvnPreferenceStore &store) const;
  void save(TvnPreferenceStore &store, const QString &value) const;
  // Back to none: the preference is removed, not kept empty.
  void remove(TvnPreferenceStore &store) const;
  QVariantMap limits() const { return {{QStringLiteral("fallback"), QString()}}; }
};
