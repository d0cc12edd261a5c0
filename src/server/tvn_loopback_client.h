#pragma once
// Requests of the host to its own server. Each one has a client of its own (a
// socket of its own on the calling thread), so it goes out on a fresh
// connection, which is closed as soon as the answer is in or the request
// failed. The connection must be made within 2 s and the answer's head must
// follow within the given time, the body is then read without a limit,
// straight into one buffer of the length the answer announces.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QObject;

namespace tvn {

// The body of a 2xx answer. Throws TvnHttpError: "Status <code>" for another
// status, the transport's message otherwise. The request's client is made
// under `owner`: deleting the owner ends the request ("Abgebrochen").
QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body = {},
                                        QByteArray contentType = {});

}  // namespace tvn
