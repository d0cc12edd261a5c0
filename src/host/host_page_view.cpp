/*
 * Recomputes the page's layout whenever a room of the host signals a change or the page reports a
 * new size or inset. Both paths end in update(), which rereads all flags, compares the new layout
 * with the held one and signals only a real difference. The rooms' signals therefore serve as mere
 * prompts, and several of them in a row cost a computation but no needless binding updates.
 */
#include "host_page_view.h"


TvnHostPageView::TvnHostPageView(QObject *parent) : QObject(parent) { update(); }

void TvnHostPageView::setHost(TenvaroDesktopPageState *host) {
  if (m_host == host) return;
  // Without this the previous host's rooms would go on triggering updates of this view.
  for (const auto &c : std::as_const(m_connections)) disconnect(c);
  m_connections.clear();
  m_host = host;
  if (host) {
    // The lambda leaves viewportMoved at false, which marks these updates as coming from the host
    // and not from the window.
    const auto update = [this] { this->update(); };
    m_connections << connect(host->screens(), &TvnHostScreens::layoutChanged, this, update)
                  << connect(host->playback(), &TvnPlaybackEngine::playbackChanged, this, update)
                  << connect(host->playback(), &TvnPlaybackEngine::volumesChanged, this, update)
                  << connect(host->teams(), &TvnTeamLibrary::teamReorderModeChanged, this, update)
                  << connect(host->cuts(), &TvnCutStudio::segmentReorderModeChanged, this, update)
                  << connect(host->server(), &TvnHostServer::serverChanged, this, update)
                  << connect(host->server()->power(), &TvnPowerControl::powerDialogChanged, this, update)
                  << connect(host->boot(), &TvnHostBoot::bootChanged, this, update)
                  << connect(host->log(), &TvnHostLog::noticeChanged, this, update);
  }
  emit hostChanged();
  update();
}

void TvnHostPageView::setViewport(QSizeF size, QMarginsF safe) {
  // The six setters below each change one value and pass the others through, so a resize in both
  // directions runs update() twice.
  if (size == m_size && safe == m_safe) return;
  m_size = size;
  m_safe = safe;
  emit viewportChanged();
  update(true);
}

void TvnHostPageView::setViewWidth(double width) { setViewport({width, m_size.height()}, m_safe); }
void TvnHostPageView::setViewHeight(double height) { setViewport({m_size.width(), height}, m_safe); }
void TvnHostPageView::setSafeLeft(double inset) {
  setViewport(m_size, {inset, m_safe.top(), m_safe.right(), m_safe.bottom()});
}
void TvnHostPageView::setSafeTop(double inset) {
  setViewport(m_size, {m_safe.left(), inset, m_safe.right(), m_safe.bottom()});
}
void TvnHostPageView::setSafeRight(double inset) {
  setViewport(m_size, {m_safe.left(), m_safe.top(), inset, m_safe.bottom()});
}
void TvnHostPageView::setSafeBottom(double inset) {
  setViewport(m_size, {m_safe.left(), m_safe.top(), m_safe.right(), inset});
}

TvnHostPageFlags TvnHostPageView::flags() const {
  TvnHostPageFlags f;
  // Without a host the defaults apply; bootComplete is false among them, so the layout shows the
  // boot overlay.
  if (!m_host) return f;
  const auto &playback = *m_host->playback();
  f.competitionMode = playback.competitionMode();
  f.hostDeckSplitMode = m_host->screens()->hostDeckSplitMode();
  f.hostPanel = m_host->screens()->hostPanel();
  f.teamReorderMode = m_host->teams()->teamReorderMode();
  f.segmentReorderMode = m_host->cuts()->segmentReorderMode();
  f.mainPlaying = playback.mainPlaying();
  f.cmPlaying = playback.cmPlaying();
  f.specialPlaying = playback.specialPlaying();
  f.cutCaptureActive = playback.cutCaptureRunning();
  f.powerDialogOpen = m_host->server()->power()->powerDialogOpen();
  f.bootComplete = m_host->boot()->bootComplete();
  f.specialOverlayOpen = !playback.activeOverlay().isEmpty();
  f.noOutputWarning = playback.showNoOutputOverlay();
  f.noticeShown = m_host->log()->noticeVisible();
  f.startupIntroShown = playback.startupIntroActive();
  return f;
}

void TvnHostPageView::update(bool viewportMoved) {
  const TvnHostPageLayout next = TvnHostPageLayout::compute(TvnViewport::fromMedia(m_size, m_safe), flags());
  // A resize that leaves the layout equal ends here and does not reset the animation flag.
  if (next == m_layout) return;
  bool animate = m_animateCutStudio;
  // The cut studio's switch is tested first because it can change the content too: in touch
  // portrait it brings up the rotate prompt, and that still counts as animated.
  if (next.cutStudioShown != m_layout.cutStudioShown)
    animate = true;
  else if (viewportMoved || next.content != m_layout.content)
    animate = false;
  if (animate != m_animateCutStudio) {
    m_animateCutStudio = animate;
    emit animateCutStudioChanged();
  }
  m_layout = next;
  emit layoutChanged();
}
