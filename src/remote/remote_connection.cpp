#include "remote_connection.h"

#include "tvn_async.h"

#include <QPointer>

using namespace std::chrono;

TvnRemoteConnection::TvnRemoteConnection(TvnRemoteDevice device, QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_pollTimer(m_device.makeTimer()) {}

TvnRemoteConnection::~TvnRemoteConnection() { m_pollTimer->cancel(); }

void TvnRemoteConnection::setIdentity(const QString &remoteId, const QString &remoteName) {
  m_remoteId = remoteId;
  m_remoteName = remoteName;
}

void TvnRemoteConnection::switchServer(std::optional<QUrl> serverUri) {
  ++m_connectionGeneration;
  m_pollInFlight = false;
  m_heartbeatInFlight = false;
  cancelPoll();
  const bool changed = serverUri != m_serverUri;
  m_serverUri = std::move(serverUri);
  m_lastServerTs = 0;
  m_lastTeamsTs = 0;
  m_pollFailures = 0;
  m_stateEtag.reset();
  setConnected(false);
  setLoading(false);
  setConnectionError(std::nullopt);
  if (changed) emit serverChanged();
}

QUrl TvnRemoteConnection::api(const QString &path, const std::optional<QUrlQuery> &query) const {
  QUrl url = m_serverUri.value_or(QUrl());
  url.setPath(path);
  if (query) url.setQuery(*query);
  return url;
}

QUrl TvnRemoteConnection::pollUrl() const {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("t"), QString::number(m_device.clock->epochMilliseconds()));
  query.addQueryItem(QStringLiteral("cid"), m_remoteId);
  query.addQueryItem(QStringLiteral("cname"), m_remoteName);
  query.addQueryItem(QStringLiteral("native"), QStringLiteral("1"));
  if (m_lastServerTs > 0) query.addQueryItem(QStringLiteral("last_ts"), tvn::doubleText(m_lastServerTs));
  return api(QStringLiteral("/api/state"), query);
}

QCoro::Task<tvn::remote::Answer> TvnRemoteConnection::send(tvn::remote::Request request) {
  auto sending = tvn::remote::send(m_network, std::move(request));
  co_return co_await sending;
}

QCoro::Task<> TvnRemoteConnection::postJson(QString path, tvn::Json fields) {
  if (!m_serverUri) co_return;
  tvn::Json body{{"cid", m_remoteId.toStdString()}, {"cname", m_remoteName.toStdString()}};
  for (auto it = fields.begin(); it != fields.end(); ++it) body[it.key()] = it.value();
  tvn::remote::Request request;
  request.method = "POST";
  request.url = api(path);
  request.body = tvn::jsonToBytes(body);
  request.connectTimeout = 2s;
  request.answerTimeout = 3s;
  try {
    auto sending = send(std::move(request));
    co_await sending;
  } catch (...) {
    // A host that does not take it is no reason to tell the user.
  }
}

void TvnRemoteConnection::schedulePoll(Ms delay) {
  m_pollTimer->cancel();
  if (m_ended || !(m_connected || m_serverUri)) return;
  m_pollTimer->start(delay, [this] { emit pollDue(); });
}

void TvnRemoteConnection::cancelPoll() { m_pollTimer->cancel(); }

TvnRemoteConnection::Ms TvnRemoteConnection::nextPollDelay(bool playing) const {
  const std::int64_t now = nowMs();
  const std::int64_t i = now - m_lastRemoteInteractionAtMs;
  const std::int64_t a = now - m_lastRemotePlaybackActivityAtMs;
  Ms base;
  if (i < 2000) base = 50ms;
  else if (i < 5000) base = 100ms;
  else if (playing || a < 120000) base = 200ms;
  else base = 500ms;
  if (playing) return base;
  if (i > 600000) return 3000ms;
  if (i > 180000) return 1500ms;
  if (i > 60000) return base < 800ms ? 800ms : base;
  return base;
}

TvnRemoteConnection::Ms TvnRemoteConnection::delayAfterPoll(bool playing) const {
  if (m_connected) return nextPollDelay(playing);
  return m_pollFailures >= kManyFailures ? kRetryAfterManyFailures : kRetryAfterFailure;
}

void TvnRemoteConnection::markRemoteInteraction() { m_lastRemoteInteractionAtMs = nowMs(); }
void TvnRemoteConnection::markPlaybackActivity() { m_lastRemotePlaybackActivityAtMs = nowMs(); }

void TvnRemoteConnection::pollSucceeded() {
  m_pollFailures = 0;
  if (m_ended) return;
  setConnected(true);
  setLoading(false);
  setConnectionError(std::nullopt);
}

void TvnRemoteConnection::pollFailed() {
  if (m_ended) return;
  ++m_pollFailures;
  setConnected(false);
  setLoading(false);
  setConnectionError(QStringLiteral("Keine Verbindung zum Server"));
}

void TvnRemoteConnection::setLoading(bool loading) {
  if (loading == m_loading) return;
  m_loading = loading;
  emit loadingChanged();
}

void TvnRemoteConnection::setConnected(bool connected) {
  if (connected == m_connected) return;
  m_connected = connected;
  emit connectedChanged();
}

void TvnRemoteConnection::setConnectionError(std::optional<QString> error) {
  if (error == m_connectionError) return;
  m_connectionError = std::move(error);
  emit connectionErrorChanged();
}

void TvnRemoteConnection::end() {
  m_ended = true;
  m_pollTimer->cancel();
}
