#include "remote_package_upload.h"

#include "remote_request.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace tvn::remote {

namespace {
constexpr qint64 kKeptAnswerBytes = 64 * 1024;
}

QCoro::Task<UploadAnswer> postFile(FileUpload upload) {
  auto file = std::make_unique<QFile>(upload.path);
  if (!file->open(QIODevice::ReadOnly))
    throw std::runtime_error(("Paket nicht lesbar: " + file->errorString()).toStdString());
  // A client of its own: deleting it at the end drops the connection, whatever state it is in.
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(upload.url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Connection", "close");
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
  for (const auto &[name, value] : upload.headers) request.setRawHeader(name, value);
  QNetworkReply *reply = manager->post(request, file.get());

  struct State {
    bool started = false;
    QString failure;
    QByteArray body;
  };
  auto state = std::make_shared<State>();
  QTimer deadline;
  deadline.setSingleShot(true);
  const QString host = upload.url.host() + QLatin1Char(':') + QString::number(upload.url.port(80));
  QObject::connect(&deadline, &QTimer::timeout, reply, [reply, state, host] {
    state->failure = state->started ? QStringLiteral("Zeitüberschreitung: keine Antwort von ") + host
                                    : QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + host;
    reply->abort();
  });
  auto started = [state, &deadline, answer = upload.answerTimeout] {
    if (state->started) return;
    state->started = true;
    deadline.start(answer);
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [started](qint64 sent, qint64) {
    if (sent > 0) started();
  });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, started);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
    const QByteArray chunk = reply->readAll();
    state->body.append(chunk.left(qMax<qint64>(0, kKeptAnswerBytes - state->body.size())));
  });
  deadline.start(upload.connectTimeout);
  if (!reply->isFinished()) {
    auto finished = qCoro(reply, &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  if (!state->failure.isEmpty()) throw RequestFailed(state->failure.toStdString());
  UploadAnswer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (answer.status == 0) throw RequestFailed(reply->errorString().toStdString());
  const QByteArray rest = reply->readAll();
  state->body.append(rest.left(qMax<qint64>(0, kKeptAnswerBytes - state->body.size())));
  answer.body = state->body;
  co_return answer;
}

}  // namespace tvn::remote
