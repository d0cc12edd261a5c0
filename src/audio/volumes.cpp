// Per-team volumes applied to the players, the debounced volume push, and the
// playback settings of the control center.

#include "playback_engine.h"

#include "log_sink.h"
#include "tvn_preferences.h"

#include <algorithm>

namespace settings = tvn::playback::settings;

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
  const TvnPreferenceStore &store = TvnPreferenceStore::instance();
  TvnPlaybackSettings s = m_settings;
  TvnPlaybackSettings::forEach([&](const auto &setting, auto member) { s.*member = setting.load(store); });
  if (m_ended) return;
  m_settings = std::move(s);
  publish();
}

void TvnPlaybackEngine::setAnalyzerDelayMs(int ms) {
  m_settings.analyzerDelayMs = settings::analyzerDelayMs.clamp(ms);
  ++m_playback.analyzerDelayToken;
  m_playback.smoothedAnalyzerBands.clear();
  setMainLiveAnalyzerBands({});
  publish();
  settings::analyzerDelayMs.save(TvnPreferenceStore::instance(), m_settings.analyzerDelayMs);
}

void TvnPlaybackEngine::setStagePlayerForceMaxVolume(bool on) {
  m_settings.stagePlayerForceMaxVolume = on;
  publish();
  settings::stagePlayerForceMaxVolume.save(TvnPreferenceStore::instance(), on);
}

void TvnPlaybackEngine::setAudioOutputDevice(const QString &name) {
  const QString trimmed = name.trimmed();
  settings::audioOutputDevice.save(TvnPreferenceStore::instance(), trimmed);
  m_settings.audioOutputDevice = trimmed;
  publish();
  m_log.appendLog(trimmed.isEmpty() ? QStringLiteral("Audio-Ausgang: Systemstandard")
                                    : QStringLiteral("Audio-Ausgang gesetzt: ") + trimmed);
}

void TvnPlaybackEngine::setStartupIntroVolume(int volume) {
  m_settings.startupIntroVolume = settings::startupIntroVolume.clamp(volume);
  publish();
  settings::startupIntroVolume.save(TvnPreferenceStore::instance(), m_settings.startupIntroVolume);
}

void TvnPlaybackEngine::setStartupIntroEnabled(bool on) {
  m_settings.startupIntroEnabled = on;
  if (!on && m_playback.startupIntroActive) {
    m_playback.startupIntroActive = false;
    m_playback.startupIntroStarted = true;
    m_playback.startupIntroFile.reset();
  }
  publish();
  settings::startupIntroEnabled.save(TvnPreferenceStore::instance(), on);
  if (!on) m_specialPlayer->stop();
}

void TvnPlaybackEngine::setExtraTracksExpanded(bool expanded) {
  if (m_settings.extraTracksExpanded == expanded) return;
  m_settings.extraTracksExpanded = expanded;
  publish();
  settings::extraTracksExpanded.save(TvnPreferenceStore::instance(), expanded);
}

void TvnPlaybackEngine::setStartupViewStagePlayer(bool on) {
  m_settings.startupViewStagePlayer = on;
  publish();
  settings::startupViewStagePlayer.save(TvnPreferenceStore::instance(), on);
}

void TvnPlaybackEngine::setSpecialFolder(const QString &kind, const QString &folder) {
  const bool sally = kind == QLatin1String("sally");
  const TvnTextSetting &setting = sally ? settings::specialSallyFolder : settings::specialTabataFolder;
  if (folder.isEmpty())
    setting.remove(TvnPreferenceStore::instance());
  else
    setting.save(TvnPreferenceStore::instance(), folder);
  if (m_ended) return;
  (sally ? m_settings.specialSallyFolder : m_settings.specialTabataFolder) = folder;
  publish();
}
