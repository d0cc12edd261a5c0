/*
 * Sends one request to a host, through a given client or through none, and hands back status, body
 * and ETag. Both ways build the wire request with wireRequest() and await it in answerOf(), which
 * turns the client's failures into RequestFailed with a text for the user. An HTTP error status is
 * not turned into an exception here.
 */
#include "remote_request.h"

namespace tvn::remote {

namespace {

QString where(const QUrl &url) { return url.host() + QLatin1Char(':') + QString::number(url.port(80)); }

// Moves the body out of `request`, which must not be sent again afterwards.
tvn::http::ClientRequest wireRequest(Request &request) {
  tvn::http::ClientRequest wire{.method = request.method,
                                .url = request.url,
                                .body = std::move(request.body),
                                .connectTimeout = request.connectTimeout,
                                .timeout = request.answerTimeout,
                                .maxBodyBytes = kMaxAnswerBytes,
                                .discardBody = request.discardBody,
                                .acceptGzip = request.acceptGzip,
                                .keepConnection = request.keepConnection};
  // Tests the moved body in `wire`; a request without one carries no content type.
  if (!wire.body.isEmpty()) wire.contentType = QByteArrayLiteral("application/json");
  if (request.ifNoneMatch) wire.headers.append({"If-None-Match", *request.ifNoneMatch});
  return wire;
}

// Takes the host by value: the coroutine needs it after suspending, when a caller's string might
// be gone.
QCoro::Task<Answer> answerOf(QCoro::Task<tvn::http::ClientAnswer> asking, QString host) {
  tvn::http::ClientAnswer answer;
  try {
    answer = co_await asking;
  } catch (const tvn::http::ClientFailure &failure) {
    using Kind = tvn::http::FailureKind;
    switch (failure.kind()) {
      case Kind::ConnectTimeout: throw RequestFailed(("Zeitüberschreitung beim Verbinden mit " + host).toStdString());
      case Kind::HeadTimeout:
      case Kind::BodyTimeout:
      case Kind::IdleTimeout:
        throw RequestFailed(("Zeitüberschreitung: keine vollständige Antwort von " + host).toStdString());
      case Kind::Cancelled: throw RequestFailed("Anfrage abgebrochen");
      default: throw RequestFailed(failure.what());
    }
  }
  co_return Answer{.status = answer.status, .body = std::move(answer.body), .etag = answer.header("ETag")};
}

}  // namespace

QCoro::Task<Answer> send(tvn::http::Client &client, Request request) {
  const QString host = where(request.url);
  auto asking = client.fetch(wireRequest(request));
  auto answering = answerOf(std::move(asking), host);
  co_return co_await answering;
}

QCoro::Task<Answer> send(Request request) {
  const QString host = where(request.url);
  auto asking = tvn::http::fetch(nullptr, wireRequest(request));
  auto answering = answerOf(std::move(asking), host);
  co_return co_await answering;
}

}  // namespace tvn::remote
