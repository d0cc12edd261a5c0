#pragma once
// A plain HTTP/1.1 GET on loopback for the benchmarks that start the program:
// one connection per request, the whole answer within a deadline.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvn::bench {

struct HttpAnswer {
  int status = 0;
  QByteArray head;  // lower case, without the blank line
  QByteArray body;
  qsizetype wireBytes = 0;  // head and body as they came
};

// GET http://127.0.0.1:<port><path>, the whole answer within `timeout`; nothing when
// no answer came (refused, closed early, too slow).
// `headers` are extra header lines, each ending in CRLF.
inline std::optional<HttpAnswer> httpGet(quint16 port, const char *path, std::chrono::milliseconds timeout,
                                         const std::string &headers = {}) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\nAccept: application/json\r\n" + headers + "\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray raw;
  char buffer[65536];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      ::close(fd);
      return std::nullopt;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left)) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    raw.append(buffer, n);
    // A server may keep the connection open after the answer: its length ends it.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end >= 0) {
      const QByteArray head = raw.left(end).toLower();
      const qsizetype at = head.indexOf("\r\ncontent-length:");
      if (at >= 0) {
        const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
        const qsizetype length = head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
        if (raw.size() >= end + 4 + length) break;
      } else if (head.contains("transfer-encoding: chunked") && raw.endsWith("\r\n0\r\n\r\n")) {
        break;
      }
    }
  }
  ::close(fd);
  const qsizetype headEnd = raw.indexOf("\r\n\r\n");
  if (headEnd < 0 || !raw.startsWith("HTTP/1.")) return std::nullopt;
  HttpAnswer answer;
  answer.status = raw.mid(9, 3).toInt();
  answer.wireBytes = raw.size();
  const QByteArray head = raw.left(headEnd).toLower();
  answer.head = head;
  QByteArray body = raw.mid(headEnd + 4);
  if (head.contains("transfer-encoding: chunked")) {
    QByteArray joined;
    qsizetype at = 0;
    while (true) {
      const qsizetype lineEnd = body.indexOf("\r\n", at);
      if (lineEnd < 0) return std::nullopt;
      bool ok = false;
      const qsizetype size = body.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
      if (!ok || lineEnd + 2 + size > body.size()) return std::nullopt;
      if (size == 0) break;
      joined.append(body.constData() + lineEnd + 2, size);
      at = lineEnd + 2 + size + 2;
    }
    body = joined;
  }
  answer.body = body;
  return answer;
}

}  // namespace tvn::bench
