// The cut commands of the host: every edit builds a new team record and goes
// the commit road; the asynchronous ones look the team up by id and the cut by
// its sync id again after each await, so what changed meanwhile stays.

#include "tvn_async.h"
#include "cut_studio.h"

#include "cut_commits.h"
#include "cut_time_input.h"
#include "cut_transport.h"
#include "eight_count_grid.h"
#include "eight_count_mark_source.h"
#include "log_sink.h"
#include "records.h"
#include "team_source.h"
#include "tvn_numbers.h"
#include "tvn_pickers.h"
#include "tvn_theme_tokens.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

using std::chrono::microseconds;
using tvn::Json;

namespace {

// The index holds only for the list passed in; after an await or an edit it has to be looked up
// again.
std::optional<int> indexOfCut(const TvnSegments &cuts, const QString &syncId) {
  for (std::size_t i = 0; i < cuts.size(); ++i)
    if (cuts[i].syncId == syncId) return int(i);
  return std::nullopt;
}

// The rounded seconds are widened back to microseconds, so markers stay in one unit and still
// compare by whole seconds: 12.6 s becomes 13000000 µs.
microseconds roundedToSecond(microseconds marker) {
  return std::chrono::duration_cast<microseconds>(tvn::cuts::roundCutMarkerToNearestSecond(marker));
}

}  // namespace

// The four collaborators are held by reference and not owned, so they must outlive this object.
TvnCutStudio::TvnCutStudio(TvnLogSink &log, TvnTeamSource &teams, TvnCutTransport &transport,
                           TvnCutCommits &commits, QObject *parent)
    : QObject(parent), m_log(log), m_teams(teams), m_transport(transport), m_commits(commits) {}

void TvnCutStudio::setSegmentReorderMode(bool on) {
  // Setting the same state again emits nothing, and the field is written before the signal so that
  // a handler reads the new state.
  if (m_segmentReorderMode == on) return;
  m_segmentReorderMode = on;
  emit segmentReorderModeChanged();
}

bool TvnCutStudio::editLocked() const {
  const TvnCutPlaybackView p = m_transport.cutPlaybackView();
  return p.mainPlaying || p.cmPlaying || p.specialPlaying;
}

// Null stands for both "no team" and "playback locks editing", so callers need one test. Adding,
// renaming and retiming go through here; deleting and reordering take the current team directly
// and are not held back by playback.
TvnTeamPtr TvnCutStudio::editableCurrentTeam() const {
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || editLocked()) return nullptr;
  return team;
}

// The order and its stamp are written in one step to the active program, so a record never carries
// the new order with the old stamp.
TvnTeamPtr TvnCutStudio::reorderedCuts(const TvnTeamPtr &team, const TvnSegments &cuts, const TvnEditStamp &stamp) {
  return team->withProgram(team->resolvedActiveProgramId(), [&](TvnMainProgram &program) {
    program.segments = cuts;
    program.cutsOrdered = stamp;
    return true;
  });
}

// Only sync ids travel, in their new order, not the cuts' contents. The stamp must be the one
// written to the record, so that both sides compare the same edit.
Json TvnCutStudio::cutsOrderPayload(const TvnSegments &cuts, const QString &programId, const TvnEditStamp &stamp) {
  Json order = Json::array();
  for (const auto &cut : cuts) order.push_back(cut.syncId.toStdString());
  Json payload = Json::object();
  payload["order"] = order;
  payload["programId"] = programId.toStdString();
  tvn::records::writeOrderStamp(payload, stamp);
  return payload;
}

Json TvnCutStudio::cutUpsertPayload(const TvnSegment &cut, int index, const QString &programId) {
  Json payload = Json::object();
  payload["cut"] = cut.toJson();
  payload["index"] = index;
  payload["programId"] = programId.toStdString();
  return payload;
}

void TvnCutStudio::queueCutUpsert(const TvnTeamPtr &team, const TvnSegment &cut, int index,
                                  std::optional<QString> programId) {
  m_commits.queueStageLinkEvent(QStringLiteral("team.cut.upsert"),
                                cutUpsertPayload(cut, index, programId.value_or(team->resolvedActiveProgramId())),
                                team->id);
}

// --- the cut list -------------------------------------------------------------------

