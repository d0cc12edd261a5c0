/*
 * Turns the mirror's state into a snapshot for the Stage Player screen and sends the screen's
 * buttons back as commands. Each stateApplied of the mirror runs refresh(), which builds the whole
 * snapshot anew, compares it with the last one and signals only the group that changed. The
 * commands leave the snapshot alone, so a button's effect shows once the mirror has applied a new
 * state. Without a remote the snapshot holds its defaults and the commands do nothing.
 */
#include "remote_stage_player_view.h"

#include "competition_team_sheet.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"

namespace cmd = tvn::cmd;

namespace {

// The mirror counts in milliseconds, the screen in microseconds: 1500 ms become 1500000.
double us(std::chrono::milliseconds value) { return double(value.count()) * 1000.0; }

// The first statement uses `remote` unchecked, so the caller must pass a live one. It is a
// QPointer held by value because the page can be destroyed while the sheet is open.
QCoro::Task<> chooseStageTeam(QPointer<TenvaroAndroidNativeRemotePageState> remote) {
  auto choosing = TvnCompetitionTeamSheet::instance().chooseTeam(remote->mirror()->visibleTeams(),
                                                                remote->mirror()->currentId());
  const std::optional<QString> chosen = co_await choosing;
  // After the wait the page may be gone, or the sheet may have ended without a choice; neither
  // sends a command.
  if (!remote || !chosen) co_return;
  auto selecting = remote->actions()->selectTeam(*chosen);
  co_await selecting;
}

}  // namespace

void TvnRemoteStagePlayerView::setRemote(TenvaroAndroidNativeRemotePageState *remote) {
  if (remote == m_remote) return;
  // Without this the former remote's mirror would go on triggering refresh(). On the first call
  // the link is still empty and disconnecting it does nothing.
  disconnect(m_link);
  m_remote = remote;
  if (remote)
    m_link = connect(remote->mirror(), &TvnRemoteMirror::stateApplied, this, &TvnRemoteStagePlayerView::refresh);
  emit remoteChanged();
  // Shows the new remote's state at once instead of at its next stateApplied, and clears the
  // screen when the remote is null.
  refresh();
}

// Both snapshots start from their defaults, so whatever is not filled in below is reset: without a
// current team the team stays an invalid QVariant, which is what hasTeam() tests, and the programs
// stay empty.
void TvnRemoteStagePlayerView::refresh() {
  Values v;
  Positions p;
  if (m_remote) {
    const TvnRemoteMirror::Fields &f = m_remote->mirror()->fields();
    if (const TvnTeamPtr team = m_remote->mirror()->currentTeam()) {
      QVariantList extras;
      for (const TvnExtraTrack &extra : team->extraTracks)
        extras << QVariantMap{{QStringLiteral("id"), extra.id},
                              {QStringLiteral("name"), extra.name},
                              {QStringLiteral("track"), extra.track}};
      v.team = QVariantMap{{QStringLiteral("id"), team->id},
                           {QStringLiteral("name"), team->name},
                           {QStringLiteral("track"), team->track},
                           {QStringLiteral("activeProgramId"), team->resolvedActiveProgramId()},
                           {QStringLiteral("extraTracks"), extras}};
      const std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
      for (std::size_t i = 0; i < programs.size() && i < 2; ++i)
        v.programs << QVariantMap{{QStringLiteral("id"), programs[i].id}, {QStringLiteral("name"), programs[i].name}};
      v.trackReady = !team->track.trimmed().isEmpty();
    }
    // An extra track counts as playing only while one is active; the playing flag without an
    // active id is ignored.
    v.isPlaying = f.mainPlaying || (f.activeExtraTrackId && f.extraTrackPlaying);
    // An empty master id locks nobody. With a master set, a remote that is allowed to control
    // stays unlocked.
    v.locked = !f.masterRemoteId.isEmpty() && !f.remoteControlAllowed;
    // The lock is part of this value, so a locked remote reports other playback even when nothing
    // sounds.
    v.otherPlaying = f.isCmPlaying || f.specialPlaying || v.locked;
    v.cueActive = f.competitionCueActive;
    v.settings = QVariantMap{{QStringLiteral("extraTrackFadeOutSeconds"), f.extraTrackFadeOutSeconds},
                             {QStringLiteral("extraTrackPlayedThresholdPercent"), f.extraTrackPlayedThresholdPercent},
                             {QStringLiteral("extraTrackPlayedVisibleMinutes"), f.extraTrackPlayedVisibleMinutes}};
    v.activeExtraTrackId = f.activeExtraTrackId.value_or(QString());
    v.played = m_remote->mirror()->playedExtraTrackIdList();
    p.position = us(f.mainPosition);
    p.duration = us(f.mainDuration);
    p.extraPosition = us(f.extraTrackPosition);
    p.extraDuration = us(f.extraTrackDuration);
  }
  // Values and positions are compared apart, so a running position does not make the screen
  // rebuild its team and track lists. Each is stored before its signal, because the bindings read
  // the getters while the signal is being delivered.
  if (!(v == m_v)) {
    m_v = v;
    emit viewChanged();
  }
  if (!(p == m_p)) {
    m_p = p;
    emit positionsChanged();
  }
}

