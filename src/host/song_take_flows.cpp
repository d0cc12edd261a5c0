// Offered song versions taken or kept, across the rooms: the download from a
// peer, the swap in the library, the team pointed at the new file, the
// playback caches and the save; the notice button with its dialogs; the team
// choice for peers.

#include "tvn_async.h"
#include "tvn_errors.h"
#include "song_take_flows.h"
#include "host_flows.h"

#include "host_log.h"
#include "host_server.h"
#include "local_state_store.h"
#include "peer_sync.h"
#include "playback_engine.h"
#include "song_offer_list_model.h"
#include "song_take.h"
#include "state_values.h"
#include "team_library.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"
#include "tvn_library_paths.h"
#include "tvn_numbers.h"
#include "tvn_paths.h"
#include "tvn_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <stdexcept>

using tvn::Json;
using tvn::state::textOf;

namespace {

// Seasons whose starts lie this close together are the same season.
constexpr double kSeasonTolerance = 0.001;
// 600 seconds, or ten minutes, of rest after the offers dialog was closed without a choice.
constexpr std::chrono::seconds kNoticeSnooze{600};

// Shared by the checks before the download, after it, and after the swap.
QString targetChangedMessage() {
  return QStringLiteral("Ziel oder Wiedergabestatus hat sich während des Downloads geändert.");
}

// An offer without a season start counts as 0.
double seasonOf(const Json &offer) { return tvn::state::readCommandDouble(tvn::state::valueOf(offer, "seasonEpoch"), 0); }

// The team still takes this offer: same season, and its program still there.
bool teamTakesOffer(const TvnTeamPtr &team, double seasonEpoch, const QString &programId) {
  // Starts that differ by 0.0004 s are one season, while 0.002 s apart they are two. A team that
  // was reset since the offer therefore no longer matches.
  if (!team || std::abs(team->seasonEpoch - seasonEpoch) > kSeasonTolerance) return false;
  // Without a program id the season alone decides. acceptStageLinkSongOffer uses this to tell a
  // wrong season from a missing program.
  if (programId.isEmpty()) return true;
  for (const TvnMainProgram &p : team->resolvedMainPrograms())
    if (p.id == programId) return true;
  return false;
}

// The offered file time in whole milliseconds; none leaves the written time.
std::optional<qint64> offeredFileTime(const Json &offer) {
  const Json &value = tvn::state::valueOf(offer, "modifiedAt");
  double seconds = 0;
  if (value.is_number()) {
    seconds = value.get<double>();
  } else if (value.is_string()) {
    // Text is accepted as well: " 12.5 " gives 12.5 seconds and so 12500 ms. Text that is no
    // number is an error, unlike a missing value.
    bool ok = false;
    seconds = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) throw std::runtime_error("Dateizeit ungültig: " + value.get<std::string>());
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(seconds) || std::abs(seconds) > 1e12) throw std::runtime_error("Dateizeit ungültig");
  return tvn::roundHalfAwayFromZero(seconds * 1000.0);
}

// The stored track of one slot of the team.
QString slotTrack(const TvnTeam &team, const QString &slot) {
  // Slots are "main", "countmaster", "program:" plus an id, or "extra:" plus an id. An unknown
  // slot or id gives an empty text, the same as a slot without a song.
  if (slot == QLatin1String("main")) return team.track;
  if (slot == QLatin1String("countmaster")) return team.cmTrack;
  if (slot.startsWith(QLatin1String("program:"))) {
    // 8 is the length of "program:", so "program:p2" gives "p2"; the 6 further down belongs to
    // "extra:".
    const QString id = slot.mid(8);
    for (const TvnMainProgram &p : team.resolvedMainPrograms())
      if (p.id == id) return p.track;
    return {};
  }
  if (slot.startsWith(QLatin1String("extra:"))) {
    const QString id = slot.mid(6);
    for (const TvnExtraTrack &e : team.extraTracks)
      if (e.id == id) return e.track;
  }
  return {};
}