void TvnCutStudio::addCurrentSegment() {
  // The interaction is noted before the checks, so a command that is then refused counts as well.
  m_log.markHostInteraction();
  const TvnTeamPtr team = editableCurrentTeam();
  if (!team) return;
  const TvnSegment cut = tvn::records::newSyncedCut(m_commits.stageLinkServerId());
  // The list is copied, extended and put into a new record; the current record stays as it is for
  // whoever still holds it.
  TvnSegments cuts = team->segments;
  cuts.push_back(cut);
  // The new cut is the last one, so with three cuts before it the index passed is 3.
  m_commits.commitCurrentCutList(team->copyWith({.segments = cuts}), cut, int(cuts.size()) - 1,
                                 team->resolvedActiveProgramId());
  setSegmentReorderMode(false);
  tvn::startDetached(m_commits.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

void TvnCutStudio::setCurrentSegmentName(int index, const QString &text) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = editableCurrentTeam();
  if (!team || index < 0 || index >= int(team->segments.size())) return;
  // Trimming comes before the comparison, so added outer spaces alone make no edit and no new
  // change mark.
  const QString name = text.trimmed();
  const TvnSegment &cut = team->segments[std::size_t(index)];
  if (name == cut.name) return;
  // The marked cut goes both into the list and to the commit, so the record and what is announced
  // about it agree.
  const TvnSegment changed = tvn::records::markCutChanged(cut.copyWith({.name = name}), m_commits.stageLinkServerId());
  TvnSegments cuts = team->segments;
  cuts[std::size_t(index)] = changed;
  m_commits.commitCurrentCutList(team->copyWith({.segments = cuts}), changed, index, team->resolvedActiveProgramId());
}

void TvnCutStudio::setCurrentSegmentTime(int index, const QString &text, bool isEnd) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = editableCurrentTeam();
  if (!team || index < 0 || index >= int(team->segments.size())) return;
  // Validation sees the cut's other bound and the track's length besides the text; a missing start
  // counts as 0 there.
  const TvnSegment &cut = team->segments[std::size_t(index)];
  const CutTimeInputValidation checked =
      validateCutTimeInput(text, cut.end, isEnd, m_transport.cutPlaybackView().mainDuration, cut.start.value_or(0.0));
  if (!checked.isValid) {
    // A refused text leaves the cut untouched and only shows a notice; a refusal that names no
    // issue is reported as a format error.
    m_log.showShortcutNotice(cutTimeInputIssueText(checked.issue.value_or(CutTimeInputIssue::invalidFormat)));
    return;
  }
  const std::optional<double> value = checked.seconds;
  // These are optionals, so clearing an end that is already absent compares equal and ends here
  // without an edit.
  if (isEnd ? value == cut.end : value == cut.start) return;
  TvnSegment edited;
  // A cut without an end is a state of its own and is set through clearEnd; playCut then runs such
  // a cut to the end of the track when its length is known.
  if (isEnd)
    edited = value ? cut.copyWith({.end = value}) : cut.copyWith({.clearEnd = true});
  else
    edited = cut.copyWith({.start = value});
  const TvnSegment changed = tvn::records::markCutChanged(edited, m_commits.stageLinkServerId());
  TvnSegments cuts = team->segments;
  cuts[std::size_t(index)] = changed;
  m_commits.commitCurrentCutList(team->copyWith({.segments = cuts}), changed, index, team->resolvedActiveProgramId());
}

void TvnCutStudio::requestDeleteCurrentSegment(int index) {
  // Returns at once; the question and the deletion go on in the detached task.
  tvn::startDetached(deleteCurrentSegment(index), QStringLiteral("deleteCurrentSegment"));
}

