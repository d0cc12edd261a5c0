#pragma once
// Peer sync's requests to other hosts: a network manager of their own per
// request, no proxy, no redirects, a deadline until the request is sent and
// one for the whole answer after it, bodies bounded, text decoded strictly.
// Every failure is a PeerRequestFailed with a German message for the log.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace tvn::peers {

inline constexpr qint64 kMaxPeerAnswerBytes = 64LL * 1024 * 1024;

struct PeerRequest {
  QByteArray method = "GET";
  QUrl url;
  QByteArray body;  // sent as JSON in UTF-8 when not empty
  std::chrono::milliseconds connectTimeout{4000};
  std::chrono::milliseconds answerTimeout{10000};
  // False: the body is left as bytes in `PeerAnswer::body`, undecoded, for a
  // caller that reads a large answer on a worker (and checks its UTF-8 there).
  bool decodeText = true;
};

struct PeerAnswer {
  int status = 0;
  QString text;     // the body, strictly decoded (with `decodeText`)
  QByteArray body;  // the body as it came (without `decodeText`)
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

// The answer of any status; throws PeerRequestFailed when none came in time,
// it grew past kMaxPeerAnswerBytes or its body is no UTF-8.
QCoro::Task<PeerAnswer> peerRequest(PeerRequest request);

}  // namespace tvn::peers
