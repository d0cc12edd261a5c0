#include "tvn_loopback_client.h"

#include "tvn_http.h"

#include <QHostAddress>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvn {

namespace {

constexpr auto kConnectTimeout = std::chrono::milliseconds(2000);
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kReadChunk = 256 * 1024;
constexpr int kReceiveBuffer = 8 * 1024 * 1024;

// A fresh connection starts with a small receive window, which the kernel
// widens only as the answer streams in: a state document of megabytes then
// crosses in many small rounds of data and acknowledgements, each of them
// paid for in this process on both ends. A buffer that holds such a document
// at once is asked for where the system grants one of at least 2 MB; below
// that a fixed buffer does worse than the kernel's own tuning, and none is set.
int receiveBufferBytes() {
  static const int bytes = [] {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return 0;
    int granted = 0;
    socklen_t length = sizeof granted;
    const bool asked = ::setsockopt(probe, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer) == 0 &&
                       ::getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0;
    ::close(probe);
    return asked && granted >= 2 * 1024 * 1024 ? kReceiveBuffer : 0;
  }();
  return bytes;
}

// One request on one socket of its own, driven by the calling thread's event
// loop. The answer's body is read straight from the socket into one buffer of
// its announced length: a state document of megabytes is copied once, by the
// kernel, and no thread is started for it.
class LoopbackExchange final : public QObject {
  Q_OBJECT
 public:
  LoopbackExchange(QObject *owner, QByteArray request, std::chrono::milliseconds headTimeout, QUrl url,
                   LoopbackKnownAnswer known)
      : QObject(owner),
        m_request(std::move(request)),
        m_headTimeout(headTimeout),
        m_url(std::move(url)),
        m_known(std::move(known)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(QStringLiteral("Zeitüberschreitung bei ") + m_url.path()); });
  }
  ~LoopbackExchange() override { closeSocket(); }

  void start(quint32 ipv4, quint16 port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return fail(systemError());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ipv4);
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Before the connection is made: the window's scale is settled then.
    if (const int bytes = receiveBufferBytes(); bytes > 0)
      ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    m_timer.start(kConnectTimeout);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS)
      return fail(systemError());
    m_connecting = true;
    watchWrites(true);
  }

  bool done() const { return m_done; }
  const QString &failure() const { return m_failure; }
  int status() const { return m_status; }
  QByteArray takeBody() { return std::move(m_body); }
  const std::optional<TvnTextPieces> &knownBody() const { return m_knownBody; }

 signals:
  void finished();

 private:
  static QString systemError(int code = errno) { return QString::fromLocal8Bit(std::strerror(code)); }

  void watchWrites(bool on) {
    if (on && !m_writeNotifier) {
      m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
      connect(m_writeNotifier, &QSocketNotifier::activated, this, &LoopbackExchange::onWritable);
    }
    if (m_writeNotifier) m_writeNotifier->setEnabled(on);
  }

  void onWritable() {
    if (m_done) return;
    if (m_connecting) {
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) return fail(systemError(error));
      m_connecting = false;
      sockaddr_in local{};
      socklen_t localLength = sizeof local;
      if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0) m_localPort = ntohs(local.sin_port);
      m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
      connect(m_readNotifier, &QSocketNotifier::activated, this, &LoopbackExchange::onReadable);
    }
    while (m_sent < m_request.size()) {
      const ssize_t n = ::send(m_fd, m_request.constData() + m_sent, size_t(m_request.size() - m_sent), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // the notifier calls again
        if (errno == EINTR) continue;
        return fail(systemError());
      }
      m_sent += n;
    }
    watchWrites(false);
    m_request = QByteArray();
    // Sent: the answer's head must follow in time; the body may take its time.
    m_timer.start(m_headTimeout);
  }

  void onReadable() {
    if (m_done) return;
    while (!m_done) {
      char *into = nullptr;
      qsizetype room = 0;
      if (m_haveHead && m_knownBody) {
        // Read whole, kept nowhere: one small buffer that stays in the cache.
        static thread_local std::unique_ptr<char[]> scratch(new char[kReadChunk]);
        into = scratch.get();
        room = std::min(kReadChunk, m_length - m_received);
      } else if (m_haveHead && m_length >= 0) {
        into = m_body.data() + m_received;
        room = m_length - m_received;
      } else {
        if (m_raw.capacity() - m_raw.size() < kReadChunk) m_raw.reserve(m_raw.size() + kReadChunk);
        into = m_raw.data() + m_raw.size();
        room = m_raw.capacity() - m_raw.size();
      }
      if (room == 0) return finish();
      const ssize_t n = ::recv(m_fd, into, size_t(room), 0);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        return fail(systemError());
      }
      if (n == 0) return ended();
      if (m_haveHead && m_length >= 0) {
        m_received += n;
        if (m_received == m_length) return finish();
        continue;
      }
      m_raw.resize(m_raw.size() + n);
      if (!m_haveHead) readHead();
    }
  }

  // The head is whole once its blank line is in: status and framing.
  void readHead() {
    const qsizetype end = m_raw.indexOf("\r\n\r\n");
    if (end < 0) {
      if (m_raw.size() > kMaxHeadBytes) fail(QStringLiteral("Ungültige HTTP-Antwort"));
      return;
    }
    const QList<QByteArray> lines = m_raw.left(end).split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    m_status = parts.value(1).toInt(&ok);
    if (!statusLine.startsWith("HTTP/1.") || !ok) return fail(QStringLiteral("Ungültige HTTP-Antwort"));
    m_timer.stop();
    m_haveHead = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed().toLower();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      if (name == "content-length") {
        m_length = value.toLongLong(&ok);
        if (!ok || m_length < 0) return fail(QStringLiteral("Ungültige HTTP-Antwort"));
      } else if (name == "transfer-encoding" && value.toLower() != "identity") {
        m_chunked = true;
      }
    }
    if (m_chunked) m_length = -1;  // read to the end, decoded then
    const qsizetype bodyStart = end + 4;
    if (m_length > 0 && m_status >= 200 && m_status <= 299 && m_known && m_localPort != 0) {
      std::optional<TvnTextPieces> known = m_known(m_localPort, m_url);
      if (known && known->size() == m_length) {
        m_knownBody = std::move(known);
        m_received = std::min(m_length, m_raw.size() - bodyStart);
        m_raw = QByteArray();
        if (m_received == m_length) finish();
        return;
      }
    }
    if (m_length >= 0) {
      const qsizetype already = std::min(m_length, m_raw.size() - bodyStart);
      m_body = QByteArray(m_length, Qt::Uninitialized);
      std::memcpy(m_body.data(), m_raw.constData() + bodyStart, size_t(already));
      m_received = already;
      m_raw = QByteArray();
      if (m_received == m_length) finish();
    } else {
      m_raw.remove(0, bodyStart);
    }
  }

  // The server closed the connection.
  void ended() {
    if (!m_haveHead) return fail(QStringLiteral("Verbindung ohne Antwort geschlossen"));
    if (m_length >= 0) return fail(QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen"));
    if (!m_chunked) {
      m_body = std::move(m_raw);
      return finish();
    }
    // Chunked: sizes in hex, each chunk followed by CRLF, a chunk of 0 ends it.
    QByteArray joined;
    qsizetype at = 0;
    while (true) {
      const qsizetype lineEnd = m_raw.indexOf("\r\n", at);
      bool ok = false;
      const qsizetype size = lineEnd < 0 ? 0 : m_raw.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
      if (!ok || size < 0 || lineEnd + 2 + size > m_raw.size())
        return fail(QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen"));
      if (size == 0) break;
      joined.append(m_raw.constData() + lineEnd + 2, size);
      at = lineEnd + 2 + size + 2;
    }
    m_body = std::move(joined);
    finish();
  }

  void finish() {
    closeSocket();
    m_done = true;
    emit finished();
  }
  void fail(const QString &text) {
    if (m_done) return;
    m_failure = text;
    m_knownBody.reset();
    m_body = QByteArray();
    m_raw = QByteArray();
    finish();
  }
  void closeSocket() {
    m_timer.stop();
    // Possibly called from a notifier's own signal: let go of them later.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
      if (!notifier) continue;
      notifier->setEnabled(false);
      notifier->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  QByteArray m_request;
  std::chrono::milliseconds m_headTimeout;
  QUrl m_url;
  LoopbackKnownAnswer m_known;
  quint16 m_localPort = 0;
  std::optional<TvnTextPieces> m_knownBody;
  QTimer m_timer;
  QSocketNotifier *m_readNotifier = nullptr;
  QSocketNotifier *m_writeNotifier = nullptr;
  int m_fd = -1;
  bool m_connecting = false;
  qsizetype m_sent = 0;
  bool m_done = false;
  QString m_failure;
  bool m_haveHead = false;
  int m_status = 0;
  qsizetype m_length = -1;  // announced body length; -1: up to the close
  bool m_chunked = false;
  QByteArray m_raw;   // the head, and a body without a length
  QByteArray m_body;  // the body, of its announced length
  qsizetype m_received = 0;
};

}  // namespace

namespace {

struct Exchanged {
  QByteArray body;
  std::optional<TvnTextPieces> known;
};

QCoro::Task<Exchanged> exchange(QObject *owner, QByteArray method, QUrl url, std::chrono::milliseconds headTimeout,
                                QByteArray body, QByteArray contentType, LoopbackKnownAnswer known) {
  bool ipv4 = false;
  const quint32 address = QHostAddress(url.host()).toIPv4Address(&ipv4);
  if (!ipv4) throw TvnHttpError(QStringLiteral("Keine IPv4-Adresse: ") + url.host());
  const quint16 port = quint16(url.port(80));
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  // The server is told the connection ends; the client closes it in any case.
  QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' +
                       QByteArray::number(port) + "\r\nConnection: close\r\n";
  if (!contentType.isEmpty()) request += "Content-Type: " + contentType + "\r\n";
  if (!body.isEmpty() || method == "POST" || method == "PUT")
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  request += "\r\n";
  request += body;

  // Owned by `owner`: when the owner goes, the exchange goes with it and the
  // request ends ("Abgebrochen").
  QPointer<LoopbackExchange> exchange =
      new LoopbackExchange(owner, std::move(request), headTimeout, url, std::move(known));
  const auto dropExchange = qScopeGuard([exchange] { delete exchange.data(); });
  QTimer wake;
  wake.setSingleShot(true);
  QObject::connect(exchange.data(), &LoopbackExchange::finished, &wake, [&wake] { wake.start(0); });
  QObject::connect(exchange.data(), &QObject::destroyed, &wake, [&wake] { wake.start(0); });
  exchange->start(address, port);
  if (!exchange->done()) {
    auto woken = qCoro(&wake, &QTimer::timeout);
    co_await woken;
  }
  if (!exchange || !exchange->done()) throw TvnHttpError(QStringLiteral("Abgebrochen"));
  if (!exchange->failure().isEmpty()) throw TvnHttpError(exchange->failure());
  const int code = exchange->status();
  if (code < 200 || code > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(code));
  co_return Exchanged{exchange->takeBody(), exchange->knownBody()};
}

}  // namespace

QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body,
                                        QByteArray contentType) {
  auto request = exchange(owner, std::move(method), std::move(url), headTimeout, std::move(body),
                          std::move(contentType), {});
  Exchanged answer = co_await request;
  co_return std::move(answer.body);
}

QCoro::Task<LoopbackAnswer> loopbackExchange(QObject *owner, QByteArray method, QUrl url,
                                             std::chrono::milliseconds headTimeout, LoopbackKnownAnswer known) {
  auto request = exchange(owner, std::move(method), std::move(url), headTimeout, {}, {}, std::move(known));
  Exchanged answer = co_await request;
  if (answer.known) co_return LoopbackAnswer{std::move(*answer.known), true};
  co_return LoopbackAnswer{TvnTextPieces(std::move(answer.body)), false};
}

}  // namespace tvn

#include "tvn_loopback_client.moc"
