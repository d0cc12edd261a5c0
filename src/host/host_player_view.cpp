/*
 * Copies what the deck shows out of the host's rooms into two snapshots and passes the controls'
 * actions back to the host. Signals from the playback, team and screen rooms lead to refreshDeck()
 * or refreshPositions(), which build a fresh snapshot, compare it with the held one and signal
 * only a difference. The action methods do not touch the snapshots: their effect shows once the
 * rooms signal it. Without a host the snapshots hold their defaults and the actions do nothing.
 */
#include "host_player_view.h"

#include "main_deck.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_locale_controller.h"

#include <cmath>

TvnHostPlayerView::TvnHostPlayerView(QObject *parent) : QObject(parent) {
  // Tied to this object and not to a host, so it stays out of m_links and outlives a change of
  // host. The title is the only text in the deck.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnHostPlayerView::refreshDeck);
}

void TvnHostPlayerView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_host = host;
  if (host) {
    TvnPlaybackEngine *playback = host->playback();
    TvnTeamLibrary *teams = host->teams();
    m_links << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostPlayerView::refreshDeck)
            // Durations arrive with the positions; refreshDeck announces only real changes.
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this, &TvnHostPlayerView::refreshDeck)
            << connect(playback, &TvnPlaybackEngine::positionsChanged, this, &TvnHostPlayerView::refreshPositions)
            << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostPlayerView::refreshPositions)
            << connect(teams, &TvnTeamLibrary::currentTeamChanged, this, &TvnHostPlayerView::refreshDeck)
            << connect(teams, &TvnTeamLibrary::teamsChanged, this, &TvnHostPlayerView::refreshDeck)
            << connect(host->screens(), &TvnHostScreens::layoutChanged, this, &TvnHostPlayerView::refreshDeck);
  }
  emit hostChanged();
  // Run for a null host too, which puts both snapshots back to their defaults.
  refreshDeck();
  refreshPositions();
}

void TvnHostPlayerView::refreshDeck() {
  Deck deck;
  if (m_host) {
    const TvnPlaybackFields &fields = m_host->playback()->fields();
    const TvnTeamPtr team = m_host->teams()->currentTeam();
    deck.hasTeam = bool(team);
    deck.hasTrack = tvn::deck::teamHasTrack(team.get());
    deck.title = tvn::deck::title(team.get());
    deck.pauseResetMode = team && team->pauseResetMode;
    // A track name of nothing but spaces counts as no track.
    deck.hasCmTrack = team && !team->cmTrack.trimmed().isEmpty();
    if (team)
      for (const auto &anchor : team->eightCountAnchors) deck.anchors << double(anchor.count()) / 1e6;
    // Active also covers a playing extra track, while mainPlaying below is the main track alone.
    deck.mainActive = fields.mainPlaying || fields.extraTrackPlaying;
    deck.mainPlaying = fields.mainPlaying;
    deck.cmPlaying = fields.isCmPlaying;
    deck.extraArmed = fields.activeExtraTrackId.has_value();
    deck.cutStudioShown = m_host->screens()->hostDeckSplitMode();
    // Chosen by the same test as the position in refreshPositions(), so position and duration
    // belong to the same track.
    deck.durationUs = double((deck.extraArmed ? fields.extraTrackDuration : fields.mainDuration).count());
    deck.cmDurationUs = double(fields.cmDuration.count());
    // A capture may start at 0, so "none" has to be a negative number.
    deck.cutCaptureStartUs = fields.cutCaptureStart ? double(fields.cutCaptureStart->count()) : -1.0;
    // Seeking is open only in the cut studio, and only while no extra track is armed or playing,
    // no special plays and no cut is active.
    deck.seekEnabled = deck.cutStudioShown && !fields.extraTrackPlaying && !fields.specialPlaying &&
                       !fields.activeCutIndex && !deck.extraArmed;
  }
  // This runs on every position signal as well, so the comparison keeps the deck's bindings from
  // being evaluated at that rate.
  if (deck == m_deck) return;
  m_deck = deck;
  emit deckChanged();
}

void TvnHostPlayerView::refreshPositions() {
  Positions positions;
  if (m_host) {
    const TvnPlaybackFields &fields = m_host->playback()->fields();
    positions.positionUs =
        double((fields.activeExtraTrackId ? fields.extraTrackPosition : fields.mainPosition).count());
    positions.cmPositionUs = double(fields.cmPosition.count());
  }
  if (positions == m_positions) return;
  m_positions = positions;
  emit positionsChanged();
}

void TvnHostPlayerView::playMain() {
  if (m_host) tvn::startDetached(m_host->playback()->playMain(), QStringLiteral("main deck play"));
}

void TvnHostPlayerView::pauseMain() {
  // Goes through the flows, whereas playMain() and resetMain() call the playback engine directly.
  if (m_host) m_host->flows()->pausePlaybackGlobal();
}

void TvnHostPlayerView::resetMain() {
  if (m_host) tvn::startDetached(m_host->playback()->resetMain(), QStringLiteral("main deck reset"));
}

void TvnHostPlayerView::togglePauseResetMode() {
  if (m_host) tvn::startDetached(m_host->flows()->togglePauseResetMode(), QStringLiteral("pause-reset mode"));
}

void TvnHostPlayerView::seekMain(double ms) {
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so such values are
  // turned away first.
  if (!m_host || !std::isfinite(ms)) return;
  // The fraction is dropped before the multiplication, so the target is a whole millisecond:
  // 1234.9 becomes 1234000 microseconds. The upper bound gives 9.0e15 microseconds, which fits the
  // 64-bit integer and, being below 2^53, is still exact as a double.
  const auto target = std::chrono::microseconds(std::int64_t(std::clamp(ms, 0.0, 9.0e12)) * 1000);
  tvn::startDetached(m_host->playback()->seekMain(target), QStringLiteral("main deck seek"));
}

void TvnHostPlayerView::setMainVolume(int value) {
  // The deck snapshot holds no volumes, so neither volume setter leads to deckChanged by its value
  // alone.
  if (m_host) m_host->flows()->setMainVolume(value);
}

void TvnHostPlayerView::setCmVolume(int value) {
  if (m_host) m_host->flows()->setCmVolume(value);
}

void TvnHostPlayerView::playCountmaster() {
  if (m_host) tvn::startDetached(m_host->playback()->playCountmaster(), QStringLiteral("count-master play"));
}

void TvnHostPlayerView::resetCountmaster() {
  if (m_host) tvn::startDetached(m_host->playback()->resetCountmaster(), QStringLiteral("count-master reset"));
}

void TvnHostPlayerView::pickCountmaster() {
  if (m_host) tvn::startDetached(m_host->flows()->pickCountmasterTrack(), QStringLiteral("count-master pick"));
}

void TvnHostPlayerView::clearCountmaster() {
  if (m_host) m_host->flows()->clearCountmasterTrack();
}

void TvnHostPlayerView::setCmRepeat(const QString &value) {
  if (m_host) m_host->playback()->setCmRepeat(value);
}

void TvnHostPlayerView::enterStagePlayer() {
  if (m_host) m_host->playback()->enterCompetitionMode();
}
