/*
 * Turns the mirrored host state and the remote's screen modes into the values a deck shows, and
 * the deck's input into commands. Signals from the mirror and the screens lead to refresh(), which
 * builds everything anew and announces only the groups that differ. In the other direction,
 * playback input goes through send(), cut edits first find their cut with cardOf(), and display
 * modes go to the screens object. Input does not change the shown values directly; they follow
 * when a source signals. Without a remote the values fall back to their defaults and input is
 * dropped.
 */
#include "remote_deck_view.h"

#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"
#include "tvn_shown_names.h"

#include <QCoreApplication>

#include <cmath>

namespace cmd = tvn::cmd;

namespace {

// An empty QVariant keeps a missing time apart from a real 0.0.
QVariant seconds(const std::optional<double> &value) { return value ? QVariant(*value) : QVariant(); }

// Milliseconds to microseconds: 1500 ms gives 1500000.0.
double us(std::chrono::milliseconds value) { return double(value.count()) * 1000.0; }

// The deck's title: the active program's name when two programs have a
// track, else the team's name; a request to choose while there is no track.
// The texts are the host deck's own.
QString deckTitle(const TvnTeam &team, bool hasTrack) {
  if (!hasTrack) return QCoreApplication::translate("main_deck", "BITTE WÄHLEN");
  // Programs whose track is blank do not count. With two tracks the active program's name is
  // shown, with one the team's name, and a blank name becomes "Hauptlied".
  int withTrack = 0;
  for (const TvnMainProgram &program : team.resolvedMainPrograms())
    if (!program.track.trimmed().isEmpty()) ++withTrack;
  const QString text = (withTrack < 2 ? team.name : team.activeMainProgram().name).trimmed();
  return tvn::shownName(text.isEmpty() ? QStringLiteral("Hauptlied") : text);
}

}  // namespace

void TvnRemoteDeckView::setEnglish(bool english) {
  if (english == m_english) return;
  m_english = english;
  emit englishChanged();
  // The title is translated inside refresh(), so it has to be built again after a change of
  // language.
  refresh();
}

void TvnRemoteDeckView::setRemote(TenvaroAndroidNativeRemotePageState *remote) {
  if (remote == m_remote) return;
  // The old remote's links go first; otherwise its signals would keep refreshing a deck that shows
  // another remote.
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_remote = remote;
  if (remote) {
    TvnRemoteScreens *screens = remote->screens();
    m_links << connect(remote->mirror(), &TvnRemoteMirror::stateApplied, this, &TvnRemoteDeckView::refresh)
            << connect(screens, &TvnRemoteScreens::deckSplitModeChanged, this, &TvnRemoteDeckView::refresh)
            << connect(screens, &TvnRemoteScreens::segmentReorderModeChanged, this, &TvnRemoteDeckView::refresh)
            << connect(screens, &TvnRemoteScreens::extraTracksExpandedChanged, this, &TvnRemoteDeckView::refresh);
  }
  emit remoteChanged();
  // Also needed for a null remote, as it clears the values the previous one left.
  refresh();
}

