#include "tvn_http.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::optional<QString> TvnHttpRequest::queryValue(const QString &key) const {
  for (const auto &[k, v] : query)
    if (k == key) return v;
  return std::nullopt;
}

QStringList TvnHttpRequest::queryValues(const QString &key) const {
  QStringList values;
  for (const auto &[k, v] : query)
    if (k == key) values << v;
  return values;
}

QByteArray TvnHttpRequest::header(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

bool TvnHttpRequest::fromLoopback() const { return !peer.isNull() && peer.isLoopback(); }

QString TvnHttpRequest::peerText() const {
  if (peer.isNull()) return {};
  bool mapped = false;
  const quint32 v4 = peer.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : peer.toString();
}

void TvnHttpReply::setHeader(const QByteArray &name, const QByteArray &value) {
  for (auto &[k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  }
  headers.append({name, value});
}

void TvnHttpReply::send(const QByteArray &body) {
  if (m_sent) return;
  m_sent = true;
  deliver(body);
}

QByteArray TvnCapturedHttpReply::headerValue(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

tvn::Json TvnCapturedHttpReply::json() const { return tvn::parseJson(QByteArrayView(body)).value_or(tvn::Json()); }

namespace {

QString methodText(QHttpServerRequest::Method method) {
  using M = QHttpServerRequest::Method;
  switch (method) {
    case M::Get: return QStringLiteral("GET");
    case M::Put: return QStringLiteral("PUT");
    case M::Delete: return QStringLiteral("DELETE");
    case M::Post: return QStringLiteral("POST");
    case M::Head: return QStringLiteral("HEAD");
    case M::Options: return QStringLiteral("OPTIONS");
    case M::Patch: return QStringLiteral("PATCH");
    case M::Connect: return QStringLiteral("CONNECT");
    case M::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
  }
}

// Writes to the connection the request came on, unless it is gone by then.
class TvnSocketHttpReply final : public TvnHttpReply {
 public:
  TvnSocketHttpReply(QHttpServerResponder &&responder, QTcpSocket *socket)
      : m_responder(std::move(responder)), m_socket(socket) {}

 protected:
  void deliver(const QByteArray &body) override {
    if (!m_socket || !m_socket->isOpen()) return;
    m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    for (const auto &[k, v] : headers) m_responder.writeHeader(k, v);
    m_responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    m_responder.writeBody(body);
  }

 private:
  QHttpServerResponder m_responder;
  QPointer<QTcpSocket> m_socket;
};

}  // namespace

TvnHostHttpServer::TvnHostHttpServer(TvnHttpHandler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler)) {}

TvnHostHttpServer::~TvnHostHttpServer() { closeForcibly(); }

void TvnHostHttpServer::bindShared(const QHostAddress &address, quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw TvnHttpError(QString::fromLocal8Bit(std::strerror(errno)));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address.toIPv4Address());
  if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    throw TvnHttpError(QStringLiteral("%1 (%2:%3)").arg(reason, address.toString()).arg(port));
  }
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len);
  auto *tcp = new QTcpServer(this);
  if (!tcp->setSocketDescriptor(fd)) {
    const QString reason = tcp->errorString();
    ::close(fd);
    delete tcp;
    throw TvnHttpError(reason);
  }
  m_port = ntohs(bound.sin_port);
  bind(tcp);
}

void TvnHostHttpServer::closeForcibly() {
  if (m_closed) return;
  m_closed = true;
  for (QTcpServer *tcp : servers()) {
    tcp->close();
    for (QTcpSocket *socket : tcp->findChildren<QTcpSocket *>()) socket->abort();
  }
  for (QTcpSocket *socket : findChildren<QTcpSocket *>()) socket->abort();
}

bool TvnHostHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
  if (m_closed) return true;
  TvnHttpRequest value;
  value.method = methodText(request.method());
  value.path = request.url().path();
  const QUrlQuery query = request.query();
  for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded)) value.query.append({k, v});
  value.headers = request.headers();
  value.body = request.body();
  value.peer = request.remoteAddress();
  auto reply = std::make_shared<TvnSocketHttpReply>(makeResponder(request, socket), socket);
  m_handler(std::move(value), std::move(reply));
  return true;
}

void TvnHostHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}
