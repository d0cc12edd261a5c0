// A team's season across the rooms: the new season (confirmation, archive,
// reset, peers, remotes, save), the archive history, the restore and the
// deletion of an archive. After every await the team is looked up again by
// its id, so an edit made meanwhile is kept and the right team is changed.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "season_flows.h"
#include "host_flows.h"

#include "cut_studio.h"
#include "host_log.h"
#include "host_screens.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "season_dialogs.h"
#include "team_library.h"
#include "team_seasons.h"
#include "tvn_clock.h"
#include "tvn_locale_controller.h"
#include "tvn_pickers.h"

#include <QPointer>
#include <QCoreApplication>
#include <exception>
#include <stdexcept>

using tvn::Json;

namespace {



// Seconds since the epoch with millisecond resolution.
double nowMarker() { return double(TvnClock::instance().epochMilliseconds()) / 1000.0; }

}  // namespace

// The flows are held by reference and asked by ended(), so they must outlive this object.
TvnSeasonFlows::TvnSeasonFlows(TvnHostRooms rooms, TvnHostFlows &flows) : m_rooms(rooms), m_flows(flows) {}

// Reads a member, so after a co_await the QPointer must be tested first, as in `!self || ended()`.
bool TvnSeasonFlows::ended() const { return !m_flows.mounted(); }

// Returns at once; the flow runs on detached. An id without a team passes on a null pointer, which
// startNewSeason handles.
void TvnSeasonFlows::openNewSeason(const QString &teamId) {
  tvn::startDetached(startNewSeason(m_rooms.library.teamById(teamId)), QStringLiteral("new season"));
}

void TvnSeasonFlows::openSeasonHistory(const QString &teamId) {
  tvn::startDetached(showSeasonHistory(m_rooms.library.teamById(teamId)), QStringLiteral("season history"));
}

// Asks first and leaves the actual work to archiveAndResetSeason. The team is a by-value parameter
// because the coroutine goes on after its caller's arguments are gone.
QCoro::Task<> TvnSeasonFlows::startNewSeason(TvnTeamPtr team) {
  auto &r = m_rooms;
  r.log.markHostInteraction();
  // The reset makes playback forget its loaded tracks, so a running playback ends the flow before
  // anything is asked.
  if (r.playback.playbackBusyForPeers()) {
    emit m_flows.snackBar(QCoreApplication::translate("season_flows", "Bitte zuerst die laufende Wiedergabe beenden."),
                  4000);
    co_return;
  }
  const TvnTeamPtr current = team ? r.library.teamById(team->id) : nullptr;
  if (!current || ended()) co_return;
  QPointer<TvnSeasonFlows> self(this);
  // The confirmation gets a label for the season that ends: the team's own, or the suggested
  // previous season when it has none.
  const QString archiveLabel =
      current->seasonLabel.isEmpty() ? TvnTeamLibrary::suggestedPreviousSeasonLabel() : current->seasonLabel;
  auto asking = TvnSeasonDialogs::instance().confirmSeasonChange(current, archiveLabel, TvnTeamLibrary::suggestedSeasonLabel());
  const auto result = co_await asking;
  // No result means the dialog was left without a confirmation, and nothing has been changed yet.
  if (!self || ended() || !result) co_return;
  const TvnTeamPtr latest = r.library.teamById(current->id);
  if (!latest) co_return;
  // The season start is read after the answer, so time spent in the dialog does not count. Without
  // a source name this is a local reset: the team gets a new modified stamp, and announce sends it
  // to the peers.
  auto resetting = archiveAndResetSeason(latest, true, result->newSeasonLabel, nowMarker(), result->archiveLabel);
  co_await resetting;
}