// Where a stored track lies, without asking the disk.
QString libraryFileOf(const QString &stored) {
  // The result is a clean absolute path that can be compared as text, or empty when there is no
  // usable path. Links are not resolved.
  const QString text = stored.trimmed();
  // The words "null" and "None" stand for no song here, not for file names.
  if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("None")) return {};
  if (QDir::isAbsolutePath(text)) return QDir::cleanPath(text);
  QString relative = text;
  // Must come before normalizing: otherwise "..\x" would be one odd name instead of a step out of
  // the library.
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString normalized = tvn::library::normalizePosixPath(relative);
  if (tvn::library::escapesLibraryRoot(normalized)) return {};
  return QDir::cleanPath(tvn::paths::localLibraryRoot() + QLatin1Char('/') + normalized);
}

// Whether a slot other than `slot` of `teamId` keeps its song in `file`. The
// team's main track and a program's track name the same song when their texts
// are equal, so those count as this slot.
bool fileUsedByOtherSlot(const std::vector<TvnTeamPtr> &teams, const QString &teamId, const QString &slot,
                         const QString &file) {
  // `file` must be an absolute path cleaned with cleanPath, because that is the form libraryFileOf
  // returns.
  for (const TvnTeamPtr &team : teams) {
    std::vector<std::pair<QString, QString>> places{{QStringLiteral("main"), team->track},
                                                   {QStringLiteral("countmaster"), team->cmTrack}};
    for (const TvnMainProgram &p : team->resolvedMainPrograms()) places.emplace_back(QStringLiteral("program:") + p.id, p.track);
    for (const TvnExtraTrack &e : team->extraTracks) places.emplace_back(QStringLiteral("extra:") + e.id, e.track);
    const bool ownTeam = team->id == teamId;
    // Stays empty for other teams, so the exemption by equal text can apply to the slot's own team
    // alone.
    const QString own = ownTeam ? slotTrack(*team, slot).trimmed() : QString();
    for (const auto &[key, track] : places) {
      // Example: the main track and program p1 both hold "a.mp3". For the slot "program:p1" both
      // places are skipped, but another team with "a.mp3" still makes the answer true.
      if (ownTeam && (key == slot || (!own.isEmpty() && track.trimmed() == own))) continue;
      if (!track.trimmed().isEmpty() && libraryFileOf(track) == file) return true;
    }
  }
  return false;
}

// The team with the slot pointing at `path`.
TvnTeamPtr teamWithSlotTrack(const TvnTeamPtr &team, const QString &slot, const QString &path, const Json &offer) {
  if (slot.startsWith(QLatin1String("program:"))) {
    // Works on a copy of the list; withMainPrograms then builds the new team from it. An unknown
    // program id changes no track.
    std::vector<TvnMainProgram> programs = team->resolvedMainPrograms();
    for (TvnMainProgram &p : programs)
      if (QStringLiteral("program:") + p.id == slot) p = p.copyWith({.track = path});
    return team->withMainPrograms(programs);
  }
  if (slot == QLatin1String("countmaster")) return team->copyWith({.cmTrack = path});
  if (slot == QLatin1String("main")) return team->copyWith({.track = path});
  if (slot.startsWith(QLatin1String("extra:"))) {
    const QString id = slot.mid(6);
    std::vector<TvnExtraTrack> extras = team->extraTracks;
    bool found = false;
    for (TvnExtraTrack &e : extras)
      if (e.id == id) {
        e.track = path;
        found = true;
      }
    // An extra track the team does not have yet is added under the offer's id, so both devices
    // name the same slot. Its name is the offered one, or "Einspieler" when that is blank.
    // Programs are not added this way, since teamTakesOffer has already required them.
    if (!found) {
      const QString name = textOf(offer, "displayName").trimmed();
      extras.push_back({id, name.isEmpty() ? QStringLiteral("Einspieler") : name, path});
    }
    return team->copyWith({.extraTracks = extras});
  }
  // An unknown slot returns the team unchanged.
  return team;
}

