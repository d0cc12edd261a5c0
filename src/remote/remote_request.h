#pragma once
// The remote's one way to ask its host, on the process's HTTP client
// (http_client.h): one deadline over the whole request (the connection within
// its own shorter one, then head and body within the answer time), the head
// bounded, no proxy, no redirects; bodies over 64 MiB fail, a gzip body is
// inflated on a worker. A LAN device that announces a huge length, trickles
// bytes or sends a head that never ends ends the request as a time-out does,
// so the single poll in flight always ends.
//
// By default each request has a connection of its own, closed after the
// answer. With `keepConnection` it goes out on the connection the client
// keeps for the host (see http_client.h), made again when the host closed it.

#include "http_client.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace tvn::remote {

inline constexpr qint64 kMaxAnswerBytes = tvn::http::kMaxAnswerBodyBytes;

struct Request {
  QByteArray method = "GET";
  QUrl url;
  QByteArray body;  // sent as JSON when not empty
  std::optional<QByteArray> ifNoneMatch;
  // Asks for gzip; the answer's body arrives inflated.
  bool acceptGzip = false;
  // The body is read off the wire and dropped: only the status counts.
  bool discardBody = false;
  // On the client's kept connection to the host.
  bool keepConnection = false;
  std::chrono::milliseconds connectTimeout{5000};
  // Head and body, after the connection.
  std::chrono::milliseconds answerTimeout{8000};
};

struct Answer {
  int status = 0;
  QByteArray body;  // inflated when it came gzip-compressed
  QByteArray etag;
};

// Raised for every way a request fails (time-out, refused, bound, network).
class RequestFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QCoro::Task<Answer> send(tvn::http::Client &client, Request request);
// On a connection of its own, outside any client.
QCoro::Task<Answer> send(Request request);

}  // namespace tvn::remote
