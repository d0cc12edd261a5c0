// GET /api/vozad_idod/song: a peer takes one song slot's file, and only the
// version it was offered. Only regular media files leave the machine (links
// followed): a stored track path from outside could name any file.

#include "peer_sync.h"

#include "team_source.h"
#include "tvn_library_paths.h"
#include "tvn_worker.h"

#include <QFileInfo>
#include <sys/stat.h>

using tvn::Json;

namespace {

// The track stored in that slot of the team, none for an unknown slot.
std::optional<QString> slotTrack(const TvnTeam &team, const QString &slot) {
  // Accepted here although stageLinkSongDescriptors lists main programs only under "program:".
  if (slot == QLatin1String("main")) return team.track;
  if (slot == QLatin1String("countmaster")) return team.cmTrack;
  if (slot.startsWith(QLatin1String("program:"))) {
    // Skips the eight characters of "program:", so "program:ab" looks for id "ab". The six below
    // do the same for "extra:".
    const QString id = slot.mid(8);
    for (const TvnMainProgram &program : team.resolvedMainPrograms())
      if (program.id == id) return program.track;
    return std::nullopt;
  }
  if (slot.startsWith(QLatin1String("extra:"))) {
    const QString id = slot.mid(6);
    for (const TvnExtraTrack &extra : team.extraTracks)
      if (extra.id == id) return extra.track;
  }
  return std::nullopt;
}

struct OpenedSong {
  std::shared_ptr<TvnOpenFile> file;
  qint64 modifiedMicros = 0;
};

}  // namespace

// Finds the slot's track, opens the file, hashes it and sends it only if it is the version asked
// for. An unknown team, slot or file is refused with the same 404, so the peer can't tell which
// was missing. The refusals are thrown, and only the 409 and the file go out through reply.
QCoro::Task<> TvnPeerSync::answerStageLinkSong(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
  QPointer<TvnPeerSync> self(this);
  const auto query = [&request](const char *key) {
    return request.queryValue(QString::fromLatin1(key)).value_or(QString()).trimmed();
  };
  const QString teamId = query("teamId");
  const QString slot = query("slot");
  const QString expectedHash = query("expectedHash").toLower();
  const QString expectedRevision = query("expectedRevision");
  const auto notFound = [] { return TvnHttpRefusal(404, QStringLiteral("song_not_found")); };

  const TvnTeamPtr team = teamId.isEmpty() ? nullptr : m_teams.teamById(teamId);
  if (!team) throw notFound();
  const std::optional<QString> track = slotTrack(*team, slot);
  if (!track || track->trimmed().isEmpty()) throw notFound();
  auto resolving = m_teams.resolveLibraryFile(track->trimmed());
  const std::optional<QString> file = co_await resolving;
  if (!self || !file) throw notFound();
  // Checked and opened off the UI thread; a FIFO or a folder under a media
  // name is refused without ever being opened.
  auto opening = tvn::runOnWorker([path = *file]() -> OpenedSong {
    const auto target = tvn::library::servableMediaFile(path);
    if (!target) return {};
    // The file stays open from here until it is sent. Time and size are read from that descriptor,
    // so they belong to the bytes that go out even if the path is replaced meanwhile.
    OpenedSong song{TvnOpenFile::openRegular(*target)};
    struct stat st {};
    if (!song.file || ::fstat(song.file->fd, &st) != 0) return {};
    song.modifiedMicros = qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
    return song;
  });
  OpenedSong song = co_await opening;
  if (!self || !song.file) throw notFound();
  // With an unchanged file, size and time match what the descriptor pass stored, so the hash comes
  // from the cache without another read.
  auto hashing = stageLinkContentHash(*file, song.file->size, song.modifiedMicros);
  const QString hash = co_await hashing;
  if (!self) co_return;
  const double modifiedAt = double(song.modifiedMicros / 1000) / 1000.0;

  // An expectation left out accepts whatever is there now. If one is given and differs, the peer
  // gets the current hash, size and time in place of the file, so it can see what the slot holds
  // now.
  if ((!expectedHash.isEmpty() && expectedHash != hash) || (!expectedRevision.isEmpty() && expectedRevision != hash)) {
    Json body = Json::object();
    body["ok"] = false;
    body["error"] = "song_version_changed";
    body["serverId"] = m_peerSync.stageLinkServerId.toStdString();
    body["teamId"] = teamId.toStdString();
    body["slot"] = slot.toStdString();
    body["contentHash"] = hash.toStdString();
    body["revision"] = hash.toStdString();
    body["size"] = song.file->size;
    body["modifiedAt"] = modifiedAt;
    reply->status = 409;
    reply->setHeader("Content-Type", "application/json; charset=utf-8");
    reply->send(tvn::jsonToBytes(body));
    co_return;
  }
  reply->status = 200;
  reply->setHeader("Content-Type", "application/octet-stream");
  reply->setHeader("x-tenvaro-file-name", QFileInfo(*file).fileName().toUtf8());
  reply->setHeader("x-tenvaro-track-path", track->trimmed().toUtf8());
  reply->setHeader("x-tenvaro-modified-at", tvn::jsonToString(Json(modifiedAt)).toUtf8());
  reply->setHeader("x-tenvaro-content-sha256", hash.toUtf8());
  reply->setHeader("x-tenvaro-revision", hash.toUtf8());
  reply->setHeader("x-tenvaro-server-id", m_peerSync.stageLinkServerId.toUtf8());
  // Hands the open file over to the reply, which sends from it and not from the path.
  reply->sendFile(std::move(song.file));
}
