#pragma once
// The words of the peer-sync status that the heartbeat and the settings share.

#include <QString>

namespace tvn::peers {

// The English word the settings show for a status token; the token itself
// where English has no word of its own.
QString stageLinkStatusEnglish(const QString &status);
// Whether a status means the host is linked with at least one peer.
bool stageLinkStatusConnected(const QString &status);
// What one heartbeat check makes of its answers.
QString stageLinkHeartbeatStatus(int reachable, int peers, bool outboxHoldsEvents, bool syncedBefore);

}  // namespace tvn::peers
