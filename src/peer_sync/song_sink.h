#pragma once
// The arriving body of a song download, hashed and appended to its file on a
// thread of its own, so the UI thread only hands the pieces over. The pieces
// wait in a queue of bounded size: past it the reader holds back until the
// writer has caught up, and memory stays at a few MiB whatever the song's size.
//
// Everything here is called from the thread that created the sink, except
// where a comment says otherwise.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tvn::peers {

class SongSink {
 public:
  struct Options {
    QString file;                         // created fresh; its folder with all parents
    qint64 announcedBytes = 0;            // 0: unknown; above the free space fails before writing
    std::optional<qint64> modifiedMsecs;  // the file time, set before it goes to disk
    std::function<qint64(const QString &folder)> freeBytes;  // empty: the disk's free space
    // Bytes queued up to this hold the reader back until they fall to half.
    qint64 queueBytes = 8 * 1024 * 1024;
  };

  // `drained` runs on the creating thread once the reader was held back and
  // the queue has room again.
  SongSink(Options options, std::function<void()> drained);
  ~SongSink();
  SongSink(const SongSink &) = delete;
  SongSink &operator=(const SongSink &) = delete;

  void push(QByteArray piece);
  // True when the reader should hold back; then `drained` follows.
  bool full();
  // The first failure of the writer (free space, a write), empty while none.
  QString failure() const;

  // Every piece written, the file time set, the file synced and closed.
  // Returns the lower-case SHA-256 of the bytes; throws the writer's failure,
  // and then the file is gone.
  QCoro::Task<QString> finish();
  // Stops the writer and removes the file; returns once it is gone.
  QCoro::Task<> abandon();

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace tvn::peers
