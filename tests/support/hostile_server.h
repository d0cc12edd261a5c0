#pragma once
// A stand-in for a peer or host on loopback that answers every request in the
// way the test sets: well, or as a hostile or broken device would (a head that
// never ends, thousands of header lines, one byte a second, a huge announced
// length, a document of many megabytes, a close in the middle of the head).
// Its sockets run on the test's thread.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace tvn::test {

class HostileServer : public QObject {
 public:
  enum class Mode {
    Good,             // `answer` at once
    HeadNeverEnds,    // a status line, then one more header line every few ms
    ManyHeaderLines,  // 10,000 header lines, then `answer`'s own head and body
    OneBytePerSecond, // `answer`, one byte a second
    HugeLength,       // a length of 10^12, a few body bytes, then nothing
    BigDocument,      // `bigAnswer` (set by the test) at once
    ClosesMidHead,    // half a head, then the connection closes
  };

  // `goodAnswer`: the whole raw HTTP answer of the Good mode.
  HostileServer(const QHostAddress &address, QByteArray goodAnswer) : m_answer(std::move(goodAnswer)) {
    m_server.listen(address, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        ++connections;
        ++m_open;
        connect(socket, &QTcpSocket::disconnected, this, [this] { --m_open; });
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, this, [received] { delete received; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
          *received += socket->readAll();
          const qsizetype end = received->indexOf("\r\n\r\n");
          if (end < 0) return;
          const qsizetype at = received->toLower().indexOf("\r\ncontent-length: ");
          const qsizetype length =
              at < 0 || at > end ? 0 : received->mid(at + 18, received->indexOf("\r\n", at + 2) - at - 18).toLongLong();
          if (received->size() < end + 4 + length) return;
          received->remove(0, end + 4 + length);
          ++requests;
          answer(socket);
        });
      }
    });
  }

  QUrl url() const {
    return QUrl(QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()));
  }
  quint16 port() const { return m_server.serverPort(); }
  // Connections the client has not closed yet.
  int openConnections() const { return m_open; }

  // A 200 with `body` as JSON.
  static QByteArray jsonAnswer(const QByteArray &body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  Mode mode = Mode::Good;
  QByteArray bigAnswer;
  int connections = 0;
  int requests = 0;
  // Bytes written to sockets so far.
  qint64 written = 0;

 private:
  void write(QTcpSocket *socket, const QByteArray &bytes) {
    written += bytes.size();
    socket->write(bytes);
  }

  // Runs `step` every `ms` while the socket stays open; `step` returns false to stop.
  void every(QTcpSocket *socket, int ms, std::function<bool()> step) {
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [timer, step = std::move(step)] {
      if (!step()) timer->stop();
    });
    timer->start(ms);
  }

  void answer(QTcpSocket *socket) {
    QPointer<QTcpSocket> guard(socket);
    switch (mode) {
      case Mode::Good:
        write(socket, m_answer);
        socket->disconnectFromHost();
        return;
      case Mode::BigDocument:
        write(socket, bigAnswer);
        socket->disconnectFromHost();
        return;
      case Mode::HeadNeverEnds: {
        write(socket, "HTTP/1.1 200 OK\r\n");
        int line = 0;
        every(socket, 5, [this, guard, line]() mutable {
          if (!guard || guard->state() != QAbstractSocket::ConnectedState) return false;
          write(guard, "X-Line-" + QByteArray::number(line++) + ": more\r\n");
          return true;
        });
        return;
      }
      case Mode::ManyHeaderLines: {
        QByteArray lines;
        for (int i = 0; i < 10000; ++i) lines += "X-" + QByteArray::number(i) + ": y\r\n";
        const qsizetype statusEnd = m_answer.indexOf("\r\n") + 2;
        write(socket, m_answer.left(statusEnd) + lines + m_answer.mid(statusEnd));
        socket->disconnectFromHost();
        return;
      }
      case Mode::OneBytePerSecond: {
        qsizetype at = 0;
        every(socket, 1000, [this, guard, at]() mutable {
          if (!guard || guard->state() != QAbstractSocket::ConnectedState || at >= m_answer.size()) return false;
          write(guard, m_answer.mid(at++, 1));
          return true;
        });
        return;
      }
      case Mode::HugeLength:
        write(socket, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n{\"a\":");
        return;
      case Mode::ClosesMidHead:
        write(socket, "HTTP/1.1 200 OK\r\nContent-Type: appl");
        socket->disconnectFromHost();
        return;
    }
  }

  QTcpServer m_server;
  QByteArray m_answer;
  int m_open = 0;
};

// A valid state document of about `bytes` bytes: teams of 40 cuts each.
inline QByteArray bigStateDocument(qint64 bytes, const QByteArray &hostName, const QByteArray &serverId) {
  QByteArray out = "{\"serverKind\":\"norv-native\",\"hostName\":\"" + hostName + "\",\"stageLinkServerId\":\"" +
                   serverId + "\",\"teams\":[";
  out.reserve(bytes + 64 * 1024);
  for (int t = 0; out.size() < bytes; ++t) {
    const QByteArray id = "big-" + QByteArray::number(t);
    if (t > 0) out += ',';
    out += "{\"id\":\"" + id + "\",\"name\":\"Team " + QByteArray::number(t) +
           "\",\"track\":\"teams/" + id + "/Competition Mix.mp3\",\"seasonEpoch\":1700000000.0,\"segments\":[";
    for (int c = 0; c < 40; ++c) {
      if (c > 0) out += ',';
      out += "{\"name\":\"Cut " + QByteArray::number(c) + "\",\"start\":" + QByteArray::number(c * 4) +
             ".0,\"end\":" + QByteArray::number(c * 4) + ".5,\"syncId\":\"" + id + "-cut-" + QByteArray::number(c) +
             "\",\"revision\":\"rev-" + id + "-" + QByteArray::number(c) + "\"}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace tvn::test
