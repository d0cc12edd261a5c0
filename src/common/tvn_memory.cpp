#include "tvn_memory.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tvn {

namespace {
bool g_releaseScheduled = false;  // UI thread only
}

void releaseFreedMemorySoon() {
  if (g_releaseScheduled || !QCoreApplication::instance()) return;
  g_releaseScheduled = true;
  // Later, so that what the caller's work still holds has been freed too.
  QTimer::singleShot(std::chrono::milliseconds(500), QCoreApplication::instance(), [] {
    g_releaseScheduled = false;
    (void)QtConcurrent::run([] {
#if defined(__GLIBC__)
      malloc_trim(0);
#endif
    });
  });
}

}  // namespace tvn
