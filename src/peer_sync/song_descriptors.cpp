// The songs a host tells its peers about: one descriptor per song slot of
// every team (main programs, count-master, extra tracks), labelled by the
// SHA-256 of the file. Hashes are kept by path, size and modification time.

#include "peer_sync.h"

#include "team_source.h"
#include "tvn_numbers.h"

#include "tvn_library_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <sys/stat.h>

using tvn::Json;

namespace {

// Result of statSongFile. exists stays false both for a missing or unservable file and when error
// is set, so a caller has to look at error before it reads "not there" from exists.
struct SongFile {
  bool exists = false;
  QString target;  // what the track names, links followed
  qint64 size = 0;
  qint64 modifiedMicros = 0;
  QString error;
};

// A slot is described only when the song route would serve its file: a
// regular media file once links are followed. A peer could never take any
// other one, and the size and hash of a non-media file are not published.
SongFile statSongFile(const QString &path) {
  SongFile f;
  const auto target = tvn::library::servableMediaFile(path);
  if (!target) return f;
  struct stat st {};
  // The file can vanish or lose a parent folder between the lookup above and this call. Both cases
  // count as no file, while other failures, such as denied access, are passed on in error.
  if (::stat(QFile::encodeName(*target).constData(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) f.error = QString::fromLocal8Bit(std::strerror(errno));
    return f;
  }
  f.exists = S_ISREG(st.st_mode);
  f.target = *target;
  f.size = qint64(st.st_size);
  // Whole microseconds, the remaining nanoseconds cut off: 1'700'000'000 s and 123'456'789 ns give
  // 1'700'000'000'123'456. answerStageLinkSong uses the same formula, and it has to, because
  // hashes are looked up by this exact number.
  f.modifiedMicros = qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
  return f;
}

// Blocking: the file read as a stream through libcrypto's SHA-256, which
// keeps up with the disk where Qt's own hash does not.
TvnContentDigest sha256OfFile(const QString &path) {
  // Without O_NONBLOCK, opening a FIFO would block the worker thread until a writer turns up. The
  // flag is cleared again below once the descriptor is known to be a regular file.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {{}, QString::fromLocal8Bit(std::strerror(errno))};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Asks the open descriptor and not the path, so the answer is about the file that is read below
  // even if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {{}, QStringLiteral("keine reguläre Datei")};
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // The context is owned by the pointer so that each early return below frees it.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return {{}, QStringLiteral("SHA-256 nicht verfügbar")};
  // One MiB per read, kept on the heap to spare the stack of the pool thread.
  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), kChunk);
    // A read interrupted by a signal is repeated. This test has to come before the general one,
    // which would turn the interruption into a failed hash.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, QString::fromLocal8Bit(std::strerror(errno))};
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buffer.get(), std::size_t(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  // Lower-case hex, 64 characters for SHA-256. Hashes from peers and from the cache are lowered
  // before they are compared with it.
  return {QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex()), {}};
}

// Ends a descriptor or hash coroutine with an exception, which reaches whoever awaits it. The text
// reads as the reason, the path, then the system's message.
[[noreturn]] void fail(const QString &what, const QString &path, const QString &error) {
  throw std::runtime_error((what + path + QStringLiteral(": ") + error).toStdString());
}

}  // namespace

// Names a slot of one team in one season, whatever file it holds. The season goes in as rounded
// milliseconds, so 12.3456 becomes 12346 and smaller differences in the double do not split one
// season into two keys. A JSON array keeps ids that contain a colon or comma from running into
// each other.
QString TvnPeerSync::stageLinkSongIdentityKey(const QString &teamId, const QString &slot, double seasonEpoch) {
  const Json key = Json::array(
      {teamId.trimmed().toStdString(), tvn::roundHalfAwayFromZero(seasonEpoch * 1000.0), slot.trimmed().toStdString()});
  return tvn::jsonToString(key);
}

// The identity key's parts plus the content hash, so each content of a slot gets its own key. The
// hash is trimmed and lowered, so spelling alone never makes a second version. Offers and
// decisions are filed under this key.
QString TvnPeerSync::stageLinkSongVersionKey(const QString &teamId, const QString &slot, const QString &contentHash,
                                             double seasonEpoch) {
  const Json key = Json::array({teamId.trimmed().toStdString(), tvn::roundHalfAwayFromZero(seasonEpoch * 1000.0),
                                slot.trimmed().toStdString(), contentHash.trimmed().toLower().toStdString()});
  return tvn::jsonToString(key);
}

// Indexes descriptors by "team:slot". Items that are no objects or have an empty team or slot are
// skipped, a value that is no array gives an empty map, and of two items with the same key the
// later one wins.
QHash<QString, Json> TvnPeerSync::stageLinkSongMap(const Json &value) {
  QHash<QString, Json> map;
  if (!value.is_array()) return map;
  for (const Json &item : value) {
    if (!item.is_object()) continue;
    const QString teamId = tvn::jsonValueText(item.value("teamId", Json()));
    const QString slot = tvn::jsonValueText(item.value("slot", Json()));
    if (teamId.isEmpty() || slot.isEmpty()) continue;
    map.insert(teamId + QLatin1Char(':') + slot, item);
  }
  return map;
}

