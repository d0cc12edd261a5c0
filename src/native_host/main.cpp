#include "main_window.h"

#include <QGuiApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char *argv[]) {
#if defined(__GLIBC__)
  // Large state documents are parsed on pool threads; with glibc's default of
  // one arena per thread their freed trees stay spread over many arenas and
  // the process keeps them. Two arenas keep the UI thread's allocations apart
  // from the workers' while freed memory stays reusable.
  mallopt(M_ARENA_MAX, 2);
#endif
  QGuiApplication::setOrganizationName(QStringLiteral("Tenvaro"));
  QGuiApplication::setApplicationName(QStringLiteral("Tenvaro"));
  QGuiApplication app(argc, argv);
  AppDelegate::install();
  MainPlimsaWindow window;
  window.start();
  return app.exec();
}
