/*
 * Fetches one song version from a peer into a staging file beside its target and carries out the
 * renames that put it into the library or take it back out. The download coroutine proves the
 * answer's headers before it creates a SongSink, then passes each body piece on and parks itself
 * when the sink's queue is full. It returns the byte count and digest unjudged; the caller
 * compares them with stageLinkSongDigestMatches before the swap. After swapInStageLinkDownload,
 * the caller ends with dropStageLinkBackup or restoreStageLinkBackup. The file steps share no
 * state but the two path suffixes and the swap's result.
 */
#include "song_take.h"

#include "peer_http.h"
#include "song_sink.h"
#include "tvn_errors.h"
#include "tvn_files.h"
#include "tvn_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tvn::peers {

namespace {

// The longest error text kept of an answer outside 200..299.
constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;
// What the connection holds ahead of the writer; together with the writer's
// queue the whole of what a download keeps in memory.
constexpr qint64 kReadAheadBytes = 2 * 1024 * 1024;

QString changedMessage() { return QStringLiteral("Die angebotene Liedversion hat sich geändert."); }

// Reads errno, so call it straight after the step that failed; a library call in between may
// replace the reason shown.
[[noreturn]] void fail(const QString &what, const QString &path) {
  throw tvn::files::FileError(
      QStringLiteral("%1: %2 (%3)").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

}  // namespace

// The suffix goes onto the whole name, so "a.mp3" gives "a.mp3.stage-link-download" in the same
// folder, where a plain rename can put it in place.
QString stageLinkDownloadPath(const QString &target) { return target + QStringLiteral(".stage-link-download"); }
QString stageLinkBackupPath(const QString &target) { return target + QStringLiteral(".stage-link-backup"); }

QString stageLinkSongSizeMessage(qint64 received, qint64 expected) {
  return QStringLiteral("Dateigröße stimmt nicht (%1 statt %2 Byte).").arg(received).arg(expected);
}

bool stageLinkSongDigestMatches(qint64 byteCount, const QString &sha256, qint64 expectedSize,
                                const QString &expectedHash) {
  // An expected size of 0 or less skips this check, and the hash alone decides.
  if (expectedSize > 0 && expectedSize != byteCount) return false;
  return sha256.toLower() == expectedHash.toLower();
}

bool stageLinkSongBytesMatch(const QByteArray &bytes, qint64 expectedSize, const QString &expectedHash) {
  return stageLinkSongDigestMatches(
      bytes.size(), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
      expectedSize, expectedHash);
}

// Whole seconds and the rest are computed apart, so a large size is never multiplied by 1000. With
// the defaults, 100000 bytes at 65536 per second give 1000 ms plus 34464 * 1000 / 65536 = 525 ms,
// hence 61525 ms with the total. A pace below 1 counts as 1, which rules out a division by zero.
std::chrono::milliseconds stageLinkSongTimeLimit(const SongDownloadLimits &limits, qint64 size) {
  const qint64 pace = qMax<qint64>(1, limits.minBytesPerSecond);
  return limits.total + std::chrono::milliseconds(size / pace * 1000 + (size % pace) * 1000 / pace);
}

QCoro::Task<SongDownload> downloadStageLinkSong(QUrl url, SongExpectation expected, SongDownloadLimits limits,
                                                QString file, std::optional<qint64> modifiedMsecs) {
  // This cap bounds the body and also sets the time limit, so a song of unknown size gets the time
  // that kMaxUnknownSongBytes would need.
  const qint64 cap = expected.size > 0 ? expected.size : kMaxUnknownSongBytes;
  const QString where = url.host() + QLatin1Char(':') + QString::number(url.port(8000));
  // A connection of its own, no proxy, no redirects; ending the stream drops it.
  tvn::http::AnswerStream stream({.url = url,
                                  .connectTimeout = limits.connect,
                                  .timeout = stageLinkSongTimeLimit(limits, cap),
                                  .headTimeout = limits.head,
                                  .idleTimeout = limits.idle,
                                  .maxBodyBytes = -1},
                                 kReadAheadBytes);
  // Stays null until the headers are accepted; the failure path below uses that to tell whether
  // there is a writer to stop.
  std::unique_ptr<SongSink> sink;
  // Set while the reader waits for the writer to catch up.
  auto drained = std::make_shared<std::shared_ptr<QPromise<void>>>();
  qint64 received = 0;
  bool successful = false;
  // Whatever ends the source here, its file goes with it.
  std::optional<QString> failure;
  try {
    auto heading = stream.head();
    const tvn::http::AnswerHead head = co_await heading;
    successful = head.successful();
    if (!successful) {
      // The error text is read only up to its limit; bytes that are not valid UTF-8 are still
      // shown, with replacement characters.
      auto reading = stream.firstBytes(kMaxErrorBodyBytes);
      const QByteArray errorBody = co_await reading;
      const QString body = tvn::decodeUtf8Strict(errorBody).value_or(QString::fromUtf8(errorBody));
      throw PeerRequestFailed(QStringLiteral("HTTP %1: %2").arg(head.status).arg(body));
    }
    // With two values for one of these headers it would be unclear which version the body is, so a
    // repeat is refused even if both agree.
    for (const char *name : {"x-tenvaro-content-sha256", "x-tenvaro-revision", "x-tenvaro-server-id"})
      if (head.headerCount(name) > 1) throw PeerRequestFailed(QStringLiteral("Kopfzeile der Liedversion mehrfach gesendet."));
    auto header = [&head](const char *name) { return QString::fromLatin1(head.header(name)).trimmed(); };
    // Only the received hash is lowered here, so expected.contentHash must already be lower case.
    // Revision and server id are compared exactly.
    if (header("x-tenvaro-content-sha256").toLower() != expected.contentHash ||
        (!expected.revision.isEmpty() && header("x-tenvaro-revision") != expected.revision) ||
        (!expected.serverId.isEmpty() && header("x-tenvaro-server-id") != expected.serverId))
      throw PeerRequestFailed(changedMessage());
    // Refused before the sink exists, so no file is opened for a body known to be too long. A
    // length below the offer passes here and shows up in the returned size.
    if (head.contentLength && qint64(*head.contentLength) > cap)
      throw PeerRequestFailed(stageLinkSongSizeMessage(qint64(*head.contentLength), expected.size));
    const qint64 announced = expected.size > 0 ? expected.size : qint64(head.contentLength.value_or(0));
    // Taking the promise out of the slot finishes it exactly once, and a call with nobody waiting
    // does nothing.
    sink = std::make_unique<SongSink>(SongSink::Options{file, announced, modifiedMsecs, limits.freeBytes}, [drained] {
      if (auto waiting = std::exchange(*drained, nullptr)) waiting->finish();
    });
    // The body goes to the writer as it comes; the count is checked here, so
    // the first byte past the offer's size ends the source at once.
    for (;;) {
      auto reading = stream.next();
      std::optional<QByteArray> piece = co_await reading;
      if (!piece) break;
      received += piece->size();
      // Checked before the push, so the excess never reaches the writer: with 1000 bytes offered
      // and 990 received, a piece of 20 makes 1010 and throws.
      if (received > cap) throw PeerRequestFailed(stageLinkSongSizeMessage(received, expected.size));
      // The writer fails on its own thread, so its state is asked for at each piece; a failure
      // after the last one comes out of finish().
      if (const QString why = sink->failure(); !why.isEmpty()) throw PeerRequestFailed(why);
      sink->push(std::move(*piece));
      if (sink->full()) {
        // The writer is behind: the connection holds the peer back meanwhile.
        *drained = std::make_shared<QPromise<void>>();
        (*drained)->start();
        // The sink posts its callback to this thread's event loop, so it can't run between full()
        // and this wait, and the wake-up isn't lost. A writer that has failed still empties its
        // queue, so the wait ends then too.
        QFuture<void> caughtUp = (*drained)->future();
        co_await caughtUp;
      }
    }
  } catch (const tvn::http::ClientFailure &error) {
    using Kind = tvn::http::FailureKind;
    switch (error.kind()) {
      case Kind::ConnectTimeout: failure = QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + where; break;
      case Kind::HeadTimeout: failure = QStringLiteral("Zeitüberschreitung: keine Antwort von ") + where; break;
      case Kind::IdleTimeout: failure = QStringLiteral("Zeitüberschreitung: keine weiteren Daten von ") + where; break;
      case Kind::BodyTimeout:
        failure = QStringLiteral("Zeitüberschreitung: das Lied kam nicht in der Zeit von ") + where;
        break;
      case Kind::ClosedInBody:
        // A body cut short by the peer is a wrong size, not a broken network.
        failure = expected.size > 0 ? stageLinkSongSizeMessage(received, expected.size) : error.message();
        break;
      case Kind::Cancelled: failure = QStringLiteral("Anfrage abgebrochen"); break;
      default: failure = error.message();
    }
  } catch (...) {
    // Takes in the PeerRequestFailed thrown above as well; its text is kept and thrown anew below.
    failure = tvn::exceptionText(std::current_exception());
  }
  // A coroutine can't co_await inside a catch handler, so the reason is carried out here and the
  // sink abandoned first. The caller sees the exception only after the writer has ended.
  if (failure) {
    if (sink) {
      auto abandoning = sink->abandon();
      co_await abandoning;
    }
    throw PeerRequestFailed(*failure);
  }
  SongDownload song;
  song.size = received;
  // Outside the try on purpose of type: a late writer failure reaches the caller as FileError, not
  // as PeerRequestFailed.
  auto finishing = sink->finish();
  song.sha256 = co_await finishing;
  co_return song;
}

void removeStageLinkDownload(const QString &target) {
  const QString download = stageLinkDownloadPath(target);
  if (QFileInfo::exists(download) && !QFile::remove(download)) fail(QStringLiteral("Download nicht entfernbar"), download);
}

// The two targets must differ, because the leftover of `toTarget` is removed before the rename.
// Both must lie on one file system, since rename does not copy.
void moveStageLinkDownload(const QString &fromTarget, const QString &toTarget) {
  const QString folder = QFileInfo(toTarget).absolutePath();
  if (!QDir().mkpath(folder)) fail(QStringLiteral("Ordner nicht anlegbar"), folder);
  removeStageLinkDownload(toTarget);
  const QString from = stageLinkDownloadPath(fromTarget);
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(stageLinkDownloadPath(toTarget)).constData()) != 0)
    fail(QStringLiteral("Download nicht verschiebbar"), from);
}

