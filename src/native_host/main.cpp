#include "login_link.h"
#include "main_window.h"
#include "peer_discovery.h"

#include <QGuiApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char *argv[]) {
#if defined(__GLIBC__)
  // Large state documents are parsed, written and compared on pool threads
  // while the UI thread builds records and documents of the same size; with
  // glibc's default of one arena per thread their freed memory stays spread
  // over many arenas and the process keeps it. One arena lets every thread
  // reuse what another freed: a host starting with a big library peaks about
  // 10 MB lower than with two. The price is one lock: work that allocates
  // heavily on several threads at once queues on it (records of a big library
  // made on all cores took longer than on one), so such work stays on one
  // thread.
  mallopt(M_ARENA_MAX, 1);
#endif
  QGuiApplication::setOrganizationName(QStringLiteral("Tenvaro"));
  QGuiApplication::setApplicationName(QStringLiteral("Tenvaro"));
  QGuiApplication app(argc, argv);
  // One program per user: a start while one runs hands over its login link
  // (from the browser) or brings that program's window up, and ends.
  const auto loginLink = tvn::account::loginLinkFromArguments(app.arguments());
  if (tvn::account::handOverToRunningProgram(loginLink)) return 0;
  TvnLoginLinkReceiver::instance().setStartLink(loginLink);
  TvnLoginLinkReceiver::instance().listen();
  AppDelegate::install();
  // Peer discovery lists this machine's interfaces and probes its networks.
  tvn::peers::installPlatformDiscoveryNetwork();
  MainPlimsaWindow window;
  QObject::connect(&TvnLoginLinkReceiver::instance(), &TvnLoginLinkReceiver::showRequested, &window, [&window] {
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
  });
  window.start();
  return app.exec();
}
