#pragma once
// A raw HTTP client for the server tests: bytes exactly as written, sent on a
// plain socket, and what comes back split into answers. What Qt's client would
// never send (broken framing, pipelining, slow senders) goes through here.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvn::test::server {

struct RawResponse {
  QByteArray statusLine;
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
      if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
};

// The complete answers in `bytes`, in order. Interim answers (1xx) count as
// answers; `headOnly[i]` marks the i-th final answer as one to a HEAD request.
inline QList<RawResponse> parseResponses(const QByteArray &bytes, const QList<bool> &headOnly = {}) {
  QList<RawResponse> out;
  qsizetype at = 0;
  int finals = 0;
  while (true) {
    const qsizetype end = bytes.indexOf("\r\n\r\n", at);
    if (end < 0) break;
    const QList<QByteArray> lines = bytes.mid(at, end - at).split('\n');
    RawResponse r;
    r.statusLine = lines.value(0).trimmed();
    r.status = r.statusLine.split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    const bool interim = r.status >= 100 && r.status < 200;
    const bool noBody = interim || r.status == 204 || r.status == 304 || (!interim && headOnly.value(finals, false));
    const qsizetype length = noBody ? 0 : r.header("Content-Length").toLongLong();
    if (bytes.size() < end + 4 + length) break;
    r.body = bytes.mid(end + 4, length);
    at = end + 4 + length;
    if (!interim) ++finals;
    out.append(r);
  }
  return out;
}

struct RawPiece {
  QByteArray bytes;
  std::chrono::milliseconds pauseAfter{0};
};

struct RawExchange {
  QByteArray received;
  bool connected = false;
  bool closed = false;  // the server closed the connection (or reset it)
  qint64 sent = 0;
  QList<RawResponse> responses(const QList<bool> &headOnly = {}) const { return parseResponses(received, headOnly); }
};

// Connects to ipv4:port, sends the pieces (pausing after each as told) while
// reading whatever comes, until the server closes, `enough` is content with
// what came, or `deadline` passes. Blocks the calling thread; a server in this
// process needs rawExchangeServing instead.
inline RawExchange rawExchange(quint32 ipv4, quint16 port, const QList<RawPiece> &pieces,
                               std::chrono::milliseconds deadline,
                               const std::function<bool(const QByteArray &)> &enough = {}) {
  using Clock = std::chrono::steady_clock;
  RawExchange r;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(ipv4);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    if (fd >= 0) ::close(fd);
    return r;
  }
  r.connected = true;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto end = Clock::now() + deadline;
  qsizetype piece = 0, offset = 0;
  auto nextAt = Clock::now();
  while (Clock::now() < end) {
    const auto now = Clock::now();
    const bool sending = piece < pieces.size();
    const bool writeNow = sending && now >= nextAt;
    auto wait = end - now;
    if (sending && !writeNow) wait = std::min<Clock::duration>(wait, nextAt - now);
    pollfd p{fd, short(POLLIN | (writeNow ? POLLOUT : 0)), 0};
    ::poll(&p, 1, int(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count())));
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      while (true) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
          r.received.append(buf, n);
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        r.closed = true;  // end of stream or reset
        break;
      }
    }
    if (r.closed || (enough && enough(r.received))) break;
    if (writeNow && (p.revents & POLLOUT)) {
      const QByteArray &bytes = pieces[piece].bytes;
      const ssize_t n = ::send(fd, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_NOSIGNAL);
      if (n > 0) {
        offset += n;
        r.sent += n;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        piece = pieces.size();  // the server stopped taking bytes: only read from now on
      }
      if (piece < pieces.size() && offset == bytes.size()) {
        nextAt = Clock::now() + pieces[piece].pauseAfter;
        ++piece;
        offset = 0;
      }
    }
  }
  ::close(fd);
  return r;
}

inline RawExchange rawExchange(quint16 port, const QByteArray &request, std::chrono::milliseconds deadline,
                               const std::function<bool(const QByteArray &)> &enough = {}) {
  return rawExchange(INADDR_LOOPBACK, port, {{request}}, deadline, enough);
}

// rawExchange on a thread of its own while this thread's event loop keeps
// running, so a server of this process answers meanwhile.
inline RawExchange rawExchangeServing(quint16 port, const QList<RawPiece> &pieces, std::chrono::milliseconds deadline,
                                      const std::function<bool(const QByteArray &)> &enough = {}) {
  auto exchange = std::async(std::launch::async, [=] { return rawExchange(INADDR_LOOPBACK, port, pieces, deadline, enough); });
  // The exchange ends by its own deadline at the latest.
  (void)QTest::qWaitFor([&] { return exchange.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                        std::numeric_limits<int>::max());
  return exchange.get();
}

}  // namespace tvn::test::server
