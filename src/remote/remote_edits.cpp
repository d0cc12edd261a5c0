// Edits made on the remote (cut times and names, adding, deleting and moving
// cuts and extra tracks, the team and main-program picks) and the switches of
// whole modes (Stage Player, tabata and sally, the power question). Each
// shows in the mirror first and then goes to the host as one command; the
// host's next document confirms or corrects it.

#include "remote_actions.h"

#include "cut_time_input.h"
#include "remote_connection.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_pickers.h"

#include <QCoreApplication>
#include <QPointer>

namespace cmd = tvn::cmd;

using tvn::Json;

namespace {

std::optional<double> optionalSeconds(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const double seconds = value.toDouble(&ok);
  return ok ? std::optional<double>(seconds) : std::nullopt;
}

// The list with the item at `from` moved to `to` of the shortened list.
template <typename T>
std::vector<T> moved(std::vector<T> items, int from, int to) {
  T item = std::move(items[std::size_t(from)]);
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(item));
  return items;
}

bool insideOf(int index, std::size_t count) { return index >= 0 && std::size_t(index) < count; }

}  // namespace

// --- the cut a card edits ---------------------------------------------------------

TvnRemoteCutRef TvnRemoteCutRef::of(const TvnSegment &cut, int index) {
  return {index, cut.syncId, cut.name, cut.start, cut.end};
}

TvnRemoteCutRef TvnRemoteCutRef::fromVariant(const QVariantMap &card) {
  TvnRemoteCutRef ref;
  bool ok = false;
  const int index = card.value(QStringLiteral("index")).toInt(&ok);
  ref.index = ok ? index : -1;
  ref.syncId = card.value(QStringLiteral("syncId")).toString();
  ref.name = card.value(QStringLiteral("name")).toString();
  ref.start = optionalSeconds(card.value(QStringLiteral("start")));
  ref.end = optionalSeconds(card.value(QStringLiteral("end")));
  return ref;
}

std::optional<int> TvnRemoteCutRef::findIn(const TvnSegments &cuts) const {
  auto same = [this](const TvnSegment &cut) {
    if (!syncId.isEmpty()) return cut.syncId == syncId;
    return cut.name == name && cut.start == start && cut.end == end;
  };
  // Cuts without a sync id may share their values: the card's own row first.
  if (insideOf(index, cuts.size()) && same(cuts[std::size_t(index)])) return index;
  for (std::size_t i = 0; i < cuts.size(); ++i)
    if (same(cuts[i])) return int(i);
  return std::nullopt;
}

// --- helpers ---------------------------------------------------------------------

bool TvnRemoteActions::somethingPlays() const {
  return m_mirror.mainPlaying() || m_mirror.isCmPlaying() || m_mirror.specialPlaying();
}

void TvnRemoteActions::send(const TvnRemoteCommandRow &command, Json arguments) {
  tvn::startDetached(dispatchRemoteAction(command.name, std::move(arguments)), QStringLiteral("Remote-Befehl"));
}

// --- cut times and names ---------------------------------------------------------

std::optional<TvnRemoteActions::CutEdit> TvnRemoteActions::plannedTimeEdit(const TvnRemoteCutRef &card,
                                                                           const QString &text, bool isEnd) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || somethingPlays()) return std::nullopt;
  const std::optional<int> index = card.findIn(team->segments);
  if (!index) return std::nullopt;
  return checkedTimeEdit(team->segments[std::size_t(*index)], *index, text, isEnd);
}

std::optional<TvnRemoteActions::CutEdit> TvnRemoteActions::checkedTimeEdit(const TvnSegment &cut, int index,
                                                                           const QString &text, bool isEnd) {
  const std::chrono::microseconds length(m_mirror.fields().mainDuration);
  const CutTimeInputValidation checked =
      validateCutTimeInput(text, cut.end, isEnd, length, cut.start.value_or(0.0));
  if (!checked.isValid) {
    emit remoteNotice(cutTimeInputIssueText(checked.issue.value_or(CutTimeInputIssue::invalidFormat)));
    return std::nullopt;
  }
  const std::optional<double> seconds = checked.seconds;
  if (isEnd ? seconds == cut.end : seconds == cut.start) return std::nullopt;
  if (!isEnd) return CutEdit{index, cut.copyWith({.start = seconds.value_or(0.0)})};
  if (seconds) return CutEdit{index, cut.copyWith({.end = seconds})};
  return CutEdit{index, cut.copyWith({.clearEnd = true})};
}