void TvnRemoteStagePlayerView::send(const TvnRemoteCommandRow &command, const QVariantMap &arguments) {
  if (m_remote) m_remote->actions()->dispatch(command.name, arguments);
}

void TvnRemoteStagePlayerView::play() { send(cmd::playMain); }
void TvnRemoteStagePlayerView::startCue() { send(cmd::cueMainStart); }
void TvnRemoteStagePlayerView::endCue() { send(cmd::cueMainEnd); }
void TvnRemoteStagePlayerView::pause() { send(cmd::pauseMain); }
void TvnRemoteStagePlayerView::reset() { send(cmd::resetMain); }

void TvnRemoteStagePlayerView::openTeams() {
  if (m_remote) tvn::startDetached(chooseStageTeam(m_remote), QStringLiteral("Stage-Player-Teams"));
}

void TvnRemoteStagePlayerView::selectMainProgram(const QString &programId) {
  if (!m_remote) return;
  // The program goes out with the id of the team that is current in the mirror at this moment;
  // without one nothing is sent.
  if (const TvnTeamPtr team = m_remote->mirror()->currentTeam()) m_remote->actions()->pickMainProgram(team->id, programId);
}

void TvnRemoteStagePlayerView::playExtraTrack(const QString &trackId) {
  send(cmd::playExtraTrack, {{QStringLiteral("id"), trackId}});
}
void TvnRemoteStagePlayerView::fadeOutExtraTrack(const QString &trackId) {
  send(cmd::fadeExtraTrack, {{QStringLiteral("id"), trackId}});
}

// The table is also the list of what may be edited: a name outside it, or a value whose type has
// no conversion to int, is dropped without a command.
void TvnRemoteStagePlayerView::editSetting(const QString &name, const QVariant &value) {
  static const QHash<QString, const TvnRemoteCommandRow *> commands{
      {QStringLiteral("extraTrackFadeOutSeconds"), &tvn::cmd::setExtraTrackFadeOutSeconds},
      {QStringLiteral("extraTrackPlayedThresholdPercent"), &tvn::cmd::setExtraTrackPlayedThresholdPercent},
      {QStringLiteral("extraTrackPlayedVisibleMinutes"), &tvn::cmd::setExtraTrackPlayedVisibleMinutes}};
  const auto command = commands.constFind(name);
  if (command == commands.cend() || !value.canConvert<int>()) return;
  send(**command, {{QStringLiteral("val"), value.toInt()}});
}

void TvnRemoteStagePlayerView::exit() {
  if (m_remote) m_remote->actions()->exitStagePlayer();
}
