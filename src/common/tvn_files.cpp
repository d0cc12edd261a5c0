/*
 * Writes, replaces, copies and reads files, with failures of the writing side thrown as FileError
 * through one helper. A replacement passes through a temporary file next to the target, and
 * StagedReplacement owns that file between writing and renaming. readRegularFile reports problems
 * in its result instead of throwing.
 */
#include "tvn_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvn::files {

namespace {
[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason) {
  throw FileError((what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason).toStdString());
}
}  // namespace

std::optional<qint64> modifiedMicros(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  // Nanoseconds are cut, not rounded: 1 s and 1,234,567 ns give 1,001,234.
  return qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
}

void fsyncDirectory(const QString &dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  // A folder that cannot be opened is skipped silently. After a rename the new file is already in
  // place, so a throw here would report a failure for a replacement that happened.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void fsyncFile(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(QStringLiteral("Cannot open"), path, QString::fromLocal8Bit(std::strerror(errno)));
  const int synced = ::fsync(fd);
  // Saved first, because close may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) fail(QStringLiteral("Cannot sync"), path, QString::fromLocal8Bit(std::strerror(error)));
}

void writeFileSynced(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(QStringLiteral("Cannot write"), path, file.errorString());
  // The flush moves QFile's own buffer to the system; without it the fsync below could miss bytes.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(path);
    fail(QStringLiteral("Cannot write"), path, reason);
  }
  if (::fsync(file.handle()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    file.close();
    QFile::remove(path);
    fail(QStringLiteral("Cannot sync"), path, reason);
  }
  file.close();
}

namespace {
// Staying in the target's folder keeps the later rename within one directory. The name depends on
// the path alone, so two replacements of one path must not overlap.
QString temporaryOf(const QString &path) { return path + QStringLiteral(".tmp"); }

void writeOwnerOnlySynced(const QString &path, const QByteArray &bytes) {
  // A left-over may carry wider permissions; ours is made anew, owner-only
  // from its first byte.
  QFile::remove(path);
  QFile file(path);
  // NewOnly fails if the name exists again, so the bytes never go into a file with someone else's
  // permissions.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    fail(QStringLiteral("Cannot write"), path, file.errorString());
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  const QString reason = written ? QString() : file.errorString();
  const bool synced = written && ::fsync(file.handle()) == 0;
  // errno is read before close and remove can change it.
  const QString syncReason = written && !synced ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
  file.close();
  if (!synced) {
    QFile::remove(path);
    fail(written ? QStringLiteral("Cannot sync") : QStringLiteral("Cannot write"), path, written ? syncReason : reason);
  }
}
}  // namespace

// m_temporary is built from m_path, not from the moved-from parameter, so m_path must stay
// declared first. If a write throws here the destructor does not run; the write helpers remove the
// partial file themselves.
StagedReplacement::StagedReplacement(QString path, const QByteArray &bytes, FileAccess access)
    : m_path(std::move(path)), m_temporary(temporaryOf(m_path)) {
  if (access == FileAccess::ownerOnly)
    writeOwnerOnlySynced(m_temporary, bytes);
  else
    writeFileSynced(m_temporary, bytes);
}

StagedReplacement::~StagedReplacement() {
  if (!m_done) QFile::remove(m_temporary);
}

void StagedReplacement::commit() {
  if (m_done) return;
  // Throws only when the rename fails, so m_done stays false and the destructor removes the
  // temporary file. A second commit does nothing.
  replaceWithFile(m_temporary, m_path);
  m_done = true;
}

void writeFileAtomic(const QString &path, const QByteArray &bytes, FileAccess access) {
  StagedReplacement(path, bytes, access).commit();
}

void replaceWithFile(const QString &written, const QString &target) {
  // rename does not work across file systems, so both paths must lie on the same one.
  if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0)
    fail(QStringLiteral("Cannot replace"), target, QString::fromLocal8Bit(std::strerror(errno)));
  fsyncDirectory(QFileInfo(target).absolutePath());
}

BoundedRead readRegularFile(const QString &path, qint64 maxBytes) {
  BoundedRead read;
  // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Other open errors, such as denied access, leave `missing` false so callers can tell them
    // from an absent file.
    read.missing = errno == ENOENT;
    read.reason = read.missing ? QStringLiteral("nicht vorhanden") : QString::fromLocal8Bit(std::strerror(errno));
    return read;
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the checks concern the very file that is read.
  if (::fstat(fd, &info) != 0) {
    read.reason = QString::fromLocal8Bit(std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    read.reason = QStringLiteral("keine reguläre Datei");
  } else if (info.st_size > maxBytes) {
    read.reason = QStringLiteral("größer als %1 MiB").arg(maxBytes / (1024 * 1024));
  } else {
    // The file may grow while it is read: never past the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read.reason = QString::fromLocal8Bit(std::strerror(errno));
        break;
      }
      // `bytes` is set only at a clean end of file; an empty file therefore gives an empty array,
      // not nullopt.
      if (n == 0) {
        read.bytes = std::move(bytes);
        break;
      }
      // With a limit of 100, exactly 100 bytes pass and 101 are refused.
      if (bytes.size() + n > maxBytes) {
        read.reason = QStringLiteral("größer als %1 MiB").arg(maxBytes / (1024 * 1024));
        break;
      }
      bytes.append(buffer, n);
    }
  }
  ::close(fd);
  return read;
}

void copyFileNew(const QString &from, const QString &to) {
  // QFile::copy refuses an existing target as well; checking first gives a clear reason.
  if (QFileInfo::exists(to)) fail(QStringLiteral("Target exists:"), to, QStringLiteral("not overwritten"));
  QFile source(from);
  if (!source.copy(to)) fail(QStringLiteral("Cannot copy"), from, source.errorString());
}

// Does not fsync; a caller that needs the bytes on disk follows with fsyncFile.
void appendToFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) fail(QStringLiteral("Cannot open"), path, file.errorString());
  if (file.write(bytes) != bytes.size()) fail(QStringLiteral("Cannot append to"), path, file.errorString());
}

}  // namespace tvn::files
