// The songs a host tells its peers about: one descriptor per song slot of
// every team (main programs, count-master, extra tracks), labelled by the
// SHA-256 of the file. Hashes are kept by path, size and modification time.

#include "peer_sync.h"

#include "team_source.h"
#include "tvn_numbers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <sys/stat.h>

using tvn::Json;

namespace {

struct SongFile {
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedMicros = 0;
  QString error;
};

SongFile statSongFile(const QString &path) {
  SongFile f;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) f.error = QString::fromLocal8Bit(std::strerror(errno));
    return f;
  }
  f.exists = S_ISREG(st.st_mode);
  f.size = qint64(st.st_size);
  f.modifiedMicros = qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
  return f;
}

struct Digest {
  QString hash;
  QString error;
};

// Blocking: the file read as a stream through SHA-256.
Digest sha256OfFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {{}, file.errorString()};
  return {QString::fromLatin1(hash.result().toHex()), {}};
}

[[noreturn]] void fail(const QString &what, const QString &path, const QString &error) {
  throw std::runtime_error((what + path + QStringLiteral(": ") + error).toStdString());
}

}  // namespace

QString TvnPeerSync::stageLinkSongIdentityKey(const QString &teamId, const QString &slot, double seasonEpoch) {
  const Json key = Json::array(
      {teamId.trimmed().toStdString(), tvn::roundHalfAwayFromZero(seasonEpoch * 1000.0), slot.trimmed().toStdString()});
  return tvn::jsonToString(key);
}

QCoro::Task<QString> TvnPeerSync::stageLinkContentHash(QString file, qint64 size, qint64 modifiedMicros) {
  const std::string key = QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toStdString();
  auto &cache = m_peerSync.stageLinkSongHashCache;
  if (cache.is_object() && cache.contains(key)) {
    const Json &entry = cache[key];
    if (entry.is_object() && entry.value("size", Json()) == Json(size) &&
        entry.value("modifiedMicros", Json()) == Json(modifiedMicros)) {
      const QString kept = tvn::jsonValueText(entry.value("hash", Json())).trimmed().toLower();
      if (!kept.isEmpty()) co_return kept;
    }
  }
  QPointer<TvnPeerSync> self(this);
  auto hashing = QtConcurrent::run(sha256OfFile, file);
  const Digest digest = co_await hashing;
  if (!digest.error.isEmpty()) fail(QStringLiteral("Datei nicht lesbar: "), file, digest.error);
  if (self) {
    if (!m_peerSync.stageLinkSongHashCache.is_object()) m_peerSync.stageLinkSongHashCache = Json::object();
    Json entry = Json::object();
    entry["size"] = size;
    entry["modifiedMicros"] = modifiedMicros;
    entry["hash"] = digest.hash.toStdString();
    m_peerSync.stageLinkSongHashCache[key] = std::move(entry);
  }
  co_return digest.hash;
}

QCoro::Task<std::optional<Json>> TvnPeerSync::stageLinkSongDescriptor(TvnTeamPtr team, QString slot, QString track) {
  const QString path = track.trimmed();
  if (path.isEmpty()) co_return std::nullopt;
  QPointer<TvnPeerSync> self(this);
  auto resolving = m_teams.resolveLibraryFile(path);
  const std::optional<QString> file = co_await resolving;
  if (!self || !file) co_return std::nullopt;
  auto statting = QtConcurrent::run(statSongFile, *file);
  const SongFile status = co_await statting;
  if (!status.error.isEmpty()) fail(QStringLiteral("Datei nicht prüfbar: "), *file, status.error);
  if (!self || !status.exists) co_return std::nullopt;
  auto hashing = stageLinkContentHash(*file, status.size, status.modifiedMicros);
  const QString hash = co_await hashing;
  if (!self) co_return std::nullopt;

  Json d = Json::object();
  d["teamId"] = team->id.toStdString();
  d["teamName"] = team->name.toStdString();
  d["seasonEpoch"] = team->seasonEpoch;
  d["slot"] = slot.toStdString();
  d["identityKey"] = stageLinkSongIdentityKey(team->id, slot, team->seasonEpoch).toStdString();
  d["path"] = path.toStdString();
  d["fileName"] = QFileInfo(*file).fileName().toStdString();
  d["size"] = status.size;
  d["modifiedAt"] = double(status.modifiedMicros / 1000) / 1000.0;
  d["contentHash"] = hash.toStdString();
  d["revision"] = hash.toStdString();
  co_return d;
}

QCoro::Task<Json> TvnPeerSync::stageLinkSongDescriptors() {
  QPointer<TvnPeerSync> self(this);
  const std::vector<TvnTeamPtr> teams = m_teams.teams();
  Json list = Json::array();
  // One slot after the other, each file done before the next.
  for (const TvnTeamPtr &team : teams) {
    for (const TvnMainProgram &program : team->resolvedMainPrograms()) {
      auto adding = stageLinkSongDescriptor(team, QStringLiteral("program:") + program.id, program.track);
      std::optional<Json> song = co_await adding;
      if (!self) co_return Json::array();
      if (!song) continue;
      (*song)["displayName"] = program.name.toStdString();
      list.push_back(std::move(*song));
    }
    auto addingCm = stageLinkSongDescriptor(team, QStringLiteral("countmaster"), team->cmTrack);
    std::optional<Json> cm = co_await addingCm;
    if (!self) co_return Json::array();
    if (cm) list.push_back(std::move(*cm));
    for (const TvnExtraTrack &extra : team->extraTracks) {
      auto adding = stageLinkSongDescriptor(team, QStringLiteral("extra:") + extra.id, extra.track);
      std::optional<Json> song = co_await adding;
      if (!self) co_return Json::array();
      if (!song) continue;
      (*song)["displayName"] = extra.name.toStdString();
      list.push_back(std::move(*song));
    }
  }
  co_return list;
}
