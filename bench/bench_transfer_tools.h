#pragma once
// What the package benchmarks share: the standard tools timed, what they
// wrote made durable, and the UI thread watched for stalls.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tvn::bench {

// Makes what unzip wrote under `root` durable: every file, then every folder
// (the names in it), the deepest first.
inline void fsyncTree(const QString &root) {
  QStringList folders{root};
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (it.fileInfo().isDir()) {
      folders << it.filePath();
      continue;
    }
    const int fd = ::open(QFile::encodeName(it.filePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  std::reverse(folders.begin(), folders.end());
  for (const QString &folder : folders) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

// The longest gap between ticks of a 1 ms timer on the UI thread, beyond 1 ms.
class StallWatch {
 public:
  StallWatch() {
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const double now = double(m_clock.nsecsElapsed()) / 1e6;
      m_longest = std::max(m_longest, now - m_last - 1.0);
      m_last = now;
    });
  }
  void start() {
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
  }
  double stop() {
    m_timer.stop();
    return std::max(0.0, m_longest);
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_longest = 0;
};

inline double runProcess(const QString &program, const QStringList &args, const QString &dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  p.waitForFinished(-1);
  if (p.exitCode() != 0) std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace tvn::bench
