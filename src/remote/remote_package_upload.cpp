#include "remote_package_upload.h"

#include "http_client.h"
#include "remote_request.h"

#include <QFile>

namespace tvn::remote {

namespace {
constexpr qint64 kKeptAnswerBytes = 64 * 1024;

[[noreturn]] void throwFailure(const tvn::http::ClientFailure &failure, const QString &host) {
  using Kind = tvn::http::FailureKind;
  switch (failure.kind()) {
    case Kind::ConnectTimeout: throw RequestFailed(("Zeitüberschreitung beim Verbinden mit " + host).toStdString());
    case Kind::HeadTimeout:
    case Kind::BodyTimeout:
    case Kind::IdleTimeout: throw RequestFailed(("Zeitüberschreitung: keine Antwort von " + host).toStdString());
    case Kind::BodyFileUnreadable: throw std::runtime_error(("Paket nicht lesbar: " + failure.message()).toStdString());
    default: throw RequestFailed(failure.what());
  }
}
}  // namespace

QCoro::Task<UploadAnswer> postFile(FileUpload upload) {
  {
    QFile file(upload.path);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(("Paket nicht lesbar: " + file.errorString()).toStdString());
  }
  const QString host = upload.url.host() + QLatin1Char(':') + QString::number(upload.url.port(80));
  // Only the start of the answer is ever read: a host that answers without
  // end costs no more than its first 64 KiB, and the connection ends with them.
  tvn::http::AnswerStream stream({.method = "POST",
                                  .url = upload.url,
                                  .bodyFile = upload.path,
                                  .contentType = "application/octet-stream",
                                  .headers = upload.headers,
                                  .connectTimeout = upload.connectTimeout,
                                  .timeout = upload.answerTimeout},
                                 kKeptAnswerBytes);
  UploadAnswer answer;
  try {
    auto heading = stream.head();
    const tvn::http::AnswerHead head = co_await heading;
    answer.status = head.status;
  } catch (const tvn::http::ClientFailure &failure) {
    throwFailure(failure, host);
  }
  try {
    auto reading = stream.firstBytes(kKeptAnswerBytes);
    answer.body = co_await reading;
  } catch (const tvn::http::ClientFailure &) {
    // The status has come and decides; a body cut short only shortens the failure text.
  }
  co_return answer;
}

}  // namespace tvn::remote
