// Per-team volumes applied to the players, the debounced volume push, and the
// playback settings of the control center.

#include "tenvaro_desktop_page_state.h"

#include <algorithm>

using tvn::Json;

double TenvaroDesktopPageState::mainOutputVolume() const {
  if (m_playback.competitionMode) return 1.0;
  return std::clamp(m_playback.volMain / 100.0, 0.0, 1.0);
}

bool TenvaroDesktopPageState::showNoOutputOverlay() const {
  return m_boot.bootComplete && (m_playback.volMain <= 0 || m_playback.volCm <= 0);
}

namespace {
enum class VolumeKind { Main, CountMaster };
}

static void setTeamVolume(TenvaroDesktopPageState &host, TvnTeamFields &teams, TvnPlaybackFields &playback,
                          VolumeKind kind, int value, const QString &teamId, TvnAudioPlayer *mainOrCm,
                          TvnAudioPlayer *extra, const std::function<void(const QString &)> &schedule,
                          const std::function<void()> &changed) {
  host.markHostInteraction();
  value = std::clamp(value, 0, 100);
  const std::optional<QString> target = teamId.isEmpty() ? teams.currentId : std::optional<QString>(teamId);
  const bool current = !target || target == teams.currentId;
  int &field = kind == VolumeKind::Main ? playback.volMain : playback.volCm;
  if (current) {
    const TvnTeamPtr team = host.currentTeam();
    const int teamValue = team ? (kind == VolumeKind::Main ? team->volMain : team->volCm) : value;
    if (value == field && teamValue == value) return;
  }
  if (target) {
    std::vector<TvnTeamPtr> next = teams.teams;
    for (auto &t : next)
      if (t->id == *target)
        t = kind == VolumeKind::Main ? t->copyWith({.volMain = value}) : t->copyWith({.volCm = value});
    teams.teams = std::move(next);
  }
  if (current) field = value;
  changed();
  if (current) {
    if (kind == VolumeKind::Main) {
      const double out = playback.competitionMode ? 1.0 : value / 100.0;
      mainOrCm->setVolume(out);
      extra->setVolume(out);
    } else {
      mainOrCm->setVolume(value / 100.0);
    }
  }
  schedule(target.value_or(QString()));
}

void TenvaroDesktopPageState::setMainVolume(int value, const QString &teamId) {
  setTeamVolume(*this, m_teams, m_playback, VolumeKind::Main, value, teamId, m_mainPlayer.get(), m_extraPlayer.get(),
                [this](const QString &id) { scheduleVolumePush(id); },
                [this] {
                  emit teamsChanged();
                  emit playbackChanged();
                });
}

void TenvaroDesktopPageState::setCmVolume(int value, const QString &teamId) {
  setTeamVolume(*this, m_teams, m_playback, VolumeKind::CountMaster, value, teamId, m_cmPlayer.get(),
                m_extraPlayer.get(), [this](const QString &id) { scheduleVolumePush(id); },
                [this] {
                  emit teamsChanged();
                  emit playbackChanged();
                });
}

void TenvaroDesktopPageState::scheduleVolumePush(const QString &teamId) {
  if (!teamId.isEmpty()) m_volumePushTeams.insert(teamId);
  m_volumePushTimer.setInterval(140);
  m_volumePushTimer.disconnect();
  connect(&m_volumePushTimer, &QTimer::timeout, this,
          [this] { tvn::startDetached(pushVolumes(), QStringLiteral("pushVolumes")); });
  m_volumePushTimer.start();
}

void TenvaroDesktopPageState::setAnalyzerDelayMs(int ms) {
  m_settings.analyzerDelayMs = std::clamp(ms, 0, 2000);
  ++m_playback.analyzerDelayToken;
  m_playback.smoothedAnalyzerBands.clear();
  setMainLiveAnalyzerBands({});
  emit settingsChanged();
  TvnPreferenceStore::instance().setInt(QStringLiteral("tvn_analyzer_delay_ms"), m_settings.analyzerDelayMs);
}

void TenvaroDesktopPageState::setStagePlayerForceMaxVolume(bool on) {
  m_settings.stagePlayerForceMaxVolume = on;
  emit settingsChanged();
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_stage_player_force_max_volume"), on);
}

void TenvaroDesktopPageState::setAudioOutputDevice(const QString &name) {
  const QString trimmed = name.trimmed();
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_audio_output_device"), trimmed);
  m_settings.audioOutputDevice = trimmed;
  emit settingsChanged();
  appendLog(trimmed.isEmpty() ? QStringLiteral("Audio-Ausgang: Systemstandard")
                              : QStringLiteral("Audio-Ausgang gesetzt: ") + trimmed);
}

void TenvaroDesktopPageState::setStartupIntroVolume(int volume) {
  m_settings.startupIntroVolume = std::clamp(volume, 0, 100);
  emit settingsChanged();
  TvnPreferenceStore::instance().setInt(QStringLiteral("tvn_startup_intro_volume"), m_settings.startupIntroVolume);
}

void TenvaroDesktopPageState::setStartupIntroEnabled(bool on) {
  m_settings.startupIntroEnabled = on;
  if (!on && m_playback.startupIntroActive) {
    m_playback.startupIntroActive = false;
    m_playback.startupIntroStarted = true;
    m_playback.startupIntroFile.reset();
  }
  emit settingsChanged();
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), on);
  if (!on) m_specialPlayer->stop();
}

void TenvaroDesktopPageState::setStartupViewStagePlayer(bool on) {
  m_settings.startupViewStagePlayer = on;
  emit settingsChanged();
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_startup_view"),
                                           on ? QStringLiteral("stage_player") : QStringLiteral("training"));
}
