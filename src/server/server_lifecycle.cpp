// Start, stop and restart of the host's HTTP server, and the host address the
// pairing QR code shows, read back from the server itself.

#include "tvn_async.h"
#include "host_server.h"

#include "log_sink.h"
#include "live_state_source.h"
#include "playback_gate.h"
#include "records.h"
#include "runtime_folder.h"
#include "state_intake.h"
#include "team_source.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_http.h"
#include "tvn_http_client.h"
#include "tvn_http_standing.h"

using tvn::Json;

// Brings the host's HTTP server up and down and keeps the fields in m_server and the serverChanged
// signal in step with it. A start binds the listener, marks the server as running and then asks
// the server's own /api/ip for the address to show, so the listener must be up before loadHostInfo
// can succeed. A restart is a stop followed by a start. serverStarting keeps a second start out
// while one is waiting, and coroutines that go on using the object after an await check a QPointer
// first.
QString TvnHostServer::loopbackBase() const {
  // A server bound to one address (tests and tools run several hosts on
  // 127.0.0.x) is reached there; the program's own binds every address.
  const QHostAddress &bound = m_server.bindAddress;
  const bool one = bound != QHostAddress(QHostAddress::AnyIPv4) && bound != QHostAddress(QHostAddress::Any) &&
                   bound.protocol() == QAbstractSocket::IPv4Protocol;
  return QStringLiteral("http://%1:%2").arg(one ? bound.toString() : QStringLiteral("127.0.0.1")).arg(m_server.boundPort);
}

// Made on first use and without a parent, so it does not go down with this object's children.
// closeServer gives it away for later deletion, and the next request makes a new one.
QObject *TvnHostServer::loopbackNetwork() {
  if (!m_loopbackNetwork) m_loopbackNetwork = std::make_unique<QObject>();
  return m_loopbackNetwork.get();
}

namespace {
std::optional<std::pair<QHostAddress, quint16>> &defaultServerEndpoint() {
  static std::optional<std::pair<QHostAddress, quint16>> endpoint;
  return endpoint;
}
}  // namespace

// Reaches only servers constructed afterwards, because the constructor is where the endpoint is
// applied.
void TvnHostServer::setDefaultEndpoint(const QHostAddress &address, quint16 port) {
  defaultServerEndpoint() = std::make_pair(address, port);
}

void TvnHostServer::applyDefaultEndpoint() {
  if (const auto &endpoint = defaultServerEndpoint()) {
    m_server.bindAddress = endpoint->first;
    m_server.port = endpoint->second;
    // Set as well so that loopbackBase names the right port before anything is bound. With port 0
    // it stays 0 until the start reads back the port the system picked.
    m_server.boundPort = endpoint->second;
  }
}

TvnHostServer::TvnHostServer(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, TvnLiveStateSource &live,
                             TvnPlaybackGate &playback, TvnLocalStateSource &store, TvnHostStateIntake &intake,
                             TvnStageLinkSongs &songs, QObject *parent)
    : QObject(parent),
      m_log(log),
      m_runtime(runtime),
      m_teams(teams),
      m_live(live),
      m_playback(playback),
      m_store(store),
      m_intake(intake),
      m_stageLinkSongs(songs),
      m_remoteCommands(log, this),
      m_remoteList(this),
      m_power(log, *this, this),
      m_remoteAccess(log, *this, this),
      m_files(log, runtime, teams, *this, this) {
  applyDefaultEndpoint();
  // Fires once each time it is started, so the timer alone does not launch further polls on top of
  // a slow one.
  m_serverPollTimer.setSingleShot(true);
  connect(&m_serverPollTimer, &QTimer::timeout, this,
          [this] { tvn::startDetached(pollServerState(), QStringLiteral("loopback poll")); });
  // What the server's own fields say is in every state document: a change ends
  // the answers the transport gives on its own, also one made outside an event.
  connect(this, &TvnHostServer::serverChanged, this, [] { tvn::http::endStandingAnswers(); });
  connect(this, &TvnHostServer::hostNameChanged, this, [] { tvn::http::endStandingAnswers(); });
  // All routes are in the table before anyone can call startServer, so the first request already
  // finds the full set.
  registerRoutes();
  m_power.registerRoutes(m_routes);
  m_files.registerRoutes(m_routes);
}

