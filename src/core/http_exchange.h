#pragma once
// One HTTP request copied into a plain value and the reply a coroutine answers
// once: what routes see of the transport, wherever they are registered.

#include "tvn_json.h"
#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// One request as the handler sees it: nothing in it points back at the socket.
struct TvnHttpRequest {
  QString method;  // upper case as received ("GET", "OPTIONS", ...)
  QString path;    // without the query, percent-decoded
  QByteArray rawPath;  // the same as received, still percent-encoded
  QList<QPair<QString, QString>> query;  // in order, repeated keys kept
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  std::shared_ptr<struct TvnBodyFile> bodyFile;  // the body instead of `body`, when the transport kept it on disk
  QHostAddress peer;  // null when the connection gave none
  quint16 peerPort = 0;

  // First value of a query key; std::nullopt when absent.
  std::optional<QString> queryValue(const QString &key) const;
  QStringList queryValues(const QString &key) const;
  // Header by case-insensitive name; empty when absent.
  QByteArray header(const QByteArray &name) const;
  bool fromLoopback() const;
  // The peer's address as text, "" without one.
  QString peerText() const;
};

// A file opened for a reply: its descriptor and the size it had when opened.
// Closed with the last reference, on whichever thread that is.
struct TvnOpenFile {
  int fd = -1;
  qint64 size = 0;
  TvnOpenFile() = default;
  TvnOpenFile(const TvnOpenFile &) = delete;
  TvnOpenFile &operator=(const TvnOpenFile &) = delete;
  ~TvnOpenFile();
  // Opens a regular file for reading, never waiting on a pipe or device that
  // took the place of one; null when it is no regular file or cannot be read.
  static std::shared_ptr<TvnOpenFile> openRegular(const QString &path);
  // `text` in a file of its own in memory, sealed against every change, so
  // that a connection sends it from the kernel's pages without copying it
  // through the process; null when none could be made.
  static std::shared_ptr<TvnOpenFile> holding(const TvnTextPieces &text);
};

// A request body kept in a temporary file instead of memory (a team package
// may be 1 GiB). The file is closed and removed with the last reference, on
// whichever way the request ends.
struct TvnBodyFile {
  QString path;
  int fd = -1;
  qint64 size = 0;
  TvnBodyFile() = default;
  TvnBodyFile(const TvnBodyFile &) = delete;
  TvnBodyFile &operator=(const TvnBodyFile &) = delete;
  ~TvnBodyFile();
  // A new empty file in `folder`, readable by this user only; null when none
  // can be made there.
  static std::shared_ptr<TvnBodyFile> create(const QString &folder);
};

// A failure inside a route: the error guard answers it 500 with this text.
class TvnHttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit TvnHttpError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A request the route refuses: the error guard answers it with this status and
// {"ok": false, "error": <text>}.
class TvnHttpRefusal : public TvnHttpError {
 public:
  TvnHttpRefusal(int status, const QString &error) : TvnHttpError(error), m_status(status) {}
  int status() const { return m_status; }

 private:
  int m_status;
};

// The answer to one request. Status and headers are set first; `send` writes
// everything and closes the reply. A reply whose connection went away drops
// what is sent to it.
class TvnHttpReply {
 public:
  virtual ~TvnHttpReply() = default;
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;

  void setHeader(const QByteArray &name, const QByteArray &value);
  // The body may be pieces of shared text: they are written as they are.
  void send(const TvnTextPieces &body);
  void send(const QByteArray &body) { send(TvnTextPieces(body)); }
  // Sends the open file as the body: the connection reads it from the disk
  // as the client takes it, so a large file never sits in memory. The length
  // is the size the file had when it was opened; a file that shrinks
  // meanwhile breaks the answer off.
  void sendFile(std::shared_ptr<TvnOpenFile> file);
  bool sent() const { return m_sent; }

 protected:
  virtual void deliver(const TvnTextPieces &body) = 0;
  // Replies that keep what they send read the whole file.
  virtual void deliverFile(std::shared_ptr<TvnOpenFile> file);

 private:
  bool m_sent = false;
};

// A reply kept in memory: what request-level tests read back.
class TvnCapturedHttpReply final : public TvnHttpReply {
 public:
  QByteArray body;
  QByteArray headerValue(const QByteArray &name) const;
  tvn::Json json() const;

 protected:
  void deliver(const TvnTextPieces &data) override { body = data.joined(); }
};
