// The host's client for requests to its own server, against a scripted server
// that answers with exactly the bytes of each case, split and paced as told.

#include "tvn_async.h"
#include "tvn_http.h"
#include "tvn_http_client.h"
#include "tvn_test_support.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Plays scripted answers to the loopback client and checks what it returns, throws and sends. A
// test fills a ScriptedServer with pieces and calls listen() for the port; once the request has
// arrived in full, play() waits out each pause, writes the bytes and moves on to the next piece.
// Server and client share one thread, so both advance only while the event loop runs, which the
// tests leave to waitFor. The pieces and the close flag must be set before that.
struct Piece {
  QByteArray bytes;
  int pauseMs = 0;  // before this piece
};

// Answers each connection with `pieces`, then closes it when `close` is set.
// Keeps what the client sent.
class ScriptedServer : public QObject {
 public:
  QList<Piece> pieces;
  bool close = true;
  QByteArray received;
  quint16 peerPort = 0;  // of the last connection
  // Port 0 lets the system pick a free port; the caller needs the returned number for its URL.
  quint16 listen() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        peerPort = socket->peerPort();
        // The script starts once the whole request is in.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          // A request may arrive in several parts, so they are gathered and the checks below run
          // again on the whole.
          received += socket->readAll();
          const qsizetype headEnd = received.indexOf("\r\n\r\n");
          // Bytes that come after the script has started are still kept but do not start it again.
          if (m_playing || headEnd < 0) return;
          const qsizetype at = received.indexOf("\r\nContent-Length: ");
          // The field's prefix is 18 characters long. With it at 40 and a length of 11, the line
          // ends at 60, so 60 - 40 - 18 = 2 digits are read. A match behind the header's end
          // belongs to the body and counts as no length.
          const qsizetype length = at < 0 || at > headEnd ? 0 : received.mid(at + 18, received.indexOf("\r\n", at + 2) - at - 18).toLongLong();
          if (received.size() < headEnd + 4 + length) return;
          m_playing = true;
          play(socket, 0);
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
    return m_server.serverPort();
  }

 private:
  // The timer below hangs on the server, not on the socket, so the socket can vanish during a
  // pause; the QPointer is then null and the script stops.
  void play(QPointer<QTcpSocket> socket, qsizetype at) {
    if (!socket) return;
    // With no pieces at all this is reached at once, which gives the case of a connection closed
    // without an answer.
    if (at == pieces.size()) {
      socket->flush();
      if (close) socket->disconnectFromHost();
      return;
    }
    QTimer::singleShot(pieces[at].pauseMs, this, [this, socket, at] {
      if (!socket) return;
      socket->write(pieces[at].bytes);
      // Pushes each piece out on its own instead of letting it gather with the next.
      socket->flush();
      play(socket, at + 1);
    });
  }
  QTcpServer m_server;
  bool m_playing = false;
};

QList<Piece> splitEvery(const QByteArray &bytes, qsizetype size) {
  QList<Piece> out;
  for (qsizetype i = 0; i < bytes.size(); i += size) out.append({bytes.mid(i, size), 5});
  return out;
}

}  // namespace

class LoopbackClientTest : public QObject {
  Q_OBJECT

