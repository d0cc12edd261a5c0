// The playback settings as the screens see them: their limits by name, and
// one entry for an edit of any of them, with what an edit sets off besides
// its value.

#include "playback_engine.h"
#include "playback_setting_limits.h"

#include "log_sink.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"

namespace settings = tvn::settings;

QVariantMap TvnPlaybackSettingLimits::of(const QString &name) const {
  const settings::Row *row = settings::find(name);
  return row ? settings::limitsOf(*row) : QVariantMap();
}

QVariantMap TvnPlaybackEngine::settingValues() const { return m_settings.values(); }

void TvnPlaybackEngine::setSetting(const QString &name, const QVariant &value) {
  if (const settings::Row *row = m_settings.row(name)) applySetting(*row, value);
}

void TvnPlaybackEngine::applySetting(const settings::Row &row, const QVariant &value) {
  if (m_ended) return;
  const QString name = QString::fromLatin1(settings::nameOf(row));
  m_settings.take(row, value);
  const QVariant held = m_settings.value(name);
  settingTaken(name, held);
  publish();
  settings::save(row, TvnPreferenceStore::instance(), held);
  std::visit(
      [this](const auto *s) {
        if (s->document == TvnSettingDocument::saved) emit localStateChanged();
        if (s->syncedToRemotes) tvn::startDetached(pushPlaybackState(), QStringLiteral("pushPlaybackState"));
      },
      row);
  settingApplied(name, held);
}

// What a new value sets off before the screens hear of it.
void TvnPlaybackEngine::settingTaken(const QString &name, const QVariant &value) {
  if (name == QLatin1String(settings::analyzerDelayMs.name)) {
    ++m_playback.analyzerDelayToken;
    m_playback.smoothedAnalyzerBands.clear();
    setMainLiveAnalyzerBands({});
  } else if (name == QLatin1String(settings::startupIntroEnabled.name)) {
    if (!value.toBool() && m_playback.startupIntroActive) {
      m_playback.startupIntroActive = false;
      m_playback.startupIntroStarted = true;
      m_playback.startupIntroFile.reset();
    }
  } else if (name == QLatin1String(settings::extraTrackPlayedVisibleMinutes.name)) {
    prunePlayedExtraTracks(TvnClock::instance().now());
  }
}

// What a new value sets off once it is kept.
void TvnPlaybackEngine::settingApplied(const QString &name, const QVariant &value) {
  if (name == QLatin1String(settings::startupIntroEnabled.name)) {
    if (!value.toBool()) m_specialPlayer->stop();
  } else if (name == QLatin1String(settings::audioOutputDevice.name)) {
    const QString device = value.toString();
    m_log.appendLog(device.isEmpty() ? QStringLiteral("Audio-Ausgang: Systemstandard")
                                     : QStringLiteral("Audio-Ausgang gesetzt: ") + device);
  }
}