QCoro::Task<> TvnCutStudio::deleteCurrentSegment(int index) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  // Deleting works in reorder mode only, and the index is trusted only up to this point.
  if (!team || !m_segmentReorderMode || index < 0 || index >= int(team->segments.size())) co_return;
  // Both ids are copied before the dialog opens, since the index may point at another cut once it
  // closes.
  const QString teamId = team->id;
  const QString syncId = team->segments[std::size_t(index)].syncId;
  // Turns null if this object is destroyed while the dialog is open.
  QPointer<TvnCutStudio> self(this);
  TvnConfirmRequest request;
  request.title = QCoreApplication::translate("cut_studio", "Cut löschen?");
  request.message = QCoreApplication::translate("cut_studio", "Dieser Cut wird aus der aktuellen Liste entfernt.");
  request.cancelLabel = QCoreApplication::translate("cut_studio", "Abbrechen");
  request.confirmLabel = QCoreApplication::translate("cut_studio", "Löschen");
  request.destructive = true;
  request.background = QColor::fromRgba(tvn::theme::pickerFill).name().toUpper();
  auto asking = TvnDialogService::instance().confirm(request);
  const bool yes = co_await asking;
  // `self` is tested first because the other conditions read members, which no longer exist once
  // it is null.
  if (!self || m_ended || !yes || !m_commits.mounted()) co_return;
  // The list may have changed while the dialog was open: the cut asked about
  // is found again by its sync id, in the team's current record.
  const TvnTeamPtr latest = m_teams.teamById(teamId);
  if (!latest) co_return;
  const std::optional<int> at = indexOfCut(latest->segments, syncId);
  // The cut may have been removed meanwhile; then there is nothing to delete and no event is
  // queued.
  if (!at) co_return;
  const auto removal = tvn::records::deleteCut(latest, std::size_t(*at));
  m_commits.replaceCurrentTeam(removal.team);
  m_commits.queueStageLinkEvent(QStringLiteral("team.cut.delete"), removal.payload, teamId);
  // The mode ends only when neither list has two entries left: with one cut remaining it stays on
  // as long as there are two extra tracks.
  if (removal.team->segments.size() < 2 && removal.team->extraTracks.size() < 2) setSegmentReorderMode(false);
  // Nothing of this object is touched after this await, so no further test of `self` follows.
  auto push = m_commits.pushTeamsState();
  co_await push;
}

void TvnCutStudio::reorderCurrentSegments(int oldIndex, int newIndex) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team) return;
  const int count = int(team->segments.size());
  // Both indexes must lie within the present list, which also keeps the insert below in range
  // after one element has been taken out.
  if (count < 2 || oldIndex == newIndex || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count)
    return;
  TvnSegments cuts = team->segments;
  const TvnSegment moved = cuts[std::size_t(oldIndex)];
  cuts.erase(cuts.begin() + oldIndex);
  // `newIndex` is the final position, counted after the removal: moving A in A B C D from 0 to 2
  // leaves B C D and then gives B C A D.
  cuts.insert(cuts.begin() + newIndex, moved);
  const QString programId = team->resolvedActiveProgramId();
  // One stamp serves the record and the event. Taking the time twice would make one edit look like
  // two of different age.
  const TvnEditStamp stamp = tvn::records::editStampNow(m_commits.stageLinkServerId());
  m_commits.replaceCurrentTeam(reorderedCuts(team, cuts, stamp));
  m_commits.queueStageLinkEvent(QStringLiteral("team.cuts.order"), cutsOrderPayload(cuts, programId, stamp), team->id);
  tvn::startDetached(m_commits.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

void TvnCutStudio::toggleSegmentReorderMode() {
  const TvnTeamPtr team = m_teams.currentTeam();
  const bool enough = team && (team->segments.size() >= 2 || team->extraTracks.size() >= 2);
  // Turning the mode on needs two cuts or two extra tracks; turning it off is allowed with fewer,
  // so the mode cannot get stuck after a list has shrunk.
  if (!enough && !m_segmentReorderMode) return;
  setSegmentReorderMode(!m_segmentReorderMode);
}

void TvnCutStudio::reorderCurrentExtraTracks(int oldIndex, int newIndex) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team) return;
  const int count = int(team->extraTracks.size());
  // The extra tracks move by the same rule as the cuts, with `newIndex` as the final position.
  if (oldIndex == newIndex || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) return;
  auto tracks = team->extraTracks;
  const TvnExtraTrack moved = tracks[std::size_t(oldIndex)];
  tracks.erase(tracks.begin() + oldIndex);
  tracks.insert(tracks.begin() + newIndex, moved);
  m_commits.replaceCurrentTeam(team->copyWith({.extraTracks = tracks}));
  Json list = Json::array();
  // Here the tracks go out in full, not as a list of ids, and the payload carries no stamp of its
  // own.
  for (const auto &track : tracks) list.push_back(track.toJson());
  Json payload = Json::object();
  payload["extraTracks"] = list;
  m_commits.queueStageLinkEvent(QStringLiteral("team.extraTracks"), payload, team->id);
  tvn::startDetached(m_commits.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

// --- eight-count "1"s ----------------------------------------------------------------

void TvnCutStudio::setCurrentEightCountAnchors(const TvnAnchors &anchors) {
  // Marking, undoing and clearing all end here with the complete new list, so storing and
  // announcing happen in one place.
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team) return;
  const QString programId = team->resolvedActiveProgramId();
  TvnAnchors sorted = anchors;
  // Ascending order is what marking and undoing rely on when they take the last element as the
  // latest "1".
  std::sort(sorted.begin(), sorted.end());
  const TvnEditStamp stamp = tvn::records::editStampNow(m_commits.stageLinkServerId());
  std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
  // Only the active program gets the anchors and the stamp; the other programs go back into the
  // record unchanged.
  for (auto &program : programs)
    if (program.id == programId) program = program.copyWith({.eightCountAnchors = sorted, .eightCountsChanged = stamp});
  m_commits.replaceCurrentTeam(team->withMainPrograms(programs));
  Json payload = Json::object();
  payload["programId"] = programId.toStdString();
  // The whole list is sent, not the single change, so an empty list is how clearing reaches the
  // peers.
  payload["anchors"] = writeEightCountAnchors(sorted);
  tvnWriteEditStamp(payload, stamp, "changedAt", "changedBy");
  m_commits.queueStageLinkEvent(QStringLiteral("team.eightCounts"), payload, team->id);
  tvn::startDetached(m_commits.pushTeamsState(), QStringLiteral("pushTeamsState"));
}