 private slots:
  void answers_data() {
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("headTimeoutMs");
    QTest::addColumn<QByteArray>("body");     // expected on success
    QTest::addColumn<QString>("failure");     // expected otherwise

    const QByteArray big(3 * 1024 * 1024 + 17, 'b');
    const QByteArray okHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray whole = okHead + "Content-Length: 11\r\n\r\n{\"ok\":true}";
    QTest::newRow("in one piece") << QList<Piece>{{whole}} << true << 3000 << QByteArray("{\"ok\":true}") << QString();
    // The answer is 82 bytes, 71 of them head, so it goes out as eleven pieces of 7 and one of 5.
    // The cut at byte 70 falls between the CR and LF of the blank line, so the client must find
    // the head's end across two reads.
    QTest::newRow("split into bytes across head and body")
        << splitEvery(whole, 7) << true << 3000 << QByteArray("{\"ok\":true}") << QString();
    // The server never closes here, so the client has to finish by Content-Length; waiting for the
    // close would hang.
    QTest::newRow("megabytes, connection left open")
        << QList<Piece>{{okHead + "Content-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big.left(1000)},
                        {big.mid(1000), 20}}
        << false << 3000 << big << QString();
    QTest::newRow("no length: up to the close")
        << QList<Piece>{{okHead + "\r\n{\"a\":"}, {"1}", 20}} << true << 3000 << QByteArray("{\"a\":1}") << QString();
    // The chunks hold 4 and 3 bytes and join to {"a":1}. The second size carries an extension
    // after the semicolon, which must not disturb the number.
    QTest::newRow("chunked") << QList<Piece>{{okHead + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n"},
                                             {"3;x=y\r\n:1}\r\n0\r\n\r\n", 20}}
                             << true << 3000 << QByteArray("{\"a\":1}") << QString();
    // loopbackRequest turns this status into an error and the body is not handed over;
    // loopbackFetch below returns a 404 as an answer.
    QTest::newRow("404") << QList<Piece>{{"HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}"}} << true << 3000
                         << QByteArray() << QStringLiteral("Status 404");
    QTest::newRow("closed in the body")
        << QList<Piece>{{okHead + "Content-Length: 100\r\n\r\n{\"ok\""}} << true << 3000 << QByteArray()
        << QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen");
    QTest::newRow("closed before any answer") << QList<Piece>{} << true << 3000 << QByteArray()
                                              << QStringLiteral("Verbindung ohne Antwort geschlossen");
    // The answer itself is good but starts after 1500 ms, against 200 ms allowed for the head. The
    // message names the path without its query.
    QTest::newRow("no head in time") << QList<Piece>{{whole, 1500}} << true << 200 << QByteArray()
                                     << QStringLiteral("Zeitüberschreitung bei /api/state");
    // The text ends in a blank line as a head does, so the refusal has to rest on its first line.
    QTest::newRow("not HTTP") << QList<Piece>{{"SSH-2.0-OpenSSH\r\n\r\n"}} << true << 3000 << QByteArray()
                              << QStringLiteral("Ungültige HTTP-Antwort");
    // Once the head is in, the body may take its time.
    QTest::newRow("slow body after the head")
        << QList<Piece>{{okHead + "Content-Length: 11\r\n\r\n{\"ok\""}, {":true}", 600}} << true << 200
        << QByteArray("{\"ok\":true}") << QString();
  }

  void answers() {
    QFETCH(QList<Piece>, pieces);
    QFETCH(bool, closes);
    QFETCH(int, headTimeoutMs);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    ScriptedServer server;
    server.pieces = pieces;
    server.close = closes;
    const quint16 port = server.listen();
    QObject owner;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/state?t=1&last_ts=2.5").arg(port));
    QString error;
    QByteArray got;
    try {
      got = tvn::test::waitFor(tvn::loopbackRequest(&owner, "GET", url, std::chrono::milliseconds(headTimeoutMs)));
    } catch (const TvnHttpError &e) {
      error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, failure);
    // Sizes are compared first and the contents with QVERIFY, so a mismatch reports two numbers
    // rather than megabytes of body.
    QCOMPARE(got.size(), body.size());
    QVERIFY(got == body);
    // This holds for the failing rows as well, since the script starts only after the complete
    // request.
    QVERIFY2(server.received.startsWith("GET /api/state?t=1&last_ts=2.5 HTTP/1.1\r\n"), server.received.constData());
    QVERIFY(server.received.contains("\r\nConnection: close\r\n"));
  }

  // A conditional request carries the tag it holds; the answer comes back
  // with its status and tag whatever the status, a 304 without a body.
  void conditionalRequests_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("etag");
    // The answer has no Content-Length and the server leaves the connection open, so the client
    // must know that a 304 ends with its head.
    QTest::newRow("unchanged") << QByteArray("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n") << 304
                               << QByteArray() << QByteArray("\"v1\"");
    QTest::newRow("changed") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: 2\r\n\r\n{}") << 200
                             << QByteArray("{}") << QByteArray("\"v2\"");
    QTest::newRow("untagged 404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx") << 404
                                  << QByteArray("x") << QByteArray();
  }

  void conditionalRequests() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, etag);
    ScriptedServer server;
    server.pieces = {{answer}};
    server.close = false;  // the client ends the connection itself
    const quint16 port = server.listen();
    QObject owner;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/poll?t=3").arg(port));
    const tvn::LoopbackAnswer got =
        tvn::test::waitFor(tvn::loopbackFetch(&owner, {.url = url, .headTimeout = 3s, .ifNoneMatch = "\"v1\""}));
    QCOMPARE(got.status, status);
    QCOMPARE(got.body, body);
    QCOMPARE(got.etag, etag);
    QVERIFY(server.received.contains("\r\nIf-None-Match: \"v1\"\r\n"));
  }

  void postsItsBody() {
    ScriptedServer server;
    server.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"}};
    const quint16 port = server.listen();
    QObject owner;
    const QByteArray body = "{\"teams\":[" + QByteArray(2 * 1024 * 1024, ' ') + "]}";
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/push_state").arg(port));
    QCOMPARE(tvn::test::waitFor(tvn::loopbackRequest(&owner, "POST", url, 3s, body, "application/json")),
             QByteArray("{}"));
    // The 2 MiB body can be checked right after the answer, because the server answers only when
    // the announced length has arrived.
    QVERIFY(server.received.endsWith(body));
    QVERIFY(server.received.contains("\r\nContent-Type: application/json\r\n"));
    QVERIFY(server.received.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
  }

  void refusedAndAbandoned() {
    QObject owner;
    quint16 freePort = 0;
    {
      // The probe takes a free port and gives it up at the end of the block, so nothing listens
      // there when the client connects.
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      freePort = probe.serverPort();
    }
    QString error;
    try {
      tvn::test::waitFor(
          tvn::loopbackRequest(&owner, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/api/poll").arg(freePort)), 3s));
    } catch (const TvnHttpError &e) {
      error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));

    // The owner goes while the answer is awaited.
    ScriptedServer server;
    // The answer would come after 3 s and the time-out is 5 s, but the owner is deleted after
    // about 100 ms, so its end is what finishes the request.
    server.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", 3000}};
    const quint16 port = server.listen();
    auto *doomed = new QObject;
    auto request = tvn::loopbackRequest(doomed, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/api/poll").arg(port)), 5s);
    QTimer::singleShot(100, doomed, [doomed] { doomed->deleteLater(); });
    // The first half left its message here; without clearing, a request that ended without an
    // error would show the old one.
    error.clear();
    try {
      tvn::test::waitFor(std::move(request));
    } catch (const TvnHttpError &e) {
      error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QStringLiteral("Abgebrochen"));
  }
};

QObject *makeLoopbackClientTest() { return new LoopbackClientTest; }

#include "tst_loopback_client.moc"
