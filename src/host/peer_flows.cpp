// Team events from paired hosts, across the rooms: a received batch, one
// event applied under the season and freshness rules, the cut merge, the
// events deferred while music plays, and the stored cut conflicts resolved.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "host_flows.h"

#include "eight_count_anchors.h"
#include "host_log.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "records.h"
#include "state_values.h"
#include "team_library.h"
#include "team_stamped_fields.h"
#include "tvn_numbers.h"
#include "tvn_text.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

using tvn::Json;

namespace {

// Seasons whose starts lie this close together are the same season.
constexpr double kSeasonTolerance = 0.001;
using tvn::state::textOf;
using tvn::flows::orderedBy;

// Anything but an array gives an empty list, so the callers' single isEmpty() test covers an order
// that is missing, of the wrong kind or empty.
QStringList textsOf(const Json &value) {
  QStringList out;
  if (value.is_array())
    for (const Json &item : value) out << tvn::jsonValueText(item);
  return out;
}

// The event's season: a number, or a text that must read as one.
double eventSeasonEpoch(const Json &payload) {
  // A missing or null season reads as 0. Against a team whose season began at a later epoch such
  // an event then counts as one from an archived season.
  const auto it = payload.find("seasonEpoch");
  if (it == payload.end() || it->is_null()) return 0;
  if (const auto marker = tvn::team::readMarkerValue(*it)) return *marker;
  // A text that is no number throws instead of falling back to 0: as 0 the event would be taken
  // for one of an old season, acknowledged and lost. The caller turns the throw into a failed
  // event.
  if (it->is_string())
    throw std::runtime_error("Ungültige Saison im Event: " + it->get<std::string>());
  return 0;
}

// A stamped edit dated more than a day ahead of this host's clock would hold
// over every later one for good: it is not taken.
constexpr double kStampLeadAllowed = 86400.0;
// The limit itself still passes: with the clock at 1000000, a stamp of 1086400 is accepted and one
// of 1086401 is not.
bool editStampTooFarAhead(const TvnEditStamp &stamp) { return stamp.at > tvn::records::nowMarker() + kStampLeadAllowed; }



// The hosts whose flows are inside a received batch, with how many batches
// each runs. Their events' saves are not awaited one by one: the batch awaits
// one save at its end, which completes only after a write holding every
// event's state (saves waiting behind a running write share the next one), so
// nothing is acknowledged before it is on disk and a batch of hundreds of
// events still answers within the sender's time.
QHash<const TvnHostFlows *, int> &batchesRunning() {
  // A count and not a flag, because a batch suspends between its events and a second one can start
  // on the same host meanwhile. With two running, the first to end takes the count from 2 to 1 and
  // the host stays listed for the other.
  static QHash<const TvnHostFlows *, int> running;
  return running;
}

}  // namespace

// --- a batch -----------------------------------------------------------------------

