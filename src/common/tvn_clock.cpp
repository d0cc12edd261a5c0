#include "tvn_clock.h"

#include <chrono>

QDateTime TvnClock::now() const { return QDateTime::currentDateTime(); }

std::int64_t TvnClock::epochMicroseconds() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t TvnClock::epochMilliseconds() const { return epochMicroseconds() / 1000; }

double TvnClock::epochSeconds() const { return double(epochMilliseconds()) / 1000.0; }

namespace {
std::shared_ptr<TvnClock> &clockSlot() {
  static std::shared_ptr<TvnClock> clock = std::make_shared<TvnClock>();
  return clock;
}
}  // namespace

TvnClock &TvnClock::instance() { return *clockSlot(); }

void TvnClock::setInstance(std::shared_ptr<TvnClock> clock) {
  clockSlot() = clock ? std::move(clock) : std::make_shared<TvnClock>();
}

QDateTime TvnManualClock::now() const { return QDateTime::fromMSecsSinceEpoch(m_micros / 1000); }
