#pragma once
// Blocking file helpers. Call them from a worker (QtConcurrent), never from the
// UI thread with media-sized files.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace tvn::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces `path` with `bytes` so that a reader sees either the old or the new
// file, never a partial one: write "<path>.tmp", flush and fsync it, rename it
// over the target, fsync the folder. The target is never deleted first.
// Throws FileError; the old file stays on failure.
void writeFileAtomic(const QString &path, const QByteArray &bytes);

// Copies a file to a path that must not exist yet (never overwrites). Throws FileError.
void copyFileNew(const QString &from, const QString &to);

// Appends bytes to a file, creating it. Throws FileError.
void appendToFile(const QString &path, const QByteArray &bytes);

void fsyncDirectory(const QString &dir);

}  // namespace tvn::files
