#pragma once
// Peer sync's requests to other hosts, on the process's HTTP client
// (http_client.h): a connection of its own per request, no proxy, no
// redirects, one deadline over the whole request (the connection within its
// own shorter one), the head and the body bounded, the body decoded strictly
// or parsed as JSON on a worker. Every failure is a PeerRequestFailed with a
// German message for the log.

#include "http_client.h"
#include "tvn_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace tvn::peers {

inline constexpr qint64 kMaxPeerAnswerBytes = tvn::http::kMaxAnswerBodyBytes;

struct PeerRequest {
  QByteArray method = "GET";
  QUrl url;
  QByteArray body;  // sent as JSON in UTF-8 when not empty
  std::chrono::milliseconds connectTimeout{4000};
  // Head and body, after the connection.
  std::chrono::milliseconds answerTimeout{10000};
  // Text: `PeerAnswer::text`, decoded strictly (no UTF-8 fails the request).
  // Json: a 2xx body parsed into `PeerAnswer::json` on a worker, any other
  // body decoded into `text`; `utf8` says whether the bytes were UTF-8.
  // Bytes: `PeerAnswer::body` as it came.
  tvn::http::BodyForm form = tvn::http::BodyForm::Text;
};

struct PeerAnswer {
  int status = 0;
  QString text;
  QByteArray body;
  std::optional<tvn::Json> json;
  bool utf8 = true;
  QList<QPair<QByteArray, QByteArray>> headers;
};

// The failure text of an answer whose body is no UTF-8.
inline QString invalidUtf8Message(const QString &host) {
  return QStringLiteral("Ungültiges UTF-8 in der Antwort von ") + host;
}

class PeerRequestFailed : public std::runtime_error {
 public:
  explicit PeerRequestFailed(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The peer's own text for a failure of the client to `host`.
QString peerFailureText(const tvn::http::ClientFailure &failure, const QString &host);

// The answer of any status; throws PeerRequestFailed when none came in time,
// it grew past kMaxPeerAnswerBytes or (as Text) its body is no UTF-8.
QCoro::Task<PeerAnswer> peerRequest(PeerRequest request);

}  // namespace tvn::peers
