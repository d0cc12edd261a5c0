/*
 * Gives the cuts panel two snapshots of the host's rooms, one of flags, ids and the active cut,
 * and one of positions and lengths. Signals from the playback, team, screen and cut rooms lead to
 * refresh or refreshPositions, which build a new snapshot and emit only if it differs from the
 * kept one. The panel's actions go the other way, straight to the rooms, and do nothing without a
 * host. Actions that edit a cut name it by sync id, which is turned into a row index just before
 * use.
 */
#include "host_cuts_view.h"

#include "cut_time_input.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_numbers.h"

#include <cmath>

void TvnHostCutsView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  // Without this a former host that lives on would keep refreshing the view, and setting it again
  // later would connect it twice.
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_host = host;
  if (host) {
    TvnPlaybackEngine *playback = host->playback();
    TvnTeamLibrary *teams = host->teams();
    m_links << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostCutsView::refresh)
            << connect(playback, &TvnPlaybackEngine::settingsChanged, this, &TvnHostCutsView::refresh)
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this, &TvnHostCutsView::refreshPositions)
            // The active cut moves with playback, not always with a playback change.
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this, &TvnHostCutsView::refresh)
            << connect(teams, &TvnTeamLibrary::currentTeamChanged, this, &TvnHostCutsView::refresh)
            << connect(teams, &TvnTeamLibrary::teamsChanged, this, &TvnHostCutsView::refresh)
            << connect(host->screens(), &TvnHostScreens::layoutChanged, this, &TvnHostCutsView::refresh)
            << connect(host->cuts(), &TvnCutStudio::segmentReorderModeChanged, this, &TvnHostCutsView::refresh)
            << connect(host->cuts(), &TvnCutStudio::cutCommandsChanged, this, &TvnHostCutsView::refresh);
  }
  emit hostChanged();
  // Both run for a null host too, so the values of the former host give way to the defaults.
  refresh();
  refreshPositions();
}

void TvnHostCutsView::refresh() {
  Values v;
  if (m_host) {
    const TvnPlaybackEngine *playback = m_host->playback();
    const TvnPlaybackFields &f = playback->fields();
    const TvnTeamPtr team = m_host->teams()->currentTeam();
    v.hasTeam = team != nullptr;
    if (team) {
      v.teamId = team->id;
      // Tracks that exist are shown even if the team's setup is not "extended".
      v.showsExtraTracks = team->musicSetup == QLatin1String("extended") || !team->extraTracks.empty();
      // A path made only of spaces counts as no track.
      v.trackReady = !team->track.trimmed().isEmpty();
    }
    // -1 stands for no running capture, because 0 is a valid start; a start at 12500000 µs gives
    // 12.5.
    v.cutCaptureStart = f.cutCaptureStart ? double(f.cutCaptureStart->count()) / 1e6 : -1;
    v.playbackActive = f.mainPlaying || f.isCmPlaying || f.specialPlaying || f.cutCaptureStart.has_value();
    v.cutStudioMode = m_host->screens()->hostDeckSplitMode();
    v.canStartCutCapture = m_host->cuts()->canStartCutCapture();
    v.reorderMode = m_host->cuts()->segmentReorderMode();
    v.activeCutIndex = f.activeCutIndex.value_or(-1);
    v.activeExtraTrackId = f.activeExtraTrackId.value_or(QString());
    if (f.activeCutStart) v.activeCutStart = *f.activeCutStart;
    if (f.activeCutEnd) v.activeCutEnd = *f.activeCutEnd;
    // Not the same as playbackActive: an extra track playing alone sets this one and not the
    // other.
    v.mainActive = f.mainPlaying || f.extraTrackPlaying;
    // Cut studio mode overrides the team's own choice, so the panel shows the mode as off there.
    v.pauseResetMode = !v.cutStudioMode && team && team->pauseResetMode;
    v.extraTracksExpanded = playback->settings().value(tvn::settings::extraTracksExpanded);
    v.loadedTrackPath = f.loadedMainTrackPath.value_or(QString());
  }
  // Position changes also call refresh, so without this test each step of the playback would emit
  // viewChanged.
  if (v == m_v) return;
  m_v = v;
  emit viewChanged();
}

// Kept apart from refresh so that a moving position makes only the position bindings evaluate
// again, not those of the whole view.
void TvnHostCutsView::refreshPositions() {
  Positions p;
  if (m_host) {
    const TvnPlaybackFields &f = m_host->playback()->fields();
    p.position = double(f.mainPosition.count()) / 1e6;
    p.duration = double(f.mainDuration.count()) / 1e6;
    p.extraPosition = double(f.extraTrackPosition.count()) / 1e6;
    p.extraDuration = double(f.extraTrackDuration.count()) / 1e6;
  }
  if (p == m_p) return;
  m_p = p;
  emit positionsChanged();
}

// Looked up at the moment of the action, since rows can move between being shown and being
// clicked. The callers use m_host unchecked after an index of 0 or more, so a missing host must
// keep giving -1.
int TvnHostCutsView::cutIndex(const QString &syncId) const {
  if (!m_host || syncId.isEmpty()) return -1;
  return m_host->teams()->cuts()->indexOfSyncId(syncId);
}

