#pragma once
// Requests of the host to its own server. Each one has a client of its own (a
// socket of its own on the calling thread), so it goes out on a fresh
// connection, which is closed as soon as the answer is in or the request
// failed. The connection must be made within 2 s and the answer's head must
// follow within the given time, the body is then read without a limit,
// straight into one buffer of the length the answer announces.

#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QObject;

namespace tvn {

// The body of a 2xx answer. Throws TvnHttpError: "Status <code>" for another
// status, the transport's message otherwise. The request's client is made
// under `owner`: deleting the owner ends the request ("Abgebrochen").
QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body = {},
                                        QByteArray contentType = {});

// The server at the other end runs in this process and may know what it wrote
// on the connection: asked with the client's own port and the request's URL
// once the answer's head is in, it gives that text or nothing.
using LoopbackKnownAnswer = std::function<std::optional<TvnTextPieces>(quint16 localPort, const QUrl &url)>;

struct LoopbackAnswer {
  TvnTextPieces body;
  // The body is the text the server said it wrote on this connection. Its
  // bytes were read whole from the socket all the same, and dropped: TCP
  // delivers what was written, so they are that text.
  bool known = false;
};

// As loopbackRequest, asking `known` for the answer's text.
QCoro::Task<LoopbackAnswer> loopbackExchange(QObject *owner, QByteArray method, QUrl url,
                                             std::chrono::milliseconds headTimeout, LoopbackKnownAnswer known);

}  // namespace tvn