// Closes in the destructor's body, while the members that request handlers use still exist.
TvnHostServer::~TvnHostServer() { closeServer(); }

// Marks the end without closing the listener. From then on starts and stops emit no serverChanged
// at their end, and a start that gets as far as binding closes its listener again.
void TvnHostServer::end() {
  m_ended = true;
  m_power.end();
  m_remoteAccess.end();
}

void TvnHostServer::closeServer() {
  // Taken out of the field before closing, so whatever runs during the close already finds no
  // server there. A second call finds nothing to do. In contrast to stopServer this logs nothing
  // and emits nothing, which suits the destructor.
  std::unique_ptr<TvnHostServerHandle> server = std::move(m_server.server);
  m_server.server.reset();
  if (server) server->closeForcibly();
  // Requests of the host to itself end after the page is gone, so what waits
  // for them finds the page gone instead of half torn down.
  if (m_loopbackNetwork) m_loopbackNetwork.release()->deleteLater();
}

QCoro::Task<> TvnHostServer::startServer(bool autoStart) {
  QPointer<TvnHostServer> self(this);
  auto start = startNativeNorvServer(autoStart);
  co_await start;
  // Also emitted when the server was running already and only its address was loaded again. A
  // failed start leaves serverRunning false and stays silent here.
  if (self && !m_ended && m_server.serverRunning) emit serverStartCompleted();
}

QCoro::Task<> TvnHostServer::startNativeNorvServer(bool autoStart) {
  if (m_server.serverStarting) co_return;
  // Starting a running server only refreshes the shown address, which may have changed with the
  // network.
  if (m_server.serverRunning && m_server.server) {
    auto reload = loadHostInfo();
    co_await reload;
    co_return;
  }
  QPointer<TvnHostServer> self(this);
  m_server.serverStarting = true;
  emit serverChanged();
  // Whatever happens below, the start is over at the end.
  struct EndOfStart {
    QPointer<TvnHostServer> page;
    ~EndOfStart() {
      // The destructor runs on each way out, also when the object was destroyed during an await;
      // the pointer is null then and there is nothing left to reset.
      if (!page) return;
      page->m_server.serverStarting = false;
      if (!page->m_ended) emit page->serverChanged();
    }
  } endOfStart{self};

  m_log.appendLog(autoStart ? QStringLiteral("Starte nativen Norv-Server automatisch...")
                      : QStringLiteral("Starte nativen Norv-Server..."));
  try {
    if (!m_server.server) {
      auto server = std::make_unique<TvnHostHttpServer>(
          [self](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
            // A request can arrive after the object is gone; it is dropped instead of reaching a
            // dead handler.
            if (!self) return;
            tvn::startDetached(self->handleNativeServerRequest(std::move(request), std::move(reply)),
                               QStringLiteral("HTTP request"));
          });
      // The listener is still a local here. If binding throws, it is freed on the way to the catch
      // block and m_server.server stays empty, so the next start tries afresh.
      server->bindShared(m_server.bindAddress, m_server.port);
      connect(server.get(), &TvnHostHttpServer::acceptError, this,
              [this](const QString &text) { m_log.appendLog(QStringLiteral("Nativer Serverfehler: ") + text); });
      // Read back because a configured port of 0 lets the system choose; loadHostInfo below needs
      // the real one to reach the server.
      m_server.boundPort = server->boundPort();
      m_server.server = std::move(server);
    }
    // Only filled when absent, so a stop and start keeps the earlier markers. On the first start
    // both get the same value.
    if (!m_server.lastServerTs) m_server.lastServerTs = tvn::records::nowMarker();
    if (!m_server.lastTeamsTs) m_server.lastTeamsTs = m_server.lastServerTs;
    if (m_ended) {
      if (auto server = std::move(m_server.server)) server->closeForcibly();
      co_return;
    }
    m_server.serverRunning = true;
    emit serverChanged();
    auto hostInfo = loadHostInfo();
    co_await hostInfo;
    if (!self) co_return;
    m_log.appendLog(QStringLiteral("Nativer Norv-Server läuft auf ") + m_server.serverUrl);
    // A stop and start must not leave the host's screens without their poll.
    if (m_bootComplete && m_server.serverRunning && !m_server.serverPollInFlight && !m_serverPollTimer.isActive())
      startStatePolling();
  } catch (const std::exception &error) {
    if (!self) co_return;
    m_log.appendLog(QStringLiteral("Nativer Server konnte nicht gestartet werden: ") + QString::fromUtf8(error.what()));
    // A listener that did come up is closed too, so that a failed start does not leave one open
    // beside serverRunning false.
    if (auto server = std::move(m_server.server)) server->closeForcibly();
    m_server.serverRunning = false;
    if (!m_ended) emit serverChanged();
  }
}

