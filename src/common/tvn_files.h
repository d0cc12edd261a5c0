#pragma once
// Blocking file helpers. Call them from a worker (QtConcurrent), never from the
// UI thread with media-sized files.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace tvn::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Who may read a file the program writes: the usual mode (umask applies), or
// only its owner (0600, the temporary file too) for secrets such as a session.
enum class FileAccess { usual, ownerOnly };

// Replaces `path` with `bytes` so that a reader sees either the old or the new
// file, never a partial one: write "<path>.tmp", flush and fsync it, rename it
// over the target, fsync the folder. The target is never deleted first.
// Throws FileError; the old file stays on failure.
void writeFileAtomic(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::usual);

// The same replacement in two steps, for callers that must do something
// between the new bytes being safely on disk and the target changing (the
// state document keeps backups of the old file). The constructor writes and
// syncs "<path>.tmp" (throws FileError); `commit` renames it over the target
// and syncs the folder. A replacement never committed removes its temporary
// file, so a failed sequence leaves the target as it was.
class StagedReplacement {
 public:
  StagedReplacement(QString path, const QByteArray &bytes, FileAccess access = FileAccess::usual);
  ~StagedReplacement();
  StagedReplacement(const StagedReplacement &) = delete;
  StagedReplacement &operator=(const StagedReplacement &) = delete;
  void commit();

 private:
  QString m_path;
  QString m_temporary;
  bool m_done = false;
};

// Moves a file written and synced under a name of the caller's own (a
// streamed archive, a download) over `target`, then syncs the folder. The
// target is never deleted first. Throws FileError; `written` stays on failure.
void replaceWithFile(const QString &written, const QString &target);

// Writes `bytes` to a file of the caller's own (replaced when there), flushed
// and fsynced; on failure the file is removed and FileError thrown.
void writeFileSynced(const QString &path, const QByteArray &bytes);

// Copies a file to a path that must not exist yet (never overwrites). Throws FileError.
void copyFileNew(const QString &from, const QString &to);

// Appends bytes to a file, creating it. Throws FileError.
void appendToFile(const QString &path, const QByteArray &bytes);

void fsyncDirectory(const QString &dir);
// Flushes a written file to the disk. Throws FileError.
void fsyncFile(const QString &path);

// The file's modification time in microseconds since the epoch, as stat
// gives it (links followed); none when it cannot be read.
std::optional<qint64> modifiedMicros(const QString &path);

// A document of the program's own read from a path that anything may have
// taken over: only a regular file (after following links) of at most
// `maxBytes` is read, so a FIFO, a device or a folder never blocks or floods
// the reader. `reason` says why nothing was read ("missing" when nothing is
// there at all).
struct BoundedRead {
  std::optional<QByteArray> bytes;
  QString reason;
  bool missing = false;
};
inline constexpr qint64 kDocumentReadLimit = qint64(64) * 1024 * 1024;
BoundedRead readRegularFile(const QString &path, qint64 maxBytes = kDocumentReadLimit);

}  // namespace tvn::files
