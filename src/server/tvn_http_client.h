#pragma once
// Requests of the host to its own server, on the process's HTTP client
// (http_client.h). Each request goes out on a fresh connection of its own,
// which is closed as soon as the answer is in or the request failed. The
// connection must be made within 2 s and the answer's head must follow within
// the given time; the body is then read without a limit of time or size: the
// server is this process's own.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <qcoro/qcorotask.h>

class QObject;

namespace tvn {

struct LoopbackRequest {
  QByteArray method = "GET";
  QUrl url;
  std::chrono::milliseconds headTimeout{3000};
  QByteArray body;
  QByteArray contentType;
  // The tag of the copy the caller holds: an unchanged answer comes back as
  // 304 with no body.
  QByteArray ifNoneMatch;
  // Sent as Accept-Encoding when set: "identity" asks for the tagged answer
  // without gzip.
  QByteArray acceptEncoding;
};

struct LoopbackAnswer {
  int status = 0;
  QByteArray body;
  QByteArray etag;
};

// The answer, whatever its status. Throws TvnHttpError with the transport's
// message when no whole answer came. The request is made under `owner`:
// deleting the owner ends it ("Abgebrochen").
QCoro::Task<LoopbackAnswer> loopbackFetch(QObject *owner, LoopbackRequest request);

// The body of a 2xx answer; another status throws TvnHttpError "Status <code>".
QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body = {},
                                        QByteArray contentType = {});

// Bytes of answers (heads and bodies) these requests have read so far, over
// the whole process.
std::uint64_t loopbackBytesRead();

}  // namespace tvn