QCoro::Task<Json> TvnHostFlows::receiveStageLinkEvents(Json body, QString senderAddress) {
  auto &r = m_rooms;
  // Rooms are reached through a member of this object, so after each await the pointer is tested
  // before r or a member is used again. The host may have been destroyed while the coroutine was
  // suspended.
  QPointer<TvnHostFlows> self(this);
  // A request without an event list is refused whole, before the batch is counted and before
  // anything is stored.
  if (!body.contains("events") || !body["events"].is_array()) {
    Json answer = Json::object();
    answer["ok"] = false;
    answer["error"] = "events_missing";
    answer["acked"] = Json::array();
    co_return answer;
  }
  // The sender's name rides along with every deferred event and names the
  // peer in notices: held to the length of every name from outside.
  const QString senderName = tvn::cutOutsideName(textOf(body, "sourceName").trimmed());
  const std::optional<QString> peer =
      senderAddress.isEmpty() ? std::nullopt : std::optional<QString>(senderAddress);
  Json acked = Json::array();
  Json outcomes = Json::object();
  int applied = 0;
  int deferred = 0;
  // The list is moved out of the body only after the sender's name was read from it, and stays
  // unchanged in the coroutine's frame while the loop suspends.
  const Json events = std::move(body["events"]);
  ++batchesRunning()[this];
  // Lowers the count on every way out of the batch, the early returns and an exception included.
  // The pointer serves only as a key and is not followed, so this also works when the host is
  // already gone.
  struct BatchEnd {
    const TvnHostFlows *flows;
    ~BatchEnd() {
      if (--batchesRunning()[flows] <= 0) batchesRunning().remove(flows);
    }
  } batchEnd{this};
  for (const Json &element : events) {
    // The UI thread takes its turn between events.
    auto turn = tvn::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    if (!self) co_return Json::object();
    // An element that is no object, or has no id, gets neither an acknowledgement nor an outcome,
    // since both are told by id.
    if (!element.is_object()) continue;
    Json event = element;
    // The name of the batch's sender replaces one the event brings along. Only when the batch
    // names nobody is the event's own name kept, cut to the same length.
    if (!senderName.isEmpty())
      event["_sourceName"] = senderName.toStdString();
    else if (event.contains("_sourceName"))
      event["_sourceName"] = tvn::cutOutsideName(textOf(event, "_sourceName")).toStdString();
    const QString id = textOf(event, "id");
    if (id.isEmpty()) continue;
    const std::string key = id.toStdString();
    // Acknowledged again without being applied again, so a sender that missed the first answer can
    // stop sending. Deferred events are marked seen as well, so a resend during playback does not
    // queue them twice.
    if (r.peerSync.stageLinkEventSeen(id)) {
      acked.push_back(key);
      outcomes[key] = "duplicate";
      continue;
    }
    // An event that began on this host and came back through a peer is acknowledged but not
    // applied: its change was made here.
    if (textOf(event, "sourceServerId") == r.peerSync.stageLinkServerId()) {
      acked.push_back(key);
      outcomes[key] = "ignored";
      continue;
    }
    // Asked anew for each event, because music can start or stop while the batch is suspended. One
    // batch may therefore hold both applied and deferred events.
    if (!r.playback.playbackBusyForPeers()) {
      tvn::startDetached(r.peerSync.appendStageLinkJournal(QStringLiteral("received"), event, QStringLiteral("in"), peer),
                         QStringLiteral("journal"));
      auto applying = applyStageLinkEvent(event, peer);
      const TvnStageLinkApplyResult result = co_await applying;
      if (!self) co_return Json::object();
      // A failed event is neither acknowledged nor marked seen, so when the peer sends it again it
      // is tried again and not taken for a duplicate.
      if (result == TvnStageLinkApplyResult::failed) {
        outcomes[key] = "failed";
        continue;
      }
      // Marked only after the event was handled. Marking it earlier would turn the resend of a
      // failed event into a duplicate. Ignored events are marked too, as trying them again is not
      // wanted.
      r.peerSync.markStageLinkEventSeen(id);
      tvn::startDetached(r.store.saveLocalState(), QStringLiteral("saveLocalState"));
      acked.push_back(key);
      outcomes[key] = result == TvnStageLinkApplyResult::applied ? "applied" : "ignored";
      if (result == TvnStageLinkApplyResult::applied) ++applied;
      continue;
    }
    // The event waits in the stored queue until applyDeferredStageLinkEventsIfIdle takes it up.
    // Acknowledging it now is sound because the save at the end of the batch is awaited before the
    // answer leaves.
    r.peerSync.addDeferredStageLinkEvent(event);
    r.peerSync.markStageLinkEventSeen(id);
    tvn::startDetached(r.store.saveLocalState(), QStringLiteral("saveLocalState"));
    ++deferred;
    tvn::startDetached(r.peerSync.appendStageLinkJournal(QStringLiteral("deferred_playback_active"), event,
                                                         QStringLiteral("in"), peer),
                       QStringLiteral("journal"));
    acked.push_back(key);
    outcomes[key] = "deferredDurably";
  }
  // Every acknowledged event's state is on disk before the answer.
  auto saving = r.store.saveLocalState();
  co_await saving;
  if (!self) co_return Json::object();
  // The exchange counts as in step only when nothing was put off; a single deferred event already
  // shows the queue instead. Flows that have ended leave the status alone but still answer the
  // sender.
  if (!m_ended) r.peerSync.noteStageLinkExchange(deferred == 0 ? QStringLiteral("Synchron") : QStringLiteral("Warteschlange"));
  Json answer = Json::object();
  // This tells that the batch was processed, not that each event succeeded. With one event
  // applied, one deferred and one failed, the answer holds two ids in acked, applied 1 and
  // deferred 1, and the failure shows only in outcomes.
  answer["ok"] = true;
  answer["serverId"] = r.peerSync.stageLinkServerId().toStdString();
  answer["acked"] = std::move(acked);
  answer["outcomes"] = std::move(outcomes);
  answer["applied"] = applied;
  answer["deferred"] = deferred;
  co_return answer;
}

// --- one event -----------------------------------------------------------------------

