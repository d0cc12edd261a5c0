#pragma once
// Taking a song version a peer holds: the download of its bytes, bounded and
// checked as they arrive, and the file steps that put them in the library
// without ever leaving the slot without a file.
//
// The bytes go next to the target (".stage-link-download") as they arrive,
// hashed and written off the UI thread; the file gets the offered time and is
// synced, and only once its size and SHA-256 are proven does it take the
// target's place, while the old file waits as ".stage-link-backup" until the
// caller says the take is complete.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tvn::peers {

struct SongDownloadLimits {
  // Until the connection stands.
  std::chrono::milliseconds connect{8000};
  // From the request sent to the answer's head.
  std::chrono::milliseconds head{20000};
  // The longest silence while the body arrives.
  std::chrono::milliseconds idle{30000};
  // The bytes the folder may take; empty: the disk's free space.
  std::function<qint64(const QString &folder)> freeBytes;
  // The whole download ends after `total` plus the song's size at
  // `minBytesPerSecond`, however steadily its bytes come.
  std::chrono::milliseconds total{60000};
  qint64 minBytesPerSecond = 64 * 1024;
};

// What the answer must prove: its headers name this version, its body has
// this size (0: unknown, bounded by kMaxUnknownSongBytes) and hash.
struct SongExpectation {
  QString contentHash;  // lower case
  QString revision;     // empty: not checked
  QString serverId;     // empty: not checked
  qint64 size = 0;
};

// A body of unknown size stops here.
inline constexpr qint64 kMaxUnknownSongBytes = 1024LL * 1024 * 1024;

struct SongDownload {
  qint64 size = 0;
  QString sha256;  // lower-case hex, computed while the bytes arrived
};

// GET `url` into `file` (made anew, its folder too), with `modifiedMsecs` as
// its file time (milliseconds since the epoch) when given, synced to disk.
// Throws with the German reason of the source's failure: connection and
// time-outs, "HTTP <status>: <body>", changed or doubled version headers, too
// many bytes, no room on the disk, a failed write; the file is then gone.
// Size and hash of a complete body are the caller's to check.
QCoro::Task<SongDownload> downloadStageLinkSong(QUrl url, SongExpectation expected, SongDownloadLimits limits,
                                                QString file, std::optional<qint64> modifiedMsecs);

QString stageLinkSongSizeMessage(qint64 received, qint64 expected);
// The longest a download of `size` bytes may take under `limits`.
std::chrono::milliseconds stageLinkSongTimeLimit(const SongDownloadLimits &limits, qint64 size);
// The size (when above 0) and the lower-case SHA-256 match.
bool stageLinkSongDigestMatches(qint64 byteCount, const QString &sha256, qint64 expectedSize,
                                const QString &expectedHash);
bool stageLinkSongBytesMatch(const QByteArray &bytes, qint64 expectedSize, const QString &expectedHash);

// --- file steps: blocking, for a worker; each throws std::runtime_error ------

// The download takes the target's place; an existing target becomes the
// backup. True when a backup was made. On failure the old target is back and
// the download gone.
bool swapInStageLinkDownload(const QString &target);
// The take is complete: the backup goes.
void dropStageLinkBackup(const QString &target);
// The take failed after the swap: the old file comes back (or, without one,
// the new file goes).
void restoreStageLinkBackup(const QString &target, bool backupMade);
// The download of `fromTarget` becomes the download of `toTarget`; on
// failure it stays where it was.
void moveStageLinkDownload(const QString &fromTarget, const QString &toTarget);
// A leftover download of an earlier run.
void removeStageLinkDownload(const QString &target);
QString stageLinkDownloadPath(const QString &target);
QString stageLinkBackupPath(const QString &target);

}  // namespace tvn::peers
