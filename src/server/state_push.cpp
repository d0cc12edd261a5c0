// What the host does after a change so that remotes and peers see it: move the
// state document's change markers and save.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"

void TenvaroDesktopPageState::markNativeStateChanged(bool teams) {
  const double now = nowMarker();
  m_server.lastServerTs = now;
  if (teams) m_server.lastTeamsTs = now;
}

QCoro::Task<> TenvaroDesktopPageState::pushTeamsState() {
  if (m_server.server) markNativeStateChanged(true);
  co_await saveLocalState();
}

QCoro::Task<> TenvaroDesktopPageState::pushCurrentTeam(QString id) {
  if (!m_server.serverRunning || m_server.pushingCurrentTeam || m_server.lastPushedCurrentId == id) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  m_server.pushingCurrentTeam = true;
  markNativeStateChanged();
  co_await saveLocalState();
  if (!self) co_return;
  m_server.pushingCurrentTeam = false;
  m_server.lastPushedCurrentId = id;
  if (m_teams.pendingCurrentId == id) {
    m_teams.pendingCurrentId.reset();
    m_teams.pendingCurrentIdAt.reset();
  }
}

QCoro::Task<> TenvaroDesktopPageState::pushVolumes() {
  QPointer<TenvaroDesktopPageState> self(this);
  ++m_volumePushes;
  if (m_server.serverRunning && m_server.server) markNativeStateChanged();
  // One event per team whose volumes changed, with that team's own values,
  // taken as they are when the push starts.
  const QSet<QString> teams = std::exchange(m_volumePushTeams, {});
  std::vector<std::pair<QString, tvn::Json>> events;
  for (const QString &id : teams) {
    const TvnTeamPtr team = teamById(id);
    if (!team) continue;
    tvn::Json payload = tvn::Json::object();
    payload["volMain"] = team->volMain;
    payload["volCm"] = team->volCm;
    events.emplace_back(id, std::move(payload));
  }
  auto save = saveLocalState();
  co_await save;
  if (!self) co_return;
  for (const auto &[id, payload] : events) queueStageLinkEvent(QStringLiteral("team.volumes"), payload, id);
}