// Writes the archive before it touches the team, so a failed zip leaves the song and cuts in the
// library. Then the emptied team is stored, pushed and saved. Exceptions from any step end up in
// the one report at the bottom.
QCoro::Task<> TvnSeasonFlows::archiveAndResetSeason(TvnTeamPtr team, bool announce, QString newSeasonLabel,
                                                  double newSeasonEpoch, std::optional<QString> archiveLabel,
                                                  std::optional<QString> sourceName) {
  auto &r = m_rooms;
  QPointer<TvnSeasonFlows> self(this);
  std::exception_ptr failure;
  try {
    // Thrown inside the try so that a missing team is logged and shown like other failures.
    if (!team) throw std::runtime_error("Team fehlt");
    const QString teamId = team->id;
    // A label of blanks counts as none: "  " falls through to the team's season label, and to the
    // suggestion if that is empty too, while " 2023/24 " becomes "2023/24".
    const QString trimmedArchiveLabel = archiveLabel.value_or(QString()).trimmed();
    const QString label = !trimmedArchiveLabel.isEmpty() ? trimmedArchiveLabel
                          : !team->seasonLabel.isEmpty() ? team->seasonLabel
                                                         : TvnTeamLibrary::suggestedPreviousSeasonLabel();
    auto writing = r.seasons.createSeasonArchive(team, label, sourceName.has_value());
    // An empty result is no failure: the reset goes on, and only the wording of the messages
    // changes.
    const std::optional<TvnSeasonArchive> archive = co_await writing;
    if (!self || ended()) co_return;

    // The record of now: an edit made while the zip was written stays.
    const TvnTeamPtr latest = r.library.teamById(teamId);
    // The team was removed while the zip was written. The archive stays, and there is nothing left
    // to reset.
    if (!latest) co_return;
    // The programs themselves survive with their ids; just their track and cuts are emptied.
    std::vector<TvnMainProgram> programs;
    for (const auto &program : latest->resolvedMainPrograms())
      programs.push_back(program.copyWith({.clearTrack = true, .segments = TvnSegments{}}));
    // A field left out here keeps its value, which is why the count-master track and the volumes
    // survive. The extra tracks and cuts therefore need explicit empty lists.
    TvnTeam::Changes changes{.clearTrack = true,
                             .extraTracks = std::vector<TvnExtraTrack>{},
                             .segments = TvnSegments{},
                             .seasonEpoch = newSeasonEpoch,
                             .seasonLabel = newSeasonLabel};
    if (!sourceName) changes.teamModified = nowMarker();
    const TvnTeamPtr reset = latest->copyWith(changes)->withMainPrograms(programs);

    // Both caches still belong to the songs that are going. No await separates these three calls,
    // so no other coroutine of this thread can meet the emptied team with the old caches.
    r.playback.forgetLoadedTracks();
    r.library.putTeam(reset);
    r.library.clearTrackFileCache();
    if (sourceName) {
      // The text speaks of archiving just when an archive was made; otherwise it names the new
      // season label and its source alone.
      const QString message =
          archive ? QStringLiteral("Das bisherige Lied und die Cuts von \u201E") + latest->name +
                        QStringLiteral("\u201C wurden archiviert. Das Team verwendet jetzt den Stand \u201E") + newSeasonLabel +
                        QStringLiteral("\u201C von ") + *sourceName + QLatin1Char('.')
                  : QStringLiteral("\u201E") + latest->name + QStringLiteral("\u201C verwendet jetzt den Stand \u201E") +
                        newSeasonLabel + QStringLiteral("\u201C von ") + *sourceName + QLatin1Char('.');
      Json notice = Json::object();
      notice["kind"] = "info";
      notice["title"] = "Altes Lied archiviert";
      notice["message"] = message.toStdString();
      // The notice is queued here and scheduled for display after the save, at the end of this
      // method.
      r.peerSync.addStageLinkInfoNotice(notice);
    }
    if (announce) {
      // The event carries the same start and label that the team has just received, so both sides
      // can agree on the season.
      Json payload = Json::object();
      payload["seasonEpoch"] = newSeasonEpoch;
      payload["seasonLabel"] = newSeasonLabel.toStdString();
      r.peerSync.queueStageLinkEvent(QStringLiteral("team.season.reset"), payload, teamId);
    }
    r.server.markNativeStateChanged(true);
    auto pushing = r.server.pushTeamsState();
    co_await pushing;
    // ended() is left out on purpose of order: the team is already reset in memory, so the save
    // must follow even if the page has gone.
    if (!self) co_return;
    auto saving = r.store.saveLocalState(true);
    co_await saving;
    if (!self || ended()) co_return;
    if (!sourceName) {
      r.log.showSuccessNotice(archive ? QCoreApplication::translate("season_flows", "Saison wurde archiviert")
                                      : QCoreApplication::translate("season_flows", "Neue Saison wurde gestartet"));
    } else {
      m_flows.scheduleStageLinkNotice();
    }
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached through the handler alone, since the success path returns inside the try.
  if (!self) co_return;
  const QString text = tvn::exceptionText(failure);
  // A zip that broke off could leave its progress on the screen.
  r.screens.clearExportProgress();
  r.log.appendLog(QStringLiteral("Saison konnte nicht archiviert werden: ") + text);
  // The log gets the failure in either case; the snack bar needs a mounted page.
  if (!ended())
    emit m_flows.snackBar(QCoreApplication::translate("season_flows", "Saisonarchiv fehlgeschlagen: %1").arg(text),
                  4000);
}

// The dialog receives the archive list as it is now, plus a callback for deletions. It completes
// with the archive to restore, or with nothing when it is closed.
QCoro::Task<> TvnSeasonFlows::showSeasonHistory(TvnTeamPtr team) {
  auto &r = m_rooms;
  if (!team || ended()) co_return;
  QPointer<TvnSeasonFlows> self(this);
  auto showing = TvnSeasonDialogs::instance().showSeasonHistory(
      team->name, r.library.seasonArchivesForTeam(team->id),
      [self](TvnSeasonArchive archive) -> QCoro::Task<bool> {
        // The callback can run after the flows are gone, hence the QPointer. Captures live in the
        // closure and not in the coroutine's frame, so none of them is used after the await below.
        if (!self) co_return false;
        auto deleting = self->deleteSeasonArchive(std::move(archive));
        const bool deleted = co_await deleting;
        co_return deleted;
      });
  const std::optional<TvnSeasonArchive> chosen = co_await showing;
  if (!self || ended() || !chosen) co_return;
  auto restoring = restoreSeasonArchive(*chosen);
  co_await restoring;
}

// Runs in the order confirm, archive the current season, unpack the old one, merge, store. Up to
// putTeam the library's team is unchanged, so a failed zip or a broken archive costs nothing of
// the current season.
QCoro::Task<> TvnSeasonFlows::restoreSeasonArchive(TvnSeasonArchive entry) {
  auto &r = m_rooms;
  QPointer<TvnSeasonFlows> self(this);
  const QString teamId = entry.teamId.value_or(QString());
  const QString teamName = entry.teamName.value_or(QString());
  r.log.appendLog(QStringLiteral("Saisonarchiv-Wiederherstellung angefordert: ") + teamName + QStringLiteral(" / ") + entry.label);
  // Captures by reference; that holds across the awaits because the captured locals live in this
  // coroutine's frame.
  auto missingTeam = [&] {
    r.log.appendLog(QStringLiteral("Saisonarchiv-Wiederherstellung abgebrochen: Team ") + teamId + QStringLiteral(" fehlt"));
  };
  if (!r.library.teamById(teamId) || ended()) {
    missingTeam();
    co_return;
  }
  TvnConfirmRequest request;
  request.title = QCoreApplication::translate("season_flows", "%1 wieder hochladen?").arg(entry.label);
  request.message = QCoreApplication::translate("season_flows", "Das aktuelle Hauptlied, die Einspieler und Cuts werden vorher ebenfalls "
                                               "archiviert. Countmaster bleibt unverändert.");
  request.cancelLabel = QCoreApplication::translate("season_flows", "Abbrechen");
  request.confirmLabel = QCoreApplication::translate("season_flows", "Wieder hochladen");
  auto asking = TvnDialogService::instance().confirm(request);
  const bool confirmed = co_await asking;
  if (!self) co_return;
  // A refusal and a page that ended during the question both stop here, before any file is
  // written.
  if (!confirmed || ended()) {
    r.log.appendLog(QStringLiteral("Saisonarchiv-Wiederherstellung nicht bestätigt"));
    co_return;
  }

  std::exception_ptr failure;
  try {
    // The entry's team, as it is now.
    const TvnTeamPtr current = r.library.teamById(teamId);
    if (!current) {
      missingTeam();
      co_return;
    }
    // A team without season content skips this step, so no empty archive is made.
    if (TvnTeamLibrary::teamHasSeasonContent(current)) {
      // The fallback differs from the one for a new season: here the running season is put away,
      // so it gets the current suggestion and not the previous one.
      const QString label = current->seasonLabel.isEmpty() ? TvnTeamLibrary::suggestedSeasonLabel() : current->seasonLabel;
      auto archiving = r.seasons.createSeasonArchive(current, label, false);
      co_await archiving;
      if (!self || ended()) co_return;
    }
    auto unpacking = r.seasons.unpackSeasonArchive(entry);
    const Json teamData = co_await unpacking;
    if (!self || ended()) co_return;
    // Archiving and unpacking take time. The fields kept below must come from the team as it is
    // after them.
    const TvnTeamPtr latest = r.library.teamById(teamId);
    if (!latest) {
      missingTeam();
      co_return;
    }

    // The archived season with the team's own name, category, club,
    // count-master and volumes; the id stays the entry's team's.
    auto restored = std::make_shared<TvnTeam>(*TvnTeam::fromJson(teamData));
    // Without this the record would carry the id stored in the archive, and putTeam could file it
    // as another team.
    restored->id = teamId;
    // Read once so that teamModified and seasonEpoch are equal.
    const double now = nowMarker();
    // What is not listed comes from the archive: main track, extra tracks, cuts and programs.
    // clearCmTrack is set exactly when the team has no count-master track now, so an archived one
    // does not return. The new seasonEpoch makes this a season of its own, and song offers for the
    // earlier start no longer match. The label "2022/23" becomes "2022/23 (wiederhergestellt)".
    const TvnTeamPtr record = TvnTeamPtr(restored)->copyWith(
        {.name = latest->name,
         .category = latest->category,
         .club = latest->club,
         .cmTrack = latest->cmTrack,
         .clearCmTrack = latest->cmTrack.isEmpty(),
         .pauseResetMode = latest->pauseResetMode,
         .volMain = latest->volMain,
         .volCm = latest->volCm,
         .teamModified = now,
         .seasonEpoch = now,
         .seasonLabel = QCoreApplication::translate("season_flows", "%1 (wiederhergestellt)").arg(entry.label)});

    // As in the reset, the caches change together with the team, with no await in between.
    r.playback.forgetLoadedTracks();
    r.library.putTeam(record);
    r.library.clearTrackFileCache();

    Json payload = Json::object();
    payload["seasonEpoch"] = record->seasonEpoch;
    payload["seasonLabel"] = record->seasonLabel.toStdString();
    // Queued before the cuts: a reset handled after them would empty the cuts just sent.
    r.peerSync.queueStageLinkEvent(QStringLiteral("team.season.reset"), payload, teamId);
    const QString programId = record->resolvedActiveProgramId();
    // The cuts go out one by one with their position in the list, under the id of the active
    // program.
    for (int i = 0; i < int(record->segments.size()); ++i)
      r.cuts.queueCutUpsert(record, record->segments[std::size_t(i)], i, programId);

    r.server.markNativeStateChanged(true);
    auto pushing = r.server.pushTeamsState();
    co_await pushing;
    // The restored team is already in the library, so it is saved even when the page has ended.
    if (!self) co_return;
    auto saving = r.store.saveLocalState(true);
    co_await saving;
    if (!self) co_return;
    r.log.appendLog(QStringLiteral("Saisonarchiv wiederhergestellt: ") + teamName + QStringLiteral(" / ") + entry.label);
    if (!ended())
      r.log.showSuccessNotice(QCoreApplication::translate("season_flows", "%1 wurde wiederhergestellt").arg(entry.label));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  const QString text = tvn::exceptionText(failure);
  r.screens.clearExportProgress();
  r.log.appendLog(QStringLiteral("Saisonarchiv konnte nicht wiederhergestellt werden: ") + text);
  if (!ended())
    emit m_flows.snackBar(QCoreApplication::translate("season_flows", "Wiederherstellung fehlgeschlagen: %1").arg(text), 4000);
}

// The answer goes back to the history dialog, so a refusal and a failure both give false.
QCoro::Task<bool> TvnSeasonFlows::deleteSeasonArchive(TvnSeasonArchive entry) {
  auto &r = m_rooms;
  QPointer<TvnSeasonFlows> self(this);
  TvnConfirmRequest request;
  request.title = QCoreApplication::translate("season_flows", "Saisonarchiv löschen?");
  request.message = QCoreApplication::translate("season_flows", "„%1“ wird endgültig von diesem Gerät gelöscht. Das Archiv wird nicht auf anderen Geräten entfernt.")
                        .arg(entry.label);
  request.cancelLabel = QCoreApplication::translate("season_flows", "Abbrechen");
  request.confirmLabel = QCoreApplication::translate("season_flows", "Archiv löschen");
  request.destructive = true;
  auto asking = TvnDialogService::instance().confirm(request);
  const bool confirmed = co_await asking;
  // The page is not asked here: a confirmed deletion goes ahead after it ended, and just the
  // messages are left out.
  if (!self || !confirmed) co_return false;

  std::exception_ptr failure;
  try {
    auto removing = r.seasons.removeSeasonArchive(entry);
    co_await removing;
    if (!self) co_return false;
    r.log.appendLog(QStringLiteral("Saisonarchiv gelöscht: ") + entry.teamName.value_or(QString()) + QStringLiteral(" / ") +
                    entry.label);
    if (!ended())
      r.log.showSuccessNotice(QCoreApplication::translate("season_flows", "%1 wurde gelöscht").arg(entry.label));
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  // The handler stored the exception; the log and snack bar need this object alive.
  if (!self) co_return false;
  const QString text = tvn::exceptionText(failure);
  r.log.appendLog(QStringLiteral("Saisonarchiv konnte nicht gelöscht werden: ") + text);
  if (!ended())
    emit m_flows.snackBar(QCoreApplication::translate("season_flows", "Archiv konnte nicht gelöscht werden: %1").arg(text),
                  4000);
  co_return false;
}
