// Remote edits of any team's cut list and extra-track order, named by team id.
// Each reads the team, builds the new record and hands it to the commit road
// without an await in between; the answer waits for the push, so it comes
// after the local document was saved. Refusals are silent.

#include "tvn_async.h"
#include "cut_studio.h"

#include "cut_commits.h"
#include "cut_transport.h"
#include "log_sink.h"
#include "records.h"
#include "state_values.h"
#include "team_source.h"
#include "tvn_remote_command.h"

using tvn::Json;

namespace {

// The list with the item at `from` moved to `to`; both already checked to lie in it.
template <typename T>
std::vector<T> movedItem(std::vector<T> items, std::int64_t from, std::int64_t to) {
  // Taken out before the erase, so `to` is the index in the finished list: moving 0 to 2 in A B C
  // D gives B C A D.
  T item = std::move(items[std::size_t(from)]);
  items.erase(items.begin() + std::ptrdiff_t(from));
  items.insert(items.begin() + std::ptrdiff_t(to), std::move(item));
  return items;
}

// An explicit null counts as absent, so a null name keeps the cut's present name.
bool present(const Json &body, const char *key) {
  const Json &value = tvn::state::valueOf(body, key);
  return !value.is_null();
}

// The team id as text, not trimmed; empty when absent.
QString teamIdOf(const Json &body) {
  const Json &value = tvn::state::valueOf(body, "teamId");
  return value.is_null() ? QString() : tvn::jsonValueText(value);
}

// An index read leniently; huge values stay out of range (no narrowing first).
std::int64_t indexOf(const Json &body, const char *key) {
  // The default of -1 lets the callers refuse a missing index with the same test as a negative
  // one.
  return tvn::state::readCommandInt(tvn::state::valueOf(body, key), -1);
}

}  // namespace

// Changes name, start and end of one cut; whatever the body leaves out keeps its present value.
// For a cut from 10 to 20, a body with only start 12 gives 12 to 20, and one with a null end gives
// 10 with an open end. Unlike the other edits here, it is also accepted while something is
// playing.
QCoro::Task<> TvnCutStudio::applyRemoteSegmentUpdate(Json body) {
  const QString teamId = teamIdOf(body);
  const std::int64_t index = indexOf(body, "index");
  if (teamId.isEmpty() || index < 0) co_return;
  const TvnTeamPtr team = m_teams.teamById(teamId);
  if (!team || index >= std::int64_t(team->segments.size())) co_return;
  const TvnSegment &cut = team->segments[std::size_t(index)];
  // A cut without a start counts as starting at 0, and the edit then writes that 0 into the
  // record.
  const double currentStart = cut.start.value_or(0.0);
  const double start = body.contains("start") ? tvn::state::readCommandDouble(body["start"], currentStart) : currentStart;
  std::optional<double> end = cut.end;
  // Set only when the body removes the end. An end that was already open and is not mentioned goes
  // through the other branch below as an empty optional.
  bool clearEnd = false;
  // A missing key and a null mean different things here: the first keeps the end, the second or
  // blank text removes it. That is why present() cannot be used.
  if (body.contains("end")) {
    const Json &value = body["end"];
    if (value.is_null() || tvn::jsonValueText(value).trimmed().isEmpty()) {
      end.reset();
      clearEnd = true;
    } else {
      end = tvn::state::readCommandDouble(value, cut.end.value_or(0.0));
    }
  }
  // The check runs on the merged values, so a new start alone can fail against the old end: start
  // 25 is refused for a cut ending at 20. Equal times are refused too, since the cut would have no
  // length.
  if (start < 0 || (end && *end <= start)) {
    m_log.appendLog(QStringLiteral("Ungültige Cut-Zeiten vom Remote verworfen."));
    co_return;
  }
  const QString name = present(body, "name") ? tvn::jsonValueText(body["name"]) : cut.name;
  const TvnSegment edited = clearEnd ? cut.copyWith({.name = name, .start = start, .clearEnd = true})
                                     : cut.copyWith({.name = name, .start = start, .end = end});
  const TvnSegment changed = tvn::records::markCutChanged(edited, m_commits.stageLinkServerId());
  TvnSegments cuts = team->segments;
  // The list is a copy, so the team's present record stays as it is until the commit. The new
  // record and the payload both carry this same changed cut.
  cuts[std::size_t(index)] = changed;
  const QString programId = team->resolvedActiveProgramId();
  auto commit = m_commits.commitRemoteTeamEdit(team->copyWith({.segments = cuts}), QStringLiteral("team.cut.upsert"),
                                               cutUpsertPayload(changed, int(index), programId));
  co_await commit;
}

QCoro::Task<> TvnCutStudio::applyRemoteSegmentAdd(Json body) {
  const QString teamId = teamIdOf(body);
  const TvnCutPlaybackView playback = m_transport.cutPlaybackView();
  // Adding, deleting and reordering shift or extend the list, and are refused while the main track
  // or a cut is playing.
  if (teamId.isEmpty() || playback.mainPlaying || playback.cmPlaying) co_return;
  const TvnTeamPtr team = m_teams.teamById(teamId);
  if (!team) co_return;
  const TvnSegment cut = tvn::records::newSyncedCut(m_commits.stageLinkServerId());
  TvnSegments cuts = team->segments;
  // Taken before the push_back, so it is the index the new cut will have: 3 in a list that held
  // three.
  const int index = int(cuts.size());
  cuts.push_back(cut);
  const QString programId = team->resolvedActiveProgramId();
  auto commit = m_commits.commitRemoteTeamEdit(team->copyWith({.segments = cuts}), QStringLiteral("team.cut.upsert"),
                                               cutUpsertPayload(cut, index, programId));
  // A QCoro task starts running when it is called, so the commit is already under way here.
  // Reorder mode ends without waiting for the push.
  setSegmentReorderMode(false);
  co_await commit;
}

