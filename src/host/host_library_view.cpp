/*
 * Passes the library panel's callbacks on to the host page's flows and rooms. The page is held
 * through a QPointer, so a call without a page, or after it was destroyed, does nothing.
 * Coroutines are started detached under a name, and the callback returns without waiting for their
 * result.
 */
#include "host_library_view.h"

#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"

void TvnHostLibraryView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  m_host = host;
  emit hostChanged();
}

void TvnHostLibraryView::createTeam() {
  if (m_host) tvn::startDetached(m_host->flows()->createTeamFromCoaches(), QStringLiteral("createTeamFromCoaches"));
}

void TvnHostLibraryView::editTeam(const QString &teamId) {
  if (!m_host) return;
  const TvnTeamPtr team = m_host->teams()->teamById(teamId);
  // An id that no longer finds a team opens nothing.
  if (team) tvn::startDetached(m_host->flows()->editTeamCategory(team), QStringLiteral("editTeamCategory"));
}

void TvnHostLibraryView::importTeamZip() {
  if (m_host) m_host->packages()->importTeamZipFromPicker();
}

void TvnHostLibraryView::openSpecialMode(const QString &kind) {
  // Any other kind is dropped here, before playback is asked.
  if (!m_host || (kind != QLatin1String("tabata") && kind != QLatin1String("sally"))) return;
  tvn::startDetached(m_host->playback()->openHostSpecialMode(kind), QStringLiteral("openHostSpecialMode"));
}

void TvnHostLibraryView::enterStagePlayer() {
  if (m_host) m_host->playback()->enterCompetitionMode();
}

void TvnHostLibraryView::pressPower() {
  if (m_host) m_host->server()->power()->openPowerDialogFromHost();
}
