// What the host does after a change so that remotes and peers see it: move the
// state document's change markers and save.

#include "host_server.h"

#include "local_state_source.h"
#include "records.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_http_standing.h"

#include <QPointer>

void TvnHostServer::markNativeStateChanged(bool teams) {
  const double now = tvn::records::nowMarker();
  m_server.lastServerTs = now;
  if (teams) m_server.lastTeamsTs = now;
  tvn::http::endStandingAnswers();
}

QCoro::Task<> TvnHostServer::pushTeamsState() {
  if (m_server.server) markNativeStateChanged(true);
  QPointer<TvnHostServer> self(this);
  auto save = m_store.saveLocalState();
  co_await save;
  if (self) emit teamsPushed();
}

QCoro::Task<> TvnHostServer::pushCurrentTeam(QString id) {
  // A push asked for while one runs waits for it; of several such, the newest
  // id is pushed, so the last of quick selections is published and saved.
  if (m_server.pushingCurrentTeam) {
    m_server.queuedCurrentTeamId = id;
    co_return;
  }
  QPointer<TvnHostServer> self(this);
  m_server.pushingCurrentTeam = true;
  for (std::optional<QString> next = std::move(id); next;
       next = std::exchange(m_server.queuedCurrentTeamId, std::nullopt)) {
    const QString current = *next;
    if (!m_server.serverRunning || m_server.lastPushedCurrentId == current) continue;
    markNativeStateChanged();
    // The store reports a failing save itself; the save does not throw.
    auto save = m_store.saveLocalState();
    co_await save;
    if (!self) co_return;
    m_server.lastPushedCurrentId = current;
    emit currentTeamPushed(current);
  }
  m_server.pushingCurrentTeam = false;
}
