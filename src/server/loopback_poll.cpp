// The host's screens follow the published state the way a remote does: a
// loopback client polls the host's own server at a pace set by the activity
// marks. A document is applied only when its change markers are newer than
// the page's, so an older copy never overwrites an edit made meanwhile.

#include "host_server.h"

#include "log_sink.h"
#include "playback_gate.h"
#include "state_intake.h"
#include "state_markers.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_loopback_client.h"
#include "tvn_memory.h"
#include "tvn_team.h"

#include <QUrlQuery>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

using tvn::Json;

void TvnHostServer::startStatePolling() {
  m_server.statePollingStarted = true;
  scheduleServerPoll(std::chrono::milliseconds(0));
}

void TvnHostServer::scheduleServerPoll(std::chrono::milliseconds delay) {
  m_serverPollTimer.stop();
  if (!m_server.serverRunning || m_ended) return;
  m_serverPollTimer.start(delay);
}

QCoro::Task<> TvnHostServer::pollServerState() {
  if (!m_server.serverRunning || m_server.serverPollInFlight) co_return;
  QPointer<TvnHostServer> self(this);
  m_server.serverPollInFlight = true;
  auto commands = pollRemoteCommands();
  co_await commands;
  if (!self) co_return;
  auto reload = loadServerState(true);
  co_await reload;
  if (!self) co_return;
  m_server.serverPollInFlight = false;
  if (!m_ended && m_server.serverRunning) scheduleServerPoll(m_log.nextServerPollDelay(m_playback.anyPlayerPlaying()));
}

void TvnHostServer::noteLoopbackAnswer(const TvnHttpRequest &request, const TvnHttpReply &reply,
                                       const TvnTextPieces &text) {
  if (!request.fromLoopback() || request.peerPort == 0 || request.method != QStringLiteral("GET") || reply.sent() ||
      reply.status < 200 || reply.status > 299)
    return;
  constexpr std::size_t kKept = 8;
  if (m_loopbackAnswers.size() >= kKept) m_loopbackAnswers.erase(m_loopbackAnswers.begin());
  m_loopbackAnswers.push_back(
      {request.peerPort, request.path, request.queryValue(QStringLiteral("t")).value_or(QString()), text});
}

std::optional<TvnTextPieces> TvnHostServer::takeLoopbackAnswer(quint16 port, const QUrl &url) {
  // The port tells the connection apart from every other one open now; the
  // path and the time sent with the request tell it from an earlier one that
  // had the same port.
  const QString path = url.path();
  const QString t = QUrlQuery(url).queryItemValue(QStringLiteral("t"));
  for (auto it = m_loopbackAnswers.begin(); it != m_loopbackAnswers.end(); ++it) {
    if (it->port != port || it->path != path || it->t != t) continue;
    TvnTextPieces text = std::move(it->text);
    m_loopbackAnswers.erase(it);
    return text;
  }
  return std::nullopt;
}

QCoro::Task<> TvnHostServer::pollRemoteCommands() {
  if (!m_server.serverRunning || m_server.remoteCommandPollInFlight) co_return;
  QPointer<TvnHostServer> self(this);
  m_server.remoteCommandPollInFlight = true;
  QString failure;
  try {
    const QUrl url(loopbackBase() + QStringLiteral("/api/poll?t=") +
                   QString::number(TvnClock::instance().epochMilliseconds()));
    auto request = tvn::loopbackExchange(loopbackNetwork(), "GET", url, std::chrono::seconds(3), knownAnswers());
    const tvn::LoopbackAnswer answer = co_await request;
    if (!self) co_return;
    // A big library makes a document of megabytes: only its validity counts.
    // While nothing changes the answer is the text found valid last time,
    // which the server says it sent: nothing is looked at again. A text seen
    // for the first time is checked off the UI thread without building it.
    if (!(answer.known && answer.body.sameAs(m_lastValidPoll))) {
      auto check = QtConcurrent::run([body = answer.body] { return tvn::isJsonText(QByteArrayView(body.joined())); });
      const bool valid = co_await check;
      if (!self) co_return;
      if (!valid) throw TvnHttpError(QStringLiteral("Ungültiges JSON"));
      m_lastValidPoll = answer.body;
    }
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
    if (failure.isEmpty()) failure = QStringLiteral("Unbekannter Fehler");
  }
  if (!self) co_return;
  if (!failure.isEmpty()) m_log.appendLog(QStringLiteral("Remote-Befehle konnten nicht gelesen werden: ") + failure);
  m_server.remoteCommandPollInFlight = false;
}