void TvnCutStudio::markCurrentEightCountOne() {
  const TvnTeamPtr team = m_teams.currentTeam();
  const TvnCutPlaybackView playback = m_transport.cutPlaybackView();
  // Without a known track length there is no range to hold a mark in, so the command does nothing.
  if (!team || playback.mainDuration <= microseconds(0)) return;
  microseconds position = playback.mainPosition;
  // A mark source, when one is set, takes precedence over the playback position read above.
  if (m_markSource) {
    const double seconds = m_markSource->positionForEightCountMark();
    // A source that knows no position leaves the "1" at the start.
    const double clampedSeconds = std::isfinite(seconds) ? seconds : 0.0;
    // The clamp to 1e12 s keeps the product at 1e18 µs, which still fits in 64 bits; the limit to
    // the track follows below.
    position = microseconds(tvn::roundHalfAwayFromZero(std::clamp(clampedSeconds, -1e12, 1e12) * 1e6));
  }
  position = std::clamp(position, microseconds(0), playback.mainDuration);
  TvnAnchors anchors = team->eightCountAnchors;
  if (anchors.empty()) {
    anchors.push_back(position);
  } else {
    const microseconds last = anchors.back();
    if (position < last) {
      m_log.showShortcutNotice(QCoreApplication::translate("cut_studio", "Zum Setzen hinter die letzte 1 springen"));
      return;
    }
    // A tap less than 1.2 s after the last "1" corrects it instead of adding one. With the last at
    // 10.0 s, a tap at 11.0 moves it there, one at 11.2 adds a second mark, and one at 9.5 was
    // refused above.
    if (position - last >= microseconds(1'200'000))
      anchors.push_back(position);
    else
      anchors.back() = position;
  }
  setCurrentEightCountAnchors(anchors);
}

void TvnCutStudio::undoCurrentEightCountOne() {
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || team->eightCountAnchors.empty()) return;
  TvnAnchors anchors = team->eightCountAnchors;
  // Takes away the latest mark as a whole; if a close tap had moved it, its former place does not
  // come back.
  anchors.pop_back();
  setCurrentEightCountAnchors(anchors);
}

void TvnCutStudio::clearCurrentEightCounts() {
  const TvnTeamPtr team = m_teams.currentTeam();
  // Nothing to clear means no new stamp and no event, so an idle press cannot outdate a peer's
  // edit.
  if (!team || team->eightCountAnchors.empty()) return;
  setCurrentEightCountAnchors({});
}

// --- capture ----------------------------------------------------------------------------