QCoro::Task<TvnStageLinkApplyResult> TvnHostFlows::applyStageLinkEvent(Json event, std::optional<QString> peer) {
  auto &r = m_rooms;
  QPointer<TvnHostFlows> self(this);
  const QString type = textOf(event, "type");
  const QString teamId = textOf(event, "teamId");
  // A payload that is missing or no object becomes an empty one, so the lookups below find no
  // fields instead of having to test for it each time.
  const Json payload = event.contains("payload") && event["payload"].is_object() ? event["payload"] : Json::object();
  const QString sourceName = event.contains("_sourceName") ? textOf(event, "_sourceName") : textOf(event, "sourceServerId");
  auto journal = [&r, &event, &peer](const char *status, std::optional<QString> detail = std::nullopt) {
    tvn::startDetached(r.peerSync.appendStageLinkJournal(QString::fromLatin1(status), event, QStringLiteral("in"), peer,
                                                         std::move(detail)),
                       QStringLiteral("journal"));
  };
  // Logs, journals and hands back the result in one step, so each failing path can return it
  // directly.
  auto failed = [&](const QString &error) {
    r.log.appendLog(QStringLiteral("Stage-Link-Event konnte nicht angewendet werden: ") + error);
    journal("failed", error);
    return TvnStageLinkApplyResult::failed;
  };

  // One event with an unreadable season, or a season no clock can have
  // started yet, fails alone; the batch goes on.
  double epoch = 0;
  try {
    epoch = eventSeasonEpoch(payload);
  } catch (const std::exception &error) {
    co_return failed(QString::fromUtf8(error.what()));
  }
  // The season is judged before the team is looked up. An event with an impossible season thus
  // fails even for a team this host does not know, where it would otherwise be ignored.
  if (const QString fault = tvn::peers::stageLinkSeasonEpochFault(epoch, type == QLatin1String("team.season.reset"));
      !fault.isEmpty())
    co_return failed(fault);
  const std::optional<double> marker = tvn::team::readTeamModifiedMarker(payload);
  // The prefix matches team.cut.upsert and team.cut.delete, and team.cuts.order as well, but not
  // team.segments. What matches skips the team marker rule below, because cuts are compared by
  // their own revisions, deletion times and order stamps.
  const bool cutEvent = type.startsWith(QLatin1String("team.cut"));

  if (!teamId.isEmpty()) {
    const TvnTeamPtr team = r.library.teamById(teamId);
    // Teams are not created from a peer's event. Ignored, unlike failed, means the event is
    // acknowledged and does not come back.
    if (!team) co_return TvnStageLinkApplyResult::ignored;
    // Shared by an explicit reset and by an ordinary event that shows the peer is already in a
    // later season. It only makes the task; the caller awaits it.
    auto takeSeason = [&]() {
      const QString label = payload.contains("seasonLabel") ? textOf(payload, "seasonLabel") : QStringLiteral("Neue Saison");
      return archiveAndResetSeason(team, false, label, epoch, std::nullopt,
                                   sourceName.isEmpty() ? QStringLiteral("einem verbundenen Gerät") : sourceName);
    };
    if (type == QLatin1String("team.season.reset")) {
      // Only a later season resets. For a team at 100, an event at 100.0005 is the same season and
      // one at 90 an older one, so both are ignored; 101 resets.
      if (epoch - team->seasonEpoch <= kSeasonTolerance) co_return TvnStageLinkApplyResult::ignored;
      auto resetting = takeSeason();
      co_await resetting;
      co_return TvnStageLinkApplyResult::applied;
    }
    if (team->seasonEpoch - epoch > kSeasonTolerance) {
      // The peer is a season behind: it gets this host's season once.
      if (!r.peerSync.outboxHasSeasonReset(teamId, team->seasonEpoch)) {
        Json reset = Json::object();
        reset["seasonEpoch"] = team->seasonEpoch;
        reset["seasonLabel"] = team->seasonLabel.toStdString();
        r.peerSync.queueStageLinkEvent(QStringLiteral("team.season.reset"), reset, teamId);
      }
      journal("ignored_archived_season");
      co_return TvnStageLinkApplyResult::ignored;
    }
    // The peer is a season ahead: the old season is archived first, so that the event's change
    // lands in the new one and not in the record being archived.
    if (epoch - team->seasonEpoch > kSeasonTolerance) {
      auto resetting = takeSeason();
      co_await resetting;
      if (!self || m_ended) co_return TvnStageLinkApplyResult::ignored;
    }
    // Stamped volumes, eight counts and details are compared by their own
    // stamp (in the effect): the team's marker also moves with edits of other
    // fields.
    const bool stampedPart =
        ((type == QLatin1String("team.volumes") || type == QLatin1String("team.eightCounts")) &&
         tvnReadEditStamp(payload, "changedAt", "changedBy")) ||
        (type == QLatin1String("team.upsert") &&
         tvnReadEditStamp(tvn::state::valueOf(payload, "team"), "detailsChangedAt", "detailsChangedBy"));
    // Other events must not be older than the team's last marked change. With the team at 500, an
    // event at 499 or without a marker is ignored and one at 500 goes on; a team without a marker
    // takes either. The team is read again because a season reset above may have replaced its
    // record.
    if (!cutEvent && !stampedPart) {
      const TvnTeamPtr latest = r.library.teamById(teamId);
      if (!latest) co_return TvnStageLinkApplyResult::ignored;
      if (latest->teamModified && (!marker || *marker < *latest->teamModified)) {
        journal("ignored_older_team_marker");
        co_return TvnStageLinkApplyResult::ignored;
      }
    }
  }

  // Held so that the comparison below can tell whether the event touched what the players have
  // loaded.
  const TvnTeamPtr currentBefore = r.library.currentTeam();
  bool changed = false;
  try {
    // The effect runs without suspending, so no other edit can come between its reading of the
    // library and its writing.
    changed = applyStageLinkEffect(type, teamId, payload, marker);
    // The effect has no branch for a delete, so the team stays and the event ends as ignored. The
    // journal entry records that the deletion is left to the user.
    if (type == QLatin1String("team.delete")) journal("ignored_manual_delete_required");
  } catch (...) {
    co_return failed(tvn::exceptionText(std::current_exception()));
  }
  const TvnTeamPtr currentAfter = r.library.currentTeam();
  // Compared by id and track, not by pointer, since each change puts a new record in the library.
  // A new name or volume therefore does not make the player drop its loaded track.
  const bool sameCurrent = (!currentBefore && !currentAfter) ||
                           (currentBefore && currentAfter && currentBefore->id == currentAfter->id &&
                            currentBefore->track == currentAfter->track);
  if (!sameCurrent) {
    r.playback.currentTrackReplaced();
    if (!r.playback.competitionMode())
      tvn::startDetached(r.playback.preloadCurrentTeamTracks(), QStringLiteral("preload"));
  }
  if (!changed) co_return TvnStageLinkApplyResult::ignored;
  r.server.markNativeStateChanged(true);
  auto saving = r.store.saveLocalStateAfterPeerEvent();
  // The test is per host, not per call: a deferred event applied while a batch runs is not awaited
  // here either. That holds because applyDeferredStageLinkEventsIfIdle, like the batch, awaits a
  // save of its own at the end.
  if (batchesRunning().contains(this)) {
    tvn::startDetached(std::move(saving), QStringLiteral("saveLocalState"));
  } else {
    co_await saving;
    if (!self) co_return TvnStageLinkApplyResult::applied;
  }
  journal("applied");
  co_return TvnStageLinkApplyResult::applied;
}

