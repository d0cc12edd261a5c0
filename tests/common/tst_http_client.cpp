// The process's HTTP client against servers on loopback that keep their
// connections or close them when the client does not expect it, send heads
// past the bounds, or send faster than the reader takes.

#include "http_client.h"
#include "tvn_async.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using tvn::http::ClientFailure;
using tvn::http::FailureKind;

namespace {

// Answers every request on a connection in turn with "<connection>/<request>",
// keeping the connection unless told otherwise.
class KeepingServer : public QObject {
 public:
  enum class After { Keep, CloseAfterAnswer, DropNextRequest };
  After after = After::Keep;
  QByteArray extraHead;  // sent in every answer's head
  int connections = 0;
  QList<QByteArray> requests;

  KeepingServer() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        const int connection = ++connections;
        auto count = std::make_shared<int>(0);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, count, buffer] {
          *buffer += socket->readAll();
          for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
            requests << buffer->left(end + 4);
            buffer->remove(0, end + 4);
            if (after == After::DropNextRequest) {
              after = After::Keep;
              socket->disconnectFromHost();
              return;
            }
            const QByteArray body = QByteArray::number(connection) + '/' + QByteArray::number(++*count);
            socket->write("HTTP/1.1 200 OK\r\n" + extraHead + "Content-Length: " + QByteArray::number(body.size()) +
                          "\r\n\r\n" + body);
            if (after == After::CloseAfterAnswer) socket->disconnectFromHost();
          }
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
  }
  QUrl url(const char *path = "/api/state") const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
  }

 private:
  QTcpServer m_server;
};

// Answers every request over TLS with "ok" and closes, with the certificate
// and key it is given.
class TlsServer : public QTcpServer {
 public:
  TlsServer(const QString &certificate, const QString &key) {
    QFile cert(certificate), secret(key);
    cert.open(QIODevice::ReadOnly);
    secret.open(QIODevice::ReadOnly);
    m_certificate = QSslCertificate(cert.readAll());
    m_key = QSslKey(secret.readAll(), QSsl::Rsa);
    listen(QHostAddress::AnyIPv4, 0);
  }
  int answered = 0;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      if (!buffer->contains("\r\n\r\n")) return;
      ++answered;
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
  }

 private:
  QSslCertificate m_certificate;
  QSslKey m_key;
};

// A test authority and a server certificate it signed for "localhost" and
// 127.0.0.1, made with the openssl tool; empty when it is missing.
bool makeTestCertificates(const QString &dir) {
  auto run = [&dir](const QStringList &arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
  };
  QFile extensions(dir + "/server.ext");
  if (!extensions.open(QIODevice::WriteOnly)) return false;
  extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
  extensions.close();
  return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
              "-subj", "/CN=Tenvaro Test Authority"}) &&
         run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
              "/CN=localhost"}) &&
         run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
              "server.pem", "-days", "2", "-extfile", "server.ext"});
}

QString bodyOf(tvn::http::Client &client, const QUrl &url, bool keep = true) {
  return QString::fromLatin1(tvn::test::waitFor(client.fetch({.url = url, .keepConnection = keep})).body);
}

}  // namespace

class HttpClientTest : public QObject {
  Q_OBJECT

