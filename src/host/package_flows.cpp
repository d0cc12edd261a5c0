#include "package_flows.h"

#include "host_flows.h"
#include "tvn_async.h"

#include "host_server.h"
#include "local_state_store.h"
#include "playback_engine.h"
#include "team_library.h"
#include "team_packages.h"

#include <QPointer>

using tvn::Json;

TvnPackageFlows::TvnPackageFlows(TvnHostRooms rooms, TvnHostFlows &flows) : m_rooms(rooms), m_flows(flows) {}

void TvnPackageFlows::applyTeamImport(const Json &document, const QString &source) {
  if (!m_flows.mounted()) return;
  auto &r = m_rooms;
  TvnTeamPackages::LocalSide local;
  local.teams = r.library.teams();
  local.currentId = r.library.currentId();
  local.hostName = r.server.hostName();
  local.lastTeamsTs = r.server.fields().lastTeamsTs;
  local.lastServerTs = r.server.fields().lastServerTs;
  Json merged = TvnTeamPackages::mergeImportedTeamState(document, local);
  // The package's peer-sync keys describe the exporting host's peers and
  // queues; the importer keeps its own, its snooze included.
  for (auto it = merged.begin(); it != merged.end();)
    it = QString::fromStdString(it.key()).startsWith(QLatin1String("stageLink")) ? merged.erase(it) : std::next(it);

  r.playback.forgetLoadedTracks();
  r.library.clearTrackFileCache();
  m_flows.applyStateSections(merged, source, false, false);
  // Remotes see the new team list by its markers, like every team change; no
  // peer events and no push.
  r.server.markNativeStateChanged(true);
}

QCoro::Task<> TvnPackageFlows::finishTeamImport() {
  QPointer<TvnHostFlows> self(&m_flows);
  auto &r = m_rooms;
  auto save = r.store.saveLocalState(true);
  co_await save;
  if (!self || !m_flows.mounted()) co_return;
  tvn::startDetached(r.playback.precacheCurrentTeamAudio(), QStringLiteral("precache"));
  if (r.playback.competitionMode())
    tvn::startDetached(r.playback.prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
}

QCoro::Task<> TvnPackageFlows::documentWritesSettled() {
  auto idle = m_rooms.store.localSaveIdle();
  co_await idle;
}

bool TvnPackageFlows::documentWritesIdle() const { return m_rooms.store.localSaveIdleNow(); }
