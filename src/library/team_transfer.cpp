#include "team_transfer.h"

#include "tvn_json.h"
#include "tvn_text.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTimer>
#include <stdexcept>
#include <qcoro/qcorosignal.h>

using tvn::Json;

std::optional<QUrl> normalizeTeamPackageSourceUri(const QString &input) {
  const QString trimmed = input.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QString text = trimmed;
  if (const auto parsed = tvn::parseJson(trimmed); parsed && parsed->is_object()) {
    const Json &object = *parsed;
    if (object.contains("type") && tvn::jsonValueText(object["type"]) == QLatin1String("tenvaro-team-receiver"))
      return std::nullopt;
    QString address;
    if (object.contains("url") && !object["url"].is_null())
      address = tvn::jsonValueText(object["url"]);
    else if (object.contains("target"))
      address = tvn::jsonValueText(object["target"]);
    if (!address.trimmed().isEmpty()) text = address.trimmed();
  }
  QString compact;
  compact.reserve(text.size());
  for (const QChar c : text)
    if (!c.isSpace()) compact.append(c);
  if (!compact.startsWith(QLatin1String("http://")) && !compact.startsWith(QLatin1String("https://")))
    compact.prepend(QLatin1String("http://"));
  const QUrl given(compact, QUrl::StrictMode);
  if (!given.isValid() || given.host().isEmpty()) return std::nullopt;

  QUrl result;
  result.setScheme(given.scheme().isEmpty() ? QStringLiteral("http") : given.scheme());
  result.setHost(given.host());
  result.setPort(given.port() >= 0 ? given.port() : 8000);
  result.setPath(QStringLiteral("/api/team_package"));
  const QString query = given.query(QUrl::FullyEncoded);
  if (!query.isEmpty()) result.setQuery(query, QUrl::StrictMode);
  return result;
}

namespace tvn::transfer {

namespace {

enum class Phase { Connecting, WaitingForHead, ReadingBody };

QString hostAndPort(const QUrl &url) {
  return url.host() + QLatin1Char(':') + QString::number(url.port(8000));
}

}  // namespace

HttpStatusError::HttpStatusError(int status, const QString &body)
    : std::runtime_error(QStringLiteral("HTTP %1: %2").arg(status).arg(body).toStdString()), m_status(status) {}

QCoro::Task<std::shared_ptr<QTemporaryFile>> downloadPackageFile(QUrl url, QString folder, TvnPackageDownloadLimits limits) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
  auto file = std::make_shared<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".tvn-download-XXXXXX.zip")));
  if (!file->open())
    throw std::runtime_error(("Temporäre Datei nicht anlegbar: " + file->errorString()).toStdString());
  const qint64 budget = limits.freeBytes ? limits.freeBytes(folder) : QStorageInfo(folder).bytesAvailable();

  // A client of its own, no proxy, no redirects; deleting it drops the connection.
  auto manager = std::make_unique<QNetworkAccessManager>();
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply *reply = manager->get(request);

  struct State {
    Phase phase = Phase::Connecting;
    QString failure;
    int status = 0;
    qint64 written = 0;
    QByteArray errorBody;
  };
  auto state = std::make_shared<State>();
  QTimer deadline;
  deadline.setSingleShot(true);
  auto fail = [reply, state](const QString &why) {
    if (state->failure.isEmpty()) state->failure = why;
    reply->abort();
  };
  const QString where = hostAndPort(url);
  QObject::connect(&deadline, &QTimer::timeout, reply, [state, fail, where] {
    switch (state->phase) {
      case Phase::Connecting: return fail(QStringLiteral("Zeitüberschreitung beim Verbinden mit ") + where);
      case Phase::WaitingForHead: return fail(QStringLiteral("Zeitüberschreitung: keine Antwort von ") + where);
      case Phase::ReadingBody: return fail(QStringLiteral("Zeitüberschreitung: keine weiteren Daten von ") + where);
    }
  });
  auto successful = [state] { return state->status >= 200 && state->status <= 299; };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [state, &deadline, head = limits.head] {
    if (state->phase != Phase::Connecting) return;
    state->phase = Phase::WaitingForHead;
    deadline.start(head);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, &deadline, fail, successful, budget,
                                                                   idle = limits.idle] {
    if (state->phase == Phase::ReadingBody) return;
    state->phase = Phase::ReadingBody;
    state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    deadline.start(idle);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (successful() && length.isValid() && length.toLongLong() > budget)
      fail(QStringLiteral("Nicht genug Speicherplatz für das Team-Paket"));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, &deadline, fail, successful, budget,
                                                             file = file.get(), idle = limits.idle] {
    if (!state->failure.isEmpty()) return;
    deadline.start(idle);
    const QByteArray chunk = reply->readAll();
    if (!successful()) {
      state->errorBody.append(chunk.left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
      return;
    }
    state->written += chunk.size();
    if (state->written > budget) return fail(QStringLiteral("Nicht genug Speicherplatz für das Team-Paket"));
    if (file->write(chunk) != chunk.size())
      fail(QStringLiteral("Team-Paket nicht speicherbar: ") + file->errorString());
  });
  deadline.start(limits.connect);

  if (!reply->isFinished()) {
    auto finished = qCoro(reply, &QNetworkReply::finished);
    co_await finished;
  }
  deadline.stop();
  if (!state->failure.isEmpty()) throw std::runtime_error(state->failure.toStdString());
  if (state->status == 0) state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (state->status != 0 && !successful()) {
    state->errorBody.append(reply->readAll().left(qMax<qint64>(0, kMaxErrorBodyBytes - state->errorBody.size())));
    const QString body = tvn::decodeUtf8Strict(state->errorBody).value_or(QString::fromUtf8(state->errorBody));
    throw HttpStatusError(state->status, body);
  }
  if (reply->error() != QNetworkReply::NoError) throw std::runtime_error(reply->errorString().toStdString());
  const QByteArray rest = reply->readAll();
  state->written += rest.size();
  if (state->written > budget) throw std::runtime_error("Nicht genug Speicherplatz für das Team-Paket");
  if ((!rest.isEmpty() && file->write(rest) != rest.size()) || !file->flush())
    throw std::runtime_error(("Team-Paket nicht speicherbar: " + file->errorString()).toStdString());
  co_return file;
}

}  // namespace tvn::transfer
