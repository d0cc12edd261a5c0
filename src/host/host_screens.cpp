#include "host_screens.h"

#include <algorithm>
#include <cmath>

void TvnHostScreens::setHostPanel(TvnHostPanel panel) {
  if (m_hostPanel == panel) return;
  m_hostPanel = panel;
  emit layoutChanged();
}

void TvnHostScreens::setHostDeckSplitMode(bool on) {
  if (m_hostDeckSplitMode == on) return;
  m_hostDeckSplitMode = on;
  emit layoutChanged();
}

void TvnHostScreens::showExportProgress(const QString &text, double fraction) {
  if (m_ended) return;
  m_exportProgressText = text;
  m_exportProgressFraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  m_exportProgressShown = true;
  emit exportProgressChanged();
}

void TvnHostScreens::clearExportProgress() {
  const bool was = m_exportProgressShown || !m_exportProgressText.isEmpty() || m_exportProgressFraction != 0.0;
  m_exportProgressShown = false;
  m_exportProgressText.clear();
  m_exportProgressFraction = 0.0;
  if (was) emit exportProgressChanged();
}
