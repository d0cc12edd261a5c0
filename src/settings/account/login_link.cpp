#include "login_link.h"

#include "account_service.h"
#include "session_store.h"
#include "tvn_async.h"
#include "tvn_files.h"
#include "tvn_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcTvnLoginLink, "tvn.account.link")

namespace {
// A login link is short; anything longer is not one.
constexpr qint64 kMaxLinkBytes = 8 * 1024;
constexpr int kAnswerWaitMs = 20000;
// What a start without a link sends: no link has this form.
const QByteArray kShowRequest = QByteArrayLiteral("show");

// A folder of this user that nobody else may enter, and no link to one.
bool isPrivateFolder(const QString &path) {
  struct stat info {};
  if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

QString keptFolderFile() {
  return QFileInfo(tvn::paths::preferencesFile()).dir().filePath(QStringLiteral("login-link-folder"));
}

// The folder named in the config folder, made anew (when `create`) when it is
// gone or is no longer the user's private one (a cleaned temporary folder,
// another user's).
QString keptSocketFolder(bool create) {
  const QString keep = keptFolderFile();
  QDir().mkpath(QFileInfo(keep).path());
  // Two starts at once agree on one folder.
  QLockFile lock(keep + QStringLiteral(".lock"));
  lock.tryLock(2000);
  QFile file(keep);
  if (file.open(QIODevice::ReadOnly)) {
    const QString kept = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    if (isPrivateFolder(kept)) return kept;
  }
  if (!create) return {};
  QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("tenvaro-XXXXXX")));
  if (!::mkdtemp(pattern.data())) {
    qCWarning(lcTvnLoginLink) << "Kein privater Ordner für Anmelde-Links:" << strerror(errno);
    return {};
  }
  const QString folder = QFile::decodeName(pattern);
  try {
    tvn::files::writeFileAtomic(keep, folder.toUtf8(), tvn::files::FileAccess::ownerOnly);
  } catch (const std::exception &e) {
    qCWarning(lcTvnLoginLink) << "Ordner für Anmelde-Links nicht vermerkt:" << e.what();
  }
  return folder;
}

bool runtimeFolderUsable() { return isPrivateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR")); }

QString socketName(bool create) {
  if (runtimeFolderUsable())
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("tenvaro-login-link"));
  const QString folder = keptSocketFolder(create);
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("login-link"));
}
}  // namespace

namespace tvn::account {

std::optional<QUrl> loginLinkFromArguments(const QStringList &arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith(QLatin1String("tenvaro:"), Qt::CaseInsensitive))
      return QUrl(arguments[i], QUrl::StrictMode);
  }
  return std::nullopt;
}

QString loginLinkSocketName() { return socketName(true); }

bool handOverToRunningProgram(const std::optional<QUrl> &link, int timeoutMs) {
  const QString name = socketName(false);  // only asks: a start that runs on makes the folder
  if (name.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write((link ? link->toEncoded() : kShowRequest) + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // A program that listens is there; it may be busy building its screens for
  // a while before it reads the line, so its answer is given more time.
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

void TvnLoginLinkReceiver::listen() {
  if (m_listenTried) return;
  m_listenTried = true;
  const QString name = socketName(true);
  connect(&m_server, &QLocalServer::newConnection, this, &TvnLoginLinkReceiver::onConnection, Qt::UniqueConnection);
  // No socket options: with them the socket is made elsewhere and renamed
  // over whatever has the name, a running program's socket too. The folder
  // already keeps everybody else out.
  m_server.setSocketOptions(QLocalServer::NoOptions);
  if (!name.isEmpty() && !m_server.listen(name)) {
    // A socket left by a program that ended without closing it is replaced;
    // one where a running program answers stays that program's.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
      probe.abort();
      qCWarning(lcTvnLoginLink) << "Ein anderer Start nimmt die Anmelde-Links an";
    } else {
      QLocalServer::removeServer(name);
      m_server.listen(name);
    }
  }
  if (!m_server.isListening()) {
    qCWarning(lcTvnLoginLink) << "Anmelde-Links anderer Starts werden nicht angenommen";
    return;
  }
  // The folder of our own making goes when the program ends.
  if (!runtimeFolderUsable()) m_madeFolder = QFileInfo(name).path();
  if (qApp) connect(qApp, &QCoreApplication::aboutToQuit, this, &TvnLoginLinkReceiver::stop, Qt::UniqueConnection);
}

void TvnLoginLinkReceiver::start() {
  listen();
  m_ready = true;
  if (m_startLink) {
    const QUrl link = *m_startLink;
    m_startLink.reset();
    deliver(link);
  }
  const QList<QUrl> waiting = std::exchange(m_waiting, {});
  for (const QUrl &link : waiting) deliver(link);
}

void TvnLoginLinkReceiver::stop() {
  m_server.close();
  if (!m_madeFolder.isEmpty()) QDir().rmdir(m_madeFolder);  // only when empty
  m_madeFolder.clear();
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
      if (line == kShowRequest) {
        qCInfo(lcTvnLoginLink) << "Zweiter Start: das Fenster kommt nach vorn";
        emit showRequested();
        return;
      }
      const QUrl link = QUrl::fromEncoded(line, QUrl::StrictMode);
      if (!m_ready) {
        m_waiting.append(link);
        if (m_waiting.size() > 8) m_waiting.removeFirst();  // only the newest flow's link can sign in
        return;
      }
      deliver(link);
    });
  }
}

void TvnLoginLinkReceiver::deliver(const QUrl &link) {
  emit linkReceived(link);
  auto handling = TvnAccountService::current()->handleLoginLink(link);
  tvn::startDetached([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(std::move(handling)),
                     QStringLiteral("login link"));
}