tvn::LoopbackKnownAnswer TvnHostServer::knownAnswers() {
  return [self = QPointer<TvnHostServer>(this)](quint16 port, const QUrl &url) -> std::optional<TvnTextPieces> {
    if (!self) return std::nullopt;
    return self->takeLoopbackAnswer(port, url);
  };
}

QCoro::Task<> TvnHostServer::loadServerState(bool polling, bool preservePlayback) {
  QPointer<TvnHostServer> self(this);
  try {
    QString query = QStringLiteral("?t=") + QString::number(TvnClock::instance().epochMilliseconds());
    if (m_server.lastServerTs && *m_server.lastServerTs > 0)
      query += QStringLiteral("&last_ts=") + tvn::doubleText(*m_server.lastServerTs);
    const QUrl url(loopbackBase() + QStringLiteral("/api/state") + query);
    auto request = tvn::loopbackExchange(loopbackNetwork(), "GET", url, std::chrono::seconds(4), knownAnswers());
    const tvn::LoopbackAnswer answer = co_await request;
    if (!self) co_return;
    auto newer = [](const std::optional<double> &incoming, const std::optional<double> &known) {
      return incoming && (!known || *incoming > *known);
    };
    if (polling) {
      // Mostly the markers are the page's own: they are read first, and the
      // document is decoded only when one of them is newer. A document that is
      // no JSON object applies nothing either way, silently while polling.
      // The answer is mostly the very document this server last made, whose
      // markers it knows.
      const auto &served = m_lastStateDocuments[0];
      TvnStateMarkers markers;
      if (answer.known && !served.pieces.isEmpty() && answer.body.sameAs(served.pieces)) {
        markers = served.markers;
      } else {
        auto peek = QtConcurrent::run(
            [body = answer.body] { return tvn::server::readStateMarkers(QByteArrayView(body.joined())); });
        markers = co_await peek;
        if (!self) co_return;
      }
      if (!newer(markers.serverTs, m_server.lastServerTs) && !newer(markers.teamsTs, m_server.lastTeamsTs)) co_return;
    }
    auto decode = QtConcurrent::run([body = answer.body] { return tvn::parseJson(QByteArrayView(body.joined())); });
    const std::optional<Json> document = co_await decode;
    if (!self) co_return;
    if (!document || !document->is_object()) throw TvnHttpError(QStringLiteral("Ungueltige /api/state Antwort"));
    const auto serverTs = tvn::team::readMarkerValue(document->value("server_ts", Json()));
    const auto teamsTs = tvn::team::readMarkerValue(document->value("teams_ts", Json()));
    const bool serverNewer = newer(serverTs, m_server.lastServerTs);
    const bool teamsNewer = newer(teamsTs, m_server.lastTeamsTs);
    if (polling && !serverNewer && !teamsNewer) co_return;
    // The markers only ever move forward.
    if (serverNewer) m_server.lastServerTs = serverTs;
    if (teamsNewer) m_server.lastTeamsTs = teamsTs;
    m_intake.applyStateData(*document, QStringLiteral("Server"), preservePlayback);
    tvn::releaseFreedMemorySoon();  // the decoded document
  } catch (const std::exception &error) {
    if (self && !polling)
      m_log.appendLog(QStringLiteral("Server-State konnte nicht geladen werden: ") + QString::fromUtf8(error.what()));
  }
}
