#pragma once
// A real host page for the remote tests, serving on 127.0.0.2.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tvn_test_support.h"

#include <QUrl>
#include <memory>

namespace tvn::test::remote {

inline std::unique_ptr<TenvaroDesktopPageState> startHost() {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QStringLiteral("127.0.0.2")), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  tvn::test::waitFor(host->server()->startServer());
  return host;
}

inline QUrl addressOf(TenvaroDesktopPageState &host) {
  return QUrl("http://127.0.0.2:" + QString::number(host.server()->fields().boundPort));
}

}  // namespace tvn::test::remote