// Encodes reserved characters too: "program:p1" becomes "program%3Ap1", and an "&" in an id cannot
// start a new query field. The result is plain ASCII, so Latin-1 loses nothing.
QString percent(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Two forms of one place: the file steps use the absolute one, while the team record and the link
// check use the one relative to the library.
struct SongPlace {
  QString target;    // absolute
  QString relative;  // the team's new track
};

// Where the song goes for the team as it is now: the peer's path when it is a
// media file of the library that no other slot plays; else the team's own
// place, under a name of its own.
QCoro::Task<SongPlace> songPlace(Json offer, TvnTeamPtr team, std::vector<TvnTeamPtr> teams, QString slot,
                                 QString programId) {
  // The parameters are copies because this coroutine waits for a worker, and the library's teams
  // may change meanwhile. That is also why the caller asks for the place again after the download.
  const QString teamId = team->id;
  const QString libraryRoot = tvn::paths::localLibraryRoot();
  if (const auto safe = tvn::library::safeLibraryRelativePath(textOf(offer, "path"));
      safe && tvn::library::isExportableMediaPath(*safe) &&
      !fileUsedByOtherSlot(teams, teamId, slot, QDir::cleanPath(libraryRoot + QLatin1Char('/') + *safe)))
    co_return SongPlace{QDir::cleanPath(libraryRoot + QLatin1Char('/') + *safe), *safe};
  // A program's song shares the folder "main" with the team's main track. If safeFilePart leaves
  // the names alone, "intro.mp3" for an extra track of the team "Adler" goes to
  // teams/Adler/extra/intro.mp3.
  const QString kind = (slot == QLatin1String("main") || !programId.isEmpty()) ? QStringLiteral("main")
                       : slot == QLatin1String("countmaster")                  ? QStringLiteral("countmaster")
                                                                               : QStringLiteral("extra");
  QString fileName = textOf(offer, "fileName").trimmed();
  if (fileName.isEmpty()) fileName = QStringLiteral("lied.mp3");
  const QString fallbackName = tvn::library::safeFilePart(fileName);
  const QString fallbackFolder = QStringLiteral("teams/") + tvn::library::safeFilePart(team->name) + QLatin1Char('/') + kind;
  const QString target = QDir::cleanPath(libraryRoot + QLatin1Char('/') + fallbackFolder + QLatin1Char('/') + fallbackName);
  // The slot's own file may be replaced, because the later swap can set it aside as a backup.
  const bool ownFile = libraryFileOf(slotTrack(*team, slot)) == target;
  const bool usedElsewhere = fileUsedByOtherSlot(teams, teamId, slot, target);
  const QString folder = QDir::cleanPath(libraryRoot + QLatin1Char('/') + fallbackFolder);
  // Looks at the disk and may create a folder, so it runs on a worker. The lambda copies what it
  // needs and touches neither teams nor rooms.
  auto naming = tvn::runOnWorker([libraryRoot, fallbackFolder, folder, fallbackName, target, ownFile, usedElsewhere] {
    if (ownFile && !usedElsewhere) return target;
    // A free name is taken as it is. A file that exists but belongs to no slot is not overwritten:
    // it leads to a unique name below, as does a file that another slot plays.
    if (!usedElsewhere && !QFileInfo::exists(target)) return target;
    tvn::library::makeFolderWithoutLinks(libraryRoot, fallbackFolder);
    return tvn::library::uniqueFileInDirectory(folder, fallbackName);
  });
  const QString named = co_await naming;
  co_return SongPlace{named, QDir(libraryRoot).relativeFilePath(named)};
}

// A song is put only below real folders of the library: a link on the way
// (or as the target) would carry the peer's bytes to a file outside it.
void requirePlaceWithoutLinks(const QString &relative) {
  // Throws with the link's path. It reads the disk, so the callers run it on a worker: before the
  // download, before a move and right before the swap, as folders can change in between.
  if (const auto link = tvn::library::linkOnTheWay(tvn::paths::localLibraryRoot(), relative))
    throw std::runtime_error(("Verknüpfung im Bibliothekspfad: " + *link).toStdString());
}

// The page ended while a take was under way: its files are undone, nothing
// else is touched.
struct TakeEnded : std::runtime_error {
  // Also thrown when the offer was decided during the download; decidedMeanwhile tells the two
  // cases apart.
  TakeEnded() : std::runtime_error("Seite beendet") {}
};

}  // namespace

// As with the season flows, the flows are kept by reference and must outlive this object.
TvnSongTakeFlows::TvnSongTakeFlows(TvnHostRooms rooms, TvnHostFlows &flows) : m_rooms(rooms), m_flows(flows) {}

// To be asked after the QPointer test, since it reads a member.
bool TvnSongTakeFlows::ended() const { return !m_flows.mounted(); }

