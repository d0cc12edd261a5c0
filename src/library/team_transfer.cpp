#include "team_transfer.h"

#include "http_client.h"
#include "tvn_json.h"
#include "tvn_text.h"
#include "tvn_worker.h"

#include <QDir>
#include <QPromise>
#include <QStorageInfo>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <qcoro/qcorofuture.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using tvn::Json;

std::optional<QUrl> normalizeTeamPackageSourceUri(const QString &input) {
  const QString trimmed = input.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QString text = trimmed;
  if (const auto parsed = tvn::parseJson(trimmed); parsed && parsed->is_object()) {
    const Json &object = *parsed;
    if (object.contains("type") && tvn::jsonValueText(object["type"]) == QLatin1String("tenvaro-team-receiver"))
      return std::nullopt;
    QString address;
    if (object.contains("url") && !object["url"].is_null())
      address = tvn::jsonValueText(object["url"]);
    else if (object.contains("target"))
      address = tvn::jsonValueText(object["target"]);
    if (!address.trimmed().isEmpty()) text = address.trimmed();
  }
  QString compact;
  compact.reserve(text.size());
  for (const QChar c : text)
    if (!c.isSpace()) compact.append(c);
  if (!compact.startsWith(QLatin1String("http://")) && !compact.startsWith(QLatin1String("https://")))
    compact.prepend(QLatin1String("http://"));
  const QUrl given(compact, QUrl::StrictMode);
  if (!given.isValid() || given.host().isEmpty()) return std::nullopt;

  QUrl result;
  result.setScheme(given.scheme().isEmpty() ? QStringLiteral("http") : given.scheme());
  result.setHost(given.host());
  result.setPort(given.port() >= 0 ? given.port() : 8000);
  result.setPath(QStringLiteral("/api/team_package"));
  const QString query = given.query(QUrl::FullyEncoded);
  if (!query.isEmpty()) result.setQuery(query, QUrl::StrictMode);
  return result;
}

namespace tvn::transfer {

namespace {

QString hostAndPort(const QUrl &url) {
  return url.host() + QLatin1Char(':') + QString::number(url.port(8000));
}

// The body's bytes go to disk on a thread of their own: on a busy machine the
// kernel holds a writer back for a long time once much is waiting to be
// written, and the UI thread must not be the one held. At most kQueuedBytes
// wait; the reader stops taking bytes from the connection until the writer has
// caught up.
class ChunkWriter {
 public:
  static constexpr qsizetype kQueuedBytes = 2 * 1024 * 1024;

  // Writes to its own copy of `fd`, so the temporary file may go away
  // (closed and removed) while a write is still under way.
  ChunkWriter(int fd, QObject *context, std::function<void()> caughtUp) : m_shared(std::make_shared<Shared>()) {
    m_shared->fd = ::dup(fd);
    if (m_shared->fd < 0) m_shared->failure = QString::fromLocal8Bit(std::strerror(errno));
    m_shared->context = context;
    m_shared->caughtUp = std::move(caughtUp);
    std::thread([shared = m_shared] { run(*shared); }).detach();
  }
  ~ChunkWriter() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stop = true;
    m_shared->caughtUp = nullptr;
    m_shared->wake.notify_all();
  }
  ChunkWriter(const ChunkWriter &) = delete;
  ChunkWriter &operator=(const ChunkWriter &) = delete;

  // False once the queue is full: take no more bytes until `caughtUp` ran.
  bool append(QByteArray chunk) {
    const std::lock_guard lock(m_shared->mutex);
    if (!chunk.isEmpty()) {
      m_shared->queued += chunk.size();
      m_shared->chunks.push_back(std::move(chunk));
      m_shared->wake.notify_all();
    }
    m_shared->full = m_shared->queued >= kQueuedBytes;
    return !m_shared->full;
  }
  QString failure() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
  }
  // Every byte on disk, or the write's failure text.
  QCoro::Task<QString> finish() {
    {
      const std::lock_guard lock(m_shared->mutex);
      m_shared->closing = true;
      m_shared->wake.notify_all();
    }
    auto waiting = tvn::runOnWorker([shared = m_shared] {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->done; });
      return shared->failure;
    });
    co_return co_await waiting;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> chunks;
    qsizetype queued = 0;
    bool full = false;
    bool closing = false;
    bool stop = false;
    bool done = false;
    int fd = -1;
    QString failure;
    QObject *context = nullptr;
    std::function<void()> caughtUp;
  };

  static void run(Shared &shared) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      shared.wake.wait(lock, [&] { return shared.stop || shared.closing || !shared.chunks.empty(); });
      if (shared.stop || (shared.chunks.empty() && shared.closing)) break;
      QByteArray chunk = std::move(shared.chunks.front());
      shared.chunks.pop_front();
      const bool failed = !shared.failure.isEmpty();
      lock.unlock();
      const QString error = failed ? QString() : writeAll(shared.fd, chunk);
      lock.lock();
      if (!error.isEmpty() && shared.failure.isEmpty()) shared.failure = error;
      shared.queued -= chunk.size();
      // The context lives on the UI thread and is destroyed only after the
      // callback was taken under this lock: the call lands or is dropped.
      if (shared.full && shared.queued < kQueuedBytes / 2 && shared.caughtUp) {
        shared.full = false;
        QMetaObject::invokeMethod(shared.context, shared.caughtUp, Qt::QueuedConnection);
      }
    }
    if (shared.fd >= 0) ::close(shared.fd);
    shared.done = true;
    shared.wake.notify_all();
  }

  static QString writeAll(int fd, const QByteArray &chunk) {
    const char *data = chunk.constData();
    qsizetype left = chunk.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, data, size_t(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
      data += n;
      left -= n;
    }
    return {};
  }

  std::shared_ptr<Shared> m_shared;
};

}  // namespace

