/*
 * Holds the link to one host: its address, this remote's identity, the two timers and the
 * requests. Changing the host goes through switchServer, which raises the connection generation
 * and stops both timers, so a late heartbeat of the old host is ignored. The poll timer only emits
 * pollDue; pollSucceeded or pollFailed then records the outcome, and delayAfterPoll reads that
 * record for the next wait. The heartbeat runs beside the polls and can set the connected state
 * but not clear it, which is left to pollFailed and switchServer.
 */
#include "remote_connection.h"

#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_remote_command.h"

#include <QPointer>
#include <QSysInfo>

using namespace std::chrono;

// The timers come from m_device, not from the parameter, which has been moved from by then. This
// relies on m_device being declared before them.
TvnRemoteConnection::TvnRemoteConnection(TvnRemoteDevice device, QObject *parent)
    : QObject(parent),
      m_device(std::move(device)),
      m_pollTimer(m_device.makeTimer()),
      m_heartbeatTimer(m_device.makeTimer()) {}

// The timer callbacks hold a bare `this`, so neither may fire once destruction has begun.
TvnRemoteConnection::~TvnRemoteConnection() {
  m_pollTimer->cancel();
  m_heartbeatTimer->cancel();
}

void TvnRemoteConnection::setIdentity(const QString &remoteId, const QString &remoteName) {
  if (remoteId == m_remoteId && remoteName == m_remoteName) return;
  m_remoteId = remoteId;
  m_remoteName = remoteName;
  emit identityChanged();
}

TvnRemoteConnection::StoredIdentity TvnRemoteConnection::loadStoredIdentity() {
  TvnPreferenceStore &store = *m_device.preferences;
  StoredIdentity out;
  out.remoteId = store.getString(kIdKey).value_or(QString());
  if (out.remoteId.isEmpty()) {
    // At clock time 1000000 on Linux this gives "linux-lfls". It is stored right away, so the next
    // load finds the same id.
    out.remoteId = QSysInfo::kernelType() + QLatin1Char('-') + QString::number(nowMs(), 36);
    store.setString(kIdKey, out.remoteId);
  }
  out.remoteName = store.getString(kNameKey).value_or(QString()).trimmed();
  // Compared after trimming, so a padded legacy name is caught as well. The empty name left here
  // makes ensureRemoteName ask.
  if (out.remoteName == kLegacyName) {
    out.remoteName.clear();
    store.remove(kNameKey);
  }
  out.lastServerUrl = store.getString(kLastServerKey).value_or(QString());
  return out;
}

QCoro::Task<bool> TvnRemoteConnection::ensureRemoteName() {
  const QString current = m_remoteName.trimmed();
  if (!current.isEmpty() && current != kLegacyName) co_return true;
  QPointer<TvnRemoteConnection> self(this);
  auto asking = TvnDialogHost::instance().open(QStringLiteral("RemoteNameDialog"), {});
  const QVariant answer = co_await asking;
  const QString name = answer.toString().trimmed();
  if (name.isEmpty()) co_return false;
  // The store lives on with the device; the page may not.
  m_device.preferences->setString(kNameKey, name);
  if (!self || m_ended) co_return false;
  setIdentity(m_remoteId, name);
  co_return true;
}

void TvnRemoteConnection::setServerAddressText(const QString &text) {
  if (text == m_serverAddressText) return;
  m_serverAddressText = text;
  emit serverAddressTextChanged();
}

// All white space goes, inside the text too: "stage box" becomes host stagebox with scheme http
// and port 8000. The result is built anew from scheme, host and port, so a typed path, query or
// user name is dropped.
std::optional<QUrl> TvnRemoteConnection::normalizeServerUri(const QString &text) {
  QString compact;
  for (const QChar c : text)
    if (!c.isSpace()) compact += c;
  if (compact.isEmpty()) return std::nullopt;
  // Without a scheme in front, "stagebox:9000" would parse as scheme "stagebox" and leave no host.
  if (!compact.startsWith(QLatin1String("http://")) && !compact.startsWith(QLatin1String("https://")))
    compact.prepend(QLatin1String("http://"));
  const QUrl parsed(compact);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  QUrl base;
  base.setScheme(parsed.scheme().isEmpty() ? QStringLiteral("http") : parsed.scheme());
  base.setHost(parsed.host());
  base.setPort(parsed.port(8000));
  return base;
}