// The slot alone decides the wording, and the display name is used only for main programs.
// Whatever is not recognised, including a record without a slot, falls through to the last label.
QString TvnPeerSync::stageLinkSongLabel(const Json &record) {
  const QString slot = record.is_object() ? tvn::jsonValueText(record.value("slot", Json())) : QString();
  if (slot.startsWith(QLatin1String("program:"))) {
    const QString name = tvn::jsonValueText(record.value("displayName", Json())).trimmed();
    return name.isEmpty() ? QStringLiteral("Hauptprogramm")
                          : QStringLiteral("Hauptprogramm \u201E") + name + QStringLiteral("\u201C");
  }
  if (slot == QLatin1String("main")) return QStringLiteral("Hauptlied");
  if (slot == QLatin1String("countmaster")) return QStringLiteral("Countmaster-Lied");
  return QStringLiteral("Einspieler");
}

// Gives the file's SHA-256 from the cache, from a hash already running, or from a new read on the
// thread pool. The caller passes the size and time it has just seen, and these decide whether a
// kept hash still counts. A file that can't be read makes it throw.
QCoro::Task<QString> TvnPeerSync::stageLinkContentHash(QString file, qint64 size, qint64 modifiedMicros) {
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  const std::string key = path.toStdString();
  auto &cache = m_peerSync.stageLinkSongHashCache;
  if (cache.is_object() && cache.contains(key)) {
    const Json &entry = cache[key];
    // Both size and time must match. If either differs the file is hashed again, and the new entry
    // replaces the old one under the same path.
    if (entry.is_object() && entry.value("size", Json()) == Json(size) &&
        entry.value("modifiedMicros", Json()) == Json(modifiedMicros)) {
      const QString kept = tvn::jsonValueText(entry.value("hash", Json())).trimmed().toLower();
      if (!kept.isEmpty()) co_return kept;
    }
  }
  // Peers ask for the descriptors every few seconds: a request that needs a
  // file already being hashed waits for that hash instead of reading it again.
  const QString flight = path + QLatin1Char('\n') + QString::number(size) + QLatin1Char(':') + QString::number(modifiedMicros);
  QFuture<TvnContentDigest> hashing = m_contentHashing.value(flight);
  // value() gives an empty future for an unknown key, so whether a hash is running has to be asked
  // separately.
  const bool first = !m_contentHashing.contains(flight);
  if (first) {
    hashing = QtConcurrent::run(sha256OfFile, file);
    // Entered before the first suspension, so a request that arrives while this one waits finds
    // the running hash.
    m_contentHashing.insert(flight, hashing);
    ++m_contentHashesComputed;
  }
  // This object may be destroyed while the coroutine waits. Members are touched afterwards only if
  // the pointer still holds, though the digest is returned either way.
  QPointer<TvnPeerSync> self(this);
  const TvnContentDigest digest = co_await hashing;
  // Only the request that started the hash removes it, and it does so before the error check, so a
  // failed read is not kept and the next request tries again.
  if (self && first) m_contentHashing.remove(flight);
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

// Describes one slot in three steps: resolve the track, stat the file, hash it. An empty track, an
// unresolved one or an absent file gives nullopt, but a failed stat or read throws. The arguments
// are taken by value because they must outlast the suspensions.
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
  // The stat comes before the read. If the file changes in between, the hash is kept under the old
  // size and time, and a later stat that shows new ones no longer matches it.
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
  // Seconds with millisecond precision: 1'700'000'000'123'456 µs becomes 1'700'000'000'123 ms,
  // then 1700000000.123. The song route reports the time in the same form.
  d["modifiedAt"] = double(status.modifiedMicros / 1000) / 1000.0;
  d["contentHash"] = hash.toStdString();
  // The revision is the content hash itself, and the song route compares expectedRevision with
  // that hash.
  d["revision"] = hash.toStdString();
  co_return d;
}

// Walks the teams and appends a descriptor for each slot that has a file. An exception from one
// slot ends the whole list. If this object goes away in between, the result is an empty array, not
// a partial one.
QCoro::Task<Json> TvnPeerSync::stageLinkSongDescriptors() {
  QPointer<TvnPeerSync> self(this);
  // A copy of the list, so the team pointers stay valid over the suspensions below.
  const std::vector<TvnTeamPtr> teams = m_teams.teams();
  Json list = Json::array();
  // One slot after the other, each file done before the next.
  for (const TvnTeamPtr &team : teams) {
    for (const TvnMainProgram &program : team->resolvedMainPrograms()) {
      // slotTrack in the song route takes this prefix off again to find the program, so the two
      // have to agree. The same holds for "extra:" below.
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
