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
  // Started by the browser with a login link: the running program takes it.
  const auto loginLink = tvn::account::loginLinkFromArguments(app.arguments());
  if (loginLink && tvn::account::passLoginLinkToRunningProgram(*loginLink)) return 0;
  TvnLoginLinkReceiver::instance().setStartLink(loginLink);
  AppDelegate::install();
  // Peer discovery lists this machine's interfaces and probes its networks.
  tvn::peers::installPlatformDiscoveryNetwork();
  MainPlimsaWindow window;
  window.start();
  return app.exec();
}
