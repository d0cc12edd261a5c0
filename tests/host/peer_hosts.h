#pragma once
// Hosts side by side for the peer tests: each runs its server on its own
// loopback address at a free port and has its own server id.

#include "host_test_access.h"
#include "host_test_support.h"
#include "tvn_test_support.h"

#include <QTest>
#include <memory>

namespace {

// A host whose server runs on `address` at a free port, with its own server id.
[[maybe_unused]] std::unique_ptr<TenvaroDesktopPageState> hostOn(const char *address, const QString &serverId, bool start = true) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QString::fromLatin1(address)), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  TvnTestAccess::setServerId(*host->peerSync(), serverId);
  if (start) tvn::test::waitFor(host->server()->startServer());
  return host;
}

[[maybe_unused]] QString baseOf(TenvaroDesktopPageState &host) {
  return "http://" + host.server()->fields().bindAddress.toString() + ":" +
         QString::number(host.server()->fields().boundPort);
}

// `from` pairs with `to` as the manual entry does, with the id the heartbeat
// would note, once the pass the entry started has ended.
[[maybe_unused]] void pair(TenvaroDesktopPageState &from, TenvaroDesktopPageState &to) {
  tvn::test::waitFor(from.peerSync()->setStageLinkPeerAddress(baseOf(to)));
  QTRY_VERIFY(!from.peerSync()->stageLinkSyncRunning());
  from.peerSync()->noteStageLinkPeerServerId(to.peerSync()->stageLinkServerId(), baseOf(to));
}

}  // namespace