bool TvnCutStudio::canStartCutCapture() const {
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || team->track.trimmed().isEmpty()) return false;
  const TvnCutPlaybackView p = m_transport.cutPlaybackView();
  // A playing main track is no obstacle, since a capture may begin in the middle of it. A capture
  // already running is not tested here; startCutCapture does that itself.
  return !p.cmPlaying && !p.extraTrackPlaying && !p.specialPlaying && !p.cutActive && !p.extraTrackArmed;
}

void TvnCutStudio::requestStartCutCapture() {
  tvn::startDetached(startCutCapture(), QStringLiteral("startCutCapture"));
}

void TvnCutStudio::requestFinishCutCapture() {
  tvn::startDetached(finishCutCapture(), QStringLiteral("finishCutCapture"));
}

QCoro::Task<> TvnCutStudio::startCutCapture() {
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  if (m_transport.cutPlaybackView().cutCaptureStart || !canStartCutCapture() || !team) co_return;
  const QString teamId = team->id;
  QPointer<TvnCutStudio> self(this);
  // The start is stored before playback is started, so time spent on starting does not shift it.
  // The team id goes with it, so that finishing can tell whether the team has changed.
  m_transport.setCutCapture(roundedToSecond(m_transport.cutPlaybackView().mainPosition), teamId);
  emit cutCommandsChanged();
  if (!m_transport.cutPlaybackView().mainPlaying) {
    auto playing = m_transport.playMain(true);
    co_await playing;
    if (!self) co_return;
  }
  const TvnTeamPtr current = m_teams.currentTeam();
  // Starting may have taken a while, so all conditions are read afresh: the capture stands only if
  // the main track really plays and the same team is still current.
  if (!m_ended && m_commits.mounted() && m_transport.cutPlaybackView().mainPlaying && current && current->id == teamId) {
    auto push = m_transport.pushPlaybackState();
    co_await push;
    co_return;
  }
  if (!m_ended) {
    // The start was set before playback was certain, so a failed start has to take it back;
    // otherwise a later finish would make a cut from it.
    m_transport.setCutCapture(std::nullopt, std::nullopt);
    emit cutCommandsChanged();
  }
  // The playback state is pushed on failure as on success, and the notice comes after it.
  auto push = m_transport.pushPlaybackState();
  co_await push;
  if (!self) co_return;
  m_log.showShortcutNotice(QCoreApplication::translate("cut_studio", "Wiedergabe konnte nicht gestartet werden"));
}

QCoro::Task<> TvnCutStudio::finishCutCapture(std::optional<microseconds> endOverride, bool pausePlayback) {
  m_log.markHostInteraction();
  const TvnCutPlaybackView before = m_transport.cutPlaybackView();
  if (!before.cutCaptureStart || !before.cutCaptureTeamId) co_return;
  // Both ends are rounded before they are compared: 12.6 and 13.4 s both become 13 and make no
  // cut, while 12.4 and 12.6 s become 12 and 13 and make one of a second.
  const microseconds end = roundedToSecond(endOverride.value_or(before.mainPosition));
  const microseconds start = roundedToSecond(*before.cutCaptureStart);
  const QString teamId = *before.cutCaptureTeamId;
  // Cleared before anything is awaited: a second finish meanwhile does nothing.
  m_transport.setCutCapture(std::nullopt, std::nullopt);
  emit cutCommandsChanged();
  QPointer<TvnCutStudio> self(this);
  // Playback is read again rather than taken from `before`, and the pause keeps the position.
  if (pausePlayback && m_transport.cutPlaybackView().mainPlaying) m_transport.pausePlaybackWithoutReset();
  const TvnTeamPtr team = m_teams.teamById(teamId);
  const TvnTeamPtr current = m_teams.currentTeam();
  // The commit replaces the current team, so the cut is stored only while the team it was captured
  // on is still that team.
  const bool stillCurrent = team && current && current->id == team->id;
  if (stillCurrent && end > start) {
    // Both values are whole seconds already, so the cast drops nothing.
    const double startSeconds = double(std::chrono::duration_cast<std::chrono::seconds>(start).count());
    const double endSeconds = double(std::chrono::duration_cast<std::chrono::seconds>(end).count());
    const TvnSegment cut = tvn::records::newSyncedCut(m_commits.stageLinkServerId(), startSeconds, endSeconds);
    TvnSegments cuts = team->segments;
    cuts.push_back(cut);
    // Kept for the notice at the end: by then the awaits are over and the list may have a
    // different length.
    const int count = int(cuts.size());
    m_commits.commitCurrentCutList(team->copyWith({.segments = cuts}), cut, count - 1, team->resolvedActiveProgramId());
    auto pushTeams = m_commits.pushTeamsState();
    co_await pushTeams;
    if (!self) co_return;
    auto pushPlayback = m_transport.pushPlaybackState();
    co_await pushPlayback;
    if (!self) co_return;
    m_log.showSuccessNotice(QCoreApplication::translate("cut_studio", "Cut %1 wurde angelegt").arg(count));
    co_return;
  }
  // A valid span that gets here failed because of the team; otherwise the two markers fell into
  // the same second or the end lies before the start.
  m_log.showShortcutNotice(end > start ? QStringLiteral("Cut konnte nicht gespeichert werden")
                                       : QStringLiteral("Start und Ende liegen in derselben Sekunde"));
  auto push = m_transport.pushPlaybackState();
  co_await push;
}

