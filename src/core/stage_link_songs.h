#pragma once
// What the host server asks of peer sync when a peer reads its state: the
// song descriptors of every team's songs, each labelled by the content hash of
// its file.

#include "tvn_json.h"

#include <qcoro/qcorotask.h>

class TvnStageLinkSongs {
 public:
  virtual ~TvnStageLinkSongs() = default;
  // A JSON array of song descriptors, teams in library order.
  virtual QCoro::Task<tvn::Json> stageLinkSongDescriptors() = 0;
};
