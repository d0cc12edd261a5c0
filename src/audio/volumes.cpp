// Per-team volumes applied to the players, the debounced volume push, and the
// special folders kept in the preferences.

#include "playback_engine.h"

#include "tvn_preferences.h"

#include <algorithm>

namespace settings = tvn::playback::settings;

// Competition mode plays at full level whatever volMain holds. Otherwise the percentage becomes a
// factor, so 35 gives 0.35.
double TvnPlaybackEngine::mainOutputVolume() const {
  if (m_playback.competitionMode) return 1.0;
  return std::clamp(m_playback.volMain / 100.0, 0.0, 1.0);
}

// Stays false until boot is complete. After that, either volume at 0 is enough.
bool TvnPlaybackEngine::showNoOutputOverlay() const {
  return m_bootComplete && (m_playback.volMain <= 0 || m_playback.volCm <= 0);
}

// volMain takes the new value in competition mode too, while both players stay at 1.0, so the
// setting is there once the mode ends.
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

// An empty id starts the timer without adding a team. Once m_ended is set, ids are still collected
// but the timer is not started.
void TvnPlaybackEngine::scheduleVolumePush(const QString &teamId) {
  if (!teamId.isEmpty()) m_volumePushTeams.insert(teamId);
  if (!m_ended) m_volumePushTimer.start();
}

void TvnPlaybackEngine::loadSettings() {
  TvnSettingsModel loaded(TvnSettingsModel::ownedBy(TvnSettingOwner::playback));
  loaded.load(TvnPreferenceStore::instance());
  if (m_ended) return;
  for (const auto *row : m_settings.rows()) m_settings.take(*row, loaded.get(settings::nameOf(*row)));
  publish();
}

void TvnPlaybackEngine::setSpecialFolder(const QString &kind, const QString &folder) {
  const bool sally = kind == QLatin1String("sally");
  // Every kind other than "sally" selects the tabata folder.
  const TvnTextSetting &setting = sally ? settings::specialSallyFolder : settings::specialTabataFolder;
  if (folder.isEmpty())
    setting.remove(TvnPreferenceStore::instance());
  else
    setting.save(TvnPreferenceStore::instance(), folder);
  // The preference is already written or removed here, even when the engine has ended. Only its
  // own copy and the publish are skipped.
  if (m_ended) return;
  m_settings.take(setting, folder);
  publish();
}
