/*
 * Gives the remote tests both ends of the wire: a rig that builds the remote page on test-owned
 * clock, store and timers, and a small HTTP server that plays the host. Each request to that
 * server is gathered until complete, noted in `received`, then passed to the front queued answer
 * or the default. Answers are closures that write to the socket themselves, so a test can also
 * send odd bytes or nothing.
 */
#include "remote_test_support.h"

#include "tvn_async.h"

namespace tvn::test::remote {

RemoteRig::RemoteRig(std::shared_ptr<TvnPreferenceStore> store, QString dataRoot)
    : clock(std::make_shared<TvnManualClock>(1767225600LL * 1000 * 1000)),
      preferences(store ? std::move(store) : std::make_shared<TvnMemoryPreferenceStore>()) {
  // The page takes these when it is built, so all must be set first. The timer factory holds its
  // own reference to `timers`, whose order of creation is what `pollTimer()` and its siblings
  // index.
  TvnRemoteDevice device;
  device.preferences = preferences;
  device.dataRoot = std::move(dataRoot);
  device.clock = clock;
  device.makeTimer = [timers = timers] { return timers->make(); };
  page = std::make_unique<TenvaroAndroidNativeRemotePageState>(std::move(device));
  page->connection()->setIdentity(QStringLiteral("linux-test"), QStringLiteral("Tablet 1"));
}

void RemoteRig::poll() { tvn::runToEnd(page->flows()->pollState()); }

StandInHost::StandInHost(const QHostAddress &address) {
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
      ++connections;
      socket->setParent(this);
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // A request may arrive in pieces, so nothing is parsed before the blank line ending the
        // headers.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        Received request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const qsizetype colon = lines[i].indexOf(':');
          if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // Without a content-length the length is 0: "GET / HTTP/1.1" and its blank line give end
        // 14 and need 18 bytes.
        if (buffer->size() < end + 4 + length) return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        received.push_back(request);
        Answer answer = m_default;
        // The answer leaves the queue before it runs, so it can queue further answers itself.
        if (!m_queue.empty()) {
          answer = std::move(m_queue.front());
          m_queue.pop_front();
        }
        if (answer) answer(socket, request);
      });
    }
  });
  m_server.listen(address, 0);
}

QUrl StandInHost::url() const {
  return QUrl(QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()));
}

QByteArray StandInHost::stateWith(const tvn::Json &extra) {
  tvn::Json doc{{"serverKind", "norv-native"},
                {"hostName", "Halle A"},
                {"teams", tvn::Json::array({{{"id", "a"}, {"name", "Alpha"}},
                                            {{"id", "b"}, {"name", "Beta"}},
                                            {{"id", "c"}, {"name", "Gamma"}}})},
                {"currentId", "a"}};
  // Keys are replaced whole, not merged: a `teams` in `extra` drops all three default teams.
  for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
  return tvn::jsonToBytes(doc);
}

QStringList StandInHost::posts() const {
  QStringList out;
  for (const Received &request : received) {
    // Going through QUrl strips a query, so only the path is compared.
    const QString path = QUrl(QString::fromUtf8(request.target)).path();
    if (request.method != "POST" || path == QLatin1String("/api/heartbeat")) continue;
    if (path == QLatin1String("/api/cmd"))
      out << QString::fromStdString(tvn::Json::parse(request.body.toStdString(), nullptr, false).value("action", std::string()));
    else
      out << QStringLiteral("POST ") + path;
  }
  return out;
}

// Everything is captured by value, so one answer can serve many requests. Each line in
// `extraHeaders` must bring its own CRLF.
StandInHost::Answer StandInHost::json(QByteArray body, int status, QByteArray extraHeaders) {
  return [body, status, extraHeaders](QTcpSocket *socket, const Received &) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n";
    head += extraHeaders;
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
  };
}

// The bytes go out unframed and the socket stays open, so the caller supplies any status line and
// length.
StandInHost::Answer StandInHost::raw(QByteArray bytes) {
  return [bytes](QTcpSocket *socket, const Received &) { socket->write(bytes); };
}

StandInHost::Answer StandInHost::silent() {
  return [](QTcpSocket *, const Received &) {};
}

}  // namespace tvn::test::remote
