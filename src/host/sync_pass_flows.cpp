// A sync pass with one peer: what single events could not carry (a host that
// was off, a season that moved on, cuts one side lacks, songs that differ) is
// repaired from the peer's whole state, then the outbox goes out.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "host_flows.h"

#include "cut_studio.h"
#include "host_log.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "state_values.h"
#include "team_library.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_text.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

using tvn::Json;

namespace {

// Seasons whose starts lie this close together are the same season.
constexpr double kSeasonTolerance = 0.001;
using tvn::state::textOf;

// A peer team's season: a number, a text read as one, else 0.
double peerSeasonEpoch(const Json &team) {
  const auto it = team.find("seasonEpoch");
  if (it == team.end()) return 0;
  return tvn::team::readMarkerValue(*it).value_or(0);
}

// The peer team's cuts by program, normalised as this host stores them.
std::vector<std::pair<QString, TvnSegments>> peerCutsByProgram(const QString &teamId, const Json &team) {
  auto readCuts = [&teamId](const Json &list) {
    TvnSegments cuts;
    for (const Json &cut : list)
      if (cut.is_object()) cuts.push_back(TvnSegment::fromJson(cut));
    return tvn::cuts::normalizeCutSyncData(teamId, cuts);
  };
  std::vector<std::pair<QString, TvnSegments>> programs;
  const Json &list = tvn::state::valueOf(team, "mainPrograms");
  if (list.is_array())
    for (const Json &program : list) {
      const QString id = textOf(program, "id").trimmed();
      const Json &segments = tvn::state::valueOf(program, "segments");
      if (id.isEmpty() || !segments.is_array()) continue;
      programs.emplace_back(id, readCuts(segments));
    }
  if (programs.empty()) {
    const QString active = textOf(team, "activeProgramId").trimmed();
    const Json &segments = tvn::state::valueOf(team, "segments");
    if (!active.isEmpty() && segments.is_array()) programs.emplace_back(active, readCuts(segments));
  }
  return programs;
}

}  // namespace

Json TvnHostFlows::localStageLinkTeamMap() const {
  Json map = Json::object();
  for (const TvnTeamPtr &team : m_rooms.library.teams()) map[team->id.toStdString()] = team->toJson();
  return map;
}

Json TvnHostFlows::stageLinkTeamMapFromJson(const Json &teams) {
  Json map = Json::object();
  if (!teams.is_array()) return map;
  for (const Json &team : teams) {
    if (!team.is_object()) continue;
    const QString id = textOf(team, "id").trimmed();
    if (!id.isEmpty()) map[id.toStdString()] = team;
  }
  return map;
}

bool TvnHostFlows::stageLinkStateIsMobile(const Json &state) {
  const QString platform = textOf(state, "hostPlatform").toLower();
  return platform == QLatin1String("android") || platform == QLatin1String("ios");
}

