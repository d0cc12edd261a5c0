// The process's HTTP client against servers on loopback that keep their
// connections or close them when the client does not expect it, send heads
// past the bounds, or send faster than the reader takes.

#include "http_client.h"
#include "tvn_async.h"
#include "tvn_test_support.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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
