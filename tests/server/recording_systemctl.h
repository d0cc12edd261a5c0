#pragma once
// The recording stand-in for the power command of the real program, for the
// black boxes that start it (never the system's own command).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace tvn::test {

// A stand-in that records its arguments, bound over every `systemctl` of the
// search path in the mount namespace of the calling thread. `unavailable`
// says why it could not be bound, or is empty.
struct RecordingSystemctl {
  QTemporaryDir dir;
  QString calls = dir.filePath("calls.txt");
  QString unavailable;

  RecordingSystemctl() {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      unavailable = QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    const QString standIn = dir.filePath("systemctl");
    QFile script(standIn);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\necho \"$*\" >> '" + calls.toLocal8Bit() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    int bound = 0;
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      const QByteArray target = QDir(folder).filePath("systemctl").toLocal8Bit();
      if (!QFileInfo::exists(QString::fromLocal8Bit(target))) continue;
      if (::mount(standIn.toLocal8Bit().constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        unavailable = "cannot bind the stand-in over " + QString::fromLocal8Bit(target) + ": " +
                      QString::fromLocal8Bit(std::strerror(errno));
        return;
      }
      ++bound;
    }
    if (bound == 0) unavailable = QStringLiteral("no systemctl on the search path");
  }
};

}  // namespace tvn::test