void TvnHostCutsView::toggleReorderMode() {
  if (m_host) m_host->cuts()->toggleSegmentReorderMode();
}

void TvnHostCutsView::reorderCuts(int from, int to) {
  if (m_host) m_host->cuts()->reorderCurrentSegments(from, to);
}

void TvnHostCutsView::reorderExtraTracks(int from, int to) {
  if (m_host) m_host->cuts()->reorderCurrentExtraTracks(from, to);
}

void TvnHostCutsView::addCut() {
  if (m_host) m_host->cuts()->addCurrentSegment();
}

void TvnHostCutsView::deleteCut(const QString &syncId) {
  const int index = cutIndex(syncId);
  if (index >= 0) m_host->cuts()->requestDeleteCurrentSegment(index);
}

void TvnHostCutsView::renameCut(const QString &syncId, const QString &text) {
  const int index = cutIndex(syncId);
  if (index >= 0) m_host->cuts()->setCurrentSegmentName(index, text);
}

void TvnHostCutsView::setCutTime(const QString &syncId, const QString &text, bool isEnd) {
  const int index = cutIndex(syncId);
  if (index >= 0) m_host->cuts()->setCurrentSegmentTime(index, text, isEnd);
}

void TvnHostCutsView::applyPickedRange(const QString &syncId, const QString &start, const QString &end) {
  const int index = cutIndex(syncId);
  if (index < 0) return;
  // This reference is only read before the first setCutTime, as an edit may change the rows behind
  // it. Each setCutTime call looks the sync id up again for the same reason.
  const TvnSegment &cut = m_host->teams()->cuts()->rows()[std::size_t(index)];
  // Each time is checked against the cut's other end as it is then: a range
  // moved past the current end needs its new end first.
  const std::optional<double> pickedStart = parseCutTimeInput(start);
  // For a cut from 10 to 20 s, a picked 25 to 30 s sets the end first, because a start of 25 would
  // lie behind the old end. A picked 12 to 18 s sets the start first. So does a start that cannot
  // be parsed or a cut without an end.
  const bool endFirst = pickedStart && cut.end && *pickedStart >= *cut.end;
  if (endFirst) {
    setCutTime(syncId, end, true);
    setCutTime(syncId, start, false);
  } else {
    setCutTime(syncId, start, false);
    setCutTime(syncId, end, true);
  }
}

void TvnHostCutsView::playCut(int index) {
  if (m_host) m_host->cuts()->requestPlayCut(index);
}

void TvnHostCutsView::seek(double seconds) {
  if (!m_host || !std::isfinite(seconds)) return;
  // Rounds to whole milliseconds before going to microseconds: 1.2346 s becomes 1235 ms, then
  // 1235000 µs. Negative times go to 0, and non-finite ones have already been dropped.
  const auto position =
      std::chrono::microseconds(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, 0.0, 9.0e9) * 1000.0) * 1000);
  tvn::startDetached(m_host->playback()->seekMain(position), QStringLiteral("cuts panel seek"));
}

void TvnHostCutsView::playExtraTrack(const QString &trackId) {
  if (!m_host) return;
  // The id is looked up in the current team, so one that is not found there, as after a team
  // change, starts nothing.
  if (const auto track = m_host->playback()->currentTeamExtraTrack(trackId))
    tvn::startDetached(m_host->playback()->playExtraTrack(*track), QStringLiteral("playExtraTrack"));
}

void TvnHostCutsView::resetExtraTrack(const QString &trackId) {
  if (!m_host) return;
  if (const auto track = m_host->playback()->currentTeamExtraTrack(trackId))
    tvn::startDetached(m_host->playback()->resetExtraTrack(*track), QStringLiteral("resetExtraTrack"));
}

void TvnHostCutsView::togglePauseResetMode() {
  // The availability is asked for again at the call, so a late click starts nothing.
  if (m_host && pauseResetToggleAvailable())
    tvn::startDetached(m_host->flows()->togglePauseResetMode(), QStringLiteral("togglePauseResetMode"));
}

void TvnHostCutsView::stopPlayback() {
  if (m_host) m_host->flows()->pausePlaybackGlobal();
}

void TvnHostCutsView::toggleCutStudio() {
  if (m_host) m_host->screens()->toggleHostDeckSplitMode();
}

void TvnHostCutsView::startCutCapture() {
  if (m_host) m_host->cuts()->requestStartCutCapture();
}

void TvnHostCutsView::finishCutCapture() {
  if (!m_host) return;
  auto finishing = m_host->cuts()->finishCutCapture(std::nullopt, false);
  tvn::startDetached(std::move(finishing), QStringLiteral("finishCutCapture"));
}

void TvnHostCutsView::setExtraTracksExpanded(bool expanded) {
  // The view's own flag is not touched here; refresh reads it back from the playback settings.
  if (m_host) m_host->playback()->setExtraTracksExpanded(expanded);
}