QString TvnRemoteConnection::addressText(const QUrl &serverUri) {
  QString text = serverUri.toString();
  if (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

void TvnRemoteConnection::rememberServer(const QUrl &serverUri) {
  m_device.preferences->setString(kLastServerKey, addressText(serverUri));
}

// The flags can be cleared while a request still runs: sendHeartbeat sees the changed generation
// and returns without touching them. The heartbeat stays stopped until startHeartbeat is called
// again.
void TvnRemoteConnection::dropFlights() {
  ++m_connectionGeneration;
  m_pollInFlight = false;
  m_heartbeatInFlight = false;
  cancelPoll();
  m_heartbeatTimer->cancel();
}

// The switch comes first because it clears the loading flag that is set at the end here.
// Connecting again to the same host keeps the generation, the markers and a running heartbeat.
void TvnRemoteConnection::beginConnect(const QUrl &serverUri) {
  if (serverUri != m_serverUri) switchServer(serverUri);
  setServerAddressText(addressText(serverUri));
  setConnectionError(std::nullopt);
  setLoading(true);
}

// Resets everything even when the address is the same; only serverChanged depends on a real
// change. That signal goes out last, so its listeners find the new host with the old state already
// cleared.
void TvnRemoteConnection::switchServer(std::optional<QUrl> serverUri) {
  dropFlights();
  const bool changed = serverUri != m_serverUri;
  m_serverUri = std::move(serverUri);
  m_lastServerTs = 0;
  m_lastTeamsTs = 0;
  m_pollFailures = 0;
  // A tag from the old host could make the new one answer 304 for a document that was not applied
  // here.
  m_stateEtag.reset();
  setConnected(false);
  setLoading(false);
  setConnectionError(std::nullopt);
  if (changed) emit serverChanged();
}

// The markers are set after the switch, which zeroes them. serverChanged is emitted inside the
// switch, so its listeners still see the remote as not connected.
void TvnRemoteConnection::adoptVerifiedServer(const QUrl &serverUri, double serverTs, double teamsTs) {
  switchServer(serverUri);
  m_lastServerTs = serverTs;
  m_lastTeamsTs = teamsTs;
  setServerAddressText(addressText(serverUri));
  setConnected(true);
}

// Without a host this yields a bare path and no error, so callers check for a host first.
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
  // 0 stands for no state received from this host yet, and then the parameter is left out.
  if (m_lastServerTs > 0) query.addQueryItem(QStringLiteral("last_ts"), tvn::doubleText(m_lastServerTs));
  return api(QStringLiteral("/api/state"), query);
}

QCoro::Task<tvn::remote::Answer> TvnRemoteConnection::send(tvn::remote::Request request) {
  auto sending = tvn::remote::send(m_http, std::move(request));
  co_return co_await sending;
}

// Fields are copied over the identity, so one named "cid" or "cname" wins. Nothing after the wait
// touches this object, so no guard pointer is needed.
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

// The timer's first beat is due only after a full interval, hence the extra one sent here. An
// ended page gets neither.
void TvnRemoteConnection::startHeartbeat() {
  m_heartbeatTimer->cancel();
  if (m_ended) return;
  armHeartbeat();
  tvn::startDetached(sendHeartbeat(), QStringLiteral("Heartbeat"));
}

// The timer is armed again before the request starts, so a slow host does not stretch the beat.
// Overlap is prevented in sendHeartbeat.
void TvnRemoteConnection::armHeartbeat() {
  m_heartbeatTimer->start(kHeartbeatInterval, [this] {
    armHeartbeat();
    tvn::startDetached(sendHeartbeat(), QStringLiteral("Heartbeat"));
  });
}

// One request at a time: if an answer takes 2.5 s, the beats at 1 s and 2 s return at the first
// check and the one at 3 s is sent.
QCoro::Task<> TvnRemoteConnection::sendHeartbeat() {
  if (m_ended || !m_serverUri || m_heartbeatInFlight) co_return;
  const int generation = m_connectionGeneration;
  m_heartbeatInFlight = true;
  QPointer<TvnRemoteConnection> self(this);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("t"), QString::number(nowMs()));
  query.addQueryItem(QStringLiteral("heartbeat"), QStringLiteral("1"));
  query.addQueryItem(QStringLiteral("cid"), m_remoteId);
  query.addQueryItem(QStringLiteral("cname"), m_remoteName);
  query.addQueryItem(QStringLiteral("native"), QStringLiteral("1"));
  tvn::remote::Request request;
  request.url = api(QStringLiteral("/api/state"), query);
  request.connectTimeout = 4s;
  request.answerTimeout = 5s;
  // Only the status counts. Asked with the tag of the document applied last,
  // an unchanged host answers 304 and no document crosses; a changed one
  // sends it compressed, read off the wire and dropped (the polls apply it).
  request.ifNoneMatch = m_stateEtag;
  request.discardBody = true;
  request.acceptGzip = true;
  // Once a second to the same host: a kept connection spares it a TCP set-up
  // and close each time.
  request.keepConnection = true;
  bool succeeded = false;
  try {
    auto sending = send(std::move(request));
    const tvn::remote::Answer answer = co_await sending;
    succeeded = (answer.status >= 200 && answer.status <= 299) || (answer.status == 304 && m_stateEtag);
  } catch (...) {
    // A silent host is the polls' news, not the heartbeat's.
  }
  // After a switch the in-flight flag may already belong to a heartbeat of the new host, so a
  // stale answer must not clear it.
  if (!self || m_connectionGeneration != generation) co_return;
  if (succeeded && !m_ended) {
    ++m_heartbeatCount;
    emit heartbeatCountChanged();
    setConnected(true);
  }
  m_heartbeatInFlight = false;
}