// Refuses an outdated or unverified offer first, then tries its sources in turn until one
// succeeds. True means the song is in place and saved. False comes with a failure marked on the
// offer, except when the page ended or the offer was decided meanwhile.
QCoro::Task<bool> TvnSongTakeFlows::acceptStageLinkSongOffer(Json offer) {
  auto &r = m_rooms;
  auto &peers = r.peerSync;
  QPointer<TvnSongTakeFlows> self(this);
  const QString teamId = textOf(offer, "teamId");
  const QString slot = textOf(offer, "slot");
  const double seasonEpoch = seasonOf(offer);
  // Trimmed and in lower case, so the spelling of the hex digits does not matter later.
  const QString contentHash = textOf(offer, "contentHash").trimmed().toLower();
  // The hash stands in only when the offer has no revision field; a blank revision stays blank.
  const QString revision = (offer.contains("revision") ? textOf(offer, "revision") : contentHash).trimmed();
  const QString programId = slot.startsWith(QLatin1String("program:")) ? slot.mid(8) : QString();

  std::optional<std::pair<QString, QString>> refusal;
  const TvnTeamPtr team = teamId.isEmpty() ? nullptr : r.library.teamById(teamId);
  // The first test leaves the program out, so that the next one can give a missing program its own
  // message. An empty team id arrives here as a null team and is refused too.
  if (slot.isEmpty() || !teamTakesOffer(team, seasonEpoch, {}))
    refusal = {QStringLiteral("metadata_error"), QStringLiteral("Team oder Saison ist nicht mehr aktuell.")};
  else if (!teamTakesOffer(team, seasonEpoch, programId))
    refusal = {QStringLiteral("metadata_error"), QStringLiteral("Das angebotene Hauptprogramm ist lokal nicht vorhanden.")};
  else if (r.playback.playbackBusyForPeers())
    refusal = {QStringLiteral("waiting_for_idle"), QStringLiteral("Die Übernahme wartet bis zum Ende der Wiedergabe.")};
  else if (contentHash.isEmpty() || tvn::state::valueOf(offer, "hashVerified") != Json(true))
    refusal = {QStringLiteral("peer_upgrade_required"),
               QStringLiteral("Die Quelle muss zuerst auf die neue Stage-Link-Version aktualisiert werden.")};
  if (refusal) {
    auto marking = peers.markStageLinkSongOfferFailure(offer, refusal->first, refusal->second);
    co_await marking;
    co_return false;
  }

  // 0 means the offer names no size, and the comparison of sizes after the download is then
  // skipped.
  const qint64 expectedSize = tvn::state::readCommandInt(tvn::state::valueOf(offer, "size"), 0);
  QString lastError;
  const Json sources = TvnPeerSync::stageLinkOfferSources(offer);
  // The list is a local of this coroutine, so the references into it hold across the awaits below.
  for (const Json &source : sources) {
    const QString serverId = textOf(source, "serverId").trimmed();
    QString address = textOf(source, "address");
    // The peer may have moved since it offered the song.
    if (!serverId.isEmpty())
      for (const auto &[id, known] : peers.fields().stageLinkPeerServerIds)
        if (id == serverId) address = known;
    const std::optional<QUrl> base = TvnPeerSync::normalizeStageLinkPeerBase(address);
    // An address that cannot be used is skipped without an error text. If that happens to all
    // sources, the message at the end is "Keine Quelle erreichbar."
    if (!base) continue;
    QUrl url = TvnPeerSync::stageLinkPeerUri(*base, QStringLiteral("/api/vozad_idod/song"));
    // The values are encoded already and StrictMode takes the query as it stands. Hash and
    // revision tell the peer exactly which version is meant.
    url.setQuery(QStringLiteral("teamId=%1&slot=%2&expectedHash=%3&expectedRevision=%4")
                     .arg(percent(teamId), percent(slot), percent(contentHash), percent(revision)),
                 QUrl::StrictMode);

    // Each step that can fail sets the error; the file steps after it undo
    // what was done, outside the handler (no await may run inside one).
    std::optional<QString> error;
    // These record how far the take got, and they stand outside the try so that the undo can read
    // them. An empty target means no file step began; a set `before` means the team may have been
    // changed.
    QString target;
    bool swapped = false;
    bool backupMade = false;
    bool decidedMeanwhile = false;
    TvnTeamPtr before;
    bool taken = false;
    try {
      // Looked up anew for each source, since waiting on the previous one took time.
      TvnTeamPtr current = r.library.teamById(teamId);
      if (!teamTakesOffer(current, seasonEpoch, programId)) throw std::runtime_error(targetChangedMessage().toStdString());
      auto placing = songPlace(offer, current, r.library.teams(), slot, programId);
      SongPlace place = co_await placing;
      if (!self || ended()) throw TakeEnded();
      // Checked before the download, so that no bytes are written below a link.
      auto checking = tvn::runOnWorker([relative = place.relative] { requirePlaceWithoutLinks(relative); });
      co_await checking;
      if (!self || ended()) throw TakeEnded();
      // The bytes go straight next to their place as they arrive.
      target = place.target;
      // A bad file time is just noted here. It is thrown after the size, digest and offer checks,
      // so those decide first.
      std::optional<qint64> fileTime;
      std::optional<std::string> fileTimeError;
      try {
        fileTime = offeredFileTime(offer);
      } catch (const std::exception &e) {
        fileTimeError = e.what();
      }
      // The download goes to a path derived from the target and not to the target itself; the old
      // song stays in place until the swap.
      auto downloading = tvn::peers::downloadStageLinkSong(url, {contentHash, revision, serverId, expectedSize},
                                                           peers.songDownloadLimits(),
                                                           tvn::peers::stageLinkDownloadPath(target), fileTime);
      const tvn::peers::SongDownload song = co_await downloading;
      if (!self || ended()) throw TakeEnded();
      const qint64 received = song.size;
      // Compared apart from the digest to give a clearer message: 900 bytes received of 1000
      // expected stops here.
      if (expectedSize > 0 && received != expectedSize)
        throw std::runtime_error(tvn::peers::stageLinkSongSizeMessage(received, expectedSize).toStdString());
      if (!tvn::peers::stageLinkSongDigestMatches(received, song.sha256, expectedSize, contentHash))
        throw std::runtime_error("SHA-256-Prüfung fehlgeschlagen.");
      // The coach may have decided meanwhile: nothing more to do here.
      if (!peers.pendingStageLinkSongOffer(offer)) {
        // The page still lives in this case, so the flag is needed to keep the loop from trying
        // the next source or marking a failure.
        decidedMeanwhile = true;
        throw TakeEnded();
      }
      current = r.library.teamById(teamId);
      // A playback may have started while the bytes came, and its file must not be replaced.
      if (!teamTakesOffer(current, seasonEpoch, programId) || r.playback.playbackBusyForPeers())
        throw std::runtime_error(targetChangedMessage().toStdString());
      if (fileTimeError) throw std::runtime_error(*fileTimeError);

      // The team may have been renamed, or another slot taken the file, while
      // the bytes came: then the download moves to where the song goes now.
      auto replacing = songPlace(offer, current, r.library.teams(), slot, programId);
      // If "Adler" was renamed to "Falken" during the download, a place under teams/Adler becomes
      // one under teams/Falken.
      place = co_await replacing;
      if (!self || ended()) throw TakeEnded();
      if (place.target != target) {
        auto moving = tvn::runOnWorker([from = target, to = place.target, relative = place.relative] {
          requirePlaceWithoutLinks(relative);
          tvn::peers::moveStageLinkDownload(from, to);
        });
        co_await moving;
        // Set after the move and before the page check. If the move throws, the undo still looks
        // at the old place; if the page has ended, it looks at the new one.
        target = place.target;
        if (!self || ended()) throw TakeEnded();
      }
      // The last check before the library's file changes. It comes after the possible move because
      // that was another wait.
      current = r.library.teamById(teamId);
      if (!peers.pendingStageLinkSongOffer(offer) || !teamTakesOffer(current, seasonEpoch, programId) ||
          r.playback.playbackBusyForPeers())
        throw std::runtime_error(targetChangedMessage().toStdString());

      // The file time is already on the download, so the swap is the last
      // file step.
      struct Swapped {
        bool backupMade;
        qint64 modifiedMicros;
      };
      // The link check runs in the same worker job directly before the swap, which leaves the
      // least time for a folder to change. The backup flag is handed to the restore if the take
      // fails later.
      auto swapping = tvn::runOnWorker([target, relative = place.relative] {
        requirePlaceWithoutLinks(relative);
        const bool backup = tvn::peers::swapInStageLinkDownload(target);
        // To the microsecond, as the hash cache compares it.
        return Swapped{backup, tvn::files::modifiedMicros(target).value_or(0)};
      });
      const Swapped placed = co_await swapping;
      // Set before anything else can throw. If the swap itself throws, it stays false and the undo
      // just removes the download.
      swapped = true;
      backupMade = placed.backupMade;
      if (!self || ended()) throw TakeEnded();
      // Read after the swap, so a rollback brings back the newest team and not one from before the
      // download.
      before = r.library.teamById(teamId);
      if (!teamTakesOffer(before, seasonEpoch, programId)) throw std::runtime_error(targetChangedMessage().toStdString());

      // From here to the save there is no await, so no other coroutine of this thread sees the new
      // track with an old hash or old caches. The team stores the relative path.
      r.library.putTeam(teamWithSlotTrack(before, slot, place.relative, offer));
      r.server.markNativeStateChanged(true);
      // The digest was just proven, so it is filed with the size and time the swapped file has
      // now.
      peers.storeStageLinkSongHash(target, received, placed.modifiedMicros, contentHash);
      r.library.clearTrackFileCache();
      r.playback.forgetLoadedTracks();
      auto saving = r.store.saveLocalState(true);
      co_await saving;
      // Leaves without an undo: file and team already match and are saved.
      if (!self || ended()) co_return false;
      // Set after the save, so a save that throws rolls back both the file and the team.
      taken = true;
    } catch (...) {
      error = tvn::exceptionText(std::current_exception());
    }
    // From here on the handler is closed and awaits are allowed again.
    const bool alive = self && !ended();
    if (!alive && taken) co_return false;

    if (taken) {
      auto finishing = peers.finishStageLinkSongOffer(offer, true);
      co_await finishing;
      // The song is already in place and saved, so the answer stays true even without this object.
      if (!self) co_return true;
      // The backup goes last, once the offer is finished. If it cannot be removed, that is logged
      // and the take still counts.
      auto dropping = tvn::runOnWorker([target] { tvn::peers::dropStageLinkBackup(target); });
      try {
        co_await dropping;
      } catch (...) {
        r.log.appendLog(QStringLiteral("Vozad Idod: ") + tvn::exceptionText(std::current_exception()));
      }
      if (!self) co_return true;
      // Runs detached, so the caller does not wait for the journal. A source without an id is
      // passed as no id.
      tvn::startDetached(peers.appendStageLinkJournal(QStringLiteral("song_applied"), offer, QStringLiteral("in"),
                                                      serverId.isEmpty() ? std::nullopt : std::optional<QString>(serverId)),
                         QStringLiteral("journal"));
      co_return true;
    }

    // Nothing of a failed source stays: the old file and team come back.
    if (alive && before && r.library.teamById(teamId)) r.library.putTeam(before);
    if (!target.isEmpty()) {
      // This runs even when the page has ended, so that no half-done file is left. The old song
      // comes back first, then the rest of the download is removed. The values are copied because
      // the job runs on another thread.
      auto undoing = tvn::runOnWorker([target, swapped, backupMade] {
        if (swapped) tvn::peers::restoreStageLinkBackup(target, backupMade);
        tvn::peers::removeStageLinkDownload(target);
      });
      try {
        co_await undoing;
      } catch (...) {
        // A failed undo is logged but does not stop the next source from being tried.
        if (self) r.log.appendLog(QStringLiteral("Vozad Idod: ") + tvn::exceptionText(std::current_exception()));
      }
    }
    // Neither a page that ended nor an offer already decided counts as a download failure, so the
    // offer is not marked.
    if (!alive || decidedMeanwhile || !self || ended()) co_return false;
    // The last source's error wins: if the first had a wrong size and the second a wrong digest,
    // the digest error is reported.
    lastError = error.value_or(QString());
  }

  const QString message = lastError.isEmpty() ? QStringLiteral("Keine Quelle erreichbar.") : lastError;
  // Marked once, after the sources have run out, and not for each one that failed.
  auto marking = peers.markStageLinkSongOfferFailure(offer, QStringLiteral("download_failed"), message);
  co_await marking;
  co_return false;
}