bool swapInStageLinkDownload(const QString &target) {
  const QString download = stageLinkDownloadPath(target);
  const QString backup = stageLinkBackupPath(target);
  const QByteArray targetPath = QFile::encodeName(target);
  const QByteArray backupPath = QFile::encodeName(backup);
  try {
    // An old backup goes even when there is no target to save, so a backup found after the swap is
    // the one made here.
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) fail(QStringLiteral("Alte Sicherung nicht entfernbar"), backup);
    bool backupMade = false;
    if (QFileInfo::exists(target)) {
      if (std::rename(targetPath.constData(), backupPath.constData()) != 0)
        fail(QStringLiteral("Datei nicht sicherbar"), target);
      backupMade = true;
    }
    if (std::rename(QFile::encodeName(download).constData(), targetPath.constData()) != 0) {
      // The rename that puts the old file back may change errno, so the error of the failed swap
      // is kept for the message.
      const int error = errno;
      if (backupMade && !QFileInfo::exists(target) && QFileInfo::exists(backup))
        std::rename(backupPath.constData(), targetPath.constData());
      errno = error;
      fail(QStringLiteral("Datei nicht ersetzbar"), target);
    }
    // Syncing the folder makes the renames themselves durable; the file's own bytes were synced by
    // the sink.
    tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
    return backupMade;
  } catch (...) {
    QFile::remove(download);
    throw;
  }
}

void dropStageLinkBackup(const QString &target) {
  const QString backup = stageLinkBackupPath(target);
  if (QFileInfo::exists(backup) && !QFile::remove(backup)) fail(QStringLiteral("Sicherung nicht entfernbar"), backup);
  tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
}

// `backupMade` must be what the swap returned. With a backup, the rename replaces the new file in
// one step; if the backup is no longer there, the target is left alone. Without one, the slot was
// empty before, so the new file is removed.
void restoreStageLinkBackup(const QString &target, bool backupMade) {
  const QString backup = stageLinkBackupPath(target);
  if (backupMade && QFileInfo::exists(backup)) {
    if (std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData()) != 0)
      fail(QStringLiteral("Sicherung nicht zurückholbar"), backup);
  } else if (!backupMade) {
    QFile::remove(target);
  }
  tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
}

}  // namespace tvn::peers
