#include "remote_device.h"

#include "tvn_paths.h"

#include <QTimer>

namespace {

class QtRemoteTimer final : public TvnRemoteTimer {
 public:
  QtRemoteTimer() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      // The shot may start the timer again, so it runs from a copy.
      auto shot = std::move(m_shot);
      m_shot = nullptr;
      if (shot) shot();
    });
  }
  void start(std::chrono::milliseconds delay, std::function<void()> shot) override {
    m_shot = std::move(shot);
    m_timer.start(delay);
  }
  void cancel() override {
    m_timer.stop();
    m_shot = nullptr;
  }
  bool active() const override { return m_timer.isActive(); }

 private:
  QTimer m_timer;
  std::function<void()> m_shot;
};

// The process's clock as it is at each call, so a clock installed later counts.
class ProcessClock final : public TvnClock {
 public:
  QDateTime now() const override { return TvnClock::instance().now(); }
  std::int64_t epochMicroseconds() const override { return TvnClock::instance().epochMicroseconds(); }
  std::int64_t monotonicMicroseconds() const override { return TvnClock::instance().monotonicMicroseconds(); }
};

}  // namespace

TvnRemoteDevice TvnRemoteDevice::process() {
  TvnRemoteDevice device;
  device.preferences = TvnPreferenceStore::shared();
  device.dataRoot = tvn::paths::userDataRoot();
  device.clock = std::make_shared<ProcessClock>();
  device.makeTimer = [] { return std::make_unique<QtRemoteTimer>(); };
  return device;
}
