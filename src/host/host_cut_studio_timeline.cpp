/*
 * Links a cut studio timeline to the rooms of one host page. Setting the host moves the signal
 * connections over and reads the current team's anchors, which later team signals read again. In
 * the other direction, the timeline's calls go on to the playback engine, the flows or the
 * screens, and do nothing without a host. Host, timeline and shown state together decide the
 * registration, so a change to one of them must be followed by updateRegistration.
 */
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
  // The registration is ended while m_host still names the former host, by hiding for a moment.
  // Restoring true is right because m_registered can only be set while m_shown is.
  if (m_registered) {
    m_shown = false;
    updateRegistration();
    m_shown = true;
  }
  // A former host may live on, and its signals would otherwise still reach this object.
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
    // As in setHost, the former timeline is released before the pointer changes.
    const bool shown = m_shown;
    m_shown = false;
    updateRegistration();
    m_shown = shown;
  }
  m_timeline = timeline;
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
  // Registration with the cut studio room follows once that room exists; until
  // then the page's "1" uses the main player's position.
  m_registered = m_host && m_timeline && m_shown;
}

void TvnHostCutStudioTimeline::readAnchors() {
  QList<double> anchors;
  if (m_host) {
    if (const TvnTeamPtr team = m_host->teams()->currentTeam()) {
      // Microseconds become seconds: 2500000 gives 2.5.
      for (const auto a : team->activeMainProgram().eightCountAnchors) anchors << double(a.count()) / 1e6;
    }
  }
  // Team signals also come for changes that leave the anchors alone; those end here without a
  // signal.
  if (anchors == m_anchors) return;
  m_anchors = anchors;
  emit eightCountAnchorsChanged();
}

bool TvnHostCutStudioTimeline::volumeEditable() const { return m_host && !m_host->playback()->cmPlaying(); }

void TvnHostCutStudioTimeline::seek(double seconds) {
  // NaN and infinity are dropped, while a negative time goes to the start. The upper bound keeps
  // the product at 9.0e15 µs, well inside 64 bits; 1.2345678 s becomes 1234568 µs.
  if (!m_host || !std::isfinite(seconds)) return;
  const auto position =
      std::chrono::microseconds(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, 0.0, 9.0e9) * 1e6));
  tvn::startDetached(m_host->playback()->seekMain(position), QStringLiteral("cut studio seek"));
}

void TvnHostCutStudioTimeline::togglePlay() {
  if (!m_host) return;
  TvnPlaybackEngine *playback = m_host->playback();
  // A playing extra track is paused as well, but when neither track plays the main one starts,
  // even if the extra track was the last to be heard.
  if (playback->mainPlaying() || playback->extraTrackPlaying())
    m_host->flows()->pausePlaybackGlobal();
  else
    tvn::startDetached(playback->playMain(), QStringLiteral("cut studio play"));
}

void TvnHostCutStudioTimeline::setMainVolume(int value) {
  // Checked again here because a QML call can arrive whatever state the volume bar shows.
  if (m_host && volumeEditable()) m_host->flows()->setMainVolume(value);
}

void TvnHostCutStudioTimeline::reset() {
  if (m_host) tvn::startDetached(m_host->playback()->resetMain(), QStringLiteral("cut studio rewind"));
}

void TvnHostCutStudioTimeline::toggleCutStudio() {
  if (m_host) m_host->screens()->toggleHostDeckSplitMode();
}

void TvnHostCutStudioTimeline::storeEightCountAnchors(const QVariant &anchors) {
  // Stored through the cut studio room once it exists.
  (void)anchors;
}
