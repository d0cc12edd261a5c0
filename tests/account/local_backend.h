#pragma once
// The local backend as the account tests see it: the fixture's wire stand-in
// (or one a test starts and stops itself), its test routes for users, mails
// and the request log, and a service made on it.

#include "account_records.h"
#include "account_service.h"
#include "backend_client.h"
#include "session_store.h"
#include "tvn_json.h"
#include "tvn_test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUuid>

namespace tvn::test::account {

using tvn::Json;
// A session store in memory: what a restart would read back.
class MemoryStore final : public TvnSessionStore {
 public:
  std::optional<QByteArray> bytes;
  QCoro::Task<std::optional<QByteArray>> read() override {
    std::optional<QByteArray> copy = bytes;  // co_return of a member would move it out
    co_return copy;
  }
  QCoro::Task<> write(QByteArray b) override {
    bytes = b;
    co_return;
  }
  QCoro::Task<> remove() override {
    bytes.reset();
    co_return;
  }
};

inline QString env(const char *name) { return qEnvironmentVariable(name); }
inline bool haveBackend() { return !env("TVN_TEST_BACKEND_URL").isEmpty(); }
inline QString backendKey() { return QStringLiteral("tvn-local-publishable-key"); }

// Plain HTTP for the test's own calls to the stand-in (never following redirects).
struct Http {
  int status = 0;
  QByteArray body;
  QUrl location;
};
inline Http request(const QByteArray &method, const QUrl &url, const Json &body = Json()) {
  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  QNetworkReply *reply =
      network.sendCustomRequest(req, method, body.is_null() ? QByteArray() : tvn::jsonToBytes(body));
  QSignalSpy finished(reply, &QNetworkReply::finished);
  if (!reply->isFinished()) finished.wait(10000);
  Http answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
              QUrl(QString::fromUtf8(reply->rawHeader("Location")))};
  delete reply;
  return answer;
}

inline Json jsonOf(const Http &http) {
  const auto json = tvn::parseJson(QByteArrayView(http.body));
  return json ? *json : Json();
}

inline QString uniqueEmail(const QString &who) {
  return who + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(10) + QStringLiteral("@example.org");
}

inline const QString kPassword = QStringLiteral("Kennwort-Lang-123");

// The local backend of one test: the fixture's stand-in, or one of the test's own.
class Backend {
 public:
  explicit Backend(QUrl base) : m_base(std::move(base)) {}
  const QUrl &base() const { return m_base; }
  QUrl at(const QString &path) const {
    QUrl url = m_base;
    url.setPath(path);
    return url;
  }
  QString createUser(const QString &email, Json extra = Json::object()) const {
    extra["email"] = email.toStdString();
    if (!extra.contains("password")) extra["password"] = kPassword.toStdString();
    return tvn::account::readText(jsonOf(request("POST", at("/test/users"), extra)), "id", QString());
  }
  int logSize() const { return int(jsonOf(request("GET", at("/test/log"))).size()); }
  QStringList logSince(int from) const {
    QStringList lines;
    const Json log = jsonOf(request("GET", at("/test/log")));
    for (int i = from; i < int(log.size()); ++i) lines << QString::fromStdString(log[i].get<std::string>());
    return lines;
  }
  QStringList outbox(const QString &email) const {
    QUrl url = at("/test/outbox");
    url.setQuery(QStringLiteral("email=") + QString::fromLatin1(QUrl::toPercentEncoding(email)));
    QStringList links;
    for (const auto &link : jsonOf(request("GET", url))) links << QString::fromStdString(link.get<std::string>());
    return links;
  }
  void setProviderAccount(const QString &provider, const QString &email) const {
    request("POST", at("/test/provider"), {{"provider", provider.toStdString()}, {"email", email.toStdString()}});
  }

 private:
  QUrl m_base;
};

// A stand-in of the test's own on the fixture's cluster, which the test may
// stop and start again. It listens on a free port, kept when it starts again:
// a fixed one could be taken by any other test's connection meanwhile.
class OwnStandIn {
 public:
  OwnStandIn() { start(); }
  ~OwnStandIn() { stop(); }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
  void start() {
    m_output.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("bash"), {env("TVN_TEST_BACKEND_SCRIPT"), QStringLiteral("standin"),
                                             env("TVN_TEST_BACKEND_STATE"), QString::number(m_port)});
    QVERIFY(m_process.waitForStarted());
    // It prints "ready <address>" once it listens.
    const QRegularExpression ready(QStringLiteral("ready http://127\\.0\\.0\\.1:(\\d+)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(ready.match(QString::fromUtf8(m_output += m_process.readAll())).hasMatch(), 10000);
    m_port = ready.match(QString::fromUtf8(m_output)).captured(1).toInt();
  }
  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    m_process.waitForFinished(5000);
  }

 private:
  int m_port = 0;
  QProcess m_process;
  QByteArray m_output;
};

inline std::unique_ptr<TvnSupabaseAccountService> makeService(const QUrl &url, std::shared_ptr<TvnSessionStore> store) {
  auto *client = new TvnBackendClient(TvnBackendConfig{url, backendKey()}, std::move(store));
  tvn::test::waitFor(client->initialize());
  return std::make_unique<TvnSupabaseAccountService>(client);
}

// Follows the browser's way from an authorize address back to the login link.
inline QUrl browseToLoginLink(QUrl url) {
  for (int hop = 0; hop < 5 && url.scheme() != QLatin1String("tenvaro"); ++hop) {
    const Http answer = request("GET", url);
    if (answer.status < 300 || answer.status > 399) return {};
    url = answer.location;
  }
  return url;
}

}  // namespace tvn::test::account
