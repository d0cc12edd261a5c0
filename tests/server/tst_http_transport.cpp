// What a LAN may send the host's server: a corpus of broken, oversized, slow
// and unusual requests against the real server on loopback. Each gets its
// status, or the connection closes; afterwards the server still answers and
// the state document is what it was.

#include "host_test_support.h"
#include "raw_http.h"
#include "server_test_support.h"

#include <QTemporaryDir>

using tvn::Json;
using namespace tvn::test::server;
using namespace std::chrono_literals;

// Sends hand-written request bytes to one running host and compares the statuses, parts of the
// bodies and whether the connection closes. initTestCase starts the host and keeps its state
// document; badInputCorpus_data builds the rows, and badInputCorpus plays each against that same
// host. Qt Test runs the slots in the order of their declaration, so afterTheCorpus has to stay
// last: it compares the state with the one kept at the start.
class HttpTransportTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<TenvaroDesktopPageState> m_host;
  QByteArray m_stateBefore;

  quint16 port() const { return m_host->server()->fields().boundPort; }
  QString base() const { return m_host->server()->loopbackBase(); }

 private slots:
  void initTestCase() {
    m_root = tvn::test::host::isolatedHost();
    m_host = startedHost();
    QVERIFY(m_host->server()->fields().serverRunning);
    TvnTestAccess::setTeams(*m_host->teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    m_stateBefore = http("GET", base() + "/api/state").body;
    // Two empty bodies would compare equal in afterTheCorpus, so an empty one is ruled out here.
    QVERIFY(!m_stateBefore.isEmpty());
  }
  void cleanupTestCase() {
    // The host goes first, because QTemporaryDir removes its folder when it is destroyed.
    m_host.reset();
    m_root.reset();
  }

  void badInputCorpus_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("pauseMs");  // > 0: after the line "X-Slow: ", one byte per pause
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArrayList>("bodies");  // a part each answer's body holds ("" = any)
    QTest::addColumn<QList<bool>>("headOnly");

    const QByteArray host = "Host: 127.0.0.1\r\n";
    // `fields` holds whole lines ending in CR LF, because the blank line that ends the header is
    // appended directly to it.
    auto get = [&](const QByteArray &target, const QByteArray &fields = {}) {
      return "GET " + target + " HTTP/1.1\r\n" + host + fields + "\r\n";
    };
    auto post = [&](const QByteArray &target, const QByteArray &body, const QByteArray &fields = {}) {
      return "POST " + target + " HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n" + fields + "\r\n" + body;
    };
    // Unlike post, this adds no Content-Length, so a row can state a wrong, a doubled or an
    // unusual framing itself.
    auto framed = [&](const QByteArray &fields, const QByteArray &body = {}) {
      return "POST /api/push_state HTTP/1.1\r\n" + host + fields + "\r\n" + body;
    };
    auto row = [](const char *name, const QByteArray &request, QList<int> statuses, bool closes,
                  QByteArrayList bodies = {}, QList<bool> headOnly = {}, int pauseMs = 0) {
      QTest::newRow(name) << request << pauseMs << statuses << closes << bodies << headOnly;
    };
    const QByteArray ping = "{\"ok\":true}";
    const QByteArray mebibyte(1024 * 1024, 'a');
    QByteArray nineMebibytesChunked;
    // Chunk sizes are hexadecimal: 100000 is 1,048,576 bytes, so nine chunks make 9 MiB. The zero
    // chunk after the loop completes the body, which leaves its size as the only reason to refuse
    // it.
    for (int i = 0; i < 9; ++i) nineMebibytesChunked += "100000\r\n" + mebibyte + "\r\n";
    nineMebibytesChunked += "0\r\n\r\n";
    QByteArray binary(4096, '\0');
    // Byte 0 stays NUL, then come 48, 85, 122 and so on. Neighbours differ by 37 modulo 256, so CR
    // is never followed by LF and the server sees no properly ended line.
    for (int i = 1; i < binary.size(); ++i) binary[i] = char((i * 37 + 11) & 0xff);

    // At 200,010 bytes the body is far below 8 MiB, so the depth decides. Its length is honest, so
    // the connection can go on.
    row("body nested 100,000 deep",
        post("/api/push_state", "{\"teams\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"), {400}, false,
        {"\"error\":\"json_too_deep\""});
    row("body of 50 MB", post("/api/push_state", QByteArray(50 * 1024 * 1024, ' ')), {413}, true, {"body_too_large"});
    row("chunked body past 8 MiB", framed("Transfer-Encoding: chunked\r\n", nineMebibytesChunked), {413}, true,
        {"body_too_large"});
    row("URL of 1 MB", get("/api/ping?x=" + mebibyte), {414}, true);
    row("header of 1 MB", get("/api/ping", "X-Big: " + mebibyte + "\r\n"), {431}, true);
    row("10,000 headers", get("/api/ping", QByteArray("X-A: b\r\n").repeated(10000)), {431}, true);
    row("101 header fields", get("/api/ping", QByteArray("X-A: b\r\n").repeated(100)), {431}, true,
        {"too_many_headers"});
    // get adds the Host field, so 99 + 1 = 100 fields pass here and 100 + 1 = 101 fail in the row
    // above: together they pin the limit.
    row("100 header fields", get("/api/ping", QByteArray("X-A: b\r\n").repeated(99)), {200}, false, {ping});
    row("negative Content-Length", framed("Content-Length: -1\r\n"), {400}, true, {"bad_request"});
    row("Content-Length past 2^64", framed("Content-Length: 99999999999999999999999\r\n"), {400}, true);
    // This number fits in 64 bits, unlike the one before, and no body follows: the announced
    // length alone has to bring the 413.
    row("Content-Length of 1 TB", framed("Content-Length: 1000000000000\r\n"), {413}, true);
    // The body is five bytes long and also a complete chunked body, so it fits either framing;
    // only their combination is refused.
    row("Content-Length with Transfer-Encoding",
        framed("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), {400}, true);
    row("bad chunk size", framed("Transfer-Encoding: chunked\r\n", "zz\r\nhello\r\n0\r\n\r\n"), {400}, true);
    row("transfer coding other than chunked", framed("Transfer-Encoding: gzip\r\n", "{}"), {400}, true);
    row("garbage request line", "HELLO THERE\r\n\r\n", {400}, true, {"bad_request"});
    row("binary bytes", binary, {400}, true);
    row("HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", {400}, true);
    row("HTTP/1.1 without Host", "GET /api/ping HTTP/1.1\r\n\r\n", {400}, true);
    // The GET behind the HEAD exposes a body sent by mistake: its bytes would stand where the
    // second status line belongs.
    row("HEAD: the header only", "HEAD /api/ping HTTP/1.1\r\n" + host + "\r\n" + get("/api/ping"), {200, 200}, false,
        {"", ping}, {true, false});
    row("HTTP/1.0 closes after its answer", "GET /api/ping HTTP/1.0\r\n\r\n", {200}, true, {ping});
    row("HTTP/1.0 with keep-alive stays", QByteArray("GET /api/ping HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").repeated(2),
        {200, 200}, false, {ping, ping});
    // The second request is sent too but must stay unanswered, hence a single status.
    row("Connection: close", get("/api/ping", "Connection: close\r\n") + get("/api/ping"), {200}, true, {ping});
    // The name posted here is the one afterTheCorpus expects.
    row("pipelined POST then GET, answered in order",
        post("/api/host_name", "{\"name\":\"Tenvaro\"}") + get("/api/ping"), {200, 200}, false,
        {"\"hostName\":\"Tenvaro\"", ping});
    // The interim 100 counts as an answer of its own, with no body to compare.
    row("Expect: 100-continue", post("/api/ping", "{}", "Expect: 100-continue\r\n"), {100, 200}, false, {"", ping});
    row("Expect of another kind", get("/api/ping", "Expect: tea\r\n"), {417}, true);
    row("slow sender past the header time-out", get("/api/ping", "X-Slow: " + QByteArray(40, 's') + "\r\n"), {408},
        true, {"request_timeout"}, {}, 400);
  }

  void badInputCorpus() {
    QFETCH(QByteArray, request);
    QFETCH(int, pauseMs);
    QFETCH(QList<int>, statuses);
    QFETCH(bool, closes);
    QFETCH(QByteArrayList, bodies);
    QFETCH(QList<bool>, headOnly);
    QList<RawPiece> pieces{{request}};
    if (pauseMs > 0) {
      const qsizetype slowFrom = request.indexOf("X-Slow: ") + 8;
      const std::chrono::milliseconds pause(pauseMs);
      pieces = {{request.left(slowFrom), pause}};
      for (qsizetype i = slowFrom; i < request.size(); ++i) pieces.append({request.mid(i, 1), pause});
    }
    // Until the answers are in, or, where the server must close, until it does.
    auto enough = [&](const QByteArray &received) {
      return !closes && parseResponses(received, headOnly).size() >= statuses.size();
    };
    // The slow row sends 40 letters and two line ends singly: 44 bytes at 400 ms take about 17.6
    // s, which 10 s would cut short.
    const auto deadline = pauseMs > 0 ? 20s : 10s;
    const RawExchange exchange = rawExchangeServing(port(), pieces, deadline, enough);
    QVERIFY(exchange.connected);
    const QList<RawResponse> answers = exchange.responses(headOnly);
    QList<int> seen;
    for (const RawResponse &answer : answers) seen << answer.status;
    QVERIFY2(seen == statuses, exchange.received.left(300).constData());
    QCOMPARE(exchange.closed, closes);
    // answers[i] exists: the statuses matched one for one, and no row lists more body parts than
    // statuses.
    for (qsizetype i = 0; i < bodies.size(); ++i)
      QVERIFY2(answers[i].body.contains(bodies[i]), answers[i].body.constData());
    for (const RawResponse &answer : answers) {
      if (answer.status < 200) continue;
      QCOMPARE(answer.header("Access-Control-Allow-Origin"), QByteArray("*"));
      if (request.contains(" HTTP/1.0\r\n")) QVERIFY(answer.statusLine.startsWith("HTTP/1.0 "));
    }
    // value(0) is false for an empty list, so only the HEAD row gets here. Its header must still
    // announce the 11 bytes that a GET would bring.
    if (headOnly.value(0)) QCOMPARE(answers[0].header("Content-Length"), QByteArray::number(ping().size()));
  }

  // After the whole corpus the server answers and kept nothing of it.
  void afterTheCorpus() {
    QCOMPARE(http("GET", base() + "/api/ping").status, 200);
    QCOMPARE(http("GET", base() + "/api/state").body, m_stateBefore);
    QCOMPARE(m_host->server()->hostName(), QStringLiteral("Tenvaro"));
  }

 private:
  static QByteArray ping() { return "{\"ok\":true}"; }
};

QObject *makeHttpTransportTest() { return new HttpTransportTest; }

#include "tst_http_transport.moc"
