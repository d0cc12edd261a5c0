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
#include "tvn_http_client.h"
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

QCoro::Task<> TvnHostServer::pollRemoteCommands() {
  if (!m_server.serverRunning || m_server.remoteCommandPollInFlight) co_return;
  QPointer<TvnHostServer> self(this);
  m_server.remoteCommandPollInFlight = true;
  QString failure;
  try {
    const QUrl url(loopbackBase() + QStringLiteral("/api/poll?t=") +
                   QString::number(TvnClock::instance().epochMilliseconds()));
    // The poll sends back the tag of the last answer it found valid: while
    // nothing changes the server answers 304 and no document crosses at all.
    // No gzip ("identity" still asks for the tag): on this machine packing and
    // unpacking a changed document costs both ends more than copying it.
    auto request = tvn::loopbackFetch(loopbackNetwork(), {.url = url,
                                                          .headTimeout = std::chrono::seconds(3),
                                                          .ifNoneMatch = m_lastValidPollTag,
                                                          .acceptEncoding = "identity"});
    const tvn::LoopbackAnswer answer = co_await request;
    if (!self) co_return;
    const bool unchanged = answer.status == 304 && !m_lastValidPollTag.isEmpty();
    if (!unchanged) {
      if (answer.status < 200 || answer.status > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(answer.status));
      // A big library makes a document of megabytes: only its validity
      // counts, checked off the UI thread without building it. A version
      // this server made itself is written from JSON it serialized, so it is
      // valid as made; checking it would build a parse tree several times
      // its size at every change. Any other answer is checked.
      m_lastValidPollTag.clear();
      if (!madeStateVersion(answer.etag)) {
        auto check = QtConcurrent::run([body = answer.body] { return tvn::isJsonText(QByteArrayView(body)); });
        const bool valid = co_await check;
        if (!self) co_return;
        if (!valid) throw TvnHttpError(QStringLiteral("Ungültiges JSON"));
      }
      m_lastValidPollTag = answer.etag;
    }
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
    if (failure.isEmpty()) failure = QStringLiteral("Unbekannter Fehler");
  }
  if (!self) co_return;
  if (!failure.isEmpty()) m_log.appendLog(QStringLiteral("Remote-Befehle konnten nicht gelesen werden: ") + failure);
  m_server.remoteCommandPollInFlight = false;
}

QCoro::Task<> TvnHostServer::loadServerState(bool polling, bool preservePlayback) {
  QPointer<TvnHostServer> self(this);
  auto newer = [](const std::optional<double> &incoming, const std::optional<double> &known) {
    return incoming && (!known || *incoming > *known);
  };
  try {
    QString query = QStringLiteral("?t=") + QString::number(TvnClock::instance().epochMilliseconds());
    if (m_server.lastServerTs && *m_server.lastServerTs > 0)
      query += QStringLiteral("&last_ts=") + tvn::doubleText(*m_server.lastServerTs);
    const QUrl url(loopbackBase() + QStringLiteral("/api/state") + query);
    // A polling cycle asks with the tag of the last document it read: 304
    // means that very document again, whose markers it kept. A one-off reload
    // applies the document in any case and asks for it whole.
    QByteArray tag = polling ? m_lastStateTag : QByteArray();
    tvn::LoopbackAnswer answer;
    for (;;) {
      auto request = tvn::loopbackFetch(
          loopbackNetwork(),
          {.url = url, .headTimeout = std::chrono::seconds(4), .ifNoneMatch = tag, .acceptEncoding = "identity"});
      answer = co_await request;
      if (!self) co_return;
      if (answer.status != 304 || tag.isEmpty()) break;
      if (!newer(m_lastStateMarkers.serverTs, m_server.lastServerTs) &&
          !newer(m_lastStateMarkers.teamsTs, m_server.lastTeamsTs))
        co_return;
      tag.clear();  // the page's markers went back: that document is needed whole
    }
    if (answer.status < 200 || answer.status > 299) throw TvnHttpError(QStringLiteral("Status %1").arg(answer.status));
    if (polling) {
      // Mostly the markers are the page's own: they are read first, and the
      // document is decoded only when one of them is newer. A document that is
      // no JSON object applies nothing either way, silently while polling.
      auto peek = QtConcurrent::run(
          [body = answer.body] { return tvn::server::readStateMarkers(QByteArrayView(body)); });
      const TvnStateMarkers markers = co_await peek;
      if (!self) co_return;
      if (!newer(markers.serverTs, m_server.lastServerTs) && !newer(markers.teamsTs, m_server.lastTeamsTs)) {
        m_lastStateTag = answer.etag;
        m_lastStateMarkers = markers;
        co_return;
      }
    }
    auto decode = QtConcurrent::run([body = answer.body] { return tvn::parseJson(QByteArrayView(body)); });
    const std::optional<Json> document = co_await decode;
    if (!self) co_return;
    if (!document || !document->is_object()) throw TvnHttpError(QStringLiteral("Ungueltige /api/state Antwort"));
    const auto serverTs = tvn::team::readMarkerValue(document->value("server_ts", Json()));
    const auto teamsTs = tvn::team::readMarkerValue(document->value("teams_ts", Json()));
    m_lastStateTag = answer.etag;
    m_lastStateMarkers = {serverTs, teamsTs};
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
