// A sync pass with one peer: what single events could not carry (a host that
// was off, a season that moved on, cuts one side lacks, songs that differ) is
// repaired from the peer's whole state, then the outbox goes out.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "sync_pass_flows.h"
#include "host_flows.h"

#include "cut_studio.h"
#include "host_log.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "records.h"
#include "state_values.h"
#include "team_library.h"
#include "team_stamped_fields.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_text.h"
#include "tvn_worker.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

using tvn::Json;

namespace {

// Seasons whose starts lie this close together are the same season.
constexpr double kSeasonTolerance = 0.001;
// The longest stretch of comparing before the event loop gets its turn.
constexpr qint64 kSliceMs = 8;
using tvn::state::textOf;
using tvn::flows::orderedBy;

// A peer team's season: a number, a text read as one, else 0.
double peerSeasonEpoch(const Json &team) {
  const auto it = team.find("seasonEpoch");
  if (it == team.end()) return 0;
  return tvn::team::readMarkerValue(*it).value_or(0);
}

// A program of a peer team: its cuts normalised as this host stores them,
// the deletes it keeps and the stamp of its order.
struct PeerProgram {
  QString id;
  TvnSegments cuts;
  TvnCutTombstones deletedCuts;
  std::optional<TvnEditStamp> cutsOrdered;
};

std::vector<PeerProgram> peerProgramsOf(const QString &teamId, const Json &team) {
  auto readCuts = [&teamId](const Json &list) {
    TvnSegments cuts;
    for (const Json &cut : list)
      if (cut.is_object()) cuts.push_back(TvnSegment::fromJson(cut));
    return tvn::cuts::normalizeCutSyncData(teamId, cuts);
  };
  std::vector<PeerProgram> programs;
  const Json &list = tvn::state::valueOf(team, "mainPrograms");
  if (list.is_array())
    for (const Json &program : list) {
      const QString id = textOf(program, "id").trimmed();
      const Json &segments = tvn::state::valueOf(program, "segments");
      if (id.isEmpty() || !segments.is_array()) continue;
      const TvnMainProgram read = TvnMainProgram::fromJson(program, teamId);
      programs.push_back({id, readCuts(segments), read.deletedCuts, read.cutsOrdered});
    }
  if (programs.empty()) {
    const QString active = textOf(team, "activeProgramId").trimmed();
    const Json &segments = tvn::state::valueOf(team, "segments");
    if (!active.isEmpty() && segments.is_array()) programs.push_back({active, readCuts(segments), {}, std::nullopt});
  }
  return programs;
}

// Stamps and deletes from a peer's clock that lies more than a day ahead of
// this host's would hold over every later edit for good: they are not taken.
constexpr double kAheadAllowed = 86400.0;

// Whether this host takes the peer's order of the items both hold. A newer
// stamp wins; under the same stamp (or none on both sides) two hosts that
// added or moved items at once may hold them in different orders, and both
// settle on the larger of the two sequences, so each side decides alike.
bool takePeerOrder(const std::optional<TvnEditStamp> &peerStamp, const std::optional<TvnEditStamp> &localStamp,
                   const QStringList &peerOrder, const QStringList &localOrder) {
  if (peerStamp && peerStamp->at > tvn::records::nowMarker() + kAheadAllowed) return false;
  if (tvnEditStampNewer(peerStamp, localStamp)) return true;
  if (tvnEditStampNewer(localStamp, peerStamp)) return false;
  // Sets beside the lists: a library holds thousands of teams.
  const QSet<QString> local(localOrder.begin(), localOrder.end());
  QStringList peerShared, localShared;
  QSet<QString> inPeerShared, inLocalShared;
  for (const QString &key : peerOrder)
    if (local.contains(key) && !inPeerShared.contains(key)) {
      inPeerShared.insert(key);
      peerShared << key;
    }
  for (const QString &key : localOrder)
    if (inPeerShared.contains(key) && !inLocalShared.contains(key)) {
      inLocalShared.insert(key);
      localShared << key;
    }
  return peerShared != localShared && localShared < peerShared;
}


}  // namespace

TvnSyncPassFlows::TvnSyncPassFlows(TvnHostRooms rooms, TvnHostFlows &flows) : m_rooms(rooms), m_flows(flows) {}

bool TvnSyncPassFlows::ended() const { return !m_flows.mounted(); }

Json TvnSyncPassFlows::localStageLinkTeamMap() const {
  Json map = Json::object();
  for (const TvnTeamPtr &team : m_rooms.library.teams()) map[team->id.toStdString()] = team->toJson();
  return map;
}

Json TvnSyncPassFlows::stageLinkTeamMapFromJson(const Json &teams) {
  Json copy = teams;
  return stageLinkTeamMapFromJson(std::move(copy));
}

