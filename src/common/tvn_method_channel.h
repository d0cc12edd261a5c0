#pragma once
// Named method channels between the application library and the host program.
// The program registers a handler per channel at start; the library calls a
// method and co_awaits its answer. A handler may answer from any thread: the
// answer is always delivered on the UI thread, exactly once.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <qcoro/qcorotask.h>

struct TvnMethodCall {
  QString method;
  QVariant arguments;
};

// Thrown by invokeMethod when the handler answers with an error.
class TvnPlatformException : public std::runtime_error {
 public:
  TvnPlatformException(QString code, QString message, QVariant details = {});
  QString code;
  QString message;
  QVariant details;
};

// Thrown when no handler is installed or the handler does not know the method.
class TvnMissingPluginException : public std::runtime_error {
 public:
  explicit TvnMissingPluginException(const QString &what);
};

namespace tvn::detail {
struct PendingReply;
}

// One answer to one call. Copyable so it can travel to a worker; only the first
// answer counts.
class TvnMethodResult {
 public:
  explicit TvnMethodResult(std::shared_ptr<tvn::detail::PendingReply> pending);
  void success(const QVariant &value = {}) const;
  void error(const QString &code, const QString &message, const QVariant &details = {}) const;
  void notImplemented() const;

 private:
  std::shared_ptr<tvn::detail::PendingReply> m_pending;
};

using TvnMethodHandler = std::function<void(const TvnMethodCall &, const TvnMethodResult &)>;

class TvnMethodChannels : public QObject {
  Q_OBJECT
 public:
  static TvnMethodChannels &instance();

  void setHandler(const QString &channel, TvnMethodHandler handler);  // an empty handler removes it
  bool hasHandler(const QString &channel) const;

  // Resolves to the handler's success value; throws TvnPlatformException or
  // TvnMissingPluginException otherwise.
  QCoro::Task<QVariant> invokeMethod(const QString &channel, const QString &method, const QVariant &arguments = {});

 private:
  TvnMethodChannels() = default;
  QHash<QString, TvnMethodHandler> m_handlers;
};

inline constexpr const char *kTvnNativeAudioChannel = "tvn/native_audio";