// Shows one thing per call, in this order: cut conflicts, song offers, a queued info notice, the
// last notice again.
QCoro::Task<> TvnSongTakeFlows::showNextStageLinkNotice() {
  auto &r = m_rooms;
  auto &peers = r.peerSync;
  // The open flag keeps a second call from putting another dialog on top. It is set further down
  // with no await in between on that path, so two calls cannot both pass.
  if (ended() || peers.fields().stageLinkNoticeOpen || r.playback.playbackBusyForPeers()) co_return;
  QPointer<TvnSongTakeFlows> self(this);
  // Conflicts take the whole call; offers and notices wait for the next one.
  if (!peers.fields().stageLinkCutConflicts.empty()) {
    auto resolving = m_flows.resolvePendingStageLinkCutConflicts();
    co_await resolving;
    co_return;
  }
  const std::vector<Json> offers = peers.stageLinkSongOffers();
  // An info notice (a season taken from a peer) counts as open until it
  // was shown once; shown, it leaves the count.
  std::optional<Json> notice = peers.fields().stageLinkLastNotice;
  // Taken from the queue just when no offers come first. Otherwise it would leave the queue
  // without having been shown.
  if (offers.empty())
    if (std::optional<Json> info = peers.takeStageLinkInfoNotice()) notice = std::move(info);
  if (offers.empty() && !notice) {
    r.log.appendLog(QStringLiteral("Vozad Idod: Keine Synchronisationsmeldung vorhanden."));
    co_return;
  }
  peers.setStageLinkNoticeOpen(true);
  std::exception_ptr failure;
  try {
    if (!offers.empty()) {
      auto showing = showStageLinkSongOffers(offers);
      co_await showing;
    } else {
      const QString title = textOf(*notice, "title");
      const QString message = textOf(*notice, "message");
      // Blank texts get a default, so the dialog is not shown empty.
      auto showing = TvnDialogHost::instance().open(
          QStringLiteral("StageLinkNoticeDialog"),
          {{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Synchronisierung") : title},
           {QStringLiteral("message"), message.isEmpty() ? QStringLiteral("Die Meldung wurde bereits bearbeitet.") : message}});
      co_await showing;
    }
  } catch (...) {
    // Kept for later because the open flag has to be cleared first; otherwise one failed dialog
    // would block later notices.
    failure = std::current_exception();
  }
  if (!self) co_return;
  peers.setStageLinkNoticeOpen(false);
  tvn::startDetached(r.store.saveLocalState(), QStringLiteral("saveLocalState"));
  // Passes the failure on to whoever started the flow, after the flag was cleared and the save
  // started.
  if (failure) std::rethrow_exception(failure);
}

// The offers are a copy, so the loop below can go on while the peers' own list shrinks with the
// offers that are finished.
QCoro::Task<> TvnSongTakeFlows::showStageLinkSongOffers(std::vector<Json> offers) {
  auto &r = m_rooms;
  auto &peers = r.peerSync;
  if (ended() || offers.empty()) co_return;
  QPointer<TvnSongTakeFlows> self(this);
  // The model goes after the dialog item, which the dialog host deletes first.
  std::unique_ptr<TvnSongOfferListModel, void (*)(QObject *)> model(new TvnSongOfferListModel(offers),
                                                                    [](QObject *o) { o->deleteLater(); });
  auto asking = TvnDialogHost::instance().open(QStringLiteral("StageLinkSongOffersDialog"),
                                               {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(model.get())}});
  const QString answer = (co_await asking).toString();
  if (!self) co_return;
  // Closing the dialog gives neither answer. The offers then stay as they are and the notice rests
  // for kNoticeSnooze.
  if (answer != QLatin1String("take") && answer != QLatin1String("keep")) {
    peers.setStageLinkNoticeSnoozedUntil(TvnClock::instance().now().addSecs(kNoticeSnooze.count()));
    co_return;
  }
  // A real choice ends an earlier rest.
  peers.setStageLinkNoticeSnoozedUntil(std::nullopt);
  const bool take = answer == QLatin1String("take");
  int counter = 0;
  // One after the other: an offer that fails is marked by acceptStageLinkSongOffer and the rest
  // still get their turn.
  for (const Json &offer : offers) {
    if (take) {
      auto accepting = acceptStageLinkSongOffer(offer);
      const bool ok = co_await accepting;
      if (!self) co_return;
      // Counts songs really taken; in the other branch the offers kept out are counted.
      if (ok) ++counter;
    } else {
      auto finishing = peers.finishStageLinkSongOffer(offer, false);
      co_await finishing;
      if (!self) co_return;
      ++counter;
    }
  }
  // With no success there is nothing to announce.
  if (ended() || counter == 0) co_return;
  const QString n = QString::number(counter);
  Json notice = Json::object();
  notice["kind"] = "info";
  if (take) {
    notice["title"] = "Neuere Lieder übernommen";
    // The wording follows the number: 1 gives "1 neuere Liedversion wurde übernommen." and 3 gives
    // "3 neuere Liedversionen wurden übernommen."
    notice["message"] = (counter == 1 ? n + QStringLiteral(" neuere Liedversion wurde übernommen.")
                                      : n + QStringLiteral(" neuere Liedversionen wurden übernommen."))
                            .toStdString();
  } else {
    notice["title"] = "Eigene Liedversionen behalten";
    notice["message"] = (counter == 1 ? n + QStringLiteral(" angebotene Liedversion wurde nicht übernommen.")
                                      : n + QStringLiteral(" angebotene Liedversionen wurden nicht übernommen."))
                            .toStdString();
  }
  // Kept as the last notice, which showNextStageLinkNotice shows again when nothing else is
  // waiting.
  peers.setStageLinkLastNotice(notice);
  if (take)
    r.log.showSuccessNotice(counter == 1 ? n + QStringLiteral(" neuere Liedversion übernommen")
                                         : n + QStringLiteral(" neuere Liedversionen übernommen"));
  else
    r.log.showSuccessNotice(counter == 1 ? QStringLiteral("Eigene Liedversion behalten")
                                         : QStringLiteral("Eigene Liedversionen behalten"));
  auto saving = r.store.saveLocalState();
  co_await saving;
}

