#include "tvn_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tvn::files {

namespace {
[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason) {
  throw FileError((what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason).toStdString());
}
}  // namespace

void fsyncDirectory(const QString &dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void writeFileAtomic(const QString &path, const QByteArray &bytes) {
  const QString tmp = path + QStringLiteral(".tmp");
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(QStringLiteral("Cannot write"), tmp, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(tmp);
    fail(QStringLiteral("Cannot write"), tmp, reason);
  }
  if (::fsync(file.handle()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    file.close();
    QFile::remove(tmp);
    fail(QStringLiteral("Cannot sync"), tmp, reason);
  }
  file.close();
  if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(tmp);
    fail(QStringLiteral("Cannot replace"), path, reason);
  }
  fsyncDirectory(QFileInfo(path).absolutePath());
}

void copyFileNew(const QString &from, const QString &to) {
  if (QFileInfo::exists(to)) fail(QStringLiteral("Target exists:"), to, QStringLiteral("not overwritten"));
  QFile source(from);
  if (!source.copy(to)) fail(QStringLiteral("Cannot copy"), from, source.errorString());
}

void appendToFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) fail(QStringLiteral("Cannot open"), path, file.errorString());
  if (file.write(bytes) != bytes.size()) fail(QStringLiteral("Cannot append to"), path, file.errorString());
}

}  // namespace tvn::files
