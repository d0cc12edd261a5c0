#include "team_transfer.h"

#include "tvn_json.h"
#include "tvn_text.h"
#include "tvn_worker.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <qcoro/qcorosignal.h>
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

enum class Phase { Connecting, WaitingForHead, ReadingBody };

QString hostAndPort(const QUrl &url) {
  return url.host() + QLatin1Char(':') + QString::number(url.port(8000));
}

// The body's bytes go to disk on a thread of their own: on a busy machine the
// kernel holds a writer back for a long time once much is waiting to be
// written, and the UI thread must not be the one held. At most kQueuedBytes
// wait; the reader stops taking bytes from the reply until the writer has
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

  // A client of its own, no proxy, no redirects; deleting it drops the connection.
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply *reply = manager->get(request);
  // Bytes the reply holds for us while the writer catches up.
  reply->setReadBufferSize(ChunkWriter::kQueuedBytes / 2);

  struct State {
    Phase phase = Phase::Connecting;
    QString failure;
    int status = 0;
    qint64 written = 0;
    QByteArray errorBody;
    bool waitingForWriter = false;
  };
  auto state = std::make_shared<State>();
  QTimer deadline;
  deadline.setSingleShot(true);
  auto fail = [reply, state](const QString &why) {
    if (state->failure.isEmpty()) state->failure = why;
    reply->abort();
  };
  const QString where = hostAndPort(url);
  QObject::connect(&deadline, &QTimer::timeout, reply, [state, fail, where] {
    switch (state->phase) {
      case Phase::Connecting: return fail(QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + where);
      case Phase::WaitingForHead: return fail(QStringLiteral("Zeitüberschreitung: keine Antwort von ") + where);
      case Phase::ReadingBody: return fail(QStringLiteral("Zeitüberschreitung: keine weiteren Daten von ") + where);
    }
  });
  auto successful = [state] { return state->status >= 200 && state->status <= 299; };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [state, &deadline, head = limits.head] {
    if (state->phase != Phase::Connecting) return;
    state->phase = Phase::WaitingForHead;
    deadline.start(head);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, &deadline, fail, successful, budget,
                                                                   idle = limits.idle] {
    if (state->phase == Phase::ReadingBody) return;
    state->phase = Phase::ReadingBody;
    state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    deadline.start(idle);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (successful() && length.isValid() && length.toLongLong() > budget)
      fail(QStringLiteral("Nicht genug Speicherplatz für das Team-Paket"));
  });
  // Takes what the reply holds; called again by the writer once it caught up.
  std::function<void()> take;
  ChunkWriter writer(file->handle(), reply, [&take] { take(); });
  take = [reply, state, &deadline, &writer, fail, successful, budget, idle = limits.idle] {
    state->waitingForWriter = false;
    if (!state->failure.isEmpty()) return;
    // Our own disk holding the writer back is no silence of the sender.
    deadline.start(idle);
    if (!successful()) {
      const QByteArray chunk = reply->readAll();
      state->errorBody.append(chunk.left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
      return;
    }
    if (const QString failure = writer.failure(); !failure.isEmpty())
      return fail(QStringLiteral("Team-Paket nicht speicherbar: ") + failure);
    while (reply->bytesAvailable() > 0) {
      QByteArray chunk = reply->readAll();
      state->written += chunk.size();
      if (state->written > budget) return fail(QStringLiteral("Nicht genug Speicherplatz für das Team-Paket"));
      if (!writer.append(std::move(chunk))) {
        state->waitingForWriter = true;
        deadline.stop();
        return;
      }
    }
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, &take] {
    if (!state->waitingForWriter) take();
  });
  deadline.start(limits.connect);

  if (!reply->isFinished()) {
    auto finished = qCoro(reply, &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  if (!state->failure.isEmpty()) throw std::runtime_error(state->failure.toStdString());
  if (state->status == 0) state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (state->status != 0 && !successful()) {
    state->errorBody.append(reply->readAll().left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
    const QString body = tvn::decodeUtf8Strict(state->errorBody).value_or(QString::fromUtf8(state->errorBody));
    throw HttpStatusError(state->status, body);
  }
  if (reply->error() != QNetworkReply::NoError) throw std::runtime_error(reply->errorString().toStdString());
  // The reply has ended: what it still holds goes to the writer whole.
  const QByteArray rest = reply->readAll();
  state->written += rest.size();
  if (state->written > budget) throw std::runtime_error("Nicht genug Speicherplatz für das Team-Paket");
  writer.append(rest);
  auto writing = writer.finish();
  if (const QString failure = co_await writing; !failure.isEmpty())
    throw std::runtime_error(("Team-Paket nicht speicherbar: " + failure).toStdString());
  co_return file;
}

}  // namespace tvn::transfer