HttpStatusError::HttpStatusError(int status, const QString &body)
    : std::runtime_error(QStringLiteral("HTTP %1: %2").arg(status).arg(body).toStdString()), m_status(status) {}

QCoro::Task<std::shared_ptr<QTemporaryFile>> downloadPackageFile(QUrl url, QString folder, TvnPackageDownloadLimits limits) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
  auto file = std::make_shared<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".tvn-download-XXXXXX.zip")));
  if (!file->open())
    throw std::runtime_error(("Temporäre Datei nicht anlegbar: " + file->errorString()).toStdString());
  const qint64 budget = limits.freeBytes ? limits.freeBytes(folder) : QStorageInfo(folder).bytesAvailable();
  const QString where = hostAndPort(url);
  const QString noSpace = QStringLiteral("Nicht genug Speicherplatz für das Team-Paket");

  // A connection of its own, no proxy, no redirects; ending the stream drops
  // it. A package may take long as a whole; only silence ends it.
  tvn::http::AnswerStream stream({.url = url,
                                  .connectTimeout = limits.connect,
                                  .timeout = std::chrono::milliseconds(0),
                                  .headTimeout = limits.head,
                                  .idleTimeout = limits.idle,
                                  .maxBodyBytes = -1},
                                 ChunkWriter::kQueuedBytes / 2);
  // Set while the reader waits for the writer to catch up.
  auto drained = std::make_shared<std::shared_ptr<QPromise<void>>>();
  QObject context;
  ChunkWriter writer(file->handle(), &context, [drained] {
    if (auto waiting = std::exchange(*drained, nullptr)) waiting->finish();
  });
  try {
    auto heading = stream.head();
    const tvn::http::AnswerHead head = co_await heading;
    if (!head.successful()) {
      auto reading = stream.firstBytes(kMaxErrorBodyBytes);
      const QByteArray errorBody = co_await reading;
      const QString body = tvn::decodeUtf8Strict(errorBody).value_or(QString::fromUtf8(errorBody));
      throw HttpStatusError(head.status, body);
    }
    if (head.contentLength && qint64(*head.contentLength) > budget) throw std::runtime_error(noSpace.toStdString());
    qint64 written = 0;
    for (;;) {
      auto reading = stream.next();
      std::optional<QByteArray> piece = co_await reading;
      if (!piece) break;
      written += piece->size();
      if (written > budget) throw std::runtime_error(noSpace.toStdString());
      if (const QString failure = writer.failure(); !failure.isEmpty())
        throw std::runtime_error(("Team-Paket nicht speicherbar: " + failure).toStdString());
      if (!writer.append(std::move(*piece))) {
        // The disk is behind: the connection holds the sender back meanwhile,
        // and that is no silence of the sender's.
        *drained = std::make_shared<QPromise<void>>();
        (*drained)->start();
        QFuture<void> caughtUp = (*drained)->future();
        co_await caughtUp;
      }
    }
  } catch (const tvn::http::ClientFailure &error) {
    using Kind = tvn::http::FailureKind;
    switch (error.kind()) {
      case Kind::ConnectTimeout:
        throw std::runtime_error(("Zeitüberschreitung beim Verbinden mit " + where).toStdString());
      case Kind::HeadTimeout: throw std::runtime_error(("Zeitüberschreitung: keine Antwort von " + where).toStdString());
      case Kind::IdleTimeout:
      case Kind::BodyTimeout:
        throw std::runtime_error(("Zeitüberschreitung: keine weiteren Daten von " + where).toStdString());
      default: throw std::runtime_error(error.what());
    }
  }
  auto writing = writer.finish();
  if (const QString failure = co_await writing; !failure.isEmpty())
    throw std::runtime_error(("Team-Paket nicht speicherbar: " + failure).toStdString());
  co_return file;
}

}  // namespace tvn::transfer
