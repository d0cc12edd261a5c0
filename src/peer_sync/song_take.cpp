#include "song_take.h"

#include "peer_http.h"
#include "song_sink.h"
#include "tvn_errors.h"
#include "tvn_files.h"
#include "tvn_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace tvn::peers {

namespace {

enum class Phase { Connecting, WaitingForHead, ReadingBody };

// The longest error text kept of an answer outside 200..299.
constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;
constexpr qint64 kReadAheadBytes = 2 * 1024 * 1024;

QString changedMessage() { return QStringLiteral("Die angebotene Liedversion hat sich geändert."); }

[[noreturn]] void fail(const QString &what, const QString &path) {
  throw tvn::files::FileError(
      QStringLiteral("%1: %2 (%3)").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

}  // namespace

QString stageLinkDownloadPath(const QString &target) { return target + QStringLiteral(".stage-link-download"); }
QString stageLinkBackupPath(const QString &target) { return target + QStringLiteral(".stage-link-backup"); }

QString stageLinkSongSizeMessage(qint64 received, qint64 expected) {
  return QStringLiteral("Dateigröße stimmt nicht (%1 statt %2 Byte).").arg(received).arg(expected);
}

bool stageLinkSongDigestMatches(qint64 byteCount, const QString &sha256, qint64 expectedSize,
                                const QString &expectedHash) {
  if (expectedSize > 0 && expectedSize != byteCount) return false;
  return sha256.toLower() == expectedHash.toLower();
}

bool stageLinkSongBytesMatch(const QByteArray &bytes, qint64 expectedSize, const QString &expectedHash) {
  return stageLinkSongDigestMatches(
      bytes.size(), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
      expectedSize, expectedHash);
}

QCoro::Task<SongDownload> downloadStageLinkSong(QUrl url, SongExpectation expected, SongDownloadLimits limits,
                                                QString file, std::optional<qint64> modifiedMsecs) {
  // A client of its own, no proxy, no redirects; deleting it drops the connection.
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Connection", "close");
  QPointer<QNetworkReply> reply = manager->get(request);
  // What the client holds ahead of the writer; together with the writer's
  // queue the whole of what a download keeps in memory.
  reply->setReadBufferSize(kReadAheadBytes);

  struct State {
    Phase phase = Phase::Connecting;
    QString failure;
    int status = 0;
    qint64 received = 0;
    QByteArray errorBody;
    std::unique_ptr<SongSink> sink;
    bool heldBack = false;
    bool closed = false;  // the answer is over: what is left is read once, at the end
  };
  auto state = std::make_shared<State>();
  const qint64 cap = expected.size > 0 ? expected.size : kMaxUnknownSongBytes;
  const QString where = url.host() + QLatin1Char(':') + QString::number(url.port(8000));
  QTimer deadline;
  deadline.setSingleShot(true);
  auto abortWith = [reply, state](const QString &why) {
    if (state->failure.isEmpty()) state->failure = why;
    if (reply) reply->abort();
  };
  auto successful = [state] { return state->status >= 200 && state->status <= 299; };
  QObject::connect(&deadline, &QTimer::timeout, reply, [state, abortWith, where] {
    switch (state->phase) {
      case Phase::Connecting: return abortWith(QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + where);
      case Phase::WaitingForHead: return abortWith(QStringLiteral("Zeitüberschreitung: keine Antwort von ") + where);
      case Phase::ReadingBody: return abortWith(QStringLiteral("Zeitüberschreitung: keine weiteren Daten von ") + where);
    }
  });
  // The body goes to the writer as it comes; the count is checked here, so
  // the first byte past the offer's size ends the source at once.
  auto take = [state, abortWith, successful, expected, cap](const QByteArray &chunk) {
    if (!successful()) {
      state->errorBody.append(chunk.left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
      return;
    }
    if (!state->sink) return;
    state->received += chunk.size();
    if (state->received > cap) return abortWith(stageLinkSongSizeMessage(state->received, expected.size));
    if (const QString why = state->sink->failure(); !why.isEmpty()) return abortWith(why);
    state->sink->push(chunk);
  };
  // Reads what the client holds unless the writer is behind; then the client's
  // bounded buffer holds the peer back, and silence is not the peer's.
  auto pump = [reply, state, &deadline, take, idle = limits.idle] {
    if (!state->failure.isEmpty() || state->closed || !reply) return;
    if (state->sink && state->sink->full()) {
      state->heldBack = true;
      deadline.stop();
      return;
    }
    state->heldBack = false;
    deadline.start(idle);
    take(reply->readAll());
  };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [state, &deadline, head = limits.head] {
    if (state->phase != Phase::Connecting) return;
    state->phase = Phase::WaitingForHead;
    deadline.start(head);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                   [reply, state, &deadline, abortWith, successful, expected, cap, pump, file, modifiedMsecs,
                    free = limits.freeBytes, idle = limits.idle] {
                     if (state->phase == Phase::ReadingBody || !reply) return;
                     state->phase = Phase::ReadingBody;
                     state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     deadline.start(idle);
                     if (!successful()) return;
                     // The client joins a header sent twice with ", ": none of
                     // these values holds a comma of its own.
                     auto header = [&](const char *name) -> std::optional<QString> {
                       const QString value = QString::fromLatin1(reply->rawHeader(name)).trimmed();
                       if (value.contains(QLatin1Char(','))) return std::nullopt;
                       return value;
                     };
                     const auto hash = header("x-tenvaro-content-sha256");
                     const auto revision = header("x-tenvaro-revision");
                     const auto serverId = header("x-tenvaro-server-id");
                     if (!hash || !revision || !serverId)
                       return abortWith(QStringLiteral("Kopfzeile der Liedversion mehrfach gesendet."));
                     if (hash->toLower() != expected.contentHash ||
                         (!expected.revision.isEmpty() && *revision != expected.revision) ||
                         (!expected.serverId.isEmpty() && *serverId != expected.serverId))
                       return abortWith(changedMessage());
                     const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                     if (length.isValid() && length.toLongLong() > cap)
                       return abortWith(stageLinkSongSizeMessage(length.toLongLong(), expected.size));
                     const qint64 announced = expected.size > 0 ? expected.size : length.isValid() ? length.toLongLong() : 0;
                     state->sink = std::make_unique<SongSink>(SongSink::Options{file, announced, modifiedMsecs, free},
                                                              [state, pump] {
                                                                if (state->heldBack) pump();
                                                              });
                   });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, pump] {
    if (!state->heldBack) pump();
  });
  deadline.start(limits.connect);

  if (!reply->isFinished()) {
    auto finished = qCoro(reply.data(), &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  state->closed = true;
  std::unique_ptr<SongSink> sink = std::move(state->sink);
  // Whatever ends the source here, its file goes with it.
  std::optional<QString> failure;
  SongDownload song;
  try {
    if (!reply) throw PeerRequestFailed(QStringLiteral("Anfrage abgebrochen"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply.data(),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    if (!state->failure.isEmpty()) throw PeerRequestFailed(state->failure);
    if (state->status == 0) state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (state->status != 0 && !successful()) {
      state->errorBody.append(reply->readAll().left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
      const QString body = tvn::decodeUtf8Strict(state->errorBody).value_or(QString::fromUtf8(state->errorBody));
      throw PeerRequestFailed(QStringLiteral("HTTP %1: %2").arg(state->status).arg(body));
    }
    if (successful() && !sink)
      sink = std::make_unique<SongSink>(SongSink::Options{file, expected.size, modifiedMsecs, limits.freeBytes},
                                        [] {});
    state->sink = std::move(sink);
    if (reply->error() == QNetworkReply::NoError || successful()) take(reply->readAll());
    sink = std::move(state->sink);
    if (!state->failure.isEmpty()) throw PeerRequestFailed(state->failure);
    if (reply->error() != QNetworkReply::NoError) {
      // A body cut short by the peer is a wrong size, not a broken network.
      if (successful() && expected.size > 0 && state->received != expected.size)
        throw PeerRequestFailed(stageLinkSongSizeMessage(state->received, expected.size));
      throw PeerRequestFailed(reply->errorString());
    }
    song.size = state->received;
  } catch (...) {
    failure = tvn::exceptionText(std::current_exception());
  }
  if (failure) {
    if (sink) {
      auto abandoning = sink->abandon();
      co_await abandoning;
    }
    throw PeerRequestFailed(*failure);
  }
  auto finishing = sink->finish();
  song.sha256 = co_await finishing;
  co_return song;
}

void removeStageLinkDownload(const QString &target) {
  const QString download = stageLinkDownloadPath(target);
  if (QFileInfo::exists(download) && !QFile::remove(download)) fail(QStringLiteral("Download nicht entfernbar"), download);
}

void moveStageLinkDownload(const QString &fromTarget, const QString &toTarget) {
  const QString folder = QFileInfo(toTarget).absolutePath();
  if (!QDir().mkpath(folder)) fail(QStringLiteral("Ordner nicht anlegbar"), folder);
  removeStageLinkDownload(toTarget);
  const QString from = stageLinkDownloadPath(fromTarget);
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(stageLinkDownloadPath(toTarget)).constData()) != 0)
    fail(QStringLiteral("Download nicht verschiebbar"), from);
}

bool swapInStageLinkDownload(const QString &target) {
  const QString download = stageLinkDownloadPath(target);
  const QString backup = stageLinkBackupPath(target);
  const QByteArray targetPath = QFile::encodeName(target);
  const QByteArray backupPath = QFile::encodeName(backup);
  try {
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) fail(QStringLiteral("Alte Sicherung nicht entfernbar"), backup);
    bool backupMade = false;
    if (QFileInfo::exists(target)) {
      if (std::rename(targetPath.constData(), backupPath.constData()) != 0)
        fail(QStringLiteral("Datei nicht sicherbar"), target);
      backupMade = true;
    }
    if (std::rename(QFile::encodeName(download).constData(), targetPath.constData()) != 0) {
      const int error = errno;
      if (backupMade && !QFileInfo::exists(target) && QFileInfo::exists(backup))
        std::rename(backupPath.constData(), targetPath.constData());
      errno = error;
      fail(QStringLiteral("Datei nicht ersetzbar"), target);
    }
    tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
    return backupMade;
  } catch (...) {
    QFile::remove(download);
    throw;
  }
}

void dropStageLinkBackup(const QString &target) {
  const QString backup = stageLinkBackupPath(target);
  if (QFileInfo::exists(backup) && !QFile::remove(backup)) fail(QStringLiteral("Sicherung nicht entfernbar"), backup);
  tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
}

void restoreStageLinkBackup(const QString &target, bool backupMade) {
  const QString backup = stageLinkBackupPath(target);
  if (backupMade && QFileInfo::exists(backup)) {
    if (std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData()) != 0)
      fail(QStringLiteral("Sicherung nicht zurückholbar"), backup);
  } else if (!backupMade) {
    QFile::remove(target);
  }
  tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
}

}  // namespace tvn::peers