// Applies one event to the library and tells whether anything was stored; only then does the
// caller mark the state changed and save. Unknown types, unknown teams and unusable fields return
// false. Changes with their own stamp are compared by it here, the others rely on the marker rule
// the caller has already applied.
bool TvnHostFlows::applyStageLinkEffect(const QString &type, const QString &teamId, const Json &payload,
                                        std::optional<double> marker) {
  auto &library = m_rooms.library;
  // Handled before the team lookup, because the order concerns the whole list and such an event
  // needs no team id.
  if (type == QLatin1String("teams.reorder")) {
    const QStringList order = textsOf(tvn::state::valueOf(payload, "order"));
    if (order.isEmpty()) return false;
    const auto stamp = tvnReadEditStamp(payload, "orderedAt", "orderedBy");
    // A stamped order must be newer than the last one taken, so orders arriving in the wrong
    // sequence end with the latest: after one stamped 200, one stamped 150 changes nothing. An
    // order without a stamp is taken as it comes.
    if (stamp && (editStampTooFarAhead(*stamp) || !tvnEditStampNewer(stamp, library.teamsOrdered()))) return false;
    library.setTeams(orderedBy(library.teams(), order, [](const TvnTeamPtr &t) { return t->id; }));
    if (stamp) library.setTeamsOrdered(*stamp);
    return true;
  }
  const TvnTeamPtr team = library.teamById(teamId);
  if (!team) return false;
  // A change stamped with the event's marker; without one the team keeps its own.
  auto put = [&](TvnTeamPtr next, bool stamp) {
    if (stamp && marker) next = next->copyWith({.teamModified = *marker});
    library.putTeam(next);
    return true;
  };
  auto programIn = [&](std::vector<TvnMainProgram> &programs, const QString &id) {
    return std::find_if(programs.begin(), programs.end(), [&](const TvnMainProgram &p) { return p.id == id; });
  };
  // Null counts as absent: a club of null leaves the team's club alone, while an empty text clears
  // it.
  const auto has = [&payload](const char *key) { return payload.contains(key) && !payload[key].is_null(); };

  if (type == QLatin1String("team.volumes")) {
    // Stamp and team marker are separate. For a team marked 100, a newer stamped volume in an
    // event marked 90 is stored and the team stays at 100; with an event marked 110 it moves to
    // 110. Without a stamp the event has already passed the marker rule and hands on its marker.
    const auto stamp = tvnReadEditStamp(payload, "changedAt", "changedBy");
    if (stamp && (editStampTooFarAhead(*stamp) || !tvnEditStampNewer(stamp, team->volumesChanged))) return false;
    const TvnTeamPtr next =
        team->copyWith({.volMain = tvn::team::readVolumeValue(tvn::state::valueOf(payload, "volMain"), team->volMain),
                        .volCm = tvn::team::readVolumeValue(tvn::state::valueOf(payload, "volCm"), team->volCm),
                        .volumesChanged = stamp});
    // A stamped change never moves the team's marker back.
    put(next, !stamp || !team->teamModified || (marker && *marker >= *team->teamModified));
    // The players follow the current team's record, as after a local change;
    // no volume push: the peer already holds these values.
    if (library.currentId() == teamId) {
      m_rooms.playback.applyMainVolume(next->volMain);
      m_rooms.playback.applyCmVolume(next->volCm);
    }
    return true;
  }
  if (type == QLatin1String("team.meta")) {
    TvnTeam::Changes changes;
    if (has("name")) changes.name = tvn::cutOutsideName(textOf(payload, "name"));
    if (has("category")) changes.category = textOf(payload, "category");
    if (has("club")) changes.club = textOf(payload, "club");
    if (has("musicSetup")) changes.musicSetup = textOf(payload, "musicSetup");
    return put(team->copyWith(changes), true);
  }
  if (type == QLatin1String("team.pauseResetMode")) {
    // Only a real true switches the mode on. A missing value, the number 1 or the text "true"
    // switches it off.
    const Json &value = tvn::state::valueOf(payload, "pauseResetMode");
    return put(team->copyWith({.pauseResetMode = value.is_boolean() && value.get<bool>()}), true);
  }
  if (type == QLatin1String("team.eightCounts")) {
    const QString programId = textOf(payload, "programId").trimmed();
    if (const auto stamp = tvnReadEditStamp(payload, "changedAt", "changedBy")) {
      const TvnTeamPtr next = tvn::team::withNewerEightCounts(team, programId, tvn::state::valueOf(payload, "anchors"), stamp,
                                                              tvn::records::nowMarker() + kStampLeadAllowed);
      // The same pointer back means that nothing newer was found, so there is nothing to store or
      // save.
      if (next == team) return false;
      // A stamped change never moves the team's marker back.
      return put(next, !team->teamModified || (marker && *marker >= *team->teamModified));
    }
    // An event without a stamp replaces the program's anchors outright, as the caller has already
    // compared the team's marker. An unknown program is refused, not replaced by the active one.
    std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
    const auto program = programIn(programs, programId);
    if (program == programs.end()) return false;
    *program = program->copyWith({.eightCountAnchors = readEightCountAnchors(tvn::state::valueOf(payload, "anchors"))});
    return put(team->withMainPrograms(programs), true);
  }
  if (type == QLatin1String("team.upsert")) {
    // Of the whole record only the details are taken, and only by their own
    // stamp: cuts, volumes, orders and seasons travel in events of their own,
    // and tracks are files this host may not hold. A record without the
    // stamp (an older peer) changes nothing.
    const TvnTeamPtr next = tvn::team::withNewerDetails(team, tvn::state::valueOf(payload, "team"),
                                                        tvn::records::nowMarker() + kStampLeadAllowed);
    if (next == team) return false;
    return put(next, !team->teamModified || (marker && *marker >= *team->teamModified));
  }
  if (type == QLatin1String("team.activeProgram")) {
    std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
    const QString id = textOf(payload, "programId");
    if (programIn(programs, id) == programs.end()) return false;
    // The team's marker stays as it is, so switching the program does not make other edits on
    // their way look outdated.
    return put(team->withActiveProgram(id), false);
  }
  if (type == QLatin1String("team.cuts.order")) {
    const QStringList order = textsOf(tvn::state::valueOf(payload, "order"));
    if (order.isEmpty()) return false;
    // The order belongs to one program, and so does its stamp: a newer order in one program does
    // not block an order for another. A blank program id means the active program.
    std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
    const QString named = textOf(payload, "programId").trimmed();
    const auto program = programIn(programs, named.isEmpty() ? team->resolvedActiveProgramId() : named);
    if (program == programs.end()) return false;
    const auto stamp = tvnReadEditStamp(payload, "orderedAt", "orderedBy");
    if (stamp && (editStampTooFarAhead(*stamp) || !tvnEditStampNewer(stamp, program->cutsOrdered))) return false;
    *program = program->copyWith({.segments = orderedBy(program->segments, order, [](const TvnSegment &c) { return c.syncId; })});
    if (stamp) program->cutsOrdered = *stamp;
    return put(team->withMainPrograms(programs), false);
  }
  if (type == QLatin1String("team.cut.delete")) {
    const Json &cut = tvn::state::valueOf(payload, "cut");
    const QString syncId = cut.is_object() ? textOf(cut, "syncId") : QString();
    if (syncId.isEmpty()) return false;
    const QString named = textOf(payload, "programId").trimmed();
    // A delete without its time (an older peer) counts from its arrival; one
    // dated ahead of this host's clock counts from now, so it can never hold
    // over later edits for good.
    const double now = tvn::records::nowMarker();
    const std::optional<double> sent = tvn::team::readMarkerValue(tvn::state::valueOf(payload, "deletedAt"));
    // With the clock at 1000, a deletion sent as 900 counts from 900; one sent as 5000, or without
    // a time, counts from 1000.
    const double deletedAt = sent && *sent <= now ? *sent : now;
    const TvnTeamPtr next = team->withCutDeleted(named, {syncId, deletedAt}, now);
    if (next == team) return false;
    library.putTeam(next);
    return true;
  }
  // Without a program id, or with a blank one, the merge uses the active program; an id the team
  // does not have is refused there.
  const std::optional<QString> programId =
      has("programId") ? std::optional<QString>(textOf(payload, "programId")) : std::nullopt;
  if (type == QLatin1String("team.cut.upsert")) {
    const Json &cut = tvn::state::valueOf(payload, "cut");
    if (!cut.is_object()) return false;
    // The number is held to the range of int before the conversion, which could otherwise turn a
    // huge index into an unrelated one. The merge then fits it to the length of the list.
    const int index = int(std::clamp<std::int64_t>(tvn::state::readCommandInt(tvn::state::valueOf(payload, "index"), 0),
                                                   INT32_MIN, INT32_MAX));
    return mergeIncomingStageLinkCut(teamId, TvnSegment::fromJson(cut), index, programId);
  }
  if (type == QLatin1String("team.segments")) {
    const Json &cuts = tvn::state::valueOf(payload, "segments");
    if (!cuts.is_array()) return false;
    bool any = false;
    int position = 0;
    // Positions count only the usable entries, so a broken one leaves no gap: of a cut, a null and
    // a cut, the last gets index 1.
    for (const Json &cut : cuts) {
      if (!cut.is_object()) continue;
      // The merge stands left of the ||, so it runs for each cut. The other way round, the first
      // change would keep the remaining cuts from being merged.
      any = mergeIncomingStageLinkCut(teamId, TvnSegment::fromJson(cut), position++, programId) || any;
    }
    return any;
  }
  return false;
}

