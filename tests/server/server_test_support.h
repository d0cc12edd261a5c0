#pragma once
// A real HTTP client for the host's server, and hosts that listen on loopback.

#include "host_test_access.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_test_support.h"

#include <QFloat16>  // QCOMPARE of JSON values looks at the qfloat16 overload
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>

namespace tvn::test::server {

struct HttpResult {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
      if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
  tvn::Json json() const { return tvn::parseJson(QByteArrayView(body)).value_or(tvn::Json()); }
};

inline HttpResult http(const QByteArray &method, const QString &url, const QByteArray &body = {},
                       const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request{QUrl(url)};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto &[k, v] : headers) request.setRawHeader(k, v);
  if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
  QSignalSpy done(reply, &QNetworkReply::finished);
  if (!reply->isFinished()) done.wait(10000);
  HttpResult result;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.headers = reply->rawHeaderPairs();
  result.body = reply->readAll();
  delete reply;
  return result;
}

inline TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

// A host whose server listens on 127.0.0.1 at a free port, past its boot's
// load, on a machine whose only LAN address is 10.1.2.3 on eth0.
inline std::unique_ptr<TenvaroDesktopPageState> startedHost(quint16 port = 0) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress::LocalHost, port);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
  tvn::test::waitFor(host->server()->startServer());
  return host;
}

// One request straight into the handler, as if it came from `peer`.
inline std::shared_ptr<TvnCapturedHttpReply> ask(TenvaroDesktopPageState &host, const QString &method, const QString &path,
                                                 const QList<QPair<QString, QString>> &query = {},
                                                 const QByteArray &body = {},
                                                 const QString &peer = QStringLiteral("127.0.0.1")) {
  TvnHttpRequest request;
  request.method = method;
  request.path = path;
  request.query = query;
  request.body = body;
  request.peer = QHostAddress(peer);
  auto reply = std::make_shared<TvnCapturedHttpReply>();
  tvn::test::waitFor(host.server()->handleNativeServerRequest(request, reply));
  return reply;
}

}  // namespace tvn::test::server

namespace tvn::test::server {
// The log without its time stamps.
inline QStringList logMessages(TenvaroDesktopPageState &host) {
  QStringList out;
  for (const QString &line : host.log()->logLines()) out << line.section(QLatin1Char(' '), 1);
  return out;
}
}  // namespace tvn::test::server
