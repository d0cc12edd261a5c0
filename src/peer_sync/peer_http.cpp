/*
 * Sends one request to a peer and hands back its answer whatever the HTTP status, so the caller
 * has to judge the status. A failure of the client is caught, worded by peerFailureText and thrown
 * on as PeerRequestFailed.
 */
#include "peer_http.h"

namespace tvn::peers {

QString peerFailureText(const tvn::http::ClientFailure &failure, const QString &host) {
  using Kind = tvn::http::FailureKind;
  switch (failure.kind()) {
    case Kind::ConnectTimeout: return QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + host;
    case Kind::HeadTimeout:
    case Kind::BodyTimeout:
    case Kind::IdleTimeout: return QStringLiteral("Zeitüberschreitung: keine Antwort von ") + host;
    case Kind::Cancelled: return QStringLiteral("Anfrage abgebrochen");
    default: return failure.message();
  }
}

QCoro::Task<PeerAnswer> peerRequest(PeerRequest request) {
  const QString host = request.url.host();
  tvn::http::ClientRequest wire{.method = request.method,
                                .url = request.url,
                                .body = std::move(request.body),
                                .connectTimeout = request.connectTimeout,
                                .timeout = request.answerTimeout,
                                .maxBodyBytes = kMaxPeerAnswerBytes,
                                .form = request.form};
  // Asks wire.body because request.body was moved from above. A request without a body gets no
  // content type here.
  if (!wire.body.isEmpty()) wire.contentType = QByteArrayLiteral("application/json; charset=utf-8");
  tvn::http::ClientAnswer answer;
  try {
    auto asking = tvn::http::fetch(nullptr, std::move(wire));
    answer = co_await asking;
  } catch (const tvn::http::ClientFailure &failure) {
    throw PeerRequestFailed(peerFailureText(failure, host));
  }
  // Only Text fails on bytes that are no UTF-8. A Json or Bytes answer is returned all the same,
  // with the utf8 flag for the caller to check.
  if (request.form == tvn::http::BodyForm::Text && !answer.utf8) throw PeerRequestFailed(invalidUtf8Message(host));
  co_return PeerAnswer{.status = answer.status,
                       .text = std::move(answer.text),
                       .body = std::move(answer.body),
                       .json = std::move(answer.json),
                       .utf8 = answer.utf8,
                       .headers = std::move(answer.headers)};
}

}  // namespace tvn::peers
