#pragma once
// The words of the peer-sync status that the heartbeat and the settings share.

#include <QString>

namespace tvn::peers {

// A status token as the settings show it, in the active language; an unknown
// token as it is.
QString stageLinkStatusShown(const QString &status);
// Whether a status means the host is linked with at least one peer.
bool stageLinkStatusConnected(const QString &status);
// What one heartbeat check makes of its answers.
QString stageLinkHeartbeatStatus(int reachable, int peers, bool outboxHoldsEvents, bool syncedBefore);

}  // namespace tvn::peers
