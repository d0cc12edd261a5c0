// Per-team volumes applied to the players, the debounced volume push, and the
// playback settings of the control center.

#include "playback_engine.h"

#include "extra_tracks_display_preferences.h"
#include "log_sink.h"
#include "state_values.h"
#include "tvn_preferences.h"

#include <algorithm>

double TvnPlaybackEngine::mainOutputVolume() const {
  if (m_playback.competitionMode) return 1.0;
  return std::clamp(m_playback.volMain / 100.0, 0.0, 1.0);
}

bool TvnPlaybackEngine::showNoOutputOverlay() const {
  return m_bootComplete && (m_playback.volMain <= 0 || m_playback.volCm <= 0);
}

void TvnPlaybackEngine::applyMainVolume(int value) {
  m_playback.volMain = std::clamp(value, 0, 100);
  const double out = m_playback.competitionMode ? 1.0 : m_playback.volMain / 100.0;
  m_mainPlayer->setVolume(out);
  m_extraPlayer->setVolume(out);
  publish();
}

void TvnPlaybackEngine::applyCmVolume(int value) {
  m_playback.volCm = std::clamp(value, 0, 100);
  m_cmPlayer->setVolume(m_playback.volCm / 100.0);
  publish();
}

void TvnPlaybackEngine::scheduleVolumePush(const QString &teamId) {
  if (!teamId.isEmpty()) m_volumePushTeams.insert(teamId);
  if (!m_ended) m_volumePushTimer.start();
}

void TvnPlaybackEngine::loadSettings() {
  TvnPreferenceStore &store = TvnPreferenceStore::instance();
  auto text = [&store](const char *key) { return store.getString(QString::fromLatin1(key)).value_or(QString()).trimmed(); };
  auto integer = [&store](const char *key, qint64 fallback, qint64 lo, qint64 hi) {
    return int(std::clamp<qint64>(store.getInt(QString::fromLatin1(key)).value_or(fallback), lo, hi));
  };
  auto flag = [&store](const char *key, bool fallback) { return store.getBool(QString::fromLatin1(key)).value_or(fallback); };
  TvnPlaybackSettings s = m_settings;
  s.analyzerDelayMs = integer("tvn_analyzer_delay_ms", 0, 0, 2000);
  s.specialTabataFolder = text("tvn_special_tabata_folder");
  s.specialSallyFolder = text("tvn_special_sally_folder");
  s.startupViewStagePlayer = text("tvn_startup_view") == QLatin1String("stage_player");
  s.startupIntroEnabled = flag("tvn_startup_intro_enabled", true);
  s.startupIntroVolume = integer("tvn_startup_intro_volume", 45, 0, 100);
  s.extraTracksExpanded = TvnExtraTracksDisplayPreferences::read(store);
  s.audioOutputDevice = text("tvn_audio_output_device");
  s.stagePlayerForceMaxVolume = flag("tvn_stage_player_force_max_volume", false);
  s.extraTrackFadeOutSeconds = integer("tvn_extra_track_fade_out_seconds", 3, 1, 10);
  s.extraTrackPlayedThresholdPercent = tvn::state::normalizeExtraTrackPlayedThresholdPercent(
      store.getInt(QStringLiteral("tvn_extra_track_played_threshold_percent")).value_or(50));
  s.extraTrackPlayedVisibleMinutes = integer("tvn_extra_track_played_visible_minutes", 20, 1, 20);
  if (m_ended) return;
  m_settings = std::move(s);
  publish();
}

void TvnPlaybackEngine::setAnalyzerDelayMs(int ms) {
  m_settings.analyzerDelayMs = std::clamp(ms, 0, 2000);
  ++m_playback.analyzerDelayToken;
  m_playback.smoothedAnalyzerBands.clear();
  setMainLiveAnalyzerBands({});
  publish();
  TvnPreferenceStore::instance().setInt(QStringLiteral("tvn_analyzer_delay_ms"), m_settings.analyzerDelayMs);
}

void TvnPlaybackEngine::setStagePlayerForceMaxVolume(bool on) {
  m_settings.stagePlayerForceMaxVolume = on;
  publish();
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_stage_player_force_max_volume"), on);
}

void TvnPlaybackEngine::setAudioOutputDevice(const QString &name) {
  const QString trimmed = name.trimmed();
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_audio_output_device"), trimmed);
  m_settings.audioOutputDevice = trimmed;
  publish();
  m_log.appendLog(trimmed.isEmpty() ? QStringLiteral("Audio-Ausgang: Systemstandard")
                                    : QStringLiteral("Audio-Ausgang gesetzt: ") + trimmed);
}

void TvnPlaybackEngine::setStartupIntroVolume(int volume) {
  m_settings.startupIntroVolume = std::clamp(volume, 0, 100);
  publish();
  TvnPreferenceStore::instance().setInt(QStringLiteral("tvn_startup_intro_volume"), m_settings.startupIntroVolume);
}

void TvnPlaybackEngine::setStartupIntroEnabled(bool on) {
  m_settings.startupIntroEnabled = on;
  if (!on && m_playback.startupIntroActive) {
    m_playback.startupIntroActive = false;
    m_playback.startupIntroStarted = true;
    m_playback.startupIntroFile.reset();
  }
  publish();
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), on);
  if (!on) m_specialPlayer->stop();
}

void TvnPlaybackEngine::setExtraTracksExpanded(bool expanded) {
  if (m_settings.extraTracksExpanded == expanded) return;
  m_settings.extraTracksExpanded = expanded;
  publish();
  TvnExtraTracksDisplayPreferences::save(expanded);
}

void TvnPlaybackEngine::setStartupViewStagePlayer(bool on) {
  m_settings.startupViewStagePlayer = on;
  publish();
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_startup_view"),
                                           on ? QStringLiteral("stage_player") : QStringLiteral("training"));
}

void TvnPlaybackEngine::setSpecialFolder(const QString &kind, const QString &folder) {
  if (m_ended) return;
  (kind == QLatin1String("sally") ? m_settings.specialSallyFolder : m_settings.specialTabataFolder) = folder;
  publish();
}
