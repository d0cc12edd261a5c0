#include "peer_http.h"

#include "tvn_text.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace tvn::peers {

QCoro::Task<PeerAnswer> peerRequest(PeerRequest request) {
  // The manager lives as long as this request: nothing of one peer's
  // connection is reused for another request.
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest head(request.url);
  head.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  head.setRawHeader("Connection", "close");
  if (!request.body.isEmpty())
    head.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  QPointer<QNetworkReply> reply = manager->sendCustomRequest(head, request.method, request.body);

  struct Progress {
    bool sent = false;
    QString failure;
    QByteArray body;
  };
  auto progress = std::make_shared<Progress>();
  const QString host = request.url.host();
  auto fail = [reply, progress](const QString &why) {
    if (progress->failure.isEmpty()) progress->failure = why;
    if (reply) reply->abort();
  };
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply, [progress, fail, host] {
    fail(progress->sent ? QStringLiteral("Zeitüberschreitung: keine Antwort von ") + host
                        : QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + host);
  });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [progress, &deadline, answer = request.answerTimeout] {
    if (progress->sent) return;
    progress->sent = true;
    deadline.start(answer);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, fail] {
    if (!progress->failure.isEmpty()) return;
    progress->body += reply->readAll();
    if (progress->body.size() > kMaxPeerAnswerBytes) fail(QStringLiteral("Antwort zu groß"));
  });
  deadline.start(request.connectTimeout);
  if (!reply->isFinished()) {
    auto finished = qCoro(reply.data(), &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  if (!reply) throw PeerRequestFailed(QStringLiteral("Anfrage abgebrochen"));
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
  if (!progress->failure.isEmpty()) throw PeerRequestFailed(progress->failure);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError && status == 0) throw PeerRequestFailed(reply->errorString());
  progress->body += reply->readAll();
  if (progress->body.size() > kMaxPeerAnswerBytes) throw PeerRequestFailed(QStringLiteral("Antwort zu groß"));
  PeerAnswer answer;
  answer.status = status;
  if (request.decodeText) {
    const std::optional<QString> text = tvn::decodeUtf8Strict(progress->body);
    if (!text) throw PeerRequestFailed(invalidUtf8Message(host));
    answer.text = *text;
  } else {
    answer.body = std::move(progress->body);
  }
  answer.headers = reply->rawHeaderPairs();
  co_return answer;
}

}  // namespace tvn::peers
