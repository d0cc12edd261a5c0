#pragma once
// How a state document from outside a room reaches the host: the local
// document at boot, the host's own server state, a push, a merged import.
// Every room reads its own section; the order is the host's.

#include "tvn_json.h"

#include <QString>
#include <qcoro/qcorotask.h>

class TvnHostStateIntake {
 public:
  virtual ~TvnHostStateIntake() = default;
  virtual void applyStateData(const tvn::Json &document, const QString &source, bool preservePlayback = false) = 0;
  // POST /api/push_state: takes the keys the body names, then saves.
  virtual QCoro::Task<> applyNativePushState(tvn::Json body) = 0;
};