// --- one cut played ---------------------------------------------------------------------

void TvnCutStudio::requestPlayCut(int index) { tvn::startDetached(playCut(index), QStringLiteral("playCut")); }

// Stops the warm-up, prepares and loads the track, then finds the cut again, checks its bounds and
// starts it. Once the warm-up is stopped, each early exit with this object still alive must resume
// it.
QCoro::Task<> TvnCutStudio::playCut(int index) {
  m_log.markHostInteraction();
  const TvnTeamPtr team = m_teams.currentTeam();
  if (m_transport.stagePlaybackActive() || !team || index < 0 || index >= int(team->segments.size())) co_return;
  const QString teamId = team->id;
  const QString syncId = team->segments[std::size_t(index)].syncId;
  QPointer<TvnCutStudio> self(this);
  auto stopping = m_transport.stopMainTrackWarmupForPlayback();
  co_await stopping;
  if (!self) co_return;
  auto preparing = m_transport.prepareCurrentMainTrackAudio(true);
  const bool prepared = co_await preparing;
  if (!self) co_return;
  if (!prepared) {
    m_transport.resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  auto loading = m_transport.ensureMainTrackLoaded();
  const bool loaded = co_await loading;
  if (!self) co_return;
  // The team and the cut as they are now: an edit meanwhile may have moved
  // or removed the cut, or another team may have become current.
  const TvnTeamPtr current = m_teams.currentTeam();
  // The index may have changed while loading: a cut pressed at 2 and moved to 4 meanwhile is
  // started as 4. Another current team gives no index at all.
  const std::optional<int> at = current && current->id == teamId ? indexOfCut(current->segments, syncId) : std::nullopt;
  if (!loaded || !at) {
    m_transport.resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  const TvnSegment &cut = current->segments[std::size_t(*at)];
  const std::int64_t durationMs = m_transport.cutPlaybackView().mainDuration.count() / 1000;
  // A duration below one millisecond counts as unknown, and the checks against the track's length
  // are then skipped.
  const std::optional<double> length = durationMs >= 1 ? std::optional<double>(double(durationMs) / 1000.0) : std::nullopt;
  double start = cut.start.value_or(0.0);
  // An unusable start is played from 0 rather than refused.
  if (!std::isfinite(start) || start < 0) start = 0;
  if (length && start >= *length) {
    m_log.showShortcutNotice(QCoreApplication::translate("cut_studio", "Der Cut-Start liegt außerhalb des Liedes."));
    m_transport.resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  // Compared with the corrected start, not the stored one; a cut without an end passes.
  if (cut.end && *cut.end <= start) {
    m_log.showShortcutNotice(QCoreApplication::translate("cut_studio", "Das Cut-Ende muss nach dem Start liegen."));
    m_transport.resumeMainTrackWarmupAfterPlayback();
    co_return;
  }
  std::optional<double> end = cut.end;
  // In a track of 180 s a cut from 170 to 200 ends at 180, and so does one without an end. If the
  // length is unknown too, startCut receives an empty end.
  if (end && length) end = std::min(*end, *length);
  if (!end) end = length;
  auto starting = m_transport.startCut(*at, syncId, start, end);
  co_await starting;
}

QCoro::Task<> TvnCutStudio::finishActiveCut() {
  auto finishing = m_transport.finishActiveCut();
  co_await finishing;
}
