// Start, stop and restart of the host's HTTP server, and the host address the
// pairing QR code shows, read back from the server itself.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_http.h"
#include "tvn_loopback_client.h"

#include <QNetworkProxy>
#include <QTcpServer>

using tvn::Json;

QString TenvaroDesktopPageState::loopbackBase() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(m_server.boundPort);
}

QNetworkAccessManager *TenvaroDesktopPageState::loopbackNetwork() {
  if (!m_loopbackNetwork) {
    m_loopbackNetwork = std::make_unique<QNetworkAccessManager>();
    // A proxy from the environment must never see the host's own requests.
    m_loopbackNetwork->setProxy(QNetworkProxy::NoProxy);
  }
  return m_loopbackNetwork.get();
}

namespace {
std::optional<std::pair<QHostAddress, quint16>> &defaultServerEndpoint() {
  static std::optional<std::pair<QHostAddress, quint16>> endpoint;
  return endpoint;
}
}  // namespace

void TenvaroDesktopPageState::setDefaultServerEndpointForTests(const QHostAddress &address, quint16 port) {
  defaultServerEndpoint() = std::make_pair(address, port);
}

void TenvaroDesktopPageState::applyDefaultServerEndpoint() {
  if (const auto &endpoint = defaultServerEndpoint()) setServerEndpointForTests(endpoint->first, endpoint->second);
}

void TenvaroDesktopPageState::setServerEndpointForTests(const QHostAddress &address, quint16 port) {
  m_server.bindAddress = address;
  m_server.port = port;
  m_server.boundPort = port;
}

QCoro::Task<> TenvaroDesktopPageState::startServer(bool autoStart) {
  auto start = startNativeNorvServer(autoStart);
  co_await start;
}

QCoro::Task<> TenvaroDesktopPageState::startNativeNorvServer(bool autoStart) {
  if (m_server.serverStarting) co_return;
  if (m_server.serverRunning && m_server.server) {
    auto reload = loadHostInfo();
    co_await reload;
    co_return;
  }
  QPointer<TenvaroDesktopPageState> self(this);
  m_server.serverStarting = true;
  emit serverChanged();
  // Whatever happens below, the start is over at the end.
  struct EndOfStart {
    QPointer<TenvaroDesktopPageState> page;
    ~EndOfStart() {
      if (!page) return;
      page->m_server.serverStarting = false;
      if (page->m_mounted) emit page->serverChanged();
    }
  } endOfStart{self};

  appendLog(autoStart ? QStringLiteral("Starte nativen Norv-Server automatisch...")
                      : QStringLiteral("Starte nativen Norv-Server..."));
  try {
    if (!m_server.server) {
      auto server = std::make_unique<TvnHostHttpServer>(
          [self](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
            if (!self) return;
            tvn::startDetached(self->handleNativeServerRequest(std::move(request), std::move(reply)),
                               QStringLiteral("HTTP request"));
          });
      server->bindShared(m_server.bindAddress, m_server.port);
      for (QTcpServer *tcp : server->servers()) {
        connect(tcp, &QTcpServer::acceptError, this, [this, tcp](QAbstractSocket::SocketError) {
          appendLog(QStringLiteral("Nativer Serverfehler: ") + tcp->errorString());
        });
      }
      m_server.boundPort = server->boundPort();
      m_server.server = std::move(server);
    }
    if (!m_server.lastServerTs) m_server.lastServerTs = nowMarker();
    if (!m_server.lastTeamsTs) m_server.lastTeamsTs = m_server.lastServerTs;
    if (m_disposed) {
      if (auto server = std::move(m_server.server)) server->closeForcibly();
      co_return;
    }
    m_server.serverRunning = true;
    emit serverChanged();
    auto hostInfo = loadHostInfo();
    co_await hostInfo;
    if (!self) co_return;
    appendLog(QStringLiteral("Nativer Norv-Server läuft auf ") + m_server.serverUrl);
    // A stop and start must not leave the host's screens without their poll.
    if (m_boot.bootComplete && m_server.serverRunning && !m_server.serverPollInFlight && !m_serverPollTimer.isActive())
      startStatePolling();
  } catch (const std::exception &error) {
    if (!self) co_return;
    appendLog(QStringLiteral("Nativer Server konnte nicht gestartet werden: ") + QString::fromUtf8(error.what()));
    if (auto server = std::move(m_server.server)) server->closeForcibly();
    m_server.serverRunning = false;
    if (m_mounted) emit serverChanged();
  }
}

QCoro::Task<> TenvaroDesktopPageState::stopServer() {
  if (m_server.server) {
    appendLog(QStringLiteral("Stoppe nativen Norv-Server..."));
    std::unique_ptr<TvnHostServerHandle> server = std::move(m_server.server);
    server->closeForcibly();
    server.reset();
    m_serverPollTimer.stop();
    m_server.remoteLastSeen.clear();
    if (m_mounted) {
      m_server.serverRunning = false;
      m_server.serverStarting = false;
      m_server.remoteOnlineCount = 0;
      emit serverChanged();
    }
  } else if (!m_server.serverRunning) {
    appendLog(QStringLiteral("Server ist bereits gestoppt."));
  }
  co_return;
}

QCoro::Task<> TenvaroDesktopPageState::restartServerFromShortcut() {
  if (m_server.serverStarting) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  appendLog(QStringLiteral("F5: Server wird neu gestartet..."));
  auto stop = stopServer();
  co_await stop;
  if (!self) co_return;
  auto start = startServer(false);
  co_await start;
}

QCoro::Task<> TenvaroDesktopPageState::loadHostInfo() {
  QPointer<TenvaroDesktopPageState> self(this);
  try {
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
    if (hostUrl.isEmpty() || !m_mounted) co_return;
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
    if (self) appendLog(QStringLiteral("QR-Hostinfo konnte nicht geladen werden: ") + QString::fromUtf8(error.what()));
  }
}
