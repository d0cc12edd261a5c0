// Team package uploads at the transport: the body goes to a temporary file in
// the data folder (never into memory), only two come in at once, the file is
// gone whichever way the upload ends, and the host's own loopback connections
// are taken even when the LAN holds every slot.

#include "host_test_support.h"
#include "raw_http.h"
#include "server_test_support.h"
#include "tvn_http.h"
#include "tvn_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tvn::test::server;
using namespace std::chrono_literals;

namespace {

QStringList uploadFiles() {
  return QDir(tvn::paths::localDataDir()).entryList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden);
}

QByteArray uploadHead(qint64 length) {
  return "POST /api/team_package_import HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) +
         "\r\n\r\n";
}

// A plain blocking client socket to `ipv4`:`port` that has sent `bytes`; -1 when it could not.
int sentFrom(quint32 ipv4, quint16 port, const QByteArray &bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 ||
      ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != ssize_t(bytes.size())) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool answered(const QByteArray &bytes) { return !parseResponses(bytes).isEmpty(); }

}  // namespace

class UploadsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  struct Seen {
    QByteArray inMemory;
    QString file;
    QByteArray fileBytes;
  };

  // A server whose routes answer at once and note what the body was, except
  // /hold, which waits for ever.
  std::unique_ptr<TvnHostHttpServer> server(std::vector<Seen> &seen, std::vector<std::shared_ptr<TvnHttpReply>> &held,
                                            const QHostAddress &on = QHostAddress::LocalHost) {
    auto s = std::make_unique<TvnHostHttpServer>([&seen, &held](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
      if (request.path == QLatin1String("/hold")) return held.push_back(std::move(reply));
      Seen one{request.body, {}, {}};
      if (request.bodyFile) {
        one.file = request.bodyFile->path;
        QFile file(one.file);
        if (file.open(QIODevice::ReadOnly)) one.fileBytes = file.readAll();
      }
      seen.push_back(one);
      reply->send("{\"ok\":true}");
    });
    s->bindShared(on, 0);
    return s;
  }

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() { m_root.reset(); }

  // The package's bytes reach the route in a file of the data folder, whole,
  // and the file is gone once the request is done; other routes keep theirs
  // in memory.
  void packageBodyGoesThroughATemporaryFile() {
    std::vector<Seen> seen;
    std::vector<std::shared_ptr<TvnHttpReply>> held;
    auto s = server(seen, held);
    QByteArray package(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < package.size(); ++i) package[i] = char((i * 131 + 7) & 0xff);
    const RawExchange upload = rawExchangeServing(s->boundPort(), {{uploadHead(package.size()) + package}}, 20s, answered);
    QCOMPARE(upload.responses().value(0).status, 200);
    const QByteArray json = "{\"a\":1}";
    const RawExchange other = rawExchangeServing(
        s->boundPort(),
        {{"POST /api/push_state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\n" + json}}, 10s, answered);
    QCOMPARE(other.responses().value(0).status, 200);
    QCOMPARE(int(seen.size()), 2);
    QVERIFY(seen[0].inMemory.isEmpty());
    QCOMPARE(QFileInfo(seen[0].file).absolutePath(), QFileInfo(tvn::paths::localDataDir()).absoluteFilePath());
    QVERIFY(seen[0].fileBytes == package);
    QCOMPARE(seen[1].inMemory, json);
    QVERIFY(seen[1].file.isEmpty());
    QTRY_COMPARE(uploadFiles(), QStringList());
  }

  // Two uploads under way: a third is refused 503 "busy" after its head; a
  // client that leaves half-way frees its slot and its file; a refused one is
  // welcome again once a slot is free.
  void atMostTwoUploadsAtOnceAndEveryFileGoes() {
    std::vector<Seen> seen;
    std::vector<std::shared_ptr<TvnHttpReply>> held;
    auto s = server(seen, held);
    const QByteArray body(4000, 'z');
    const int first = sentFrom(INADDR_LOOPBACK, s->boundPort(), uploadHead(body.size()) + body.left(1000));
    const int second = sentFrom(INADDR_LOOPBACK, s->boundPort(), uploadHead(body.size()) + body.left(10));
    QVERIFY(first >= 0 && second >= 0);
    QTRY_COMPARE(uploadFiles().size(), 2);
    const RawExchange third = rawExchangeServing(s->boundPort(), {{uploadHead(body.size()) + body}}, 10s, answered);
    QCOMPARE(third.responses().value(0).status, 503);
    QCOMPARE(third.responses().value(0).body, QByteArray("{\"ok\":false,\"error\":\"busy\"}"));
    QVERIFY(seen.empty());

    ::close(second);  // leaves half-way
    QTRY_COMPARE(uploadFiles().size(), 1);
    const RawExchange fourth = rawExchangeServing(s->boundPort(), {{uploadHead(body.size()) + body}}, 10s, answered);
    QCOMPARE(fourth.responses().value(0).status, 200);
    QVERIFY(fourth.responses().value(0).body.contains("\"ok\":true"));
    QCOMPARE(::send(first, body.constData() + 1000, size_t(body.size() - 1000), MSG_NOSIGNAL), ssize_t(body.size() - 1000));
    QTRY_COMPARE(int(seen.size()), 2);
    QVERIFY(seen[0].fileBytes == body && seen[1].fileBytes == body);
    ::close(first);
    QTRY_COMPARE(uploadFiles(), QStringList());
    QTRY_COMPARE(s->openConnections(), 0);
  }

  // Every slot held by LAN devices whose requests wait: a further device is
  // turned away, the host's own loopback connection still answered.
  void loopbackIsTakenWhenTheLanHoldsEverySlot() {
    if (std::system("ip addr add 10.77.0.9/32 dev lo 2>/dev/null") != 0) QSKIP("no second address in this namespace");
    auto removeAddress = qScopeGuard([] { (void)std::system("ip addr del 10.77.0.9/32 dev lo 2>/dev/null"); });
    const quint32 lan = (10u << 24) | (77u << 16) | 9u;
    std::vector<Seen> seen;
    std::vector<std::shared_ptr<TvnHttpReply>> held;
    auto s = server(seen, held, QHostAddress::AnyIPv4);
    std::vector<int> lanClients;
    auto closeAll = qScopeGuard([&lanClients] {
      for (const int fd : lanClients) ::close(fd);
    });
    const QByteArray hold = "GET /hold HTTP/1.1\r\nHost: 10.77.0.9\r\n\r\n";
    for (std::size_t i = 0; i < tvn::http::kMaxConnections; ++i) {
      lanClients.push_back(sentFrom(lan, s->boundPort(), hold));
      QVERIFY(lanClients.back() >= 0);
    }
    QTRY_COMPARE(held.size(), tvn::http::kMaxConnections);
    const RawExchange stranger = rawExchange(lan, s->boundPort(), {{"GET /api/ping HTTP/1.1\r\nHost: x\r\n\r\n"}}, 10s);
    QVERIFY(stranger.closed && stranger.responses().isEmpty());
    const RawExchange own = rawExchangeServing(s->boundPort(), {{"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}},
                                               10s, answered);
    QCOMPARE(own.responses().value(0).status, 200);
  }
};

QObject *makeUploadsTest() { return new UploadsTest; }

#include "tst_uploads.moc"
