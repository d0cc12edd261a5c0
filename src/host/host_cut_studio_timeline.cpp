#include "host_cut_studio_timeline.h"

#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_numbers.h"

#include <QJSValue>
#include <cmath>

TvnHostCutStudioTimeline::TvnHostCutStudioTimeline(QObject *parent) : QObject(parent) {}

TvnHostCutStudioTimeline::~TvnHostCutStudioTimeline() {
  m_shown = false;
  updateRegistration();
}

void TvnHostCutStudioTimeline::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  if (m_registered) {
    const bool shown = m_shown;
    m_shown = false;
    updateRegistration();
    m_shown = shown;
  }
  for (const auto &c : m_connections) disconnect(c);
  m_connections.clear();
  m_host = host;
  if (host) {
    m_connections = {
        connect(host->teams(), &TvnTeamLibrary::teamsChanged, this, &TvnHostCutStudioTimeline::readAnchors),
        connect(host->teams(), &TvnTeamLibrary::currentTeamChanged, this, &TvnHostCutStudioTimeline::readAnchors),
        connect(host->playback(), &TvnPlaybackEngine::playbackChanged, this,
                &TvnHostCutStudioTimeline::hostStateChanged),
    };
  }
  readAnchors();
  updateRegistration();
  emit hostChanged();
  emit hostStateChanged();
}

void TvnHostCutStudioTimeline::setTimeline(CutStudioTimelineModel *timeline) {
  if (timeline == m_timeline) return;
  if (m_registered) {
    const bool shown = m_shown;
    m_shown = false;
    updateRegistration();
    m_shown = shown;
  }
  disconnect(m_timelineGone);
  m_timeline = timeline;
  if (timeline)
    m_timelineGone = connect(timeline, &QObject::destroyed, this, [this] {
      m_timeline = nullptr;
      updateRegistration();
    });
  updateRegistration();
  emit registrationChanged();
}

void TvnHostCutStudioTimeline::setShown(bool shown) {
  if (shown == m_shown) return;
  m_shown = shown;
  updateRegistration();
  emit registrationChanged();
}

void TvnHostCutStudioTimeline::updateRegistration() {
  const bool want = m_host && m_timeline && m_shown;
  if (m_registeredSource && (!want || m_registeredSource != static_cast<TvnEightCountMarkSource *>(m_timeline.data()))) {
    // Take back only our own registration: another shown timeline may have taken over.
    if (m_host && m_host->cuts()->eightCountMarkSource() == m_registeredSource)
      m_host->cuts()->setEightCountMarkSource(nullptr);
    m_registeredSource = nullptr;
  }
  if (want && !m_registeredSource) {
    m_registeredSource = m_timeline.data();
    m_host->cuts()->setEightCountMarkSource(m_registeredSource);
  }
  m_registered = m_registeredSource != nullptr;
}

void TvnHostCutStudioTimeline::readAnchors() {
  QList<double> anchors;
  if (m_host) {
    if (const TvnTeamPtr team = m_host->teams()->currentTeam()) {
      for (const auto a : team->activeMainProgram().eightCountAnchors) anchors << double(a.count()) / 1e6;
    }
  }
  if (anchors == m_anchors) return;
  m_anchors = anchors;
  emit eightCountAnchorsChanged();
}

bool TvnHostCutStudioTimeline::volumeEditable() const { return m_host && !m_host->playback()->cmPlaying(); }

void TvnHostCutStudioTimeline::seek(double seconds) {
  if (!m_host || !std::isfinite(seconds)) return;
  const auto position =
      std::chrono::microseconds(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, 0.0, 9.0e9) * 1e6));
  tvn::startDetached(m_host->playback()->seekMain(position), QStringLiteral("cut studio seek"));
}

void TvnHostCutStudioTimeline::togglePlay() {
  if (!m_host) return;
  TvnPlaybackEngine *playback = m_host->playback();
  if (playback->mainPlaying() || playback->extraTrackPlaying())
    m_host->flows()->pausePlaybackGlobal();
  else
    tvn::startDetached(playback->playMain(), QStringLiteral("cut studio play"));
}

void TvnHostCutStudioTimeline::setMainVolume(int value) {
  if (m_host && volumeEditable()) m_host->flows()->setMainVolume(value);
}

void TvnHostCutStudioTimeline::reset() {
  if (m_host) tvn::startDetached(m_host->playback()->resetMain(), QStringLiteral("cut studio rewind"));
}

void TvnHostCutStudioTimeline::toggleCutStudio() {
  if (m_host) m_host->screens()->toggleHostDeckSplitMode();
}

void TvnHostCutStudioTimeline::storeEightCountAnchors(const QVariant &anchors) {
  if (!m_host) return;
  QVariant list = anchors;
  if (list.userType() == qMetaTypeId<QJSValue>()) list = list.value<QJSValue>().toVariant();
  TvnAnchors stored;
  for (const QVariant &item : list.toList()) {
    bool ok = false;
    const double seconds = item.toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) continue;
    // Anchors are kept in whole milliseconds.
    const std::int64_t ms = tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, 0.0, 9.0e9) * 1000.0);
    stored.push_back(std::chrono::milliseconds(ms));
  }
  m_host->cuts()->setCurrentEightCountAnchors(stored);
}
