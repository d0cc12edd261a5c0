#pragma once
// What the remote page takes from the device it runs on: the preference
// store, the user data root, the clock and its one-shot timers. The program
// gives the process's own; a test gives each remote its own, so a host and a
// remote in one process never share `tvn_local_player_state` or a library.

#include "tvn_clock.h"
#include "tvn_preferences.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// A one-shot timer: start() replaces a pending shot.
class TvnRemoteTimer {
 public:
  virtual ~TvnRemoteTimer() = default;
  virtual void start(std::chrono::milliseconds delay, std::function<void()> shot) = 0;
  virtual void cancel() = 0;
  virtual bool active() const = 0;
};

struct TvnRemoteDevice {
  std::shared_ptr<TvnPreferenceStore> preferences;
  QString dataRoot;
  std::shared_ptr<TvnClock> clock;
  std::function<std::unique_ptr<TvnRemoteTimer>()> makeTimer;

  // The process's store, data root, clock and Qt timers.
  static TvnRemoteDevice process();
};
