#pragma once
// What the host makes of a peer's state document, off the UI thread. The
// document of a large library is tens of megabytes: the heartbeat needs two
// of its texts, and a sync pass only the teams both hosts hold, so neither
// builds the rest. Every failure is a PeerRequestFailed with the texts of
// the state fetch.

#include "peer_http.h"
#include "tvn_json.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

namespace tvn::peers {

// The texts of a state document the heartbeat and delivery read, as sent.
struct PeerStateHead {
  QString serverId;  // `stageLinkServerId`
  QString hostName;
};

// The answer of a state fetch: its status and body. A status outside 2xx
// fails with "HTTP <status>: <body>".
void checkPeerStateStatus(int status, QByteArrayView body, const QString &host);

// Throws unless `body` is a JSON object; builds nothing else of it.
PeerStateHead readPeerStateHead(QByteArrayView body, const QString &host);

// The whole document, or, with `teamIds`, the document whose `teams` holds
// only the teams whose trimmed `id` is named and whose `stageLinkSongs` holds
// only the descriptors whose `teamId` is named (elements that are no objects
// left out too); each is built on its own and dropped when it is not named,
// so a document of teams this host does not hold costs its bytes and little
// more.
tvn::Json readPeerState(QByteArrayView body, const QString &host, const QSet<QString> *teamIds);

}  // namespace tvn::peers