QStringList TvnHostFlows::stageLinkSelectedTeamIdsFromState(const Json &state) {
  QStringList ids;
  const Json &list = tvn::state::valueOf(state, "stageLinkSelectedTeamIds");
  if (!list.is_array()) return ids;
  for (const Json &item : list) {
    const QString id = tvn::jsonValueText(item).trimmed();
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

QCoro::Task<> TvnHostFlows::runAllStageLinkSync() {
  QPointer<TvnHostFlows> self(this);
  const QStringList peers = m_rooms.peerSync.fields().stageLinkPeers;
  for (const QString &peer : peers) {
    auto pass = runStageLinkSync(true, peer);
    co_await pass;
    if (!self || m_ended) co_return;
  }
}

QCoro::Task<> TvnHostFlows::runStageLinkSync(bool manual, std::optional<QString> peerAddress) {
  auto &r = m_rooms;
  auto &peerSync = r.peerSync;
  if (peerSync.stageLinkSyncRunning()) co_return;
  const QString address = peerAddress.value_or(peerSync.fields().stageLinkPeerAddress).trimmed();
  const std::optional<QUrl> base = TvnPeerSync::normalizeStageLinkPeerBase(address);
  if (!base) co_return;
  QPointer<TvnHostFlows> self(this);
  if (manual) peerSync.forgetStageLinkPeerFailures(address);
  if (!r.server.serverRunning()) {
    if (!manual) co_return;
    auto starting = r.server.startServer();
    co_await starting;
    if (!self || m_ended) co_return;
    // The start ran a pass of its own, which may still be going.
    if (peerSync.stageLinkSyncRunning()) co_return;
  }
  peerSync.setStageLinkSyncRunning(true);
  struct EndOfPass {
    QPointer<TvnPeerSync> room;
    ~EndOfPass() {
      if (room) room->setStageLinkSyncRunning(false);
    }
  } endOfPass{&peerSync};
  if (!m_ended) peerSync.setStageLinkStatus(QStringLiteral("Synchronisiere..."));

  try {
    auto fetching = peerSync.fetchStageLinkPeerState(*base);
    const Json state = co_await fetching;
    if (!self || m_ended) co_return;
    QString peerName = tvn::cutOutsideName(textOf(state, "hostName"));
    if (peerName.isEmpty()) peerName = base->host();
    const QString sentServerId = textOf(state, "stageLinkServerId");
    const QString peerId = sentServerId.trimmed();
    if (!peerId.isEmpty() && peerId != peerSync.stageLinkServerId()) peerSync.adoptStageLinkPeer(peerId, address);

    // The shared teams, in the peer's order.
    const Json peerTeams = stageLinkTeamMapFromJson(tvn::state::valueOf(state, "teams"));
    const bool mobile = stageLinkStateIsMobile(state);
    const QStringList selected = stageLinkSelectedTeamIdsFromState(state);
    QStringList shared;
    const Json &peerList = tvn::state::valueOf(state, "teams");
    if (peerList.is_array())
      for (const Json &team : peerList) {
        const QString id = textOf(team, "id").trimmed();
        if (id.isEmpty() || shared.contains(id) || !r.library.teamById(id)) continue;
        if (mobile && !selected.contains(id)) continue;
        shared << id;
      }

    // Seasons first: only teams in the same season compare cuts and songs.
    QSet<QString> inStep;
    bool deferredAdded = false;
    for (const QString &teamId : shared) {
      const std::string key = teamId.toStdString();
      const TvnTeamPtr local = r.library.teamById(teamId);
      if (!local || !peerTeams.contains(key)) continue;
      const Json &peerTeam = peerTeams[key];
      const double peerEpoch = peerSeasonEpoch(peerTeam);
      // A season no clock can have started yet is not taken, nor compared.
      if (const QString fault = tvn::peers::stageLinkSeasonEpochFault(peerEpoch, false); !fault.isEmpty()) {
        Json record{{"type", "team.season.reset"}, {"teamId", key}, {"payload", Json{{"seasonEpoch", peerEpoch}}}};
        tvn::startDetached(peerSync.appendStageLinkJournal(QStringLiteral("failed"), record, QStringLiteral("in"), peerName, fault),
                           QStringLiteral("journal"));
        continue;
      }
      const QString peerLabel =
          peerTeam.contains("seasonLabel") ? textOf(peerTeam, "seasonLabel") : QStringLiteral("Neue Saison");
      if (peerEpoch - local->seasonEpoch > kSeasonTolerance) {
        if (r.playback.playbackBusyForPeers()) {
          // Taken once the music stops; one event per team and season.
          Json event = Json::object();
          event["id"] = (QStringLiteral("season_") + sentServerId + QLatin1Char('_') + teamId + QLatin1Char('_') +
                         QString::number(peerEpoch, 'f', 3))
                            .toStdString();
          event["sourceServerId"] = sentServerId.toStdString();
          event["_sourceName"] = peerName.toStdString();
          event["createdAt"] = tvnIsoLocal(TvnClock::instance().epochMicroseconds()).toStdString();
          event["type"] = "team.season.reset";
          event["teamId"] = key;
          event["payload"] = Json{{"seasonEpoch", peerEpoch}, {"seasonLabel", peerLabel.toStdString()}};
          if (peerSync.addDeferredStageLinkEvent(event)) deferredAdded = true;
          continue;
        }
        auto resetting = archiveAndResetSeason(local, false, peerLabel, peerEpoch, std::nullopt, peerName);
        co_await resetting;
        if (!self || m_ended) co_return;
        const TvnTeamPtr after = r.library.teamById(teamId);
        if (after && std::abs(after->seasonEpoch - peerEpoch) <= kSeasonTolerance) inStep.insert(teamId);
      } else if (local->seasonEpoch - peerEpoch > kSeasonTolerance) {
        if (!peerSync.outboxHasSeasonReset(teamId, local->seasonEpoch)) {
          Json reset = Json::object();
          reset["seasonEpoch"] = local->seasonEpoch;
          reset["seasonLabel"] = local->seasonLabel.toStdString();
          peerSync.queueStageLinkEvent(QStringLiteral("team.season.reset"), reset, teamId);
        }
      } else {
        inStep.insert(teamId);
      }
    }

    // Cuts both ways, with no await in between.
    bool cutsChanged = false;
    for (const QString &teamId : shared) {
      const std::string key = teamId.toStdString();
      if (!inStep.contains(teamId) || !peerTeams.contains(key) || !r.library.teamById(teamId)) continue;
      for (const auto &program : peerCutsByProgram(teamId, peerTeams[key])) {
        const QString &programId = program.first;
        const TvnSegments &peerCuts = program.second;
        const auto hasProgram = [&programId](const TvnTeamPtr &team) {
          for (const TvnMainProgram &p : team->resolvedMainPrograms())
            if (p.id == programId) return true;
          return false;
        };
        if (!hasProgram(r.library.teamById(teamId))) continue;
        for (std::size_t i = 0; i < peerCuts.size(); ++i)
          cutsChanged = mergeIncomingStageLinkCut(teamId, peerCuts[i], int(i), programId) || cutsChanged;
        const TvnTeamPtr team = r.library.teamById(teamId);
        if (!team) continue;
        TvnSegments localCuts;
        for (const TvnMainProgram &p : team->resolvedMainPrograms())
          if (p.id == programId) localCuts = p.segments;
        for (std::size_t i = 0; i < localCuts.size(); ++i) {
          const TvnSegment &cut = localCuts[i];
          const auto peerCut = std::find_if(peerCuts.begin(), peerCuts.end(),
                                            [&](const TvnSegment &c) { return c.syncId == cut.syncId; });
          const bool ahead = peerCut == peerCuts.end() || cut.ancestorRevisions.contains(peerCut->revision);
          if (!ahead) continue;
          const auto &outbox = peerSync.fields().stageLinkOutbox;
          const bool queued = std::any_of(outbox.begin(), outbox.end(), [&](const Json &event) {
            const Json &payload = tvn::state::valueOf(event, "payload");
            return textOf(event, "type") == QLatin1String("team.cut.upsert") && textOf(event, "teamId") == teamId &&
                   textOf(payload, "programId") == programId &&
                   textOf(tvn::state::valueOf(payload, "cut"), "revision") == cut.revision;
          });
          if (!queued) r.cuts.queueCutUpsert(team, cut, int(i), programId);
        }
      }
    }

    // Songs of the teams in step become offers.
    auto describing = peerSync.stageLinkSongDescriptors();
    const Json locals = co_await describing;
    if (!self || m_ended) co_return;
    const QHash<QString, Json> localSongs = TvnPeerSync::stageLinkSongMap(locals);
    bool offersChanged = false;
    const Json &peerSongs = tvn::state::valueOf(state, "stageLinkSongs");
    if (peerSongs.is_array())
      for (const Json &song : peerSongs) {
        if (!song.is_object() || !inStep.contains(textOf(song, "teamId"))) continue;
        const QString slotKey = textOf(song, "teamId") + QLatin1Char(':') + textOf(song, "slot");
        const auto local = localSongs.constFind(slotKey);
        offersChanged = peerSync.mergeStageLinkSongOffer(local == localSongs.constEnd() ? std::nullopt
                                                                                           : std::optional<Json>(*local),
                                                         address, peerId, song, peerName) ||
                        offersChanged;
      }
    auto reconciling = peerSync.reconcileStageLinkSongOffers(locals);
    const bool dropped = co_await reconciling;
    if (!self || m_ended) co_return;
    offersChanged = offersChanged || dropped;

    if (cutsChanged || deferredAdded || offersChanged) {
      auto saving = r.store.saveLocalState(cutsChanged);
      co_await saving;
      if (!self || m_ended) co_return;
      scheduleStageLinkNotice();
    }
    if (!peerSync.fields().stageLinkOutbox.empty())
      tvn::startDetached(peerSync.sendStageLinkEvents(), QStringLiteral("sendStageLinkEvents"));
    const bool decisionsWaiting =
        !peerSync.fields().stageLinkCutConflicts.empty() || !peerSync.fields().stageLinkSongOffers.empty();
    peerSync.noteStageLinkExchange(decisionsWaiting ? QStringLiteral("Entscheidung offen") : QStringLiteral("Synchron"));
  } catch (...) {
    if (!self) co_return;
    r.log.appendLog(QStringLiteral("Vozad Idod fehlgeschlagen: ") + tvn::exceptionText(std::current_exception()));
    if (!m_ended) peerSync.setStageLinkStatus(QStringLiteral("Nicht erreichbar"));
  }
}