void TvnRemoteDeckView::refresh() {
  // Built from defaults each time, so nothing from an earlier team or remote can linger.
  Values v;
  Volumes vol;
  Positions p;
  if (m_remote) {
    const TvnRemoteMirror::Fields &f = m_remote->mirror()->fields();
    const TvnRemoteScreens &screens = *m_remote->screens();
    // Null while there is no current team, so each use below is guarded.
    const TvnTeamPtr team = m_remote->mirror()->currentTeam();
    // Tells that an extra track is selected, which holds while it is paused too.
    const bool extraActive = f.activeExtraTrackId.has_value();
    const TvnSegments cuts = team ? team->activeMainProgram().segments : TvnSegments{};

    v.hasTeam = bool(team);
    v.teamId = team ? team->id : QString();
    v.hasTrack = team && !team->track.trimmed().isEmpty();
    v.title = team ? deckTitle(*team, v.hasTrack) : deckTitle(TvnTeam(), false);
    v.teamPauseResetMode = team && team->pauseResetMode;
    v.hasCmTrack = team && !team->cmTrack.trimmed().isEmpty();
    // Anchors are handed out in seconds: a count of 2500000 becomes 2.5.
    if (team)
      for (const auto &anchor : team->eightCountAnchors) v.anchors << double(anchor.count()) / 1e6;
    // Volumes form their own group, so moving a slider does not announce the whole view as
    // changed.
    vol.mainVolume = f.volMain;
    vol.cmVolume = f.volCm;
    vol.cmRepeat = f.cmRepeat;
    // Covers a playing extra track as well, whereas mainPlaying below means the main track alone.
    v.mainActive = f.mainPlaying || (extraActive && f.extraTrackPlaying);
    v.mainPlaying = f.mainPlaying;
    v.cmPlaying = f.isCmPlaying;
    v.seekEnabled = !extraActive && !f.isCmPlaying;
    v.cutStudioMode = screens.deckSplitMode();
    v.eightCountBadgeEnabled = v.cutStudioMode && !f.activeCutIndex && !extraActive && !f.specialPlaying;
    v.cutCaptureActive = f.cutCaptureActive;
    // -1 stands for no capture start, because 0 is a valid one.
    v.cutCaptureStartUs = f.cutCaptureStart ? us(*f.cutCaptureStart) : -1.0;
    v.showsExtraTracks = team && !team->extraTracks.empty();
    v.playbackActive = m_remote->mirror()->anyPlaying();
    v.canStartCutCapture = v.hasTrack && !f.isCmPlaying && !f.specialPlaying && !f.activeCutIndex && !extraActive;
    v.reorderMode = screens.segmentReorderMode();
    // -1 stands for no active cut, as 0 is the first cut.
    v.activeCutIndex = f.activeCutIndex.value_or(-1);
    v.activeExtraTrackId = f.activeExtraTrackId.value_or(QString());
    // An index the host reports past the cuts shown here marks no range.
    if (f.activeCutIndex && *f.activeCutIndex >= 0 && std::size_t(*f.activeCutIndex) < cuts.size()) {
      v.activeCutStart = seconds(cuts[std::size_t(*f.activeCutIndex)].start);
      v.activeCutEnd = seconds(cuts[std::size_t(*f.activeCutIndex)].end);
    }
    // Shown as off in cut studio mode, whatever the team has set; teamPauseResetMode keeps the
    // team's own value.
    v.pauseResetMode = !v.cutStudioMode && v.teamPauseResetMode;
    v.extraTracksExpanded = screens.extraTracksExpanded();

    // The microsecond pair follows the extra track while one is active, but position and duration
    // below stay with the main track in seconds. A main position of 1500 ms gives 1500000 here and
    // 1.5 there.
    p.positionUs = us(extraActive ? f.extraTrackPosition : f.mainPosition);
    p.durationUs = us(extraActive ? f.extraTrackDuration : f.mainDuration);
    p.cmPositionUs = us(f.cmPosition);
    p.cmDurationUs = us(f.cmDuration);
    p.position = double(f.mainPosition.count()) / 1000.0;
    p.duration = double(f.mainDuration.count()) / 1000.0;
    p.extraPosition = double(f.extraTrackPosition.count()) / 1000.0;
    p.extraDuration = double(f.extraTrackDuration.count()) / 1000.0;
  }
  // Each group is stored before its signal, so a handler reads the new values of that group.
  // Volumes and positions are stored later, so a viewChanged handler can still meet their previous
  // values.
  if (!(v == m_v)) {
    m_v = v;
    emit viewChanged();
  }
  if (!(vol == m_vol)) {
    m_vol = vol;
    emit volumesChanged();
  }
  // Positions move on during playback, so they are announced apart from the slower values.
  if (!(p == m_p)) {
    m_p = p;
    emit positionsChanged();
  }
}

