/*
 * Wraps the process's HTTP client for requests to the host's own server. loopbackFetch checks the
 * address, builds the wire request and turns client failures into TvnHttpError, but returns
 * whatever status came. loopbackRequest sits on top and accepts only 2xx. Both feed one
 * process-wide byte counter.
 */
#include "tvn_http_client.h"

#include "http_client.h"
#include "tvn_http.h"

#include <QHostAddress>

namespace tvn {

namespace {

constexpr auto kConnectTimeout = std::chrono::milliseconds(2000);

std::atomic<std::uint64_t> g_bytesRead{0};

}  // namespace

// `request` is taken by value, so it lives in the coroutine's frame and stays valid across the
// co_await.
QCoro::Task<LoopbackAnswer> loopbackFetch(QObject *owner, LoopbackRequest request) {
  bool ipv4 = false;
  QHostAddress(request.url.host()).toIPv4Address(&ipv4);
  if (!ipv4) throw TvnHttpError(QStringLiteral("Keine IPv4-Adresse: ") + request.url.host());
  tvn::http::ClientRequest wire{.method = request.method,
                                .url = request.url,
                                .body = std::move(request.body),
                                .contentType = std::move(request.contentType),
                                .connectTimeout = kConnectTimeout,
                                .timeout = std::chrono::milliseconds(0),
                                .headTimeout = request.headTimeout,
                                .maxBodyBytes = -1,
                                .bytesRead = &g_bytesRead};
  if (!request.ifNoneMatch.isEmpty()) wire.headers.append({"If-None-Match", request.ifNoneMatch});
  if (!request.acceptEncoding.isEmpty()) wire.headers.append({"Accept-Encoding", request.acceptEncoding});
  const QString path = request.url.path();
  tvn::http::ClientAnswer answer;
  try {
    auto fetching = tvn::http::fetch(owner, std::move(wire));
    answer = co_await fetching;
  } catch (const tvn::http::ClientFailure &failure) {
    // Only the timeout text is made here, with the path to tell which request hung; other failures
    // keep the client's own message.
    if (failure.timedOut()) throw TvnHttpError(QStringLiteral("Zeitüberschreitung bei ") + path);
    throw TvnHttpError(failure.message());
  }
  co_return LoopbackAnswer{.status = answer.status, .body = std::move(answer.body), .etag = answer.header("ETag")};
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
  // 304 throws here too, so a caller that sends an ETag has to use loopbackFetch.
  if (answer.status < 200 || answer.status > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(answer.status));
  co_return answer.body;
}

std::uint64_t loopbackBytesRead() { return g_bytesRead.load(); }

}  // namespace tvn
