#pragma once
// Where an imported team package lands: the host merges the package's
// document onto its teams of this moment and applies it in one step, then
// saves and prepares the current team's audio.

#include "tvn_json.h"

#include <QString>
#include <qcoro/qcorotask.h>

class TvnTeamImportTarget {
 public:
  virtual ~TvnTeamImportTarget() = default;
  // Merges and applies with no await in between; the media are in place already.
  virtual void applyTeamImport(const tvn::Json &document, const QString &source) = 0;
  // The save with a timestamped backup, then the current team's audio.
  virtual QCoro::Task<> finishTeamImport() = 0;
  // Completes once no save of the state document is under way or waiting;
  // `documentWritesIdle` tells whether that still holds.
  virtual QCoro::Task<> documentWritesSettled() = 0;
  virtual bool documentWritesIdle() const = 0;
};
