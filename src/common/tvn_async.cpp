#include "tvn_async.h"

#include <exception>

Q_LOGGING_CATEGORY(lcTvnAsync, "tvn.async")

namespace tvn {

namespace {
// The returned Task is dropped by the caller; QCoro keeps a running coroutine frame
// alive until it finishes and frees it then.
QCoro::Task<> runDetached(QCoro::Task<> task, QString what, std::function<void(const QString &)> onError) {
  QString message;
  try {
    co_await task;
    co_return;
  } catch (const std::exception &e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("unbekannter Fehler");
  }
  qCWarning(lcTvnAsync).noquote() << (what.isEmpty() ? QStringLiteral("task") : what) << "failed:" << message;
  if (onError) onError(message);
}
}  // namespace

void startDetached(QCoro::Task<> &&task, const QString &what, std::function<void(const QString &)> onError) {
  runDetached(std::move(task), what, std::move(onError));
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(duration);
  co_await timer;
}

void callLater(QObject *context, std::chrono::milliseconds delay, std::function<void()> fn) {
  QTimer::singleShot(delay, context, std::move(fn));
}

}  // namespace tvn
