#pragma once
// Requests of the host to its own server. Each one goes out on a fresh
// connection that is closed when the answer is in; the connection must be made
// within 2 s and the answer's head must follow within the given time, the body
// is then read without a limit.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace tvn {

// The body of a 2xx answer. Throws TvnHttpError: "Status <code>" for another
// status, the transport's message otherwise.
QCoro::Task<QByteArray> loopbackRequest(QNetworkAccessManager *manager, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body = {},
                                        QByteArray contentType = {});

}  // namespace tvn
