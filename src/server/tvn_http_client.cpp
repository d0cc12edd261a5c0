#include "tvn_http_client.h"

#include "tvn_http.h"

#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace tvn {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::milliseconds(2000);
constexpr std::uint32_t kMaxHeadBytes = 64 * 1024;

std::atomic<std::uint64_t> g_bytesRead{0};

// The one thread that drives every request's connection; it lives as long as
// the process.
class ClientThread {
 public:
  static net::io_context &context() {
    static ClientThread thread;
    return thread.m_io;
  }

 private:
  ClientThread() : m_guard(net::make_work_guard(m_io)), m_thread([this] { m_io.run(); }) {}
  ~ClientThread() {
    m_guard.reset();
    m_io.stop();
    m_thread.join();
  }
  net::io_context m_io;
  net::executor_work_guard<net::io_context::executor_type> m_guard;
  std::thread m_thread;
};

struct Outcome {
  QString failure;
  LoopbackAnswer answer;
};

// One request on one connection, on the client thread only. It ends exactly
// once: with the answer, a failure, or "Abgebrochen".
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(bhttp::request<bhttp::string_body> request, tcp::endpoint to, std::chrono::milliseconds headTimeout,
           QString path)
      : m_socket(ClientThread::context()),
        m_timer(ClientThread::context()),
        m_request(std::move(request)),
        m_to(to),
        m_headTimeout(headTimeout),
        m_path(std::move(path)) {
    m_parser.header_limit(kMaxHeadBytes);
    // No limit; not boost::none, which Beast 1.74 compares as a limit of
    // nothing for a body of announced length.
    m_parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    m_promise.start();
  }

  QFuture<Outcome> future() { return m_promise.future(); }

  void start() {
    net::post(ClientThread::context(), [self = shared_from_this()] {
      self->arm(kConnectTimeout);
      self->m_socket.async_connect(self->m_to, [self](const beast::error_code &ec) { self->connected(ec); });
    });
  }

  void abandon() {
    net::post(ClientThread::context(), [self = shared_from_this()] { self->end(QStringLiteral("Abgebrochen")); });
  }

 private:
  void arm(std::chrono::milliseconds timeout) {
    m_timer.expires_after(timeout);
    m_timer.async_wait([self = shared_from_this()](const beast::error_code &ec) {
      if (!ec) self->end(QStringLiteral("Zeitüberschreitung bei ") + self->m_path);
    });
  }

  void connected(const beast::error_code &ec) {
    if (m_done) return;
    if (ec) return end(QString::fromStdString(ec.message()));
    m_socket.set_option(tcp::no_delay(true));
    bhttp::async_write(m_socket, m_request, [self = shared_from_this()](const beast::error_code &ec, std::size_t) {
      self->sent(ec);
    });
  }

  void sent(const beast::error_code &ec) {
    if (m_done) return;
    if (ec) return end(QString::fromStdString(ec.message()));
    // Sent: the answer's head must follow in time; the body may take its time.
    arm(m_headTimeout);
    bhttp::async_read_header(m_socket, m_buffer, m_parser,
                             [self = shared_from_this()](const beast::error_code &ec, std::size_t bytes) {
                               self->headRead(ec, bytes);
                             });
  }

  void headRead(const beast::error_code &ec, std::size_t bytes) {
    if (m_done) return;
    g_bytesRead += bytes;
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message)
      return end(QStringLiteral("Verbindung ohne Antwort geschlossen"));
    if (ec) return end(failureText(ec));
    m_timer.cancel();
    // A head that ends the answer (304, 204) leaves nothing to read.
    if (m_parser.is_done()) return bodyRead({}, 0);
    bhttp::async_read(m_socket, m_buffer, m_parser,
                      [self = shared_from_this()](const beast::error_code &ec, std::size_t bytes) {
                        self->bodyRead(ec, bytes);
                      });
  }

  void bodyRead(const beast::error_code &ec, std::size_t bytes) {
    if (m_done) return;
    g_bytesRead += bytes;
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message)
      return end(QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen"));
    if (ec) return end(failureText(ec));
    auto response = m_parser.release();
    Outcome outcome;
    outcome.answer.status = int(response.result_int());
    const auto tag = response[bhttp::field::etag];
    outcome.answer.etag = QByteArray(tag.data(), qsizetype(tag.size()));
    const std::string &body = response.body();
    outcome.answer.body = QByteArray(body.data(), qsizetype(body.size()));
    finish(std::move(outcome));
  }

  static QString failureText(const beast::error_code &ec) {
    // Whatever Beast's parser refuses is no HTTP answer it can read.
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_version).category())
      return QStringLiteral("Ungültige HTTP-Antwort");
    return QString::fromStdString(ec.message());
  }

  void end(const QString &failure) {
    if (m_done) return;
    Outcome outcome;
    outcome.failure = failure;
    finish(std::move(outcome));
  }

  void finish(Outcome outcome) {
    m_done = true;
    m_timer.cancel();
    beast::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_promise.addResult(std::move(outcome));
    m_promise.finish();
  }

  tcp::socket m_socket;
  net::steady_timer m_timer;
  bhttp::request<bhttp::string_body> m_request;
  tcp::endpoint m_to;
  std::chrono::milliseconds m_headTimeout;
  QString m_path;
  beast::flat_buffer m_buffer;
  bhttp::response_parser<bhttp::string_body> m_parser;
  QPromise<Outcome> m_promise;
  bool m_done = false;
};

