#pragma once
// What other rooms ask of the host's server after a change: move the state
// document's change markers, and push the teams (markers and a save).

#include <qcoro/qcorotask.h>

class TvnStatePublisher {
 public:
  virtual ~TvnStatePublisher() = default;
  virtual bool serverRunning() const = 0;
  // A server object exists (also while it starts).
  virtual bool hasServer() const = 0;
  virtual void markNativeStateChanged(bool teams = false) = 0;
  virtual QCoro::Task<> pushTeamsState() = 0;
};