void TvnRemoteActions::setRemoteSegmentTime(const TvnRemoteCutRef &card, const QString &text, bool isEnd) {
  if (const auto edit = plannedTimeEdit(card, text, isEnd))
    tvn::startDetached(updateSegment(edit->index, edit->cut), QStringLiteral("Cut-Zeit"));
}

void TvnRemoteActions::setRemoteSegmentName(const TvnRemoteCutRef &card, const QString &text) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || somethingPlays()) return;
  const std::optional<int> index = card.findIn(team->segments);
  if (!index) return;
  const TvnSegment &cut = team->segments[std::size_t(*index)];
  const QString name = text.trimmed();
  if (name == cut.name) return;
  tvn::startDetached(updateSegment(*index, cut.copyWith({.name = name})), QStringLiteral("Cut-Name"));
}

QCoro::Task<> TvnRemoteActions::setRemoteSegmentRange(TvnRemoteCutRef card, QString startText, QString endText) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || somethingPlays()) co_return;
  const std::optional<int> found = card.findIn(team->segments);
  if (!found) co_return;
  const QString teamId = team->id;
  // Both edits are planned here, from the picked values and the cut as the
  // picker showed it: while the first is on its way, a poll answer the host
  // built before taking it shows the old cut again, and the second checked
  // against that would be refused. A start moved to or past the current end
  // would be refused by the host until the new end is in: the end goes first
  // then.
  TvnSegment cut = team->segments[std::size_t(*found)];
  const std::optional<double> start = parseCutTimeInput(startText);
  const bool endFirst = start && cut.end && *start >= *cut.end;
  std::vector<CutEdit> edits;
  for (const bool isEnd : {endFirst, !endFirst}) {
    const std::optional<CutEdit> edit = checkedTimeEdit(cut, *found, isEnd ? endText : startText, isEnd);
    if (!edit) continue;
    cut = edit->cut;
    edits.push_back(*edit);
  }
  QPointer<TvnRemoteActions> self(this);
  std::optional<TvnRemoteCutRef> sent;
  for (const CutEdit &edit : edits) {
    int index = edit.index;
    if (sent) {
      // The host takes the second edit only after the first. The cut is
      // found again (it may have moved), its values are not checked again.
      const TvnTeamPtr now = m_mirror.currentTeam();
      if (!now || now->id != teamId) co_return;
      std::optional<int> at = sent->findIn(now->segments);
      if (!at) at = card.findIn(now->segments);
      if (!at) co_return;
      index = *at;
    }
    sent = TvnRemoteCutRef::of(edit.cut, index);
    auto updating = updateSegment(index, edit.cut);
    co_await updating;
    if (!self || !shown()) co_return;
  }
}

QCoro::Task<> TvnRemoteActions::updateSegment(int index, TvnSegment cut) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team) co_return;
  if (!m_mirror.replaceCurrentSegment(index, cut)) co_return;
  Json arguments = Json::object();
  arguments["teamId"] = team->id.toStdString();
  arguments["index"] = index;
  arguments["name"] = cut.name.toStdString();
  arguments["start"] = cut.start.value_or(0.0);
  arguments["end"] = cut.end ? Json(*cut.end) : Json(nullptr);
  auto sending = dispatchRemoteAction(cmd::updateSegment.name, std::move(arguments));
  co_await sending;
}

// --- the list of cuts and extra tracks -------------------------------------------

