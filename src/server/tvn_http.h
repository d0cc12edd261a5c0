#pragma once
// The host's HTTP layer: a request copied into a plain value, a reply that a
// coroutine answers once, and the listening server that hands requests over.

#include "server_fields.h"
#include "tvn_json.h"
#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

// What the transport holds a connection to. A request past one of these limits
// is answered with its status and the connection is closed.
namespace tvn::http {
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;        // request line and header block: 431 (414 for the line)
inline constexpr std::size_t kMaxHeaderCount = 100;              // header fields: 431
inline constexpr std::uint64_t kMaxJsonBodyBytes = 8 * 1024 * 1024;  // request body: 413
inline constexpr std::chrono::seconds kIdleTimeout{30};    // keep-alive wait for the next request: closed
inline constexpr std::chrono::seconds kHeaderTimeout{10};  // from a request's first byte to its blank line: 408
inline constexpr std::chrono::seconds kBodyTimeout{60};    // from the blank line to the body's last byte: 408
inline constexpr std::chrono::seconds kWriteTimeout{60};   // an answer's write without any progress: closed
// POST /api/team_package_import carries a whole team package: its body may be
// larger and take longer than any other.
inline constexpr std::uint64_t kMaxPackageBodyBytes = 1024ull * 1024 * 1024;  // 413 beyond
inline constexpr std::chrono::seconds kPackageBodyTimeout{600};
inline constexpr std::size_t kMaxConnections = 512;  // open at once; the oldest idle one makes room, else the new one is closed
}  // namespace tvn::http

// One request as the handler sees it: nothing in it points back at the socket.
struct TvnHttpRequest {
  QString method;  // upper case as received ("GET", "OPTIONS", ...)
  QString path;    // without the query, percent-decoded
  QByteArray rawPath;  // the same as received, still percent-encoded
  QList<QPair<QString, QString>> query;  // in order, repeated keys kept
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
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

using TvnHttpHandler = std::function<void(TvnHttpRequest, std::shared_ptr<TvnHttpReply>)>;

struct TvnHttpFrontend;
struct TvnHttpBinding;

// The listening HTTP/1.1 server. Its connections live on one I/O thread of the
// process, which parses, limits and orders: each complete request is handed as
// a TvnHttpRequest to `handler` on the thread that made the server, and the
// reply goes back to its connection, which answers its requests one after the
// other in the order they came (pipelined requests wait their turn). Replies
// are written from the bytes handed over, without a copy.
//
// One listening socket per address and port in the process: a further server
// of this process that binds the same address and port joins it, and new
// connections are spread over the servers bound there in turn. Another program
// on the port makes the bind fail (no SO_REUSEPORT).
class TvnHostHttpServer final : public QObject, public TvnHostServerHandle {
  Q_OBJECT
 public:
  explicit TvnHostHttpServer(TvnHttpHandler handler, QObject *parent = nullptr);
  ~TvnHostHttpServer() override;

  // Binds and listens; throws TvnHttpError with the system's reason on failure.
  void bindShared(const QHostAddress &address, quint16 port);
  quint16 boundPort() const { return m_port; }
  // Drops every connection of this server (answers still being worked on go
  // nowhere) and, when it was the last server on its socket, closes the
  // socket. The port is free again when this returns.
  void closeForcibly() override;

  // Connections handed to this server so far, and those of them still open.
  int acceptedConnections() const;
  int openConnections() const;

 signals:
  // Accepting a connection failed (e.g. no file descriptor left); said once
  // until an accept succeeds again.
  void acceptError(const QString &text);

 private:
  friend struct TvnHttpFrontend;
  void dispatch(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply);

  TvnHttpHandler m_handler;
  std::shared_ptr<TvnHttpBinding> m_binding;  // the shared socket while bound
  std::shared_ptr<TvnHttpFrontend> m_frontend;
  quint16 m_port = 0;
  bool m_closed = false;
};
