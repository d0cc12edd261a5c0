#pragma once
// Coroutine helpers.
//
// GCC 12 may destroy the temporaries of a co_await expression twice (lambdas,
// converted arguments, futures). Start the task or future in a statement of
// its own and await the named result: `auto work = QtConcurrent::run(...);
// co_await work;`, `auto pending = resolve(text); co_await pending;`.
// scripts/check-named-co-await.sh lists every co_await that does otherwise.
// Every asynchronous step of a page checks that its owner still
// exists after each co_await (keep a QPointer and test it), and work that is
// "started without waiting" goes through startDetached so it is kept alive to
// its end and an exception it throws is logged instead of lost.

#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

Q_DECLARE_LOGGING_CATEGORY(lcTvnAsync)

namespace tvn {

// Runs the task to its end without an awaiter. Exceptions are caught and logged
// with `what`; an optional handler sees the message too.
void startDetached(QCoro::Task<> &&task, const QString &what = {},
                   std::function<void(const QString &)> onError = {});

// Suspends for the given time on the current thread's event loop.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration);

// A one-shot delayed call that is cancelled when `context` goes away.
void callLater(QObject *context, std::chrono::milliseconds delay, std::function<void()> fn);

// True while the guarded object still exists. Reads better at the call site than
// a bare pointer test after a co_await.
template <typename T>
inline bool stillAlive(const QPointer<T> &guard) {
  return !guard.isNull();
}

// Runs a coroutine to its end on a nested event loop (so timers, sockets and the
// host's own server keep working meanwhile) and rethrows what it threw. For
// tests and benchmarks; QCoro 0.8's waitFor would wait forever on an exception.
template <typename T>
T runToEnd(QCoro::Task<T> &&task) {
  constexpr bool isVoid = std::is_void_v<T>;
  using Slot = std::conditional_t<isVoid, bool, T>;
  std::exception_ptr error;
  std::optional<Slot> result;
  bool done = false;
  QEventLoop loop;
  auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
    try {
      if constexpr (isVoid) {
        co_await inner;
        result.emplace(true);
      } else {
        result.emplace(co_await inner);
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto running = runner(std::move(task));
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!isVoid) return std::move(*result);
}

}  // namespace tvn
