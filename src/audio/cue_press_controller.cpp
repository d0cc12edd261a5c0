/*
 * Turns the button's press, release, cancel and removal into tap, cueStart and cueEnd signals. A
 * press arms the hold timer if a cue may start, and the timer's callback sets a flag that marks
 * the cue as this hold's own. Release, cancel and removal stop the timer and consume that flag.
 * Once removed, the controller ignores further presses and releases.
 */
#include "cue_press_controller.h"

#include <QQuickWindow>
#include <QTimer>

namespace {
class QtHoldTimer final : public TvnHoldTimer {
 public:
  QtHoldTimer() { m_timer.setSingleShot(true); }
  void start(int ms, std::function<void()> fired) override {
    // Without this, the callback of an earlier start would stay connected and one timeout would
    // run both.
    m_timer.disconnect();
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fired));
    m_timer.start(ms);
  }
  void stop() override {
    m_timer.stop();
    m_timer.disconnect();
  }

 private:
  QTimer m_timer;
};
}  // namespace

TvnCuePressController::TvnCuePressController(QObject *parent)
    : QObject(parent), m_holdTimer(std::make_unique<QtHoldTimer>()) {}

TvnCuePressController::~TvnCuePressController() { m_holdTimer->stop(); }

void TvnCuePressController::setTapAvailable(bool on) {
  if (on == m_tap) return;
  m_tap = on;
  emit inputsChanged();
}

void TvnCuePressController::setCueStartAvailable(bool on) {
  if (on == m_cueStart) return;
  m_cueStart = on;
  emit inputsChanged();
}

void TvnCuePressController::setCueActive(bool on) {
  if (on == m_cueActive) return;
  m_cueActive = on;
  emit inputsChanged();
}

void TvnCuePressController::setItem(QQuickItem *item) {
  if (item == m_item) return;
  m_item = item;
  emit itemChanged();
}

void TvnCuePressController::setHoldTimer(std::unique_ptr<TvnHoldTimer> timer) {
  if (m_holdTimer) m_holdTimer->stop();
  m_holdTimer = std::move(timer);
}

void TvnCuePressController::setAfterFrame(std::function<void(std::function<void()>)> schedule) {
  m_afterFrame = std::move(schedule);
}

void TvnCuePressController::press() {
  if (!m_onScreen || !enabled()) return;
  m_holdTimer->stop();
  m_cueFromHold = false;
  if (!m_cueStart) return;
  m_holdTimer->start(kHoldMs, [this] {
    // The action of this moment decides: a cue start withdrawn meanwhile
    // (the music started elsewhere) leaves the press a tap.
    if (!m_onScreen || !m_cueStart) return;
    m_cueFromHold = true;
    emit cueStart();
  });
}

void TvnCuePressController::release() {
  if (!m_onScreen) return;
  m_holdTimer->stop();
  // Either one is enough: the flag also covers a hold whose cueActive has not been set yet, and
  // cueActive covers a cue that ran before the press. A release after 200 ms with neither set is a
  // tap.
  if (m_cueFromHold || m_cueActive) {
    m_cueFromHold = false;
    emit cueEnd();
    return;
  }
  if (m_tap) emit tap();
}

void TvnCuePressController::cancel() {
  if (!m_onScreen) return;
  m_holdTimer->stop();
  if (!m_cueFromHold) return;
  m_cueFromHold = false;
  QPointer<TvnCuePressController> self(this);
  scheduleAfterFrame([self] {
    if (self && self->m_onScreen) emit self->cueEnd();
  });
}

void TvnCuePressController::remove() {
  if (!m_onScreen) return;
  m_holdTimer->stop();
  m_onScreen = false;
  if (m_cueFromHold) {
    m_cueFromHold = false;
    emit cueEnd();
  }
}

void TvnCuePressController::scheduleAfterFrame(std::function<void()> action) {
  if (m_afterFrame) {
    m_afterFrame(std::move(action));
    return;
  }
  QQuickWindow *window = m_item ? m_item->window() : nullptr;
  // Without a visible window no frame may ever come, so the next turn of the event loop stands in.
  if (!window || !window->isVisible()) {
    QTimer::singleShot(0, this, std::move(action));
    return;
  }
  auto shared = std::make_shared<std::function<void()>>(std::move(action));
  auto link = std::make_shared<QMetaObject::Connection>();
  *link = connect(window, &QQuickWindow::frameSwapped, this, [shared, link, this] {
    disconnect(*link);
    // A second frameSwapped from the render thread may already be queued when the first is
    // handled; the emptied function lets it pass.
    if (!*shared) return;
    auto run = std::move(*shared);
    *shared = nullptr;
    QTimer::singleShot(0, this, run);
  });
  // An idle window would not draw a frame by itself.
  window->update();
}