// --- the cut merge ---------------------------------------------------------------------

bool TvnHostFlows::mergeIncomingStageLinkCut(const QString &teamId, TvnSegment cut, int index,
                                              std::optional<QString> programId) {
  auto &r = m_rooms;
  // Read, decide and put with no await in between: nothing else edits the
  // team meanwhile.
  const TvnTeamPtr team = r.library.teamById(teamId);
  if (!team) return false;
  // Cut before the merge compares values, so both sides compare what is kept.
  cut.name = tvn::cutOutsideName(cut.name);
  // A cut without an id gets one worked out from team and index. The same cut sent again then
  // finds the first one instead of being added a second time. The id is set before the revision,
  // which is made from the cut as it stands.
  if (cut.syncId.isEmpty())
    cut.syncId = QStringLiteral("cut-") +
                 tvn::toBase36(tvn::cuts::stableSyncHash(teamId + QLatin1Char(':') + QString::number(index)));
  if (cut.revision.isEmpty()) cut.revision = tvn::cuts::legacyCutRevision(cut);
  std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
  QString program = programId.value_or(QString()).trimmed();
  auto target = programs.end();
  if (!program.isEmpty()) {
    target = std::find_if(programs.begin(), programs.end(), [&](const TvnMainProgram &p) { return p.id == program; });
    // Falling back to the active program here would put the cut into the wrong music, so it is
    // refused and logged.
    if (target == programs.end()) {
      r.log.appendLog(QStringLiteral("Vozad Idod: Unbekanntes Programm ") + program + QStringLiteral(" für ") + team->name +
                      QStringLiteral("; Cut wurde nicht dem aktiven Programm zugeordnet."));
      return false;
    }
  } else {
    program = team->resolvedActiveProgramId();
    target = std::find_if(programs.begin(), programs.end(), [&](const TvnMainProgram &p) { return p.id == program; });
    if (target == programs.end()) return false;
  }
  // A working copy: changes to it, also those made through the iterator local, reach the library
  // only when store() is called.
  TvnSegments cuts = target->segments;
  auto store = [&] {
    *target = target->copyWith({.segments = cuts});
    r.library.putTeam(team->withMainPrograms(programs));
  };
  const auto local = std::find_if(cuts.begin(), cuts.end(), [&](const TvnSegment &c) { return c.syncId == cut.syncId; });
  // A cut deleted here after this version was made stays deleted.
  if (local == cuts.end() && tvn::cuts::buriedIn(target->deletedCuts, cut)) return false;
  if (local == cuts.end()) {
    // An index outside the list is moved to its nearest end: with three cuts, 99 appends at 3 and
    // -5 inserts at 0.
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(cuts.size()));
    cuts.insert(cuts.begin() + at, cut);
    store();
    return true;
  }
  const TvnCutMergeDecision decision = decideTvnCutMerge(*local, cut);
  switch (decision) {
    // Returning false here spares a save and a new state marker for an event that changes nothing.
    case TvnCutMergeDecision::unchanged:
    case TvnCutMergeDecision::keepLocal:
      return false;
    case TvnCutMergeDecision::useIncoming:
      *local = cut;
      store();
      return true;
    // Both cases need a common result. They differ only in that a real conflict is also written to
    // the log.
    case TvnCutMergeDecision::sameValues:
    case TvnCutMergeDecision::conflict:
      break;
  }
  const TvnSegment resolved = resolveTvnCutConflict(*local, cut);
  // This host already holds the resolution of both: nothing to change or tell.
  if (resolved == *local) return false;
  const int position = int(local - cuts.begin());
  *local = resolved;
  store();
  // The peers converge on the resolved revision.
  Json payload = Json::object();
  payload["cut"] = resolved.toJson();
  payload["index"] = position;
  // The program actually used is named, even when the incoming event left it open, so that a peer
  // with another active program changes the same one. A peer that already holds this resolution
  // stops at the equality test above, which ends the exchange.
  payload["programId"] = program.toStdString();
  r.peerSync.queueStageLinkEvent(QStringLiteral("team.cut.upsert"), payload, teamId);
  if (decision == TvnCutMergeDecision::conflict)
    r.log.appendLog(QStringLiteral("Vozad Idod: Cut \u201E") + resolved.name + QStringLiteral("\u201C für \u201E") + team->name +
                    QStringLiteral("\u201C automatisch nach dem neuesten Änderungsstand zusammengeführt."));
  return true;
}

