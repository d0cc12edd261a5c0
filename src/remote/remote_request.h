#pragma once
// The remote's one way to ask its host: a connection of its own per request,
// closed after the answer; a deadline for the connection and one for the
// whole answer, head and body; no proxy, no redirects; bodies over 64 MiB
// fail. A LAN device that announces a huge length or trickles bytes ends the
// request as a time-out does, so the single poll in flight always ends.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace tvn::remote {

inline constexpr qint64 kMaxAnswerBytes = 64LL * 1024 * 1024;

struct Request {
  QByteArray method = "GET";
  QUrl url;
  QByteArray body;  // sent as JSON when not empty
  std::optional<QByteArray> ifNoneMatch;
  bool acceptGzip = false;
  // The body is read off the wire and dropped: only the status counts.
  bool discardBody = false;
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds answerTimeout{8000};
};

struct Answer {
  int status = 0;
  QByteArray body;  // as it came, still compressed when `gzip`
  QByteArray etag;
  bool gzip = false;
};

// Raised for every way a request fails (time-out, refused, bound, network).
class RequestFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QCoro::Task<Answer> send(QNetworkAccessManager &manager, Request request);

// The body of an answer as text bytes: inflated when it came gzip-compressed,
// failing past kMaxAnswerBytes. Runs on a worker.
QByteArray answerBytes(const Answer &answer);

// The inflated bytes of a gzip stream; throws when the stream is broken or
// would inflate past `limit`.
QByteArray gunzip(QByteArrayView compressed, qint64 limit = kMaxAnswerBytes);

}  // namespace tvn::remote