// Stores the choice first and then makes it known, so the new state document and the sync work
// with the stored selection.
QCoro::Task<> TvnSongTakeFlows::setStageLinkSelectedTeamIds(QStringList ids) {
  auto &r = m_rooms;
  QPointer<TvnSongTakeFlows> self(this);
  auto storing = r.peerSync.storeStageLinkSelectedTeamIds(ids);
  co_await storing;
  if (!self || ended()) co_return;
  // The published selection is read fresh for every state document.
  r.server.markNativeStateChanged(false);
  // Asks the stored selection and not the argument, so the message tells what was really kept.
  emit m_flows.snackBar(r.peerSync.fields().stageLinkSelectedTeamIds.isEmpty()
                    ? QStringLiteral("Stage-Link-Team-Auswahl geleert.")
                    : QStringLiteral("Stage-Link-Team-Auswahl gespeichert."),
                4000);
  // Without a peer address no sync is started. The pass runs detached, so the selection does not
  // wait for the network.
  if (!r.peerSync.fields().stageLinkPeerAddress.trimmed().isEmpty())
    tvn::startDetached(m_flows.syncPassFlows()->runAllStageLinkSync(), QStringLiteral("runAllStageLinkSync"));
}

void TvnSongTakeFlows::changeStageLinkPeerAddress(const QString &address) {
  tvn::startDetached(m_rooms.peerSync.setStageLinkPeerAddress(address), QStringLiteral("setStageLinkPeerAddress"));
}

// The coroutine takes the list by value, so it keeps its own copy after this call has returned.
void TvnSongTakeFlows::changeStageLinkSelectedTeamIds(const QStringList &ids) {
  tvn::startDetached(setStageLinkSelectedTeamIds(ids), QStringLiteral("setStageLinkSelectedTeamIds"));
}

// Starts the same pass that follows a changed team selection.
void TvnSongTakeFlows::syncAllStageLinkPeers() {
  tvn::startDetached(m_flows.syncPassFlows()->runAllStageLinkSync(), QStringLiteral("runAllStageLinkSync"));
}

// A failure that showNextStageLinkNotice throws again ends in startDetached under this name, not
// in the caller.
void TvnSongTakeFlows::openStageLinkNotice() {
  tvn::startDetached(showNextStageLinkNotice(), QStringLiteral("showNextStageLinkNotice"));
}
