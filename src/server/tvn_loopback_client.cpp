#include "tvn_loopback_client.h"

#include "tvn_http.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace tvn {

QCoro::Task<QByteArray> loopbackRequest(QObject *owner, QByteArray method, QUrl url,
                                        std::chrono::milliseconds headTimeout, QByteArray body,
                                        QByteArray contentType) {
  // A manager keeps its connections open for the next request; this one serves
  // a single request and goes with its answer, and its connection with it.
  QPointer<QNetworkAccessManager> manager = new QNetworkAccessManager(owner);
  const auto closeClient = qScopeGuard([manager] { delete manager.data(); });
  // A proxy from the environment must never see the host's own requests.
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  // The server is told the connection ends; nothing is cached or redirected.
  request.setRawHeader("Connection", "close");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  QPointer<QNetworkReply> reply = manager->sendCustomRequest(request, method, body);

  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply.data(), [&timedOut, reply] {
    timedOut = true;
    if (reply) reply->abort();
  });
  QObject::connect(reply.data(), &QNetworkReply::requestSent, &timer, [&timer, headTimeout] { timer.start(headTimeout); });
  QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &timer, [&timer] { timer.stop(); });
  timer.start(std::chrono::milliseconds(2000));

  // Woken when the reply finishes, and also when it is deleted unfinished
  // (the host page ended and took its client along).
  QTimer wake;
  wake.setSingleShot(true);
  QObject::connect(reply.data(), &QNetworkReply::finished, &wake, [&wake] { wake.start(0); });
  QObject::connect(reply.data(), &QObject::destroyed, &wake, [&wake] { wake.start(0); });
  if (!reply->isFinished()) {
    auto woken = qCoro(&wake, &QTimer::timeout);
    co_await woken;
  }
  timer.stop();
  if (!reply) throw TvnHttpError(QStringLiteral("Abgebrochen"));
  if (timedOut) throw TvnHttpError(QStringLiteral("Zeitüberschreitung bei ") + url.path());
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw TvnHttpError(reply->errorString());
  const int code = status.toInt();
  if (code < 200 || code > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(code));
  // The body in one piece of its own size: readAll grows its result in steps,
  // copying a megabyte document more than once.
  co_return reply->read(reply->bytesAvailable());
}

}  // namespace tvn
