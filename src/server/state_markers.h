#pragma once
// The change markers of a state document, read from its text without building
// the document: the loopback poll decides with them whether the document is
// worth decoding at all.

#include <QByteArrayView>
#include <optional>

struct TvnStateMarkers {
  std::optional<double> serverTs;
  std::optional<double> teamsTs;
};

namespace tvn::server {
// `server_ts` and `teams_ts` of the top-level object, read as numbers the way
// the document's reader reads them (a number, or a text holding one). The pass
// stops once both were met (of a key written twice, the first counts; this
// host writes each once); a marker that is missing or not a number is none.
TvnStateMarkers readStateMarkers(QByteArrayView document);
}  // namespace tvn::server