QCoro::Task<> TvnRemoteActions::deleteRemoteSegment(TvnRemoteCutRef card) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || !m_screens.segmentReorderMode() || !card.findIn(team->segments)) co_return;
  const QString teamId = team->id;
  QPointer<TvnRemoteActions> self(this);
  TvnConfirmRequest request;
  request.title = QCoreApplication::translate("remote_edits", "Cut löschen?");
  request.message = QCoreApplication::translate("remote_edits", "Dieser Cut wird auf dem Host entfernt.");
  request.cancelLabel = QCoreApplication::translate("remote_edits", "Abbrechen");
  request.confirmLabel = QCoreApplication::translate("remote_edits", "Löschen");
  request.destructive = true;
  auto asking = TvnDialogService::instance().confirm(request);
  const bool yes = co_await asking;
  if (!self || !shown() || !yes) co_return;
  // Polls went on while the dialog was open: the cut is looked up again in
  // the team as the mirror shows it now, so the host deletes this cut and
  // no other one that took its place.
  const TvnTeamPtr latest = m_mirror.teamById(teamId);
  if (!latest) co_return;
  const std::optional<int> index = card.findIn(latest->segments);
  if (!index) co_return;
  TvnSegments cuts = latest->segments;
  cuts.erase(cuts.begin() + *index);
  const TvnTeamPtr edited = latest->copyWith({.segments = cuts});
  m_mirror.replaceCurrentTeam(edited);
  if (cuts.size() < 2 && edited->extraTracks.size() < 2) m_screens.setSegmentReorderMode(false);
  auto sending = dispatchRemoteAction(cmd::deleteSegment.name,
                                      Json{{"teamId", teamId.toStdString()}, {"index", *index}});
  co_await sending;
}

void TvnRemoteActions::addRemoteSegment() {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || somethingPlays()) return;
  TvnSegments cuts = team->segments;
  TvnSegment empty;
  empty.start = 0.0;
  cuts.push_back(empty);
  m_mirror.replaceCurrentTeam(team->copyWith({.segments = cuts}));
  if (m_screens.segmentReorderMode()) m_screens.setSegmentReorderMode(false);
  send(cmd::addSegment, Json{{"teamId", team->id.toStdString()}});
}

void TvnRemoteActions::reorderRemoteSegments(int oldIndex, int newIndex) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || oldIndex == newIndex) return;
  if (!insideOf(oldIndex, team->segments.size()) || !insideOf(newIndex, team->segments.size())) return;
  m_mirror.replaceCurrentTeam(team->copyWith({.segments = moved(team->segments, oldIndex, newIndex)}));
  send(cmd::reorderSegment,
       Json{{"teamId", team->id.toStdString()}, {"oldIndex", oldIndex}, {"newIndex", newIndex}});
}

void TvnRemoteActions::reorderRemoteExtraTracks(int oldIndex, int newIndex) {
  const TvnTeamPtr team = m_mirror.currentTeam();
  if (!shown() || !team || oldIndex == newIndex) return;
  if (!insideOf(oldIndex, team->extraTracks.size()) || !insideOf(newIndex, team->extraTracks.size())) return;
  m_mirror.replaceCurrentTeam(team->copyWith({.extraTracks = moved(team->extraTracks, oldIndex, newIndex)}));
  send(cmd::reorderExtraTrack,
       Json{{"teamId", team->id.toStdString()}, {"oldIndex", oldIndex}, {"newIndex", newIndex}});
}

// --- team and program ------------------------------------------------------------

QCoro::Task<> TvnRemoteActions::selectTeam(QString id) {
  m_connection.markRemoteInteraction();
  if (!shown() || somethingPlays() || !m_mirror.teamById(id)) co_return;
  m_mirror.pickTeam(id);
  auto sending = dispatchRemoteAction(cmd::selectTeam.name, Json{{"id", id.toStdString()}});
  co_await sending;
}

QCoro::Task<> TvnRemoteActions::selectRemoteMainProgram(QString teamId, QString programId) {
  m_connection.markRemoteInteraction();
  if (!shown() || somethingPlays() || m_mirror.currentId() != teamId) co_return;
  const TvnTeamPtr team = m_mirror.teamById(teamId);
  if (!team) co_return;
  const TvnTeamPtr switched = team->withActiveProgram(programId);
  if (switched == team) co_return;
  m_mirror.showMainProgramHere(switched);
  auto sending = dispatchRemoteAction(cmd::selectMainProgram.name,
                                      Json{{"teamId", teamId.toStdString()}, {"programId", programId.toStdString()}});
  co_await sending;
}

// --- Stage Player and special modes ----------------------------------------------
// The view switches before the command goes out, also on a remote the host
// will refuse: the hold windows end by time and the host's state wins then.

QCoro::Task<> TvnRemoteActions::openRemoteStagePlayer() {
  if (!shown()) co_return;
  m_mirror.enterStagePlayerHere();
  auto sending = dispatchRemoteAction(cmd::enterStagePlayer.name);
  co_await sending;
}

