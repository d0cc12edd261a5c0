#pragma once
// Blocking work on a worker thread, awaited from the UI thread. QtConcurrent
// turns an exception of the worker into QUnhandledException and loses its
// text; here the worker's own exception reaches the awaiting coroutine.
// Awaiting a QFuture copies its result; the result travels in a shared
// pointer instead, so a large one (a decoded document) is moved, never copied.

#include <QThreadPool>
#include <QtConcurrent>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace tvn {

template <typename Fn>
auto runOnWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>> {
  using T = std::invoke_result_t<Fn>;
  struct Outcome {
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  };
  auto work = QtConcurrent::run([fn = std::move(fn)]() mutable {
    auto outcome = std::make_shared<Outcome>();
    try {
      if constexpr (std::is_void_v<T>) {
        fn();
        outcome->value.emplace(true);
      } else {
        outcome->value.emplace(fn());
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
    return outcome;
  });
  const std::shared_ptr<Outcome> outcome = co_await work;
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

// Holds a value whose end is costly (a decoded document of thousands of
// records: millions of small frees) and lets it end on a worker rather than
// on the thread that held it.
template <typename T>
class DroppedOnWorker {
 public:
  explicit DroppedOnWorker(T value) : m_value(std::move(value)) {}
  DroppedOnWorker(const DroppedOnWorker &) = delete;
  DroppedOnWorker &operator=(const DroppedOnWorker &) = delete;
  ~DroppedOnWorker() {
    // Once the pool itself has ended (the process ends), the value ends here.
    if (QThreadPool *pool = QThreadPool::globalInstance())
      pool->start([value = std::make_shared<T>(std::move(m_value))]() mutable { value.reset(); });
  }
  T &operator*() { return m_value; }
  const T &operator*() const { return m_value; }
  T *operator->() { return &m_value; }
  const T *operator->() const { return &m_value; }

 private:
  T m_value;
};

}  // namespace tvn