 private slots:
  // Requests of one client share a connection to a host; a connection the
  // server closed is made again without the caller noticing, also when the
  // server closes it just as the next request arrives.
  void keptConnections() {
    KeepingServer server;
    tvn::http::Client client;
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("1/1"));
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("1/2"));
    QCOMPARE(bodyOf(client, server.url("/api/ping")), QStringLiteral("1/3"));
    QVERIFY(server.requests[0].contains("\r\nConnection: keep-alive\r\n"));

    server.after = KeepingServer::After::CloseAfterAnswer;
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("1/4"));
    server.after = KeepingServer::After::Keep;
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("2/1"));

    server.after = KeepingServer::After::DropNextRequest;
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("3/1"));
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("3/2"));

    // Without the option a request has a connection of its own.
    QCOMPARE(bodyOf(client, server.url(), false), QStringLiteral("4/1"));
    QVERIFY(server.requests.last().contains("\r\nConnection: close\r\n"));
    QCOMPARE(server.connections, 4);

    // A server that says it closes is not asked again on that connection.
    server.extraHead = "Connection: close\r\n";
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("3/3"));
    QCOMPARE(bodyOf(client, server.url()), QStringLiteral("5/1"));
  }

  // A fresh connection closed without an answer is a failure, not a retry.
  void closedWithoutAnswer() {
    KeepingServer server;
    server.after = KeepingServer::After::DropNextRequest;
    tvn::http::Client client;
    try {
      bodyOf(client, server.url());
      QFAIL("no failure");
    } catch (const ClientFailure &failure) {
      QCOMPARE(failure.kind(), FailureKind::ClosedBeforeAnswer);
    }
    QCOMPARE(server.connections, 1);
  }

  void headBounds_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("taken");
    QByteArray hundred, hundredOne;
    for (int i = 0; i < 99; ++i) hundred += "X-" + QByteArray::number(i) + ": y\r\n";  // + Content-Length
    hundredOne = hundred + "X-last: y\r\n";
    QTest::newRow("100 fields") << hundred << true;
    QTest::newRow("101 fields") << hundredOne << false;
    QTest::newRow("one line of 63 KiB") << "X-Long: " + QByteArray(63 * 1024, 'a') + "\r\n" << true;
    QTest::newRow("one line of 65 KiB") << "X-Long: " + QByteArray(65 * 1024, 'a') + "\r\n" << false;
  }
  void headBounds() {
    QFETCH(QByteArray, head);
    QFETCH(bool, taken);
    KeepingServer server;
    server.extraHead = head;
    tvn::http::Client client;
    try {
      QCOMPARE(bodyOf(client, server.url()), QStringLiteral("1/1"));
      QVERIFY(taken);
    } catch (const ClientFailure &failure) {
      QVERIFY2(!taken, failure.what());
      QCOMPARE(failure.kind(), FailureKind::HeadTooLarge);
      QCOMPARE(failure.message(), QStringLiteral("Antwortkopf zu groß"));
    }
  }

  // A stream's reader that stops asking holds the sender back: the
  // connection reads no further than its read-ahead, and the reader's pause
  // is not the sender's silence.
  void streamHoldsTheSenderBack() {
    const QByteArray body(32 * 1024 * 1024, 'b');
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QPointer<QTcpSocket> sending;
    connect(&server, &QTcpServer::newConnection, this, [&] {
      sending = server.nextPendingConnection();
      connect(sending, &QTcpSocket::readyRead, sending, [&] {
        if (!sending->readAll().contains("\r\n\r\n")) return;
        sending->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
      });
    });
    tvn::http::AnswerStream stream({.url = QUrl(QStringLiteral("http://127.0.0.1:%1/song").arg(server.serverPort())),
                                    .timeout = 20s,
                                    .idleTimeout = 200ms},
                                   256 * 1024);
    const tvn::http::AnswerHead head = tvn::test::waitFor(stream.head());
    QCOMPARE(head.status, 200);
    QCOMPARE(head.contentLength, std::optional<std::uint64_t>(body.size()));
    qint64 received = tvn::test::waitFor(stream.next()).value().size();
    // Longer than the idle bound, while the reader holds back.
    QTest::qWait(600);
    QVERIFY(sending && sending->bytesToWrite() > 0);
    while (const auto piece = tvn::test::waitFor(stream.next())) {
      QVERIFY(piece->size() <= 512 * 1024);
      received += piece->size();
    }
    QCOMPARE(received, body.size());
  }

  // A body taken from a file arrives whole and as announced; a file that
  // cannot be opened fails before anything goes out.
  void bodyFromAFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    QByteArray bytes(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 % 251);
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
      QTcpSocket *socket = server.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end >= 0 && request.size() - end - 4 == bytes.size())
          socket->write("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok");
      });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/team_package_import").arg(server.serverPort()));
    tvn::http::Client client;
    const tvn::http::ClientAnswer answer = tvn::test::waitFor(
        client.fetch({.method = "POST", .url = url, .bodyFile = path, .contentType = "application/octet-stream",
                      .keepConnection = true}));
    QCOMPARE(answer.status, 201);
    const qsizetype end = request.indexOf("\r\n\r\n");
    const QByteArray head = request.left(end + 4);
    QVERIFY2(head.contains("\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n"), head.constData());
    QVERIFY(head.contains("\r\nContent-Type: application/octet-stream\r\n"));
    QVERIFY(head.contains("\r\nConnection: close\r\n"));  // never on a kept connection
    QVERIFY(request.mid(end + 4) == bytes);

    try {
      tvn::test::waitFor(client.fetch({.method = "POST", .url = url, .bodyFile = dir.filePath("gone.zip")}));
      QFAIL("no failure");
    } catch (const ClientFailure &failure) {
      QCOMPARE(failure.kind(), FailureKind::BodyFileUnreadable);
      QVERIFY2(failure.message().contains("gone.zip"), failure.what());
    }
    QVERIFY(!server.hasPendingConnections());
  }

  // https reaches a server whose certificate chains to a trusted root and
  // names the host; a name the certificate lacks, or a server without TLS,
  // fails before anything is sent.
  void httpsChecksTheServer() {
    QTemporaryDir dir;
    if (!makeTestCertificates(dir.path())) QSKIP("no openssl tool");
    // The system's roots are read once per process, at the first https request.
    qputenv("SSL_CERT_FILE", QFile::encodeName(dir.filePath("ca.pem")));
    TlsServer server(dir.filePath("server.pem"), dir.filePath("server.key"));
    // Plain HTTP where TLS is expected: the server speaks first, as such a server would to bytes it cannot read.
    QTcpServer plain;
    plain.listen(QHostAddress::LocalHost, 0);
    connect(&plain, &QTcpServer::newConnection, this, [&plain] {
      QTcpSocket *socket = plain.nextPendingConnection();
      socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
    });
    const QString port = QString::number(server.serverPort());
    tvn::http::Client client;
    for (const QString &host : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}) {
      const auto answer = tvn::test::waitFor(client.fetch({.url = QUrl("https://" + host + ":" + port + "/auth/v1/user"),
                                                           .keepConnection = true}));
      QCOMPARE(answer.status, 200);
      QCOMPARE(answer.body, QByteArray("ok"));
    }
    QCOMPARE(server.answered, 2);
    const QList<QUrl> refused = {QUrl("https://127.0.0.2:" + port + "/"),
                                 QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(plain.serverPort()))};
    for (const QUrl &url : refused) {
      try {
        tvn::test::waitFor(client.fetch({.url = url, .timeout = 5s}));
        QFAIL(qPrintable("no failure for " + url.toString()));
      } catch (const ClientFailure &failure) {
        QCOMPARE(failure.kind(), FailureKind::Tls);
      }
    }
    QCOMPARE(server.answered, 2);
  }

  // Ending the client ends its requests.
  void endingTheClient() {
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    auto client = std::make_unique<tvn::http::Client>();
    std::optional<tvn::http::ClientAnswer> answer;
    bool done = false;
    QString failure;
    tvn::startDetached(
        [](tvn::http::Client *client, QUrl url, bool *done, QString *failure) -> QCoro::Task<> {
          try {
            auto asking = client->fetch({.url = url, .keepConnection = true});
            co_await asking;
          } catch (const ClientFailure &e) {
            *failure = e.message();
          }
          *done = true;
        }(client.get(), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), &done, &failure));
    QTRY_VERIFY(silent.hasPendingConnections());
    client.reset();
    QTRY_VERIFY(done);
    QCOMPARE(failure, QStringLiteral("Abgebrochen"));
  }
};

QObject *makeHttpClientTest() { return new HttpClientTest; }

#include "tst_http_client.moc"
