/*
 * Derives what the tool rail shows from three rooms, playback, the team library and the cut
 * studio, and sends its button presses back to them. A signal from any of the three recomputes the
 * whole state, and one shared signal tells QML when a value differs. Times leave here in seconds,
 * while the rooms count in microseconds.
 */
#include "host_tool_rail_view.h"

#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"

void TvnHostToolRailView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_host = host;
  if (host) {
    TvnPlaybackEngine *playback = host->playback();
    TvnTeamLibrary *teams = host->teams();
    // Positions move many times a second; refresh() only announces real changes.
    m_links << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostToolRailView::refresh)
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this, &TvnHostToolRailView::refresh)
            << connect(teams, &TvnTeamLibrary::currentTeamChanged, this, &TvnHostToolRailView::refresh)
            << connect(teams, &TvnTeamLibrary::teamsChanged, this, &TvnHostToolRailView::refresh)
            << connect(host->cuts(), &TvnCutStudio::cutCommandsChanged, this, &TvnHostToolRailView::refresh);
  }
  emit hostChanged();
  refresh();
}

void TvnHostToolRailView::refresh() {
  bool capturing = false;
  // Stands for "no start"; 0 would not do, since a capture can begin at the very start of the
  // track.
  double captureStart = -1;
  bool captureEnabled = false;
  QVariantList anchors;
  bool canMark = false;
  if (m_host) {
    const TvnPlaybackFields &fields = m_host->playback()->fields();
    capturing = fields.cutCaptureStart.has_value();
    if (fields.cutCaptureStart) captureStart = double(fields.cutCaptureStart->count()) / 1e6;
    // A running capture keeps the button enabled whatever canStartCutCapture() says, as the same
    // button has to finish it.
    captureEnabled = capturing || m_host->cuts()->canStartCutCapture();
    const TvnTeamPtr team = m_host->teams()->currentTeam();
    // Converted for QML: an anchor at 12500000 becomes 12.5. Without a team the list stays empty.
    if (team)
      for (const auto &anchor : team->eightCountAnchors) anchors << double(anchor.count()) / 1e6;
    // Marking needs both a current team and a main track whose length is known; a duration of 0
    // turns it off.
    canMark = team && fields.mainDuration.count() > 0;
  }
  if (capturing == m_capturing && captureStart == m_captureStart && captureEnabled == m_captureEnabled &&
      anchors == m_anchors && canMark == m_canMark)
    return;
  m_capturing = capturing;
  m_captureStart = captureStart;
  m_captureEnabled = captureEnabled;
  m_anchors = anchors;
  m_canMark = canMark;
  emit railChanged();
}

void TvnHostToolRailView::captureAction() {
  if (!m_host) return;
  // Asks the engine's live field, not the cached m_capturing, so the choice between finishing and
  // starting does not depend on a refresh having run.
  if (m_host->playback()->fields().cutCaptureStart) {
    auto finishing = m_host->cuts()->finishCutCapture(std::nullopt, false);
    tvn::startDetached(std::move(finishing), QStringLiteral("finishCutCapture"));
  } else {
    m_host->cuts()->requestStartCutCapture();
  }
}

void TvnHostToolRailView::markEightCountOne() {
  if (m_host) m_host->cuts()->markCurrentEightCountOne();
}

void TvnHostToolRailView::undoEightCountOne() {
  if (m_host) m_host->cuts()->undoCurrentEightCountOne();
}

void TvnHostToolRailView::clearEightCounts() {
  if (m_host) m_host->cuts()->clearCurrentEightCounts();
}

void TvnHostToolRailView::setAnalyzerDelayMs(int ms) {
  if (m_host) m_host->playback()->setAnalyzerDelayMs(ms);
}
