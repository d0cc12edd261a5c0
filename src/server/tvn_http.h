#pragma once
// The host's HTTP layer: the limits of a connection and the listening server
// that hands requests over as plain values (http_exchange.h).

#include "http_exchange.h"
#include "server_fields.h"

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
// larger and take longer than any other, so it goes to a temporary file in the
// data folder. Few run at once, and each must keep a pace once under way.
inline constexpr std::uint64_t kMaxPackageBodyBytes = 1024ull * 1024 * 1024;  // 413 beyond
inline constexpr int kMaxUploads = 2;                                        // at once; 503 "busy" after the head
inline constexpr std::uint64_t kUploadMinBytesPerSecond = 64 * 1024;         // on average: 408 below
inline constexpr std::chrono::seconds kUploadGrace{30};                      // before the pace counts
// Open at once; the oldest idle one makes room, else the new one is closed.
// Loopback (the host's own poll) is always admitted.
inline constexpr std::size_t kMaxConnections = 512;
}  // namespace tvn::http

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
