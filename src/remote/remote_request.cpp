#include "remote_request.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <zlib.h>

namespace tvn::remote {

namespace {

QString where(const QUrl &url) { return url.host() + QLatin1Char(':') + QString::number(url.port(80)); }

}  // namespace

QCoro::Task<Answer> send(QNetworkAccessManager &manager, Request request) {
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest head(request.url);
  head.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // One connection per request: the host closes it after this answer.
  head.setRawHeader("Connection", "close");
  if (request.ifNoneMatch) head.setRawHeader("If-None-Match", *request.ifNoneMatch);
  // Asked for here, so the manager leaves the body as it came: the worker inflates it.
  if (request.acceptGzip) head.setRawHeader("Accept-Encoding", "gzip");
  if (!request.body.isEmpty()) head.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  QPointer<QNetworkReply> reply = manager.sendCustomRequest(head, request.method, request.body);

  struct State {
    bool connected = false;
    QString failure;
    QByteArray body;
  };
  auto state = std::make_shared<State>();
  QTimer deadline;
  deadline.setSingleShot(true);
  auto fail = [reply, state](const QString &why) {
    if (state->failure.isEmpty()) state->failure = why;
    if (reply) reply->abort();
  };
  const QString host = where(request.url);
  QObject::connect(&deadline, &QTimer::timeout, reply, [state, fail, host] {
    fail(state->connected ? QStringLiteral("Zeitüberschreitung: keine vollständige Antwort von ") + host
                          : QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + host);
  });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [state, &deadline, answer = request.answerTimeout] {
    if (state->connected) return;
    state->connected = true;
    deadline.start(answer);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fail] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxAnswerBytes) fail(QStringLiteral("Antwort zu groß"));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, fail, discard = request.discardBody] {
    if (!state->failure.isEmpty()) return;
    if (discard) {
      reply->skip(reply->bytesAvailable());
      return;
    }
    state->body += reply->readAll();
    if (state->body.size() > kMaxAnswerBytes) fail(QStringLiteral("Antwort zu groß"));
  });
  deadline.start(request.connectTimeout);

  if (!reply->isFinished()) {
    auto finished = qCoro(reply.data(), &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  // The manager went away with the page.
  if (!reply) throw RequestFailed("Anfrage abgebrochen");
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
  if (!state->failure.isEmpty()) throw RequestFailed(state->failure.toStdString());
  if (reply->error() != QNetworkReply::NoError &&
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0)
    throw RequestFailed(reply->errorString().toStdString());
  if (request.discardBody) reply->skip(reply->bytesAvailable());
  else state->body += reply->readAll();
  if (state->body.size() > kMaxAnswerBytes) throw RequestFailed("Antwort zu groß");
  Answer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = std::move(state->body);
  answer.etag = reply->rawHeader("ETag");
  answer.gzip = reply->rawHeader("Content-Encoding").trimmed().toLower() == "gzip";
  co_return answer;
}

QByteArray gunzip(QByteArrayView compressed, qint64 limit) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw RequestFailed("gzip nicht lesbar");
  QByteArray out;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  stream.avail_in = uInt(compressed.size());
  int result = Z_OK;
  char chunk[64 * 1024];
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef *>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    if (out.size() > limit) break;
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;  // cut short
  }
  inflateEnd(&stream);
  if (out.size() > limit) throw RequestFailed("Antwort zu groß");
  if (result != Z_STREAM_END) throw RequestFailed("gzip nicht lesbar");
  return out;
}

QByteArray answerBytes(const Answer &answer) { return answer.gzip ? gunzip(answer.body) : answer.body; }

}  // namespace tvn::remote
