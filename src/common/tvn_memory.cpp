#include "tvn_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tvn {

namespace {
// Handing memory back costs the next large allocations their page faults
// again (a team edit makes megabytes of texts on the UI thread): the pass waits
// until large work has been quiet for a while, so a run of edits or saves
// reuses what the last one freed.
constexpr auto kQuietBeforeRelease = std::chrono::seconds(1);

QTimer *releaseTimer() {  // UI thread only
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] {
      (void)QtConcurrent::run([] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
      });
    });
  }
  return timer;
}
}  // namespace

void releaseFreedMemorySoon() {
  if (!QCoreApplication::instance()) return;
  releaseTimer()->start(kQuietBeforeRelease);
}

}  // namespace tvn