double TvnRemoteDeckView::secondsToWholeMs(double seconds) {
  // NaN, infinity, zero and negative times all become 0.
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  // Rounds to microseconds before cutting to milliseconds, so a product that lands just under a
  // whole millisecond is not cut one too low; 1.2349 s gives 1234900, then 1234, then 1.234. The
  // cap of 9.0e9 s keeps the result at 9e15, well inside the integer range.
  const auto micros = std::llround(std::min(seconds, 9.0e9) * 1e6);
  return double(micros / 1000) / 1000.0;
}

void TvnRemoteDeckView::send(const TvnRemoteCommandRow &command, const QVariantMap &arguments) {
  if (m_remote) m_remote->actions()->dispatch(command.name, arguments);
}

TvnRemoteCutRef TvnRemoteDeckView::cardOf(int index, const QString &syncId) const {
  const TvnTeamPtr team = m_remote ? m_remote->mirror()->currentTeam() : nullptr;
  const TvnSegments cuts = team ? team->activeMainProgram().segments : TvnSegments{};
  // The index counts only if the cut there still has the card's id; an empty id lets the index
  // decide alone.
  if (index >= 0 && std::size_t(index) < cuts.size() &&
      (syncId.isEmpty() || cuts[std::size_t(index)].syncId == syncId))
    return TvnRemoteCutRef::of(cuts[std::size_t(index)], index);
  // The list may have changed since the card was drawn. A card at index 2 with id "x" that now
  // sits at 0 is found here and returned with index 0.
  for (std::size_t i = 0; i < cuts.size(); ++i)
    if (!syncId.isEmpty() && cuts[i].syncId == syncId) return TvnRemoteCutRef::of(cuts[i], int(i));
  // No match: the reference carries just the card's own index and id, without data of another cut.
  TvnRemoteCutRef gone;
  gone.index = index;
  gone.syncId = syncId;
  return gone;
}

// --- the player panel -------------------------------------------------------------

namespace {
QVariantMap withTeam(QVariantMap arguments, TenvaroAndroidNativeRemotePageState *remote) {
  // Without a current team the arguments go out unchanged, with no teamId key.
  if (remote && remote->mirror()->currentId()) arguments.insert(QStringLiteral("teamId"), *remote->mirror()->currentId());
  return arguments;
}
}  // namespace

void TvnRemoteDeckView::setMainVolume(int value) {
  send(cmd::volMain, withTeam({{QStringLiteral("val"), value}}, m_remote));
}
void TvnRemoteDeckView::setCmVolume(int value) {
  send(cmd::volCm, withTeam({{QStringLiteral("val"), value}}, m_remote));
}
void TvnRemoteDeckView::playMain() { send(cmd::playMain); }
void TvnRemoteDeckView::pauseMain() {
  // In cut studio mode the pause asks to keep the position; the mode is the one seen by the last
  // refresh().
  send(cmd::pauseMain, {{QStringLiteral("preservePosition"), m_v.cutStudioMode}});
}
void TvnRemoteDeckView::resetMain() { send(cmd::resetMain); }
void TvnRemoteDeckView::togglePauseResetMode() {
  // Ignored in cut studio mode, where refresh() shows the switch as off.
  if (!m_v.cutStudioMode) send(cmd::togglePauseResetMode, withTeam({}, m_remote));
}
// Takes milliseconds, while seek() takes seconds: 1234.9 becomes 1.2349 and is sent as 1.234.
void TvnRemoteDeckView::seekMain(double ms) { seek(ms / 1000.0); }
void TvnRemoteDeckView::playCm() { send(cmd::playCm); }
void TvnRemoteDeckView::pauseCm() { send(cmd::pauseCm); }
void TvnRemoteDeckView::resetCm() { send(cmd::resetCm); }
void TvnRemoteDeckView::setCmRepeat(const QString &value) {
  send(cmd::setCmRepeat, {{QStringLiteral("val"), value}});
}
void TvnRemoteDeckView::openStagePlayer() {
  // Goes through the remote's own actions rather than send(), as the Stage Player is entered on
  // this side.
  if (m_remote) m_remote->actions()->enterStagePlayer();
}