// --- deferred events and stored conflicts --------------------------------------------------

QCoro::Task<> TvnHostFlows::applyDeferredStageLinkEventsIfIdle() {
  auto &r = m_rooms;
  if (m_ended || r.playback.playbackBusyForPeers() || r.peerSync.deferredStageLinkEvents().empty()) co_return;
  QPointer<TvnHostFlows> self(this);
  int applied = 0;
  // A copy, because the loop removes entries from the stored queue and new ones may be added while
  // an event is being applied.
  const std::vector<Json> events = r.peerSync.deferredStageLinkEvents();
  for (const Json &event : events) {
    auto applying = applyStageLinkEvent(event, std::nullopt);
    const TvnStageLinkApplyResult result = co_await applying;
    if (!self) co_return;
    // A failed event stays in the queue and is tried again on the next run; applied and ignored
    // ones are removed.
    if (result == TvnStageLinkApplyResult::failed) continue;
    r.peerSync.removeDeferredStageLinkEvents(textOf(event, "id"));
    if (result == TvnStageLinkApplyResult::applied) ++applied;
  }
  // Saved even when nothing was applied, so that the removals from the queue are stored too.
  auto saving = r.store.saveLocalState();
  co_await saving;
  if (!self || m_ended) co_return;
  if (applied > 0) r.peerSync.noteStageLinkExchange(QStringLiteral("Synchron"));
}