QCoro::Task<> TvnHostServer::stopServer() {
  if (m_server.server) {
    m_log.appendLog(QStringLiteral("Stoppe nativen Norv-Server..."));
    // Closed and destroyed before the fields change, so listeners of serverChanged see a server
    // that is really gone. The poll timer stops as well, as there is nothing left to ask. After
    // end() the fields stay as they are and no signal goes out.
    std::unique_ptr<TvnHostServerHandle> server = std::move(m_server.server);
    server->closeForcibly();
    server.reset();
    m_serverPollTimer.stop();
    m_server.remoteLastSeen.clear();
    if (!m_ended) {
      m_server.serverRunning = false;
      m_server.serverStarting = false;
      m_server.remoteOnlineCount = 0;
      emit serverChanged();
    }
  } else if (!m_server.serverRunning) {
    m_log.appendLog(QStringLiteral("Server ist bereits gestoppt."));
  }
  co_return;
}

QCoro::Task<> TvnHostServer::restartServerFromShortcut() {
  if (m_server.serverStarting) co_return;
  QPointer<TvnHostServer> self(this);
  m_log.appendLog(QStringLiteral("F5: Server wird neu gestartet..."));
  // Awaited before the start, so the old listener has let go of the port before the new one binds
  // it.
  auto stop = stopServer();
  co_await stop;
  if (!self) co_return;
  auto start = startServer(false);
  co_await start;
}

// Catches its own failures: if the request or the answer is bad, a log line is written, the
// previous address stays and the start that called it goes on.
QCoro::Task<> TvnHostServer::loadHostInfo() {
  QPointer<TvnHostServer> self(this);
  try {
    // The time makes each address different, so no stored answer is returned for it.
    const QUrl url(loopbackBase() + QStringLiteral("/api/ip?t=") +
                   QString::number(TvnClock::instance().epochMilliseconds()));
    auto request = tvn::loopbackRequest(loopbackNetwork(), "GET", url, std::chrono::seconds(3));
    const QByteArray body = co_await request;
    if (!self) co_return;
    const auto answer = tvn::parseJson(QByteArrayView(body));
    if (!answer || !answer->is_object()) throw TvnHttpError(QStringLiteral("Ungueltige /api/ip Antwort"));
    auto text = [&answer](const char *key) {
      return answer->contains(key) ? tvn::jsonValueText((*answer)[key]).trimmed() : QString();
    };
    const QString hostUrl = text("url");
    const QString ip = text("ip");
    const QString port = answer->contains("port") ? text("port") : QStringLiteral("8000");
    // Without a url nothing is changed, not even the address the answer may carry.
    if (hostUrl.isEmpty() || m_ended) co_return;
    m_server.serverUrl = hostUrl;
    if (!ip.isEmpty()) {
      m_server.serverAddress = ip + QLatin1Char(':') + port;
    } else {
      QString address = hostUrl;
      if (address.startsWith(QLatin1String("http://"))) address.remove(0, 7);
      else if (address.startsWith(QLatin1String("https://"))) address.remove(0, 8);
      if (address.endsWith(QLatin1Char('/'))) address.chop(1);
      m_server.serverAddress = address;
    }
    emit serverChanged();
  } catch (const std::exception &error) {
    if (self) m_log.appendLog(QStringLiteral("QR-Hostinfo konnte nicht geladen werden: ") + QString::fromUtf8(error.what()));
  }
}