QCoro::Task<> TvnCutStudio::applyRemoteSegmentDelete(Json body) {
  const QString teamId = teamIdOf(body);
  const std::int64_t index = indexOf(body, "index");
  const TvnCutPlaybackView playback = m_transport.cutPlaybackView();
  if (teamId.isEmpty() || index < 0 || playback.mainPlaying || playback.cmPlaying) co_return;
  const TvnTeamPtr team = m_teams.teamById(teamId);
  if (!team || index >= std::int64_t(team->segments.size())) co_return;
  // The shortened team and the payload come from one call, so both describe the same removal.
  const auto removal = tvn::records::deleteCut(team, std::size_t(index));
  auto commit = m_commits.commitRemoteTeamEdit(removal.team, QStringLiteral("team.cut.delete"), removal.payload);
  // One remaining cut cannot be reordered; applyRemoteSegmentReorder() refuses lists under two for
  // the same reason.
  if (removal.team->segments.size() < 2) setSegmentReorderMode(false);
  co_await commit;
}

QCoro::Task<> TvnCutStudio::applyRemoteSegmentReorder(Json body) {
  const QString teamId = teamIdOf(body);
  const std::int64_t oldIndex = indexOf(body, "oldIndex");
  const std::int64_t newIndex = indexOf(body, "newIndex");
  const TvnCutPlaybackView playback = m_transport.cutPlaybackView();
  // Negative indices have to be refused before movedItem(), which casts them to an unsigned size
  // without a check of its own.
  if (teamId.isEmpty() || oldIndex < 0 || newIndex < 0 || playback.mainPlaying || playback.cmPlaying) co_return;
  const TvnTeamPtr team = m_teams.teamById(teamId);
  if (!team) co_return;
  const auto count = std::int64_t(team->segments.size());
  if (count < 2 || oldIndex >= count || newIndex >= count) co_return;
  const TvnSegments cuts = movedItem(team->segments, oldIndex, newIndex);
  // One stamp serves both the record and the payload, so the two carry the same edit mark.
  const TvnEditStamp stamp = tvn::records::editStampNow(m_commits.stageLinkServerId());
  auto commit = m_commits.commitRemoteTeamEdit(reorderedCuts(team, cuts, stamp), QStringLiteral("team.cuts.order"),
                                               cutsOrderPayload(cuts, team->resolvedActiveProgramId(), stamp));
  co_await commit;
}

QCoro::Task<> TvnCutStudio::applyRemoteExtraTrackReorder(Json body) {
  const QString teamId = teamIdOf(body);
  const std::int64_t oldIndex = indexOf(body, "oldIndex");
  const std::int64_t newIndex = indexOf(body, "newIndex");
  const TvnCutPlaybackView playback = m_transport.cutPlaybackView();
  if (teamId.isEmpty() || oldIndex < 0 || newIndex < 0 || playback.mainPlaying || playback.cmPlaying) co_return;
  const TvnTeamPtr team = m_teams.teamById(teamId);
  if (!team) co_return;
  const auto count = std::int64_t(team->extraTracks.size());
  // An empty list needs no test of its own: with a count of 0 every index that got this far is
  // refused.
  if (oldIndex >= count || newIndex >= count) co_return;
  const auto tracks = movedItem(team->extraTracks, oldIndex, newIndex);
  // The new order goes out only within the team record: the command name is empty and the payload
  // is an empty object, unlike for the cut edits.
  auto commit = m_commits.commitRemoteTeamEdit(team->copyWith({.extraTracks = tracks}), QString(), Json::object());
  co_await commit;
}

// The registered operations capture `this`, so the studio has to outlive every call the registry
// makes to them. The helper's reference to the registry is used only during this method.
void TvnCutStudio::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  using C = TvnRemoteCommand;
  namespace cmd = tvn::cmd;
  // AnswersWhenDone ties the answer to the returned task, which for the edits above ends after
  // their commit.
  auto waited = [&commands](const TvnRemoteCommandRow &row, C::Operation operation) {
    commands.add({row, C::AnswersWhenDone, std::move(operation)});
  };
  waited(cmd::startCutCapture, [this](Json) { return startCutCapture(); });
  waited(cmd::finishCutCapture, [this](Json) { return finishCutCapture(std::nullopt, false); });
  waited(cmd::updateSegment, [this](Json body) { return applyRemoteSegmentUpdate(std::move(body)); });
  waited(cmd::addSegment, [this](Json body) { return applyRemoteSegmentAdd(std::move(body)); });
  waited(cmd::deleteSegment, [this](Json body) { return applyRemoteSegmentDelete(std::move(body)); });
  waited(cmd::reorderSegment, [this](Json body) { return applyRemoteSegmentReorder(std::move(body)); });
  commands.add({cmd::reorderExtraTrack, C::AnswersWhenDone,
                [this](Json body) { return applyRemoteExtraTrackReorder(std::move(body)); }});
  waited(cmd::playCut, [this](Json body) {
    // Compared before narrowing: an index of 2^32 plays nothing.
    const std::int64_t index = tvn::state::readCommandInt(tvn::state::valueOf(body, "index"), -1);
    // Playback works on the current team and reads no teamId, unlike the edits.
    const TvnTeamPtr team = m_teams.currentTeam();
    // A finished task instead of a cut lets the command complete normally even though nothing
    // plays.
    if (!team || index < 0 || index >= std::int64_t(team->segments.size())) return tvn::finishedTask();
    return playCut(int(index));
  });
  waited(cmd::stopCut, [this](Json) { return finishActiveCut(); });
}