// --- the cut list ---------------------------------------------------------------------

void TvnRemoteDeckView::toggleReorderMode() {
  if (m_remote) m_remote->screens()->toggleRemoteSegmentReorderMode(m_v.hasTeam);
}
void TvnRemoteDeckView::reorderCuts(int from, int to) {
  if (m_remote) m_remote->actions()->reorderRemoteSegments(from, to);
}
void TvnRemoteDeckView::reorderExtraTracks(int from, int to) {
  if (m_remote) m_remote->actions()->reorderRemoteExtraTracks(from, to);
}
void TvnRemoteDeckView::addCut() {
  if (m_remote) m_remote->actions()->addRemoteSegment();
}
void TvnRemoteDeckView::deleteCut(int index, const QString &syncId) {
  // The cut is looked up when the call is made, before the detached task goes on, so later list
  // changes do not alter which cut was meant.
  if (m_remote)
    tvn::startDetached(m_remote->actions()->deleteRemoteSegment(cardOf(index, syncId)), QStringLiteral("Cut löschen"));
}
void TvnRemoteDeckView::renameCut(int index, const QString &syncId, const QString &text) {
  if (m_remote) m_remote->actions()->setRemoteSegmentName(cardOf(index, syncId), text);
}
void TvnRemoteDeckView::setCutTime(int index, const QString &syncId, const QString &text, bool isEnd) {
  // The text is passed on as typed; it is not parsed or checked here.
  if (m_remote) m_remote->actions()->setRemoteSegmentTime(cardOf(index, syncId), text, isEnd);
}
void TvnRemoteDeckView::applyPickedRange(int index, const QString &syncId, const QString &start, const QString &end) {
  if (m_remote)
    tvn::startDetached(m_remote->actions()->setRemoteSegmentRange(cardOf(index, syncId), start, end),
                       QStringLiteral("Cut-Bereich"));
}
// Sends the bare index, without the id lookup that the edits use.
void TvnRemoteDeckView::playCut(int index) { send(cmd::playCut, {{QStringLiteral("index"), index}}); }
void TvnRemoteDeckView::seek(double seconds) {
  // Must come before the conversion, which would turn NaN into 0 and make the track jump to its
  // start. Negative times do pass and seek to 0.
  if (!std::isfinite(seconds)) return;
  send(cmd::seekMain, {{QStringLiteral("pos"), secondsToWholeMs(seconds)}});
}
void TvnRemoteDeckView::playExtraTrack(const QString &trackId) {
  send(cmd::playExtraTrack, {{QStringLiteral("id"), trackId}});
}
void TvnRemoteDeckView::resetExtraTrack(const QString &trackId) {
  send(cmd::resetExtraTrack, {{QStringLiteral("id"), trackId}});
}
void TvnRemoteDeckView::togglePauseResetModeFromCuts() {
  // Same condition as togglePauseResetMode(), but the command carries no teamId.
  if (!m_v.cutStudioMode) send(cmd::togglePauseResetMode);
}
void TvnRemoteDeckView::stopPlayback() { send(cmd::stopCut); }
void TvnRemoteDeckView::toggleCutStudio() {
  // Whether a capture is running is read from the mirror at this moment, not from the values of
  // the last refresh().
  if (m_remote) m_remote->screens()->toggleDeckSplitMode(m_remote->mirror()->cutCaptureActive());
}
void TvnRemoteDeckView::startCutCapture() { send(cmd::startCutCapture); }
void TvnRemoteDeckView::finishCutCapture() { send(cmd::finishCutCapture); }
void TvnRemoteDeckView::setExtraTracksExpanded(bool expanded) {
  // The screens object keeps the state; the deck follows through extraTracksExpandedChanged.
  if (m_remote) m_remote->screens()->storeExtraTracksExpanded(expanded);
}
