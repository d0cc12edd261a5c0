#include "song_sink.h"

#include "tvn_files.h"
#include "tvn_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace tvn::peers {

namespace {

// Written bytes are handed to the disk in steps of this size while the body
// still arrives, so the sync at the end waits only for the last of them.
constexpr qint64 kWritebackStep = 8 * 1024 * 1024;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

struct SongSink::Shared {
  Options options;
  std::mutex mutex;
  std::condition_variable wake;   // the writer: a piece, the end, or stop
  std::condition_variable ended;  // the waiting caller: the writer is done
  std::deque<QByteArray> pieces;
  qint64 queued = 0;
  bool holdingBack = false;
  bool finishing = false;
  bool stopping = false;
  bool done = false;
  QString failure;
  QString sha256;
  // Set while the sink lives; the writer posts `drained` through it.
  QObject *relay = nullptr;
  std::function<void()> drained;

  void fail(const QString &why) {
    std::lock_guard lock(mutex);
    if (failure.isEmpty()) failure = why;
  }
  bool failed() {
    std::lock_guard lock(mutex);
    return !failure.isEmpty();
  }
  void run();
  void waitUntilDone() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [this] { return done; });
  }
};

void SongSink::Shared::run() {
  const QString folder = QFileInfo(options.file).absolutePath();
  const QByteArray path = QFile::encodeName(options.file);
  int fd = -1;
  qint64 budget = -1;
  // A download left by an earlier run is no part of this one.
  ::unlink(path.constData());
  if (!QDir().mkpath(folder)) {
    fail(QStringLiteral("Ordner nicht anlegbar: %1").arg(folder));
  } else {
    budget = options.freeBytes ? options.freeBytes(folder) : QStorageInfo(folder).bytesAvailable();
    if (budget >= 0 && options.announcedBytes > budget) {
      fail(QStringLiteral("Nicht genug Speicherplatz für das Lied"));
    } else {
      // Made fresh and never through a link: a link put in its place between
      // the unlink and here fails the download instead of writing elsewhere.
      fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) fail(QStringLiteral("Download nicht anlegbar: %1 (%2)").arg(options.file, errnoText()));
    }
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    fail(QStringLiteral("SHA-256 nicht verfügbar"));

  qint64 written = 0;
  qint64 handedToDisk = 0;
  for (;;) {
    QByteArray piece;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stopping || finishing || !pieces.empty(); });
      if (stopping) break;
      if (pieces.empty()) break;  // finishing, all written
      piece = std::move(pieces.front());
      pieces.pop_front();
    }
    if (!failed()) {
      written += piece.size();
      if (budget >= 0 && written > budget) {
        fail(QStringLiteral("Nicht genug Speicherplatz für das Lied"));
      } else {
        EVP_DigestUpdate(context.get(), piece.constData(), std::size_t(piece.size()));
        const char *data = piece.constData();
        qint64 left = piece.size();
        while (left > 0) {
          const ssize_t n = ::write(fd, data, std::size_t(left));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            fail(QStringLiteral("Lied nicht speicherbar: %1 (%2)").arg(options.file, errnoText()));
            break;
          }
          data += n;
          left -= n;
        }
        if (written - handedToDisk >= kWritebackStep) {
          ::sync_file_range(fd, handedToDisk, written - handedToDisk, SYNC_FILE_RANGE_WRITE);
          handedToDisk = written;
        }
      }
    }
    std::lock_guard lock(mutex);
    queued -= piece.size();
    if (holdingBack && queued <= options.queueBytes / 2) {
      holdingBack = false;
      if (relay) QMetaObject::invokeMethod(relay, drained, Qt::QueuedConnection);
    }
  }

  bool keep = false;
  {
    std::lock_guard lock(mutex);
    keep = !stopping && failure.isEmpty() && fd >= 0;
  }
  if (keep && options.modifiedMsecs) {
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(*options.modifiedMsecs / 1000), long(*options.modifiedMsecs % 1000) * 1000000L}};
    if (::futimens(fd, times) != 0) {
      fail(QStringLiteral("Dateizeit nicht setzbar: %1 (%2)").arg(options.file, errnoText()));
      keep = false;
    }
  }
  // The bytes and their time are on the disk before the file may take the
  // target's place.
  if (keep && ::fsync(fd) != 0) {
    fail(QStringLiteral("Lied nicht speicherbar: %1 (%2)").arg(options.file, errnoText()));
    keep = false;
  }
  if (fd >= 0 && ::close(fd) != 0 && keep) {
    fail(QStringLiteral("Lied nicht speicherbar: %1 (%2)").arg(options.file, errnoText()));
    keep = false;
  }
  QString digest;
  if (keep) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), bytes, &length);
    digest = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), int(length)).toHex());
  } else if (fd >= 0) {
    ::unlink(path.constData());
  }
  std::lock_guard lock(mutex);
  sha256 = digest;
  pieces.clear();
  queued = 0;
  done = true;
  ended.notify_all();
}

SongSink::SongSink(Options options, std::function<void()> drained) : m_shared(std::make_shared<Shared>()) {
  m_shared->options = std::move(options);
  m_shared->relay = new QObject;
  m_shared->drained = std::move(drained);
  // The writer holds the shared part: it ends on its own after the sink is
  // gone, removing an unfinished file.
  std::thread([shared = m_shared] { shared->run(); }).detach();
}

SongSink::~SongSink() {
  QObject *relay = nullptr;
  {
    std::lock_guard lock(m_shared->mutex);
    relay = std::exchange(m_shared->relay, nullptr);
    if (!m_shared->done && !m_shared->finishing) m_shared->stopping = true;
  }
  m_shared->wake.notify_all();
  delete relay;
}

void SongSink::push(QByteArray piece) {
  if (piece.isEmpty()) return;
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->queued += piece.size();
    m_shared->pieces.push_back(std::move(piece));
  }
  m_shared->wake.notify_one();
}

bool SongSink::full() {
  std::lock_guard lock(m_shared->mutex);
  if (m_shared->queued < m_shared->options.queueBytes) return false;
  m_shared->holdingBack = true;
  return true;
}

QString SongSink::failure() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->failure;
}

QCoro::Task<QString> SongSink::finish() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->finishing = true;
  }
  m_shared->wake.notify_all();
  auto waiting = tvn::runOnWorker([shared = m_shared] { shared->waitUntilDone(); });
  co_await waiting;
  std::lock_guard lock(m_shared->mutex);
  if (!m_shared->failure.isEmpty()) throw tvn::files::FileError(m_shared->failure.toStdString());
  co_return m_shared->sha256;
}

QCoro::Task<> SongSink::abandon() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
  }
  m_shared->wake.notify_all();
  auto waiting = tvn::runOnWorker([shared = m_shared] { shared->waitUntilDone(); });
  co_await waiting;
}

}  // namespace tvn::peers