QCoro::Task<> TvnRemoteActions::exitRemoteStagePlayer() {
  if (!shown()) co_return;
  m_mirror.leaveStagePlayerHere();
  auto sending = dispatchRemoteAction(cmd::exitStagePlayer.name);
  co_await sending;
}

QCoro::Task<> TvnRemoteActions::openSpecialMode(QString mode) {
  if (!shown() || somethingPlays()) co_return;
  m_mirror.showSpecialModeHere(mode);
  auto sending = dispatchRemoteAction(cmd::setSpecialMode.name, Json{{"val", mode.toStdString()}});
  co_await sending;
}

QCoro::Task<> TvnRemoteActions::closeSpecialMode() {
  if (!shown()) co_return;
  m_mirror.showSpecialModeHere(std::nullopt);
  auto sending = dispatchRemoteAction(cmd::setSpecialMode.name, Json{{"val", nullptr}});
  co_await sending;
}

// --- power -----------------------------------------------------------------------

QCoro::Task<> TvnRemoteActions::confirmPoweroff() {
  QPointer<TvnRemoteActions> self(this);
  const QString path = QString::fromLatin1(kPowerDialogPath);
  // The host opens its power question only for its master remote and answers
  // every other the same, so the refusal is told here, before anything is sent.
  const QString master = m_effects.masterRemoteId();
  if (master.isEmpty() || master != m_connection.remoteId()) {
    if (shown()) emit remoteNotice(masterOnlyNotice());
    co_return;
  }
  // The host's own question opens first and names this remote; a host that
  // does not answer still leaves the question here.
  auto opening = m_connection.postJson(path, Json{{"action", "open"}});
  co_await opening;
  if (!self || !shown()) co_return;
  auto asking = TvnDialogHost::instance().open(QStringLiteral("RemotePowerDialog"), {});
  const QVariant answer = co_await asking;
  if (!self) co_return;
  const QString action = answer.toString();
  const bool known = action == QLatin1String("poweroff") || action == QLatin1String("reboot");
  auto telling = m_connection.postJson(path, Json{{"action", (known ? action : QStringLiteral("cancel")).toStdString()}});
  co_await telling;
}

// --- for the screens -------------------------------------------------------------

void TvnRemoteActions::setSegmentTime(const QVariantMap &card, const QString &text, bool isEnd) {
  setRemoteSegmentTime(TvnRemoteCutRef::fromVariant(card), text, isEnd);
}
void TvnRemoteActions::setSegmentName(const QVariantMap &card, const QString &text) {
  setRemoteSegmentName(TvnRemoteCutRef::fromVariant(card), text);
}
void TvnRemoteActions::setSegmentRange(const QVariantMap &card, const QString &startText, const QString &endText) {
  tvn::startDetached(setRemoteSegmentRange(TvnRemoteCutRef::fromVariant(card), startText, endText),
                     QStringLiteral("Cut-Bereich"));
}
void TvnRemoteActions::deleteSegment(const QVariantMap &card) {
  tvn::startDetached(deleteRemoteSegment(TvnRemoteCutRef::fromVariant(card)), QStringLiteral("Cut löschen"));
}
void TvnRemoteActions::pickTeam(const QString &id) { tvn::startDetached(selectTeam(id), QStringLiteral("Teamwahl")); }
void TvnRemoteActions::pickMainProgram(const QString &teamId, const QString &programId) {
  tvn::startDetached(selectRemoteMainProgram(teamId, programId), QStringLiteral("Programmwahl"));
}
void TvnRemoteActions::enterStagePlayer() {
  tvn::startDetached(openRemoteStagePlayer(), QStringLiteral("Stage Player"));
}
void TvnRemoteActions::exitStagePlayer() {
  tvn::startDetached(exitRemoteStagePlayer(), QStringLiteral("Stage Player"));
}
void TvnRemoteActions::openSpecial(const QString &mode) {
  tvn::startDetached(openSpecialMode(mode), QStringLiteral("Sondermodus"));
}
void TvnRemoteActions::closeSpecial() { tvn::startDetached(closeSpecialMode(), QStringLiteral("Sondermodus")); }
void TvnRemoteActions::askPoweroff() { tvn::startDetached(confirmPoweroff(), QStringLiteral("Herunterfahren")); }
