// What the host does after a change so that remotes and peers see it: move the
// state document's change markers and save.

#include "host_server.h"

#include "host_log.h"
#include "live_state_source.h"
#include "local_state_store.h"
#include "playback_gate.h"
#include "records.h"
#include "runtime_folder.h"
#include "state_intake.h"
#include "team_source.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"

void TvnHostServer::markNativeStateChanged(bool teams) {
  const double now = tvn::records::nowMarker();
  m_server.lastServerTs = now;
  if (teams) m_server.lastTeamsTs = now;
}

QCoro::Task<> TvnHostServer::pushTeamsState() {
  if (m_server.server) markNativeStateChanged(true);
  auto save = m_store.saveLocalState();
  co_await save;
}

QCoro::Task<> TvnHostServer::pushCurrentTeam(QString id) {
  if (!m_server.serverRunning || m_server.pushingCurrentTeam || m_server.lastPushedCurrentId == id) co_return;
  QPointer<TvnHostServer> self(this);
  m_server.pushingCurrentTeam = true;
  markNativeStateChanged();
  auto save = m_store.saveLocalState();
  co_await save;
  if (!self) co_return;
  m_server.pushingCurrentTeam = false;
  m_server.lastPushedCurrentId = id;
  emit currentTeamPushed(id);
}
