#include "login_link.h"

#include "account_service.h"
#include "tvn_async.h"

#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTvnLoginLink, "tvn.account.link")

namespace {
// A login link is short; anything longer is not one.
constexpr qint64 kMaxLinkBytes = 8 * 1024;
constexpr int kAnswerWaitMs = 20000;
}  // namespace

namespace tvn::account {

std::optional<QUrl> loginLinkFromArguments(const QStringList &arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith(QLatin1String("tenvaro:"), Qt::CaseInsensitive))
      return QUrl(arguments[i], QUrl::StrictMode);
  }
  return std::nullopt;
}

QString loginLinkSocketName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir(runtime).filePath(QStringLiteral("tenvaro-login-link"));
  return QDir(QDir::tempPath()).filePath(QStringLiteral("tenvaro-login-link-%1").arg(::getuid()));
}

bool passLoginLinkToRunningProgram(const QUrl &link, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(loginLinkSocketName());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(link.toEncoded() + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // A program that listens is there; it may be busy building its screens for
  // a while before it reads the link, so its answer is given more time.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}

}  // namespace tvn::account

TvnLoginLinkReceiver &TvnLoginLinkReceiver::instance() {
  static TvnLoginLinkReceiver *receiver = new TvnLoginLinkReceiver();
  return *receiver;
}

void TvnLoginLinkReceiver::start() {
  if (!m_server.isListening()) {
    const QString name = tvn::account::loginLinkSocketName();
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &TvnLoginLinkReceiver::onConnection, Qt::UniqueConnection);
    if (!m_server.listen(name)) {
      // A socket left by a program that ended without closing it: take it over,
      // unless a running program still answers there.
      QLocalSocket probe;
      probe.connectToServer(name);
      if (!probe.waitForConnected(500)) {
        QLocalServer::removeServer(name);
        m_server.listen(name);
      }
    }
    if (!m_server.isListening()) qCWarning(lcTvnLoginLink) << "Anmelde-Links anderer Starts werden nicht angenommen";
  }
  if (m_startLink) {
    const QUrl link = *m_startLink;
    m_startLink.reset();
    deliver(link);
  }
}

void TvnLoginLinkReceiver::onConnection() {
  while (QLocalSocket *socket = m_server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLinkBytes) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxLinkBytes).trimmed();
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
      deliver(QUrl::fromEncoded(line, QUrl::StrictMode));
    });
  }
}

void TvnLoginLinkReceiver::deliver(const QUrl &link) {
  emit linkReceived(link);
  auto handling = TvnAccountService::current()->handleLoginLink(link);
  tvn::startDetached([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(std::move(handling)),
                     QStringLiteral("login link"));
}
