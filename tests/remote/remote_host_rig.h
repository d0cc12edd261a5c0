#pragma once
// A real host page for the remote tests, serving on 127.0.0.2.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tvn_test_support.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace tvn::test::remote {

// A host serving on `address` at a free port; `prepare` runs before its
// server starts.
inline std::unique_ptr<TenvaroDesktopPageState> startHostOn(const QString &address,
                                                           const std::function<void(TenvaroDesktopPageState &)> &prepare = {}) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(address), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  if (prepare) prepare(*host);
  tvn::test::waitFor(host->server()->startServer());
  return host;
}

inline std::unique_ptr<TenvaroDesktopPageState> startHost() { return startHostOn(QStringLiteral("127.0.0.2")); }

inline QUrl addressOf(TenvaroDesktopPageState &host) {
  return QUrl("http://127.0.0.2:" + QString::number(host.server()->fields().boundPort));
}

}  // namespace tvn::test::remote
