/*
 * Routes a named call to the handler stored for its channel and suspends the calling coroutine
 * until an answer arrives. invokeMethod makes one PendingReply per call and hands it to the
 * handler inside a TvnMethodResult; success, error and notImplemented all end in deliver, which
 * fills the reply on the UI thread and wakes the caller through ReplyNotifier. The handler table
 * has no lock, so registering and invoking belong on that same thread.
 */
#include "tvn_method_channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <qcoro/qcorosignal.h>

namespace tvn::detail {

// Lives on the UI thread; answers arriving on other threads are queued to it.
class ReplyNotifier : public QObject {
  Q_OBJECT
 signals:
  void answered();
};

struct PendingReply : std::enable_shared_from_this<PendingReply> {
  enum class Kind { Success, Error, NotImplemented };
  std::atomic_bool answered{false};
  // The fields below are touched only on the UI thread.
  Kind kind = Kind::Success;
  QVariant value;
  QString code;
  QString message;
  QVariant details;
  bool delivered = false;
  QPointer<ReplyNotifier> notifier;

  void deliver(Kind k, QVariant v, QString c, QString m, QVariant d) {
    // The exchange is atomic: when two threads answer at once, one sees false and goes on, and the
    // other's answer is dropped silently.
    if (answered.exchange(true)) return;
    // The lambda owns a share of the reply, so an answer still queued has valid memory to write to
    // even after the waiting coroutine is gone.
    auto apply = [self = shared_from_this(), k, v = std::move(v), c = std::move(c), m = std::move(m),
                  d = std::move(d)]() {
      self->kind = k;
      self->value = v;
      self->code = c;
      self->message = m;
      self->details = d;
      self->delivered = true;
      if (self->notifier) emit self->notifier->answered();
    };
    QObject *uiContext = &TvnMethodChannels::instance();
    if (QThread::currentThread() == uiContext->thread())
      apply();
    else
      QMetaObject::invokeMethod(uiContext, std::move(apply), Qt::QueuedConnection);
  }
};

}  // namespace tvn::detail

using tvn::detail::PendingReply;

// The base is initialised before the members, so the text is built from c and m before they are
// moved away.
TvnPlatformException::TvnPlatformException(QString c, QString m, QVariant d)
    : std::runtime_error((c + QStringLiteral(": ") + m).toStdString()), code(std::move(c)), message(std::move(m)),
      details(std::move(d)) {}

TvnMissingPluginException::TvnMissingPluginException(const QString &what) : std::runtime_error(what.toStdString()) {}

TvnMethodResult::TvnMethodResult(std::shared_ptr<PendingReply> pending) : m_pending(std::move(pending)) {}

void TvnMethodResult::success(const QVariant &value) const {
  m_pending->deliver(PendingReply::Kind::Success, value, {}, {}, {});
}

void TvnMethodResult::error(const QString &code, const QString &message, const QVariant &details) const {
  m_pending->deliver(PendingReply::Kind::Error, {}, code, message, details);
}

void TvnMethodResult::notImplemented() const {
  m_pending->deliver(PendingReply::Kind::NotImplemented, {}, {}, {}, {});
}

// The object belongs to the thread that calls this first, and deliver queues answers to that
// thread, so the first call must come from the UI thread.
TvnMethodChannels &TvnMethodChannels::instance() {
  static TvnMethodChannels channels;
  return channels;
}

void TvnMethodChannels::setHandler(const QString &channel, TvnMethodHandler handler) {
  if (handler)
    m_handlers.insert(channel, std::move(handler));
  else
    m_handlers.remove(channel);
}

bool TvnMethodChannels::hasHandler(const QString &channel) const { return m_handlers.contains(channel); }

QCoro::Task<QVariant> TvnMethodChannels::invokeMethod(const QString &channel, const QString &method,
                                                      const QVariant &arguments) {
  // A copy, so a handler that replaces or removes its own entry while running does not destroy
  // itself.
  const auto handler = m_handlers.value(channel);
  if (!handler)
    throw TvnMissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2")
                                        .arg(method, channel));

  tvn::detail::ReplyNotifier notifier;
  auto pending = std::make_shared<PendingReply>();
  pending->notifier = &notifier;
  handler(TvnMethodCall{method, arguments}, TvnMethodResult(pending));
  // An answer given inside the handler on the UI thread has already emitted the signal, and
  // awaiting it now would wait forever. One from a worker is queued, so it cannot slip in between
  // this check and the await.
  if (!pending->delivered) {
    auto answered = qCoro(&notifier, &tvn::detail::ReplyNotifier::answered);
    co_await answered;
  }
  pending->notifier = nullptr;

  switch (pending->kind) {
    case PendingReply::Kind::Success:
      co_return pending->value;
    case PendingReply::Kind::Error:
      throw TvnPlatformException(pending->code, pending->message, pending->details);
    case PendingReply::Kind::NotImplemented:
      break;
  }
  throw TvnMissingPluginException(
      QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}

#include "tvn_method_channel.moc"
