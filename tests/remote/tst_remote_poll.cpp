// The poll loop against a stand-in host on loopback, its timer fired by the
// test: the pace, the retries, what is asked, late answers, versions and
// compression, and answers that must fail within their bounds.

#include "hostile_server.h"
#include "http_client.h"
#include "remote_test_support.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <zlib.h>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;
using tvn::test::HostileServer;

Q_DECLARE_METATYPE(HostileServer::Mode)

namespace {

QByteArray gzip(const QByteArray &bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return out;
}

qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

QByteArray stateOf(const Json &doc) { return tvn::jsonToBytes(doc); }

// A poll started without waiting, whose end the test can wait for.
struct Running {
  bool done = false;
};
std::shared_ptr<Running> startPoll(RemoteRig &rig) {
  auto running = std::make_shared<Running>();
  auto run = [](TvnRemoteFlows *flows, std::shared_ptr<Running> r) -> QCoro::Task<> {
    auto polling = flows->pollState();
    co_await polling;
    r->done = true;
  };
  tvn::startDetached(run(&rig.flows(), running));
  return running;
}

}  // namespace

class RemotePollTest : public QObject {
  Q_OBJECT

 private slots:
  void pace_data() {
    QTest::addColumn<int>("sinceTapS");
    QTest::addColumn<int>("sincePlayS");  // -1: nothing played yet
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("right after a tap") << 0 << -1 << false << 50;
    QTest::newRow("3 s") << 3 << -1 << false << 100;
    QTest::newRow("10 s, played lately") << 10 << 30 << false << 200;
    QTest::newRow("10 s, nothing played") << 10 << -1 << false << 500;
    QTest::newRow("70 s idle") << 70 << -1 << false << 800;
    QTest::newRow("200 s idle") << 200 << -1 << false << 1500;
    QTest::newRow("11 min idle") << 660 << -1 << false << 3000;
    QTest::newRow("70 s, playing") << 70 << 0 << true << 200;
    QTest::newRow("11 min, playing") << 660 << 0 << true << 200;
  }
  void pace() {
    QFETCH(int, sinceTapS);
    QFETCH(int, sincePlayS);
    QFETCH(bool, playing);
    QFETCH(int, delayMs);
    RemoteRig rig;
    const std::int64_t now = rig.clock->epochMicroseconds();
    rig.clock->setEpochMicroseconds(now - std::int64_t(sinceTapS) * 1000000);
    rig.connection().markRemoteInteraction();
    if (sincePlayS >= 0) {
      rig.clock->setEpochMicroseconds(now - std::int64_t(sincePlayS) * 1000000);
      rig.connection().markPlaybackActivity();
    }
    rig.clock->setEpochMicroseconds(now);
    QCOMPARE(rig.connection().nextPollDelay(playing), milliseconds(delayMs));
  }

  // Failed polls retry after 500 ms, from the tenth in a row after 2 s; the
  // first answer resets the count; the timer's shot is the next poll.
  void failuresRetryAndResetOnSuccess() {
    StandInHost host;
    for (int i = 0; i < 10; ++i) host.answerNext(StandInHost::json("{}", 500));
    host.answerAlways(StandInHost::json(stateOf({{"teams", Json::array()}})));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    for (int failure = 1; failure <= 10; ++failure) {
      rig.poll();
      QCOMPARE(rig.connection().pollFailures(), failure);
      QVERIFY(rig.pollTimer().active());
      QCOMPARE(rig.pollTimer().delay, failure < 10 ? 500ms : 2000ms);
    }
    QCOMPARE(rig.connection().connectionError(), std::optional<QString>("Keine Verbindung zum Server"));
    QVERIFY(!rig.connection().connected());
    rig.pollTimer().fire();
    QTRY_COMPARE(rig.connection().pollFailures(), 0);
    QTRY_VERIFY(rig.pollTimer().active());
    QVERIFY(rig.connection().connected());
    QVERIFY(!rig.connection().connectionError());
    QCOMPARE(rig.pollTimer().delay, 3000ms);  // no tap for ever, nothing plays
    QCOMPARE(host.received.size(), 11);
  }