// Lives under the request's owner: when the owner goes first, the request ends.
class Abandoner final : public QObject {
 public:
  Abandoner(QObject *owner, std::weak_ptr<Exchange> exchange) : QObject(owner), m_exchange(std::move(exchange)) {}
  ~Abandoner() override {
    if (m_armed)
      if (auto exchange = m_exchange.lock()) exchange->abandon();
  }
  void disarm() { m_armed = false; }

 private:
  std::weak_ptr<Exchange> m_exchange;
  bool m_armed = true;
};

}  // namespace

QCoro::Task<LoopbackAnswer> loopbackFetch(QObject *owner, LoopbackRequest request) {
  bool ipv4 = false;
  const quint32 address = QHostAddress(request.url.host()).toIPv4Address(&ipv4);
  if (!ipv4) throw TvnHttpError(QStringLiteral("Keine IPv4-Adresse: ") + request.url.host());
  const quint16 port = quint16(request.url.port(80));
  QByteArray target = request.url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) target = "/";
  if (request.url.hasQuery()) target += '?' + request.url.query(QUrl::FullyEncoded).toUtf8();

  bhttp::request<bhttp::string_body> wire;
  wire.method_string(beast::string_view(request.method.constData(), std::size_t(request.method.size())));
  wire.target(beast::string_view(target.constData(), std::size_t(target.size())));
  wire.version(11);
  wire.set(bhttp::field::host, (request.url.host() + QLatin1Char(':') + QString::number(port)).toStdString());
  // The server is told the connection ends; the client closes it in any case.
  wire.set(bhttp::field::connection, "close");
  if (!request.contentType.isEmpty()) wire.set(bhttp::field::content_type, request.contentType.toStdString());
  if (!request.ifNoneMatch.isEmpty()) wire.set(bhttp::field::if_none_match, request.ifNoneMatch.toStdString());
  if (!request.acceptEncoding.isEmpty())
    wire.set(bhttp::field::accept_encoding, request.acceptEncoding.toStdString());
  wire.body().assign(request.body.constData(), std::size_t(request.body.size()));
  if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT")
    wire.content_length(std::uint64_t(request.body.size()));

  auto exchange = std::make_shared<Exchange>(std::move(wire), tcp::endpoint(net::ip::address_v4(address), port),
                                             request.headTimeout, request.url.path());
  QFuture<Outcome> future = exchange->future();
  QPointer<Abandoner> abandoner = new Abandoner(owner, exchange);
  exchange->start();
  exchange.reset();
  const Outcome outcome = co_await future;
  if (abandoner) {
    abandoner->disarm();
    delete abandoner.data();
  }
  if (!outcome.failure.isEmpty()) throw TvnHttpError(outcome.failure);
  co_return outcome.answer;
}

QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body,
                                        QByteArray contentType) {
  auto fetch = loopbackFetch(owner, {.method = std::move(method),
                                     .url = std::move(url),
                                     .headTimeout = headTimeout,
                                     .body = std::move(body),
                                     .contentType = std::move(contentType)});
  const LoopbackAnswer answer = co_await fetch;
  if (answer.status < 200 || answer.status > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(answer.status));
  co_return answer.body;
}

std::uint64_t loopbackBytesRead() { return g_bytesRead.load(); }

}  // namespace tvn