Json TvnSyncPassFlows::stageLinkTeamMapFromJson(Json &&teams) {
  Json map = Json::object();
  if (!teams.is_array()) return map;
  for (Json &team : teams) {
    if (!team.is_object()) continue;
    const QString id = textOf(team, "id").trimmed();
    if (!id.isEmpty()) map[id.toStdString()] = std::move(team);
  }
  return map;
}

bool TvnSyncPassFlows::stageLinkStateIsMobile(const Json &state) {
  const QString platform = textOf(state, "hostPlatform").toLower();
  return platform == QLatin1String("android") || platform == QLatin1String("ios");
}

QStringList TvnSyncPassFlows::stageLinkSelectedTeamIdsFromState(const Json &state) {
  QStringList ids;
  const Json &list = tvn::state::valueOf(state, "stageLinkSelectedTeamIds");
  if (!list.is_array()) return ids;
  for (const Json &item : list) {
    const QString id = tvn::jsonValueText(item).trimmed();
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

QCoro::Task<> TvnSyncPassFlows::runAllStageLinkSync() {
  QPointer<TvnSyncPassFlows> self(this);
  const QStringList peers = m_rooms.peerSync.fields().stageLinkPeers;
  for (const QString &peer : peers) {
    auto pass = runStageLinkSync(true, peer);
    co_await pass;
    if (!self || ended()) co_return;
  }
}

QCoro::Task<> TvnSyncPassFlows::runStageLinkSync(bool manual, std::optional<QString> peerAddress) {
  auto &r = m_rooms;
  auto &peerSync = r.peerSync;
  if (peerSync.stageLinkSyncRunning()) co_return;
  const QString address = peerAddress.value_or(peerSync.fields().stageLinkPeerAddress).trimmed();
  const std::optional<QUrl> base = TvnPeerSync::normalizeStageLinkPeerBase(address);
  if (!base) co_return;
  QPointer<TvnSyncPassFlows> self(this);
  if (manual) peerSync.forgetStageLinkPeerFailures(address);
  if (!r.server.serverRunning()) {
    if (!manual) co_return;
    auto starting = r.server.startServer();
    co_await starting;
    if (!self || ended()) co_return;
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
  if (!ended()) peerSync.setStageLinkStatus(QStringLiteral("Synchronisiere..."));

  try {
    // Only the teams this host holds are built from the peer's document: a
    // peer's library may be tens of megabytes that this pass never reads.
    QSet<QString> localIds;
    for (const TvnTeamPtr &team : r.library.teams()) localIds.insert(team->id);
    auto fetching = peerSync.fetchStageLinkPeerState(*base, std::move(localIds));
    // Ends on a worker, as the peer's teams in `peerTeams` do: taking a
    // document of thousands of teams apart would hold the UI thread.
    tvn::DroppedOnWorker<Json> state{co_await fetching};
    if (!self || ended()) co_return;
    QString peerName = tvn::cutOutsideName(textOf(*state, "hostName"));
    if (peerName.isEmpty()) peerName = base->host();
    const QString sentServerId = textOf(*state, "stageLinkServerId");
    const QString peerId = sentServerId.trimmed();
    if (!peerId.isEmpty() && peerId != peerSync.stageLinkServerId()) peerSync.adoptStageLinkPeer(peerId, address);

    // The shared teams, in the peer's order.
    const bool mobile = stageLinkStateIsMobile(*state);
    const QStringList selected = stageLinkSelectedTeamIdsFromState(*state);
    QStringList shared;
    QSet<QString> sharedIds;
    const Json &peerList = tvn::state::valueOf(*state, "teams");
    if (peerList.is_array())
      for (const Json &team : peerList) {
        const QString id = textOf(team, "id").trimmed();
        if (id.isEmpty() || sharedIds.contains(id) || !r.library.teamById(id)) continue;
        if (mobile && !selected.contains(id)) continue;
        sharedIds.insert(id);
        shared << id;
      }
    // The peer's teams by id, a later one of an id replacing an earlier one
    // (as stageLinkTeamMapFromJson has them), moved rather than copied and
    // found by hash: a library holds thousands of teams.
    tvn::DroppedOnWorker<QHash<QString, Json>> peerTeams{{}};
    if (state->is_object() && state->contains("teams") && (*state)["teams"].is_array())
      for (Json &team : (*state)["teams"]) {
        if (!team.is_object()) continue;
        const QString id = textOf(team, "id").trimmed();
        if (!id.isEmpty()) (*peerTeams)[id] = std::move(team);
      }

    // Seasons first: only teams in the same season compare cuts and songs.
    QSet<QString> inStep;
    bool deferredAdded = false;
    for (const QString &teamId : shared) {
      const std::string key = teamId.toStdString();
      const TvnTeamPtr local = r.library.teamById(teamId);
      const auto found = peerTeams->constFind(teamId);
      if (!local || found == peerTeams->cend()) continue;
      const Json &peerTeam = *found;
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
        auto resetting = m_flows.seasonFlows()->archiveAndResetSeason(local, false, peerLabel, peerEpoch, std::nullopt, peerName);
        co_await resetting;
        if (!self || ended()) co_return;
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

    // Team data both ways, each team with no await in between: volumes
    // changed later on the peer; then per program the peer's deletes first, so
    // that none of its cuts comes back; then its cuts; then the order. A
    // library of thousands of teams is compared in slices: between two teams
    // the event loop gets its turn every few milliseconds, so that the server
    // and the screen keep answering. A team whose season moved on meanwhile
    // waits for the next pass.
    bool cutsChanged = false;
    const double now = tvn::records::nowMarker();
    QElapsedTimer slice;
    slice.start();
    for (const QString &teamId : shared) {
      if (slice.elapsed() >= kSliceMs) {
        auto yielding = tvn::sleepFor(std::chrono::milliseconds(0));
        co_await yielding;
        if (!self || ended()) co_return;
        slice.restart();
      }
      const auto found = peerTeams->constFind(teamId);
      if (!inStep.contains(teamId) || found == peerTeams->cend() || !r.library.teamById(teamId)) continue;
      const Json &peerTeam = *found;
      if (std::abs(r.library.teamById(teamId)->seasonEpoch - peerSeasonEpoch(peerTeam)) > kSeasonTolerance) continue;
      // Volumes, details and eight counts changed later on the peer.
      if (const TvnTeamPtr team = r.library.teamById(teamId)) {
        const TvnTeamPtr next = tvn::team::withNewerStampedParts(team, peerTeam, now + kAheadAllowed);
        if (next != team) {
          r.library.putTeam(next);
          if (r.library.currentId() == teamId) {
            r.playback.applyMainVolume(next->volMain);
            r.playback.applyCmVolume(next->volCm);
          }
          cutsChanged = true;
        }
      }
      for (const PeerProgram &program : peerProgramsOf(teamId, peerTeam)) {
        const QString &programId = program.id;
        const TvnSegments &peerCuts = program.cuts;
        auto localProgram = [&]() -> std::optional<TvnMainProgram> {
          const TvnTeamPtr team = r.library.teamById(teamId);
          if (team)
            for (const TvnMainProgram &p : team->resolvedMainPrograms())
              if (p.id == programId) return p;
          return std::nullopt;
        };
        if (!localProgram()) continue;
        for (const TvnCutTombstone &tombstone : program.deletedCuts) {
          if (tombstone.deletedAt > now + kAheadAllowed) continue;
          const TvnTeamPtr team = r.library.teamById(teamId);
          const TvnTeamPtr next = team->withCutDeleted(programId, tombstone, now);
          if (next == team) continue;
          r.library.putTeam(next);
          cutsChanged = true;
        }
        // A cut whose revision this host holds merges to nothing: only the
        // others go through the merge, which copies the team's programs.
        QHash<QString, QString> heldRevisions;
        auto noteHeld = [&] {
          heldRevisions.clear();
          if (const std::optional<TvnMainProgram> held = localProgram())
            for (const TvnSegment &c : held->segments)
              if (!heldRevisions.contains(c.syncId)) heldRevisions.insert(c.syncId, c.revision);
        };
        noteHeld();
        for (std::size_t i = 0; i < peerCuts.size(); ++i) {
          const auto held = heldRevisions.constFind(peerCuts[i].syncId);
          if (held != heldRevisions.cend() && *held == peerCuts[i].revision) continue;
          if (m_flows.mergeIncomingStageLinkCut(teamId, peerCuts[i], int(i), programId)) {
            cutsChanged = true;
            noteHeld();
          }
        }
        const TvnTeamPtr team = r.library.teamById(teamId);
        const std::optional<TvnMainProgram> local = localProgram();
        if (!team || !local) continue;
        const auto &outbox = peerSync.fields().stageLinkOutbox;
        auto queued = [&](const char *type, const QString &syncId, const QString &revision) {
          return std::any_of(outbox.begin(), outbox.end(), [&](const Json &event) {
            const Json &payload = tvn::state::valueOf(event, "payload");
            const Json &cut = tvn::state::valueOf(payload, "cut");
            return textOf(event, "type") == QLatin1String(type) && textOf(event, "teamId") == teamId &&
                   textOf(payload, "programId") == programId &&
                   (revision.isEmpty() ? textOf(cut, "syncId") == syncId : textOf(cut, "revision") == revision);
          });
        };
        for (std::size_t i = 0; i < local->segments.size(); ++i) {
          const TvnSegment &cut = local->segments[i];
          const auto peerCut = std::find_if(peerCuts.begin(), peerCuts.end(),
                                            [&](const TvnSegment &c) { return c.syncId == cut.syncId; });
          const bool ahead = peerCut == peerCuts.end() || cut.ancestorRevisions.contains(peerCut->revision);
          if (ahead && !queued("team.cut.upsert", cut.syncId, cut.revision))
            r.cuts.queueCutUpsert(team, cut, int(i), programId);
        }
        // A peer that still shows a cut deleted here is told once.
        for (const TvnSegment &peerCut : peerCuts) {
          const TvnCutTombstone *tombstone = tvn::cuts::tombstoneOf(local->deletedCuts, peerCut.syncId);
          if (!tombstone || !tvn::cuts::buriedBy(*tombstone, peerCut) || queued("team.cut.delete", peerCut.syncId, {}))
            continue;
          Json payload = Json::object();
          payload["cut"] = peerCut.toJson();
          payload["programId"] = programId.toStdString();
          payload["deletedAt"] = tombstone->deletedAt;
          peerSync.queueStageLinkEvent(QStringLiteral("team.cut.delete"), payload, teamId);
        }
        QStringList peerOrder, localOrder;
        for (const TvnSegment &c : peerCuts) peerOrder << c.syncId;
        for (const TvnSegment &c : local->segments) localOrder << c.syncId;
        if (takePeerOrder(program.cutsOrdered, local->cutsOrdered, peerOrder, localOrder)) {
          const TvnTeamPtr next = team->withProgram(programId, [&](TvnMainProgram &p) {
            p.segments = orderedBy(p.segments, peerOrder, [](const TvnSegment &c) { return c.syncId; });
            if (tvnEditStampNewer(program.cutsOrdered, p.cutsOrdered)) p.cutsOrdered = program.cutsOrdered;
            return true;
          });
          if (!next->sameValues(*team)) {
            r.library.putTeam(next);
            cutsChanged = true;
          }
        }
      }
    }

    // The order of the teams, as with the cuts (a mobile peer shares only some).
    bool teamsOrderChanged = false;
    if (!mobile) {
      QStringList peerOrder, localOrder;
      for (const QString &id : shared) peerOrder << id;
      for (const TvnTeamPtr &team : r.library.teams()) localOrder << team->id;
      const auto peerStamp = tvnReadEditStamp(*state, "teamsOrderedAt", "teamsOrderedBy");
      if (takePeerOrder(peerStamp, r.library.teamsOrdered(), peerOrder, localOrder)) {
        const auto teams = orderedBy(r.library.teams(), peerOrder, [](const TvnTeamPtr &t) { return t->id; });
        if (tvnEditStampNewer(peerStamp, r.library.teamsOrdered())) r.library.setTeamsOrdered(peerStamp);
        if (teams != r.library.teams()) r.library.setTeams(teams);
        teamsOrderChanged = true;
      }
    }

    // Songs of the teams in step become offers.
    auto describing = peerSync.stageLinkSongDescriptors();
    const Json locals = co_await describing;
    if (!self || ended()) co_return;
    const QHash<QString, Json> localSongs = TvnPeerSync::stageLinkSongMap(locals);
    bool offersChanged = false;
    const Json &peerSongs = tvn::state::valueOf(*state, "stageLinkSongs");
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
    if (!self || ended()) co_return;
    offersChanged = offersChanged || dropped;

    if (cutsChanged) {
      // The state document and the save join every record's text; the records
      // this pass made write theirs on a worker first, as hundreds of them
      // would hold the UI thread for a second.
      auto writing = tvn::runOnWorker([teams = r.library.teams()] {
        for (const TvnTeamPtr &team : teams) team->texts();
      });
      co_await writing;
      if (!self || ended()) co_return;
    }
    if (cutsChanged || teamsOrderChanged) r.server.markNativeStateChanged(true);
    if (cutsChanged || teamsOrderChanged || deferredAdded || offersChanged) {
      auto saving = r.store.saveLocalState(cutsChanged || teamsOrderChanged);
      co_await saving;
      if (!self || ended()) co_return;
      m_flows.scheduleStageLinkNotice();
    }
    if (!peerSync.fields().stageLinkOutbox.empty())
      tvn::startDetached(peerSync.sendStageLinkEvents(), QStringLiteral("sendStageLinkEvents"));
    const bool decisionsWaiting =
        !peerSync.fields().stageLinkCutConflicts.empty() || !peerSync.fields().stageLinkSongOffers.empty();
    peerSync.noteStageLinkExchange(decisionsWaiting ? QStringLiteral("Entscheidung offen") : QStringLiteral("Synchron"));
  } catch (...) {
    if (!self) co_return;
    r.log.appendLog(QStringLiteral("Vozad Idod fehlgeschlagen: ") + tvn::exceptionText(std::current_exception()));
    if (!ended()) peerSync.setStageLinkStatus(QStringLiteral("Nicht erreichbar"));
  }
}
