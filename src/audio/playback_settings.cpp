// The playback settings as the screens see them: their values and limits by
// name, and one entry for an edit of any of them.

#include "playback_engine.h"
#include "playback_setting_limits.h"

#include <functional>

namespace {

QVariantMap limitsOf(const TvnIntSetting &setting) { return setting.limits(); }
QVariantMap limitsOf(const TvnBoolSetting &setting) { return {{QStringLiteral("fallback"), setting.fallback}}; }
QVariantMap limitsOf(const TvnTextSetting &) { return {{QStringLiteral("fallback"), QString()}}; }

// The settings a screen may edit, by name, with the room's setter.
using Setter = std::function<void(TvnPlaybackEngine &, const QVariant &)>;
const QHash<QString, Setter> &setters() {
  namespace s = tvn::playback::settings;
  using E = TvnPlaybackEngine;
  static const QHash<QString, Setter> table = {
      {s::analyzerDelayMs.name, [](E &e, const QVariant &v) { e.setAnalyzerDelayMs(v.toInt()); }},
      {s::startupViewStagePlayer.name, [](E &e, const QVariant &v) { e.setStartupViewStagePlayer(v.toBool()); }},
      {s::startupIntroEnabled.name, [](E &e, const QVariant &v) { e.setStartupIntroEnabled(v.toBool()); }},
      {s::startupIntroVolume.name, [](E &e, const QVariant &v) { e.setStartupIntroVolume(v.toInt()); }},
      {s::stagePlayerForceMaxVolume.name, [](E &e, const QVariant &v) { e.setStagePlayerForceMaxVolume(v.toBool()); }},
      {s::audioOutputDevice.name, [](E &e, const QVariant &v) { e.setAudioOutputDevice(v.toString()); }},
      {s::extraTracksExpanded.name, [](E &e, const QVariant &v) { e.setExtraTracksExpanded(v.toBool()); }},
      {s::extraTrackFadeOutSeconds.name, [](E &e, const QVariant &v) { e.setExtraTrackFadeOutSeconds(v.toInt()); }},
      {s::extraTrackPlayedThresholdPercent.name,
       [](E &e, const QVariant &v) { e.setExtraTrackPlayedThresholdPercent(v.toInt()); }},
      {s::extraTrackPlayedVisibleMinutes.name,
       [](E &e, const QVariant &v) { e.setExtraTrackPlayedVisibleMinutes(v.toInt()); }},
  };
  return table;
}

}  // namespace

QVariantMap TvnPlaybackSettingLimits::of(const QString &name) const {
  QVariantMap out;
  TvnPlaybackSettings::forEach([&](const auto &setting, auto) {
    if (name == QLatin1String(setting.name)) out = limitsOf(setting);
  });
  return out;
}

QVariantMap TvnPlaybackEngine::settingValues() const {
  QVariantMap values;
  TvnPlaybackSettings::forEach([&](const auto &setting, auto member) {
    values.insert(QString::fromLatin1(setting.name), QVariant::fromValue(m_settings.*member));
  });
  return values;
}

void TvnPlaybackEngine::setSetting(const QString &name, const QVariant &value) {
  const auto setter = setters().constFind(name);
  if (setter != setters().constEnd()) (*setter)(*this, value);
}
