/*
 * Holds which panel the portrait page shows, whether the cut studio is open, whether the cuts were
 * opened from the Stage Player, and the export progress. Setters return early when nothing
 * changes, so layoutChanged stands for a real change.
 */
#include "host_screens.h"

#include "log_sink.h"
#include "playback_gate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

TvnHostPanel tvnHostPanelForNavigationIndex(int index) {
  switch (index) {
    case 0: return TvnHostPanel::library;
    case 2: return TvnHostPanel::cuts;
    // Any other index, such as -1 or 7, gives the player, which maps back to 1.
    default: return TvnHostPanel::player;
  }
}

int tvnNavigationIndexOf(TvnHostPanel panel) {
  switch (panel) {
    case TvnHostPanel::library: return 0;
    case TvnHostPanel::cuts: return 2;
    case TvnHostPanel::player: break;
  }
  return 1;
}

TvnHostScreens::TvnHostScreens(TvnLogSink &log, TvnPlaybackGate &playback, QObject *parent)
    : QObject(parent), m_log(log), m_playback(playback) {}

void TvnHostScreens::selectHostPortraitPanel(int index) {
  const TvnHostPanel chosen = tvnHostPanelForNavigationIndex(index);
  if (m_cutsOpenedFromStagePlayer && chosen == TvnHostPanel::player) {
    // The cut list stays the portrait panel for the next time.
    setCutsOpenedFromStagePlayer(false);
    // Sent after the flag is cleared, so a listener already finds the visit to the cuts ended.
    emit returnToStagePlayer();
    return;
  }
  const bool panelChanged = m_hostPanel != chosen;
  const bool flagChanged = m_cutsOpenedFromStagePlayer && chosen != TvnHostPanel::cuts;
  m_hostPanel = chosen;
  // Set directly and not through the setter, so that a change of panel and flag together sends
  // layoutChanged once.
  if (flagChanged) m_cutsOpenedFromStagePlayer = false;
  if (panelChanged || flagChanged) emit layoutChanged();
}

void TvnHostScreens::toggleHostDeckSplitMode() {
  // The layout stays as it is while a cut capture runs; the user gets a notice instead.
  if (m_playback.cutCaptureRunning()) {
    m_log.showShortcutNotice(QCoreApplication::translate("host_screens", "Cut-Aufnahme zuerst beenden"));
    return;
  }
  m_hostDeckSplitMode = !m_hostDeckSplitMode;
  emit layoutChanged();
}

void TvnHostScreens::setHostPanel(TvnHostPanel panel) {
  if (m_hostPanel == panel) return;
  m_hostPanel = panel;
  emit layoutChanged();
}

void TvnHostScreens::setCutsOpenedFromStagePlayer(bool opened) {
  if (m_cutsOpenedFromStagePlayer == opened) return;
  m_cutsOpenedFromStagePlayer = opened;
  emit layoutChanged();
}

void TvnHostScreens::showExportProgress(const QString &text, double fraction) {
  if (m_ended) return;
  m_exportProgressText = text;
  // NaN passes through std::clamp, so it is turned into 0 beforehand; 1.2 becomes 1.
  m_exportProgressFraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  m_exportProgressShown = true;
  emit exportProgressChanged();
}

void TvnHostScreens::clearExportProgress() {
  // Must be worked out before the fields are reset, or the signal would never be sent.
  const bool was = m_exportProgressShown || !m_exportProgressText.isEmpty() || m_exportProgressFraction != 0.0;
  m_exportProgressShown = false;
  m_exportProgressText.clear();
  m_exportProgressFraction = 0.0;
  if (was) emit exportProgressChanged();
}
