#pragma once
// Shared completions of the main-track memory: a read that a second request for
// the same file joins, and the running warm-up pass that a stop waits for.

#include "tvn_serial_chain.h"

#include <QObject>

class TvnMemoryLoad : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  bool result = false;
  void finish(bool ok) {
    done = true;
    result = ok;
    emit finished();
  }
 signals:
  void finished();
};

// The running warm-up pass is a one-shot completion like a chain step.
using TvnWarmupRun = TvnChainLink;