// Shows nothing itself: it starts the resolving of the stored conflicts, which sets the notice.
// Without conflicts, or after the end, it does nothing.
void TvnHostFlows::scheduleStageLinkNotice() {
  if (m_ended || m_rooms.peerSync.fields().stageLinkCutConflicts.empty()) return;
  tvn::startDetached(resolvePendingStageLinkCutConflicts(), QStringLiteral("resolvePendingStageLinkCutConflicts"));
}

QCoro::Task<> TvnHostFlows::resolvePendingStageLinkCutConflicts() {
  auto &r = m_rooms;
  // One run at a time: the flag is set below before the first await, so a second call returns
  // here. While music plays the conflicts stay stored for a later call.
  if (m_ended || r.peerSync.resolvingStageLinkCutConflicts() || r.playback.playbackBusyForPeers() ||
      r.peerSync.fields().stageLinkCutConflicts.empty())
    co_return;
  QPointer<TvnHostFlows> self(this);
  r.peerSync.setResolvingStageLinkCutConflicts(true);
  // An exception is kept until the flag is cleared. If it left the coroutine directly, the flag
  // would stay set and no later run could start.
  std::exception_ptr failure;
  try {
    struct Resolved {
      QString teamId;
      TvnSegment cut;
      int position;
    };
    std::vector<Resolved> resolved;
    for (const Json &conflict : r.peerSync.takeStageLinkCutConflicts()) {
      const QString teamId = textOf(conflict, "teamId");
      const TvnTeamPtr team = teamId.isEmpty() ? nullptr : r.library.teamById(teamId);
      // A conflict whose team or cut no longer exists has nothing left to resolve and is passed
      // over.
      if (!team) continue;
      const QString cutId = textOf(conflict, "cutId");
      TvnSegments cuts = team->segments;
      const auto local = std::find_if(cuts.begin(), cuts.end(), [&](const TvnSegment &c) { return c.syncId == cutId; });
      if (local == cuts.end()) continue;
      // The variants are folded in one after another, starting from the local cut: with variants B
      // and C, the local cut is first resolved with B and that result with C.
      TvnSegment result = *local;
      const Json &variants = tvn::state::valueOf(conflict, "variants");
      if (variants.is_array())
        for (const Json &variant : variants)
          if (variant.is_object() && variant.contains("cut") && variant["cut"].is_object())
            result = resolveTvnCutConflict(result, TvnSegment::fromJson(variant["cut"]));
      *local = result;
      // Stored inside the loop, so that a second conflict of the same team reads the record with
      // the first one already resolved.
      r.library.putTeam(team->copyWith({.segments = cuts}));
      resolved.push_back({teamId, result, int(local - cuts.begin())});
    }
    const auto count = resolved.size();
    if (count > 0) {
      Json notice = Json::object();
      notice["kind"] = "info";
      notice["title"] = "Cuts automatisch synchronisiert";
      notice["message"] =
          count == 1 ? std::string("Eine unterschiedliche Cut-Zeit wurde automatisch nach dem neuesten Änderungsstand übernommen.")
                     : std::to_string(count) +
                           " unterschiedliche Cut-Zeiten wurden automatisch nach dem neuesten Änderungsstand übernommen.";
      r.peerSync.setStageLinkLastNotice(notice);
    }
    // The peers are told only after all conflicts are resolved. The team is looked up again
    // because the event names its active program.
    for (const Resolved &entry : resolved) {
      const TvnTeamPtr team = r.library.teamById(entry.teamId);
      if (!team) continue;
      Json payload = Json::object();
      payload["cut"] = entry.cut.toJson();
      payload["index"] = entry.position;
      payload["programId"] = team->resolvedActiveProgramId().toStdString();
      r.peerSync.queueStageLinkEvent(QStringLiteral("team.cut.upsert"), payload, entry.teamId);
    }
    auto saving = r.store.saveLocalState(count > 0);
    co_await saving;
    if (self && !m_ended && count > 0)
      r.log.showSuccessNotice(count == 1 ? QStringLiteral("Cut-Zeit automatisch synchronisiert")
                                         : QString::number(count) + QStringLiteral(" Cut-Zeiten automatisch synchronisiert"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the next call, whose run would otherwise return at once. That call picks up
  // conflicts stored while this run was saving and ends the chain when there are none.
  r.peerSync.setResolvingStageLinkCutConflicts(false);
  if (!m_ended) scheduleStageLinkNotice();
  if (failure) std::rethrow_exception(failure);
}