// A plain function that returns the task of an inner coroutine: address and body are read from the
// members now, and the rest no longer needs this object. The request avoids m_http, whose requests
// end together with the connection.
QCoro::Task<> TvnRemoteConnection::sendRemoteDisconnectNotice(std::optional<QUrl> server) const {
  const std::optional<QUrl> target = server ? server : m_serverUri;
  if (!target) return tvn::finishedTask();
  // Everything by value and a connection of its own: the notice runs on
  // after the page that sent it has ended.
  QUrl url = *target;
  url.setPath(QStringLiteral("/api/remote_disconnect"));
  url.setQuery(QString());
  tvn::Json body{{"cid", m_remoteId.toStdString()}, {"cname", m_remoteName.toStdString()}, {"native", true}};
  // The lambda captures nothing on purpose. Captures would die with the temporary lambda at the
  // first suspension, while parameters live on in the coroutine's frame.
  return [](QUrl url, QByteArray body) -> QCoro::Task<> {
    tvn::remote::Request request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.connectTimeout = 2s;
    request.answerTimeout = 3s;
    request.discardBody = true;
    try {
      auto sending = tvn::remote::send(std::move(request));
      co_await sending;
    } catch (...) {
      // A host that does not hear it drops the remote by itself later.
    }
  }(std::move(url), tvn::jsonToBytes(body));
}

// Cancelling first leaves at most one poll pending, and a call without a host or after the end
// just cancels.
void TvnRemoteConnection::schedulePoll(Ms delay) {
  m_pollTimer->cancel();
  if (m_ended || !(m_connected || m_serverUri)) return;
  m_pollTimer->start(delay, [this] { emit pollDue(); });
}

void TvnRemoteConnection::cancelPoll() { m_pollTimer->cancel(); }

// Picks a base pace from the last tap and playback, then slows it down when idle. While something
// plays the slowing is skipped, so ten minutes without a tap still give 200 ms. Both time marks
// start at 0, so before the first tap the idle time is huge and the result is 3000 ms if nothing
// plays.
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
  // Tested from the longest idle time down, since 700000 would pass the later tests too. At 70 s
  // idle the base is 200 or 500 ms, and either is raised to 800.
  if (i > 600000) return 3000ms;
  if (i > 180000) return 1500ms;
  if (i > 60000) return base < 800ms ? 800ms : base;
  return base;
}

// Call it after pollSucceeded or pollFailed, whose results it reads. While not connected, failures
// 1 to 9 wait 500 ms each, and from the tenth on 2000 ms.
TvnRemoteConnection::Ms TvnRemoteConnection::delayAfterPoll(bool playing) const {
  if (m_connected) return nextPollDelay(playing);
  return m_pollFailures >= kManyFailures ? kRetryAfterManyFailures : kRetryAfterFailure;
}

void TvnRemoteConnection::markRemoteInteraction() { m_lastRemoteInteractionAtMs = nowMs(); }
void TvnRemoteConnection::markPlaybackActivity() { m_lastRemotePlaybackActivityAtMs = nowMs(); }

// statePolled comes last, so its listeners already see the remote connected, not loading and
// without an error.
void TvnRemoteConnection::pollSucceeded() {
  m_pollFailures = 0;
  if (m_ended) return;
  setConnected(true);
  setLoading(false);
  setConnectionError(std::nullopt);
  emit statePolled();
}

// A single failed poll is enough to show the remote as disconnected. A later good heartbeat can
// reverse that, but it leaves the failure count and the error text alone.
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

// Polls and heartbeats both call this repeatedly; the signal goes out on a real change only.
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

// Final, as the flag is not set back. A request still running is not stopped here; its outcome
// meets the m_ended checks instead.
void TvnRemoteConnection::end() {
  m_ended = true;
  m_pollTimer->cancel();
  m_heartbeatTimer->cancel();
}
