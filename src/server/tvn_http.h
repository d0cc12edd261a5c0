#pragma once
// The host's HTTP layer: a request copied into a plain value, a reply that a
// coroutine answers once, and the listening server that hands requests over.

#include "server_fields.h"
#include "tvn_json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <stdexcept>

// One request as the handler sees it: nothing in it points back at the socket.
struct TvnHttpRequest {
  QString method;  // upper case as received ("GET", "OPTIONS", ...)
  QString path;    // without the query
  QList<QPair<QString, QString>> query;  // in order, repeated keys kept
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QHostAddress peer;  // null when the connection gave none

  // First value of a query key; std::nullopt when absent.
  std::optional<QString> queryValue(const QString &key) const;
  QStringList queryValues(const QString &key) const;
  // Header by case-insensitive name; empty when absent.
  QByteArray header(const QByteArray &name) const;
  bool fromLoopback() const;
  // The peer's address as text, "" without one.
  QString peerText() const;
};

// A failure inside a route: the error guard answers it 500 with this text.
class TvnHttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit TvnHttpError(const QString &message) : std::runtime_error(message.toStdString()) {}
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
  void send(const QByteArray &body);
  bool sent() const { return m_sent; }

 protected:
  virtual void deliver(const QByteArray &body) = 0;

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
  void deliver(const QByteArray &data) override { body = data; }
};

using TvnHttpHandler = std::function<void(TvnHttpRequest, std::shared_ptr<TvnHttpReply>)>;

// The listening HTTP/1.1 server. It binds in shared mode (SO_REUSEPORT): a
// second server of this process on the same address and port joins the first
// and connections are spread over both, while another program holding the port
// still makes the bind fail.
class TvnHostHttpServer final : public QAbstractHttpServer, public TvnHostServerHandle {
  Q_OBJECT
 public:
  explicit TvnHostHttpServer(TvnHttpHandler handler, QObject *parent = nullptr);
  ~TvnHostHttpServer() override;

  // Binds and listens; throws TvnHttpError with the system's reason on failure.
  void bindShared(const QHostAddress &address, quint16 port);
  quint16 boundPort() const { return m_port; }
  void closeForcibly() override;

 protected:
  bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
  void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

 private:
  TvnHttpHandler m_handler;
  quint16 m_port = 0;
  bool m_closed = false;
};