  // The query: t, cid, cname, native, and last_ts once the host gave one.
  void queryKeysInOrder() {
    StandInHost host;
    host.answerNext(StandInHost::json(stateOf({{"server_ts", 0}})));
    host.answerNext(StandInHost::json(stateOf({{"server_ts", 12.5}})));
    host.answerAlways(StandInHost::json(stateOf({{"hostName", "H"}})));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    for (int i = 0; i < 3; ++i) rig.poll();
    auto keys = [&](int i) {
      QStringList out;
      for (const auto &item : QUrlQuery(QUrl(QString::fromUtf8(host.received[i].target)).query()).queryItems())
        out << item.first + "=" + (item.first == "t" ? QString("*") : item.second);
      return out;
    };
    QCOMPARE(host.received[0].target.left(11), QByteArray("/api/state?"));
    QCOMPARE(keys(0), QStringList({"t=*", "cid=linux-test", "cname=Tablet 1", "native=1"}));
    QCOMPARE(keys(1), keys(0));
    QCOMPARE(keys(2), keys(0) << "last_ts=12.5");
    QCOMPARE(rig.connection().lastServerTs(), 12.5);
  }

  // An answer of the host the user left is dropped: it neither reaches the
  // mirror, nor arms the timer, nor ends the new host's poll.
  void lateAnswerOfTheOldHost() {
    StandInHost oldHost;
    QPointer<QTcpSocket> held;
    oldHost.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &) { held = socket; });
    StandInHost newHost;
    newHost.answerAlways(StandInHost::silent());
    RemoteRig rig;
    rig.connection().switchServer(oldHost.url());
    auto first = startPoll(rig);
    QTRY_VERIFY(held);
    rig.connection().switchServer(newHost.url());
    auto second = startPoll(rig);
    QTRY_COMPARE(newHost.received.size(), 1);
    StandInHost::json(stateOf({{"teams", {{{"id", "a"}}}}, {"hostName", "Alt"}}))(held, {});
    QTRY_VERIFY(first->done);
    QVERIFY(rig.mirror().teams().empty());
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("Tenvaro"));
    QVERIFY(rig.connection().pollInFlight());
    QVERIFY(!rig.pollTimer().active());
    QCOMPARE(rig.connection().pollFailures(), 0);
    QVERIFY(!second->done);
    rig.connection().switchServer(std::nullopt);
  }

  // A new team-list marker starts the check, fetching the teams first when
  // the answer had none; the same marker again starts nothing.
  void newTeamsMarkerStartsTheCheck() {
    StandInHost host;
    host.answerNext(StandInHost::json(stateOf({{"teams", {{{"id", "a"}}}}, {"teams_ts", 5}})));
    host.answerNext(StandInHost::json(stateOf({{"teams_ts", 5}})));
    host.answerNext(StandInHost::json(stateOf({{"teams_ts", 6.5}})));
    host.answerNext(StandInHost::json(stateOf({{"teams", {{{"id", "a"}}, {{"id", "b"}}}}, {"teams_ts", 6.5}})));
    RemoteRig rig;
    QSignalSpy checks(&rig.standalone(), &TvnRemoteStandalone::teamChangeChecked);
    rig.connection().switchServer(host.url());
    rig.poll();
    QCOMPARE(checks.count(), 1);
    rig.poll();
    QCOMPARE(checks.count(), 1);
    rig.poll();
    QTRY_COMPARE(checks.count(), 2);
    QCOMPARE(host.received.last().target, QByteArray("/api/teams"));
    QCOMPARE(rig.mirror().teams().size(), std::size_t(2));
    QCOMPARE(rig.connection().lastTeamsTs(), 6.5);
  }

  // A host still reading its document answers 503 "booting": no answer yet.
  // Nothing is applied, nothing counts as lost, the next poll comes at the
  // usual pace; a remote that mirrors the host keeps it and stays connected.
  void bootingHostIsNoAnswerYet() {
    const auto booting = StandInHost::json(R"({"ok":false,"error":"booting"})", 503);
    const QByteArray teams = stateOf({{"teams", {{{"id", "a"}}, {{"id", "b"}}}}, {"teams_ts", 5}, {"hostName", "Halle"}});
    StandInHost host;
    host.answerNext(booting);
    host.answerAlways(StandInHost::json(teams));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    rig.poll();
    QVERIFY(rig.mirror().teams().empty());
    QCOMPARE(rig.connection().pollFailures(), 0);
    QVERIFY(!rig.connection().connectionError());
    QVERIFY(!rig.connection().connected());
    QCOMPARE(rig.connection().lastTeamsTs(), 0.0);
    QVERIFY(rig.pollTimer().active());
    QCOMPARE(rig.pollTimer().delay, 500ms);
    rig.poll();
    QCOMPARE(rig.mirror().teams().size(), std::size_t(2));
    QVERIFY(rig.connection().connected());

    // The host restarts and boots again.
    host.answerNext(booting);
    rig.poll();
    QCOMPARE(rig.mirror().teams().size(), std::size_t(2));
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("Halle"));
    QVERIFY(rig.connection().connected());
    QCOMPARE(rig.connection().pollFailures(), 0);
    QCOMPARE(rig.connection().lastTeamsTs(), 5.0);
  }

  // The team fetch runs beside the polls: an answer older than the list the
  // mirror holds is dropped, and the marker never moves back.
  void teamFetchNeverGoesBack_data() {
    QTest::addColumn<double>("fetchedTs");
    QTest::addColumn<int>("teamsAfter");
    QTest::addColumn<double>("markerAfter");
    QTest::newRow("older") << 5.0 << 3 << 7.0;
    QTest::newRow("same") << 7.0 << 1 << 7.0;
    QTest::newRow("newer") << 9.0 << 1 << 9.0;
  }
  void teamFetchNeverGoesBack() {
    QFETCH(double, fetchedTs);
    QFETCH(int, teamsAfter);
    QFETCH(double, markerAfter);
    StandInHost host;
    host.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/teams"))
        return StandInHost::json(stateOf({{"teams", {{{"id", "a"}}}}, {"teams_ts", fetchedTs}}))(socket, request);
      StandInHost::json(stateOf({{"teams", {{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}}, {"teams_ts", 7}}))(socket, request);
    });
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    rig.poll();
    QCOMPARE(rig.mirror().teams().size(), std::size_t(3));
    tvn::runToEnd(rig.flows().fetchTeamsSnapshot());
    QCOMPARE(rig.mirror().teams().size(), std::size_t(teamsAfter));
    QCOMPARE(rig.connection().lastTeamsTs(), markerAfter);
  }

  // The host's version is asked for: 304 keeps the mirror; gzip is
  // inflated; a host that ignores both answers in full as before.
  void versionsAndCompression() {
    StandInHost host;
    const QByteArray body = stateOf({{"teams", {{{"id", "a"}, {"name", "Alpha"}}}}, {"hostName", "Halle"}});
    int full = 0;
    host.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.headers.value("if-none-match") == "\"v1\"")
        return StandInHost::raw("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\nConnection: close\r\n\r\n")(socket, request);
      ++full;
      const bool zipped = request.headers.value("accept-encoding").contains("gzip");
      StandInHost::json(zipped ? gzip(body) : body, 200,
                        QByteArray("ETag: \"v1\"\r\n") + (zipped ? "Content-Encoding: gzip\r\n" : ""))(socket, request);
    });
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    rig.poll();
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("Halle"));
    QVERIFY(!host.received[0].headers.contains("if-none-match"));
    QSignalSpy applied(&rig.mirror(), &TvnRemoteMirror::stateApplied);
    const TvnTeamPtr alpha = rig.mirror().teams().front();
    rig.poll();
    rig.poll();
    QCOMPARE(full, 1);
    QCOMPARE(applied.count(), 0);
    QVERIFY(rig.connection().connected());
    QCOMPARE(rig.mirror().teams().front(), alpha);

    StandInHost plain;
    plain.answerAlways(StandInHost::json(body));
    rig.connection().switchServer(plain.url());
    rig.poll();
    rig.poll();
    QVERIFY(!plain.received[1].headers.contains("if-none-match"));
    QCOMPARE(rig.mirror().hostName(), QStringLiteral("Halle"));
    QVERIFY(rig.connection().connected());
    // The same team text of the next answer is the same record.
    QCOMPARE(rig.mirror().teams().size(), std::size_t(1));
  }

  // Answers past a bound fail in their time, and the next poll follows.
  void boundedAnswers_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("100 GiB announced") << "huge";
    QTest::newRow("100000 arrays deep") << "deep";
    QTest::newRow("bad UTF-8") << "utf8";
    QTest::newRow("no object") << "array";
    QTest::newRow("gzip broken") << "gzip";
    QTest::newRow("one byte a second") << "trickle";
  }
  void boundedAnswers() {
    QFETCH(QString, kind);
    StandInHost host;
    QTimer trickle;
    host.answerNext([&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (kind == "huge")
        return StandInHost::raw("HTTP/1.1 200 OK\r\nContent-Length: 107374182400\r\n\r\n{\"teams\":[")(socket, request);
      if (kind == "deep")
        return StandInHost::json("{\"hostName\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")(socket, request);
      if (kind == "utf8") return StandInHost::json("{\"hostName\":\"\xC3\x28\"}")(socket, request);
      if (kind == "array") return StandInHost::json("[1]")(socket, request);
      if (kind == "gzip") return StandInHost::json("not gzip", 200, "Content-Encoding: gzip\r\n")(socket, request);
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{");
      QObject::connect(&trickle, &QTimer::timeout, socket, [socket] { socket->write(" "); });
      trickle.start(1000);
    });
    host.answerAlways(StandInHost::json(stateOf({{"hostName", "Wieder da"}})));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    const qint64 before = residentKiB();
    auto polling = startPoll(rig);
    QTRY_VERIFY_WITH_TIMEOUT(polling->done, 15000);
    QCOMPARE(rig.connection().pollFailures(), 1);
    QCOMPARE(rig.pollTimer().delay, 500ms);
    QVERIFY2(residentKiB() - before < 64 * 1024, qPrintable(QString::number(residentKiB() - before)));
    rig.pollTimer().fire();
    QTRY_COMPARE(rig.mirror().hostName(), QStringLiteral("Wieder da"));
    QCOMPARE(rig.connection().pollFailures(), 0);
  }

  // A gzip body is inflated by zlib's own gzip reading: gzip alone is taken,
  // one cut short or of another framing fails, and one that inflates past
  // the bound stops there rather than filling memory.
  void gzipBodiesAreBounded_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("outcome");  // the text, or the failure
    const QByteArray text = stateOf({{"hostName", "Halle"}});
    QByteArray zlibFramed(qsizetype(compressBound(uLong(text.size()))), '\0');
    uLongf zlibSize = uLongf(zlibFramed.size());
    compress2(reinterpret_cast<Bytef *>(zlibFramed.data()), &zlibSize, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), 6);
    zlibFramed.resize(qsizetype(zlibSize));
    QTest::newRow("gzip") << gzip(text) << qint64(1024) << QString::fromUtf8(text);
    QTest::newRow("empty gzip") << gzip({}) << qint64(1024) << QString();
    QTest::newRow("cut short") << gzip(text).chopped(6) << qint64(1024) << "BadGzip";
    QTest::newRow("zlib framing") << zlibFramed << qint64(1024) << "BadGzip";
    QTest::newRow("no gzip") << QByteArray("{\"a\":1}") << qint64(1024) << "BadGzip";
    QTest::newRow("inflates past the bound") << gzip(QByteArray(64 * 1024 * 1024, ' ')) << qint64(1024 * 1024)
                                             << "TooLarge";
  }
  void gzipBodiesAreBounded() {
    QFETCH(QByteArray, body);
    QFETCH(qint64, limit);
    QFETCH(QString, outcome);
    const qint64 before = residentKiB();
    QString got;
    try {
      got = QString::fromUtf8(tvn::http::gunzip(QByteArrayView(body), limit));
    } catch (const tvn::http::ClientFailure &failure) {
      got = failure.kind() == tvn::http::FailureKind::TooLarge ? "TooLarge"
            : failure.kind() == tvn::http::FailureKind::BadGzip ? "BadGzip"
                                                                 : "other";
    }
    QCOMPARE(got, outcome);
    QVERIFY2(residentKiB() - before < 8 * 1024, qPrintable(QString::number(residentKiB() - before)));
  }

  // Hostile and broken hosts: each poll ends within its bounds (5 s to
  // connect, 8 s for the answer) leaving no connection open, the next poll is
  // due at the pace of a failure, and once the host behaves it mirrors it.
  void hostileHosts_data() {
    QTest::addColumn<HostileServer::Mode>("mode");
    QTest::addColumn<bool>("fails");
    QTest::newRow("head never ends") << HostileServer::Mode::HeadNeverEnds << true;
    QTest::newRow("10,000 header lines") << HostileServer::Mode::ManyHeaderLines << true;
    QTest::newRow("one byte a second") << HostileServer::Mode::OneBytePerSecond << true;
    QTest::newRow("huge announced length") << HostileServer::Mode::HugeLength << true;
    QTest::newRow("60 MB document") << HostileServer::Mode::BigDocument << false;
    QTest::newRow("closes mid-head") << HostileServer::Mode::ClosesMidHead << true;
  }
  void hostileHosts() {
    QFETCH(HostileServer::Mode, mode);
    QFETCH(bool, fails);
    HostileServer host(QHostAddress::LocalHost, HostileServer::jsonAnswer(stateOf({{"hostName", "Wieder da"}})));
    host.mode = mode;
    if (mode == HostileServer::Mode::BigDocument)
      host.bigAnswer = HostileServer::jsonAnswer(tvn::test::bigStateDocument(60'000'000, "Groß", "tvn-big"));
    RemoteRig rig;
    rig.connection().switchServer(host.url());
    QElapsedTimer timer;
    timer.start();
    auto polling = startPoll(rig);
    QTRY_VERIFY_WITH_TIMEOUT(polling->done, 30000);
    QVERIFY2(timer.elapsed() < 13000 + 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(rig.connection().pollFailures(), fails ? 1 : 0);
    if (!fails) QCOMPARE(rig.mirror().hostName(), QStringLiteral("Groß"));
    QVERIFY(rig.pollTimer().active());
    if (fails) QCOMPARE(rig.pollTimer().delay, 500ms);
    QTRY_COMPARE(host.openConnections(), 0);

    host.mode = HostileServer::Mode::Good;
    rig.pollTimer().fire();
    QTRY_COMPARE(rig.mirror().hostName(), QStringLiteral("Wieder da"));
    QCOMPARE(rig.connection().pollFailures(), 0);
    QTRY_VERIFY(rig.pollTimer().active());
  }

  // A post carries the remote's identity, its own fields first-come; without
  // a host it sends nothing, and a silent host does not hold it up for good.
  void postJson() {
    RemoteRig rig;
    tvn::runToEnd(rig.connection().postJson(QStringLiteral("/api/host_name"), {{"name", "x"}}));
    StandInHost host;
    host.answerNext(StandInHost::json(R"({"ok":true})"));
    host.answerNext(StandInHost::silent());
    rig.connection().switchServer(host.url());
    tvn::runToEnd(rig.connection().postJson(QStringLiteral("/api/host_name"), {{"cid", "other"}, {"name", "Halle"}}));
    QCOMPARE(host.received.size(), 1);
    QCOMPARE(host.received[0].method, QByteArray("POST"));
    QCOMPARE(host.received[0].target, QByteArray("/api/host_name"));
    QCOMPARE(host.received[0].body, QByteArray(R"({"cid":"other","cname":"Tablet 1","name":"Halle"})"));
    QCOMPARE(host.received[0].headers.value("content-type"), QByteArray("application/json"));
    tvn::runToEnd(rig.connection().postJson(QStringLiteral("/api/power_dialog"), {{"open", true}}));
    QCOMPARE(host.received.size(), 2);
  }
};

QObject *makeRemotePollTest() { return new RemotePollTest; }

#include "tst_remote_poll.moc"
