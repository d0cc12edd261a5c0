// The host's HTTP server on loopback, talked to by a real HTTP client: its
// lifetime, the route table, the state document and the address facts.

#include "host_test_support.h"
#include "raw_http.h"
#include "served_document.h"
#include "state_answer.h"
#include "server_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using tvn::Json;
using namespace tvn::test::server;

namespace {
// Unpacks a gzip stream in chunks of up to 64 KiB. The result counts as text only if inflate
// reached the end marker: a truncated, damaged or empty input ends the loop with another code and
// yields "not gzip", so a comparison with the expected text fails visibly instead of matching a
// prefix.
QByteArray gunzip(const QByteArray &packed) {
  z_stream stream{};
  // 15 selects the largest deflate window, and adding 16 makes zlib accept the gzip wrapper alone,
  // so a raw deflate or zlib stream does not pass as gzip.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  QByteArray out;
  char buffer[65536];
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
  stream.avail_in = uInt(packed.size());
  int result = Z_OK;
  // inflate returns Z_OK while it makes progress and wants another call. It keeps its place in the
  // input through the stream, so each pass renews just the output buffer.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef *>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // avail_out holds the unused room, so the difference is what this pass produced. Appending
    // before the loop condition is tested keeps the last chunk, which comes together with
    // Z_STREAM_END.
    out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : QByteArray("not gzip");
}
}  // namespace
using namespace std::chrono_literals;

// Each test builds its own host, sets teams or preferences on it, and reads the result through
// HTTP, through the server's in-process calls, or both against each other. Slots ending in _data
// fill the table for the slot of the same name, which Qt Test then runs once per row. The
// in-process calls return something pending, which waitFor resolves. Because Q_OBJECT stands in a
// .cpp file, the .moc include at the end must stay.
class ServerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Qt Test calls this before each test function and before each data row, so rows do not inherit
  // files or settings from one another. The new root is made before the assignment drops the
  // previous one.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    // Some tests set this variable and clear it near their end. A failed check returns early and
    // skips that, so it is cleared here for the next test.
    qunsetenv("TVN_REMOTE_APK_PATH");
  }

  // An empty error column means that no error body is checked. Otherwise the text is a part of the
  // message, not all of it: the broken JSON row just needs "JSON" somewhere in the error.
  void routeTable_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("preflight") << QByteArray("OPTIONS") << "/api/anything" << QByteArray() << 204 << "";
    QTest::newRow("ping") << QByteArray("GET") << "/api/ping" << QByteArray() << 200 << "";
    QTest::newRow("unknown path") << QByteArray("GET") << "/api/sync_debug" << QByteArray() << 404 << "Not found";
    QTest::newRow("no upload route") << QByteArray("POST") << "/api/upload_track" << QByteArray() << 404 << "Not found";
    QTest::newRow("push_state by GET") << QByteArray("GET") << "/api/push_state" << QByteArray() << 404 << "Not found";
    // A known path with an unsupported method answers 405 here, while push_state by GET above
    // answers 404 as if the path did not exist.
    QTest::newRow("events by PUT") << QByteArray("PUT") << "/api/vozad_idod/events" << QByteArray() << 405
                                   << "method_not_allowed";
    // The body is valid JSON but not an object, so this row reaches a different refusal than the
    // broken text in the next one.
    QTest::newRow("array body") << QByteArray("POST") << "/api/push_state" << QByteArray("[1,2]") << 500
                                << "Ungueltiger JSON Body";
    QTest::newRow("broken JSON") << QByteArray("POST") << "/api/push_state" << QByteArray("{\"teams\":") << 500 << "JSON";
    // The byte 0xff can occur nowhere in UTF-8, so the body is refused for its encoding although
    // its JSON structure is complete.
    QTest::newRow("invalid UTF-8") << QByteArray("POST") << "/api/host_name" << QByteArray("{\"name\":\"\xff\"}") << 500
                                   << "UTF-8";
    QTest::newRow("root") << QByteArray("GET") << "/" << QByteArray() << 302 << "";
  }

  // Every answer carries the cross-origin headers; errors are JSON in one shape.
  void routeTable() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    auto host = startedHost();
    // loopbackBase is of use only with a listening server, so a failed start is reported here
    // rather than as a confusing status mismatch.
    QVERIFY(host->server()->fields().serverRunning);
    const HttpResult r = http(method, host->server()->loopbackBase() + path, body);
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Access-Control-Allow-Origin"), QByteArray("*"));
    QCOMPARE(r.header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
    QCOMPARE(r.header("Access-Control-Allow-Headers"), QByteArray("Content-Type, X-Tenvaro-Source, X-Tenvaro-Team-Count"));
    // The statuses in the table split into three cases: 204 and 302 must have no body, 200 must be
    // the exact ping answer, and the others name an error text and go through the JSON check
    // below.
    if (status == 204 || status == 302) QVERIFY(r.body.isEmpty());
    if (status == 302) QCOMPARE(r.header("Location"), QByteArray("/?remote=1"));
    if (status == 200) QCOMPARE(r.body, QByteArray("{\"ok\":true}"));
    if (!error.isEmpty()) {
      QCOMPARE(r.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
      const Json j = r.json();
      // Exactly two keys, ok and error: an additional field in an error answer fails the test even
      // if both values are right.
      QCOMPARE(j.size(), 2u);
      QCOMPARE(j["ok"], Json(false));
      QVERIFY2(tvn::qstr(j["error"]).contains(error), r.body.constData());
    }
  }

  // Pins the whole key list in its order, then single values. A key that is added, dropped or
  // moved in the state document has to be changed here as well.
  void stateDocumentKeysAndValues() {
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"A"})")}, "a");
    const HttpResult state = http("GET", host->server()->loopbackBase() + "/api/state");
    QCOMPARE(state.status, 200);
    QCOMPARE(state.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QVERIFY(!state.body.contains(' ') || state.body.contains("\" \""));  // compact
    const Json doc = state.json();
    QStringList keys;
    // Keys are collected in iteration order and compared as a list, so the order of the document
    // counts as much as its content.
    for (const auto &item : doc.items()) keys << QString::fromStdString(item.key());
    const QStringList expected = QStringLiteral(
        "teams currentId volMain volCm cmRepeat volTabata volSally hostName extraTrackPlayedThresholdPercent "
        "extraTrackPlayedVisibleMinutes stageLinkServerId stageLinkOutbox stageLinkDeferredEvents stageLinkSeenEventIds "
        "stageLinkCutConflicts stageLinkSongOffers stageLinkSongDecisions stageLinkSongHashCache stageLinkInfoNotices "
        "stageLinkLastNotice ok server_ts teams_ts diff locked isPlaying mainPlaying extraTrackPlaying isCmPlaying "
        "specialPlaying activeOverlay currentTime duration cutCaptureActive cutCaptureStart extraTrackCurrentTime "
        "extraTrackDuration mainPosition mainDuration cmCurrentTime cmDuration cmPosition competitionMode "
        "competitionCueActive stagePlayerActive teamsFingerprint activeSegment activeCutIndex activeExtraTrackId "
        "extraTrackFadeOutSeconds playedExtraTrackIds remoteOnline remoteCount remoteOnlineCount remoteApkAvailable "
        "remoteApkBuild remoteApkSize remoteApkModified remoteApkUrl remoteUpdateUrl remotes masterRemoteId "
        "remoteControlAllowed remoteRole remoteDeckSplitMode powerDialogOpen powerDialogSource hostPlatform "
        "hostCanPowerOff serverKind stageLinkSelectedTeamIds")
                                   .split(' ');
    QCOMPARE(keys, expected);  // no snooze key unless snoozed, no song list unless asked
    QCOMPARE(doc["teams"][0]["id"], Json("a"));
    QCOMPARE(doc["activeSegment"], Json(-1));
    QVERIFY(doc["activeCutIndex"].is_null());
    QCOMPARE(doc["remoteApkAvailable"], Json(false));
    for (const char *k : {"remoteApkBuild", "remoteApkSize", "remoteApkModified"}) QCOMPARE(doc[k], Json(0));
    // The links carry the LAN address although the request came in over loopback, since a remote
    // on another device could not follow a loopback link. The port is the one actually bound.
    const QString base = QStringLiteral("http://10.1.2.3:%1").arg(host->server()->fields().boundPort);
    QCOMPARE(tvn::qstr(doc["remoteApkUrl"]), base + "/remote.apk");
    QCOMPARE(tvn::qstr(doc["remoteUpdateUrl"]), base + "/remote-update");
    QCOMPARE(doc["serverKind"], Json("norv-native"));
    QCOMPARE(doc["hostPlatform"], Json("linux"));
    // Without a song loaded the time must still be written as a floating-point number, so a plain
    // integer 0 would fail here.
    QCOMPARE(doc["currentTime"].is_number_float(), true);
    QCOMPARE(doc["server_ts"], doc["teams_ts"]);

    // /api/teams is the same document, every time it is asked; /api/poll adds
    // an empty command list last.
    for (int i = 0; i < 3; ++i) QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/teams").body, state.body);
    const Json poll = http("GET", host->server()->loopbackBase() + "/api/poll").json();
    QCOMPARE(poll.items().begin().key(), std::string("teams"));
    // end() stands behind the last entry, so one step back gives the key written last.
    QCOMPARE((--poll.end()).key(), std::string("commands"));
    QCOMPARE(poll["commands"], Json::array());
  }

  // The team texts are kept between documents; every change of the library
  // shows in the next one.
  void documentFollowsTheLibrary() {
    auto host = startedHost();
    TvnTestAccess::setTeams(*host->teams(), {team(R"({"id":"a","name":"A"})"), team(R"({"id":"b","name":"B"})")}, "a");
    // Each call makes a fresh request, so a team text kept from an earlier document would show up
    // as stale content in the comparisons below.
    auto state = [&host] { return http("GET", host->server()->loopbackBase() + "/api/state").json(); };
    const Json before = state();
    // The current team is "a", as set above, so this replaces the first entry and leaves "b" as it
    // was.
    host->flows()->replaceCurrentTeam(team(R"({"id":"a","name":"A renamed"})"));
    const Json renamed = state();
    QCOMPARE(renamed["teams"][0]["name"], Json("A renamed"));
    QVERIFY(renamed["teamsFingerprint"] != before["teamsFingerprint"]);
    QCOMPARE(renamed["teamsFingerprint"], Json(host->teams()->localTeamsFingerprint().toStdString()));
    // Moves index 0 to index 1: the order a, b becomes b, a, which is why teams[0] is expected to
    // be "b" afterwards.
    host->flows()->reorderTeams(0, 1);  // order and stamps do not change the fingerprint
    const Json reordered = state();
    QCOMPARE(reordered["teams"][0]["id"], Json("b"));
    QCOMPARE(reordered["teamsFingerprint"], renamed["teamsFingerprint"]);
    // The whole documents are compared, time stamps included, so asking again without a change
    // must not produce a new server_ts.
    QCOMPARE(reordered, tvn::test::waitFor(host->server()->nativeStatePayload({})));
  }

  // The document goes out as the pieces it is made of (the library's texts
  // among them), many of them to one write: what arrives is the document,
  // byte for byte, and a HEAD names its length without sending it.
  void aBigDocumentArrivesWhole() {
    auto host = startedHost();
    std::vector<TvnTeamPtr> teams;
    for (int t = 0; t < 150; ++t) {
      Json cuts = Json::array();
      // The number of cuts runs from 1 to 7 with the team number (t=0 gives 1, t=6 gives 7, t=7
      // gives 1 again), so neighbouring team texts differ in length and a misplaced piece boundary
      // shows in the comparison.
      for (int c = 0; c < 1 + t % 7; ++c) cuts.push_back({{"name", "Cut " + std::to_string(c)}, {"start", c * 2.5}});
      teams.push_back(TvnTeam::fromJson({{"id", "t" + std::to_string(t)}, {"name", "Team " + std::to_string(t)}, {"segments", cuts}}));
    }
    TvnTestAccess::setTeams(*host->teams(), teams, "t0");
    const TvnTextPieces state = tvn::test::waitFor(host->server()->nativeStateDocument(QString()));
    // Guards the setup: the document must consist of more than 192 pieces, or the test would pass
    // without having sent a long run of them.
    QVERIFY(state.pieces().size() > 3 * 64);
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/state").body, state.joined());
    // The last argument asks for the form that /api/poll sends, with its command list at the end.
    const TvnTextPieces poll = tvn::test::waitFor(host->server()->nativeStateDocument(QString(), false, true));
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/poll").body, poll.joined());
    // A HEAD, then a GET on the same connection: the GET's answer follows the
    // HEAD's header at once.
    const QByteArray target = "/api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Tells the parser which answers have no body. A HEAD answer still names a Content-Length, and
    // without this hint the parser would take the following GET answer for that body.
    const QList<bool> headOnly{true, false};
    // Both requests go out as one text on one connection. The callback parses what has arrived so
    // far and ends the exchange once two answers are complete; 10 seconds is the limit if they do
    // not come.
    const RawExchange exchange =
        rawExchangeServing(host->server()->fields().boundPort, {{"HEAD " + target + "GET " + target}}, 10s,
                           [&](const QByteArray &received) { return parseResponses(received, headOnly).size() >= 2; });
    const QList<RawResponse> answers = exchange.responses(headOnly);
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0].header("Content-Length"), QByteArray::number(state.size()));
    QVERIFY(answers[0].body.isEmpty());
    // The second body must start right behind the first header. A stray body byte after the HEAD
    // answer would shift it and break the comparison.
    QCOMPARE(answers[1].body, state.joined());
  }

  // A big answer goes out from its file; a reader that leaves in the middle
  // of it (its side closed first, then reset) must not end the host with it.
  void aReaderLeavingMidAnswerLeavesTheHost() {
    auto host = startedHost();
    std::vector<TvnTeamPtr> teams;
    for (int t = 0; t < 400; ++t) {
      Json cuts = Json::array();
      for (int c = 0; c < 20; ++c) cuts.push_back({{"name", "Cut " + std::to_string(c)}, {"start", c * 2.5}});
      teams.push_back(TvnTeam::fromJson({{"id", "t" + std::to_string(t)}, {"name", "Team " + std::to_string(t)}, {"segments", cuts}}));
    }
    TvnTestAccess::setTeams(*host->teams(), teams, "t0");
    // The answer must be more than twice the size from which files are used, so that the file path
    // is taken and much of the answer is still unsent when the reader leaves.
    QVERIFY(tvn::test::waitFor(host->server()->nativeStateDocument(QString())).size() > 2 * tvn::server::kPlainFileFrom);
    // Where exactly the host is in its writing when the connection breaks depends on timing, so
    // the departure is repeated on five new connections against the same host.
    for (int round = 0; round < 5; ++round) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      QVERIFY(fd >= 0);
      // A small receive buffer fills quickly, so the host cannot hand over the whole answer and
      // stays in the middle of it. It is set before connect because the TCP window is negotiated
      // there.
      int small = 4096;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(host->server()->fields().boundPort);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
      const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      // MSG_NOSIGNAL turns a write to a broken connection into an error return; by default SIGPIPE
      // would end the test process.
      QCOMPARE(::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
      // Reading at most 1 KiB at a time proves that the answer has begun and leaves the rest
      // unread, which is what makes the later close a reset.
      char some[1024];
      // The host answers on this thread: the test waits without blocking it.
      QVERIFY(QTest::qWaitFor([&] { return ::recv(fd, some, sizeof some, MSG_DONTWAIT) > 0; }, 10000));
      // Let the host fill what the socket takes and wait to write more.
      QTest::qWait(50);
      ::shutdown(fd, SHUT_WR);
      // Running the event loop here lets the host see the closed sending side first, as a separate
      // event before the reset.
      QTest::qWait(20);
      ::close(fd);  // unread bytes: the close resets the connection
      // Gives the host time to meet the reset while it still has data to write, before the next
      // round begins.
      QTest::qWait(50);
    }
    // The host runs in this same process, so a crash would already have ended the test. This also
    // shows that it still accepts and answers a new connection.
    QCOMPARE(http("GET", host->server()->loopbackBase() + "/api/ping").status, 200);
  }

  // The state documents revalidate: a reader that sends its tag gets 304 with
  // no body while the document is the same, one that takes gzip gets the text
  // packed, and a reader that asks neither gets the answer it always got.
  void stateDocumentsRevalidate_data() {
    // "plain" is the answer without a tag, "tagged" the same text with ETag and Cache-Control,
    // "gzip" the packed text with both, and "none" a 304 without a body.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("asks");  // header lines; <tag> is the current tag
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("form");  // "plain", "tagged", "gzip" or "none"
    const QByteArray get = "GET", head = "HEAD";
    QTest::newRow("nothing asked") << get << QByteArray() << 200 << QByteArray("plain");
    QTest::newRow("current tag") << get << QByteArray("If-None-Match: <tag>\r\n") << 304 << QByteArray("none");
    // The tag is found as one entry of a list, and the W/ prefix is ignored in the match, as HTTP
    // prescribes for If-None-Match.
    QTest::newRow("current tag, weak, among others")
        << get << QByteArray("If-None-Match: \"x-1\", W/<tag>\r\n") << 304 << QByteArray("none");
    QTest::newRow("any tag") << get << QByteArray("If-None-Match: *\r\n") << 304 << QByteArray("none");
    QTest::newRow("stale tag") << get << QByteArray("If-None-Match: \"x-1\"\r\n") << 200 << QByteArray("tagged");
    QTest::newRow("gzip") << get << QByteArray("Accept-Encoding: gzip, deflate, br\r\n") << 200 << QByteArray("gzip");
    // q=0 forbids a coding, so finding the word gzip in the header is not enough. The reader did
    // send Accept-Encoding, though, so the unpacked answer carries a tag.
    QTest::newRow("gzip refused") << get << QByteArray("Accept-Encoding: gzip;q=0, identity\r\n") << 200
                                  << QByteArray("tagged");
    QTest::newRow("gzip and stale tag") << get << QByteArray("Accept-Encoding: gzip\r\nIf-None-Match: \"x-1\"\r\n")
                                        << 200 << QByteArray("gzip");
    // When both headers are present the tag is decisive: a current one gives 304, and nothing is
    // packed or sent.
    QTest::newRow("gzip and current tag") << get << QByteArray("Accept-Encoding: gzip\r\nIf-None-Match: <tag>\r\n")
                                          << 304 << QByteArray("none");
    QTest::newRow("HEAD") << head << QByteArray() << 200 << QByteArray("plain");
    QTest::newRow("HEAD, gzip") << head << QByteArray("Accept-Encoding: gzip\r\n") << 200 << QByteArray("gzip");
    QTest::newRow("HEAD, current tag") << head << QByteArray("If-None-Match: <tag>\r\n") << 304 << QByteArray("none");
  }

  void stateDocumentsRevalidate() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, asks);
    QFETCH(int, status);
    QFETCH(QByteArray, form);
    auto host = startedHost();
    std::vector<TvnTeamPtr> teams;
    for (int t = 0; t < 60; ++t)
      teams.push_back(TvnTeam::fromJson({{"id", "t" + std::to_string(t)}, {"name", "Team " + std::to_string(t)}}));
    TvnTestAccess::setTeams(*host->teams(), teams, "t0");
    const quint16 port = host->server()->fields().boundPort;
    // The request is written by hand so that it carries exactly the header lines of the row. If no
    // answer was parsed, value(0) gives a default-constructed one, and the checks fail instead of
    // reading past the end of the list.
    auto exchange = [&](const QByteArray &verb, const QByteArray &path, const QByteArray &lines) {
      const QList<bool> headOnly{verb == "HEAD"};
      const RawExchange raw = rawExchangeServing(
          port, {{verb + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n"}}, 10s,
          [&](const QByteArray &received) { return !parseResponses(received, headOnly).isEmpty(); });
      return raw.responses(headOnly).value(0);
    };
    for (const QByteArray &path : {QByteArray("/api/state"), QByteArray("/api/poll")}) {
      // The expected text is built in-process before the requests. It matches byte for byte as
      // long as nothing in the host changes in between.
      const QByteArray today =
          tvn::test::waitFor(host->server()->nativeStateDocument(QString(), false, path == "/api/poll")).joined();
      // A request without special headers gets no ETag, so the tag is fetched with an
      // Accept-Encoding that asks for no packing.
      const QByteArray tag = exchange("GET", path, "Accept-Encoding: identity\r\n").header("ETag");
      // The leading quote also excludes a weak tag, which would begin with W/.
      QVERIFY(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 8);
      // The tag goes in with its quotes, so W/<tag> becomes W/ followed by the quoted tag. The
      // replacement works on a copy, because asks is needed again with its placeholder for the
      // second path.
      const RawResponse answer = exchange(method, path, QByteArray(asks).replace("<tag>", tag));
      QCOMPARE(answer.status, status);
      const bool withBody = method == "GET";
      if (form == "plain") {
        // Byte for byte what every reader got before tags existed, head included.
        QByteArrayList names;
        for (const auto &header : answer.headers) names << header.first.toLower();
        // Names are compared as an ordered list, so an ETag or Cache-Control that slipped into the
        // plain answer would fail here.
        QCOMPARE(names, (QByteArrayList{"access-control-allow-origin", "access-control-allow-methods",
                                        "access-control-allow-headers", "content-type", "content-length"}));
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(answer.header("Content-Length"), QByteArray::number(today.size()));
        // A HEAD answer has the same header, including the full length checked above, but an empty
        // body.
        QCOMPARE(answer.body, withBody ? today : QByteArray());
        continue;
      }
      // The tag names the document, not its packing: the gzip, the unpacked and the 304 answer
      // must all show the value fetched above.
      QCOMPARE(answer.header("ETag"), tag);
      QCOMPARE(answer.header("Cache-Control"), QByteArray("no-cache"));
      if (form == "none") {
        QVERIFY(answer.body.isEmpty());
        QVERIFY(answer.header("Content-Length").isEmpty());
      } else if (form == "tagged") {
        QVERIFY(answer.header("Content-Encoding").isEmpty());
        QCOMPARE(answer.body, today);
      } else {
        QCOMPARE(answer.header("Content-Encoding"), QByteArray("gzip"));
        // A missing or unreadable header converts to 0, which the next check refuses.
        const qsizetype packed = answer.header("Content-Length").toLongLong();
        QVERIFY(packed > 0 && packed < today.size() / 2);
        // For HEAD there are no bytes to unpack, so its check ends with the announced packed
        // length.
        if (withBody) QCOMPARE(gunzip(answer.body), today);
      }
    }
  }

  // A new version of a document packs the library's texts it shares with the
  // last one from their deflated form, made once, as a whole: every version
  // inflates to its own text, the size stays within 1.1 x that of zlib's
  // level 6 over the whole text (a text deflated in pieces came to 1.5 x),
  // and a library no version carries any more is let go.
  void documentGzipKeepsTheLibraryDeflated() {
    // Repeats a cut-like entry whose id and start vary with the seed and the current length, so
    // the text compresses well but not trivially. The final cut to size may fall inside an entry;
    // the packer deals in bytes, so the text need not be valid JSON.
    auto bigPiece = [](int seed, int size) {
      QByteArray text;
      while (text.size() < size)
        text += "{\"id\":\"cut-" + QByteArray::number(seed) + '-' + QByteArray::number(text.size() % 977) +
                "\",\"name\":\"Stunt Sequence\",\"start\":" + QByteArray::number(text.size() % 113) + "},";
      return text.left(size);
    };
    TvnDocumentGzip gzip;
    // Forty texts from 1500 to 3060 bytes. The seed shifts which text stands where: seed 7 is the
    // eighth text with 1780 bytes in library(0), but the first with 1500 bytes in library(7), so
    // the two libraries differ throughout.
    auto library = [&](int seed) {
      TvnTextPieces teams;
      teams.append(QByteArray("["));
      for (int t = 0; t < 40; ++t) teams.append(t ? QByteArray(",") : QByteArray()).append(bigPiece(seed + t, 1500 + 40 * t));
      teams.append(QByteArray("]"));
      return teams;
    };
    // Places the library's pieces between short pieces of its own, so versions with a different
    // head still share the same library texts.
    auto document = [](const TvnTextPieces &teams, const QByteArray &head) {
      TvnTextPieces text;
      text.append(QByteArray("{\"teams\":")).append(teams).append(QByteArray(",")).append(head).append(QByteArray("}"));
      return text;
    };
    // The yardstick for size: the whole text deflated in one go. compressBound gives room for the
    // worst case, and compress2 then overwrites size with the length really used.
    auto level6 = [](const QByteArray &whole) {
      QByteArray out(qsizetype(compressBound(uLong(whole.size()))), Qt::Uninitialized);
      uLongf size = uLongf(out.size());
      compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(whole.constData()),
                uLong(whole.size()), 6);
      return qsizetype(size);
    };
    const TvnTextPieces teams = library(0);
    // 300 bytes become 600 hex digits, so the third version has a long changing part beside the
    // library, unlike the two short heads.
    const QByteArray longHead = "\"lastSeen\":" + bigPiece(99, 300).toHex();
    for (const QByteArray &head : {QByteArray("\"a\":1"), QByteArray("\"a\":2"), longHead}) {
      const TvnTextPieces text = document(teams, head);
      // The second argument names the texts that are expected to last across versions; here it is
      // the same library each time.
      const QByteArray packed = gzip.gzip(text, {teams});
      QCOMPARE(gunzip(packed), text.joined());
      // Still one after the second and third version: the kept library is found again and not
      // added once more per document.
      QCOMPARE(gzip.keptTexts(), qsizetype(1));
      QVERIFY2(packed.size() <= 1.1 * double(level6(text.joined())),
               qPrintable(QStringLiteral("%1 bytes against %2").arg(packed.size()).arg(level6(text.joined()))));
    }
    // A library no longer in the documents is let go a few versions later.
    const TvnTextPieces edited = library(7);
    // The first library is in none of these six versions. It must be gone after them, leaving the
    // edited one as the single kept text.
    for (int version = 0; version < 6; ++version) {
      const TvnTextPieces text = document(edited, "\"v\":" + QByteArray::number(version));
      QCOMPARE(gunzip(gzip.gzip(text, {edited})), text.joined());
    }
    QCOMPARE(gzip.keptTexts(), qsizetype(1));
    // Without lasting texts, a document of short pieces only, and an empty one.
    QCOMPARE(gunzip(gzip.gzip(document(teams, "\"b\":1"))), document(teams, "\"b\":1").joined());
    QCOMPARE(gunzip(gzip.gzip(TvnTextPieces(QByteArray("{}")))), QByteArray("{}"));
    // Even an empty document must give a complete gzip stream, since gunzip answers "not gzip" for
    // zero bytes.
    QCOMPARE(gunzip(gzip.gzip(TvnTextPieces())), QByteArray());
  }

  // Asked with stageLink=1, the document ends with one song descriptor per
  // slot whose file exists, labelled by the SHA-256 of the file; a hash is
  // kept while the file's size and time stay.
  void stageLinkSongDescriptors() {
    auto host = startedHost();
    const QString lib = tvn::paths::localLibraryRoot();
    // The 123 milliseconds are deliberate: they must survive as 1700000000.123 seconds in the
    // descriptor and as 1700000000123000 microseconds in the hash cache.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    // The time is set after writing, because writing would move it to the present. ReadWrite opens
    // the file without emptying it, which WriteOnly would do.
    auto writeAt = [](const QString &path, const QByteArray &bytes, const QDateTime &time) {
      tvn::test::host::writeFile(path, bytes);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    writeAt(lib + "/teams/A/main/song.mp3", "abc", stamp);
    writeAt(lib + "/beat.mp3", "abc", stamp);
    // Covers the edge cases in one library: cmTrack has blanks around its path and must come out
    // trimmed, gone.mp3 does not exist and gets no descriptor, and team "b" has no tracks at all.
    TvnTestAccess::setTeams(*host->teams(),
                            {team(R"({"id":"a","name":"A","seasonEpoch":12.3456,"track":"teams/A/main/song.mp3",
                                      "cmTrack":" teams/A/main/song.mp3 ","extraTracks":[{"id":"x","name":"Intro","track":"gone.mp3"},
                                      {"id":"y","name":"Jingle","track":"beat.mp3"}]})"),
                             team(R"({"id":"b","name":"B"})")},
                            "a");
    // Gives null if the song list is missing or not the last key, so the comparison below checks
    // its position too.
    auto songs = [&host] {
      const Json doc = http("GET", host->server()->loopbackBase() + "/api/state?stageLink=1").json();
      return (--doc.end()).key() == "stageLinkSongs" ? doc["stageLinkSongs"] : Json();
    };
    const char *abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Keys in their order; the identity key names team, season (ms) and slot.
    auto descriptor = [abc](const char *slot, const char *path, const char *file, const char *displayName) {
      Json d = Json::object();
      d["teamId"] = "a";
      d["teamName"] = "A";
      d["seasonEpoch"] = 12.3456;
      d["slot"] = slot;
      // The season is given in seconds and rounded to whole milliseconds: 12.3456 becomes 12345.6
      // and then 12346.
      d["identityKey"] = std::string("[\"a\",12346,\"") + slot + "\"]";
      d["path"] = path;
      d["fileName"] = file;
      d["size"] = 3;
      d["modifiedAt"] = 1700000000.123;
      d["contentHash"] = abc;
      d["revision"] = abc;
      // A null name leaves the key out altogether rather than writing an empty or null value, as
      // the countmaster slot requires.
      if (displayName) d["displayName"] = displayName;
      return d;
    };
    QCOMPARE(songs(), Json::array({descriptor("program:a:main", "teams/A/main/song.mp3", "song.mp3", "Hauptlied"),
                                   descriptor("countmaster", "teams/A/main/song.mp3", "song.mp3", nullptr),
                                   descriptor("extra:y", "beat.mp3", "beat.mp3", "Jingle")}));
    // The cache is keyed by the cleaned absolute path, not by the relative path in the team, and
    // holds the size and time against which the file is checked before its hash is reused.
    const Json &cached = host->peerSync()->fields().stageLinkSongHashCache[QDir::cleanPath(lib + "/beat.mp3").toStdString()];
    QCOMPARE(cached, Json::parse(QStringLiteral(R"({"size":3,"modifiedMicros":1700000000123000,"hash":"%1"})").arg(abc).toStdString()));

    writeAt(lib + "/beat.mp3", "xyz", stamp);  // same size and time: the kept hash
    // The file now holds "xyz" but is still labelled with the hash of "abc": with size and time
    // unchanged, its content is not read again.
    QCOMPARE(songs()[2]["contentHash"], Json(abc));
    // One second more on the time is enough to discard the kept hash, although the size is still
    // three bytes.
    writeAt(lib + "/beat.mp3", "xyz", stamp.addSecs(1));
    QCOMPARE(songs()[2]["contentHash"], Json("3608bca1e44ea6c4d268eb6db02260269892c0b42b86bbf1e77a6fa16c3c9282"));
  }

  // Whether the asking remote may control the host, by master and client id.
  void remoteControlByMaster_data() {
    // Permission and role are separate answers: without a master, a remote with an id may control
    // the host and is still called a follower.
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("cid");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("role");
    QTest::newRow("no master, no cid") << "" << "" << true << "master";
    QTest::newRow("no master, cid") << "" << "r1" << true << "follower";
    QTest::newRow("master, no cid") << "m" << "" << false << "follower";
    QTest::newRow("master, other cid") << "m" << "r1" << false << "follower";
    QTest::newRow("master asks") << "m" << "m" << true << "master";
  }
  void remoteControlByMaster() {
    QFETCH(QString, master);
    QFETCH(QString, cid);
    QFETCH(bool, allowed);
    QFETCH(QString, role);
    TenvaroDesktopPageState host;
    // The master is set directly and the server is not started, so the row tests the decision
    // alone, without a remote having to register first.
    TvnTestAccess::server(*host.server()).masterRemoteId = master;
    const Json doc = tvn::test::waitFor(host.server()->nativeStatePayload(cid));
    QCOMPARE(doc["remoteControlAllowed"].get<bool>(), allowed);
    QCOMPARE(tvn::qstr(doc["remoteRole"]), role);
    QCOMPARE(tvn::qstr(doc["masterRemoteId"]), master);
  }

  void remoteAppFacts() {
    QTemporaryDir dir;
    const QString apk = tvn::test::host::writeFile(dir.filePath("Tenvaro-Android.apk"), QByteArray(1234, 'a'));
    // The build number is read from the file beside the APK that has the same base name and the
    // ending .build; blanks and the line break around 42 must not matter.
    tvn::test::host::writeFile(dir.filePath("Tenvaro-Android.build"), " 42 \n");
    qputenv("TVN_REMOTE_APK_PATH", dir.filePath("missing.apk").toUtf8());
    TenvaroDesktopPageState host;
    QVERIFY(!host.server()->nativeRemoteApkFile());  // a missing preferred file: the search goes on
    // The right path is set before the first document is asked for, because documents keep the APK
    // facts for a while and would go on reporting it as missing.
    qputenv("TVN_REMOTE_APK_PATH", apk.toUtf8());
    const Json doc = tvn::test::waitFor(host.server()->nativeStatePayload({}));
    QCOMPARE(doc["remoteApkAvailable"], Json(true));
    QCOMPARE(doc["remoteApkBuild"], Json(42));
    QCOMPARE(doc["remoteApkSize"], Json(1234));
    QVERIFY(doc["remoteApkModified"].get<qint64>() > 0);
    qunsetenv("TVN_REMOTE_APK_PATH");
  }

  void lanAddress_data() {
    // The order of the pairs matters: it decides between interfaces of equal rank, and in several
    // rows the expected one is not listed first.
    QTest::addColumn<QStringList>("interfaces");  // "name address" pairs in listed order
    QTest::addColumn<QString>("address");
    QTest::newRow("wlan wins over en") << QStringList{"en0 192.168.1.20", "wlan0 10.0.0.5"} << "10.0.0.5";
    QTest::newRow("unranked: first listed") << QStringList{"en0 192.168.1.20", "en1 192.168.2.9"} << "192.168.1.20";
    // The upper-case name shows that the ranking ignores case, and that eth wins although usb is
    // listed before it.
    QTest::newRow("eth before usb") << QStringList{"usb0 172.16.0.2", "ETH1 10.9.9.9"} << "10.9.9.9";
    // The wlan entry has the best rank but a link-local address, so addresses must be sorted out
    // before the rank is applied.
    QTest::newRow("link-local and loopback skipped") << QStringList{"wlan0 169.254.3.4", "lo 127.0.0.1", "en0 10.2.2.2"}
                                                     << "10.2.2.2";
    QTest::newRow("nothing usable") << QStringList{"lo 127.0.0.1"} << "127.0.0.1";
  }
  void lanAddress() {
    QFETCH(QStringList, interfaces);
    QFETCH(QString, address);
    TenvaroDesktopPageState host;
    // Replaces the machine's real interfaces with the row's pairs, so the result does not depend
    // on where the test runs. The list is captured by value because the server keeps the function.
    host.server()->setInterfaceLister([interfaces] {
      std::vector<TvnInterfaceAddress> out;
      for (const QString &entry : interfaces) out.push_back({entry.section(' ', 0, 0), entry.section(' ', 1, 1)});
      return out;
    });
    QCOMPARE(host.server()->detectLocalIpAddress(), address);
  }

  // Remotes poll several times a second; the interfaces are listed and the
  // APK looked for once in a while, not for each document. A new address or
  // a new APK still shows within that while.
  void addressFactsAreReadOnceInAWhile() {
    auto clock = std::make_shared<TvnManualClock>(1'760'000'000'000'000LL);
    TvnClock::setInstance(clock);
    // Runs on an early return from a failed check as well, so the manual clock does not leak into
    // other tests. Being declared before the host, it acts after the host is destroyed, which thus
    // keeps its clock to the end.
    auto restore = qScopeGuard([] {
      TvnClock::setInstance(nullptr);
      qunsetenv("TVN_REMOTE_APK_PATH");
    });
    QTemporaryDir dir;
    const QString apk = dir.filePath("Tenvaro-Android.apk");
    qputenv("TVN_REMOTE_APK_PATH", apk.toUtf8());
    TenvaroDesktopPageState host;
    // The address to report and the number of listings so far. The lister shares this pair with
    // the test, so a change made here is seen at its next call.
    auto listed = std::make_shared<std::pair<QString, int>>(QStringLiteral("10.0.0.5"), 0);
    host.server()->setInterfaceLister([listed] {
      ++listed->second;
      return std::vector<TvnInterfaceAddress>{{"wlan0", listed->first}};
    });
    auto read = [&] { return tvn::test::waitFor(host.server()->nativeStatePayload({})); };
    const Json first = read();
    QCOMPARE(tvn::qstr(first["remoteApkUrl"]).section('/', 2, 2).section(':', 0, 0), QStringLiteral("10.0.0.5"));
    QCOMPARE(first["remoteApkAvailable"], Json(false));

    listed->first = QStringLiteral("10.0.0.9");
    tvn::test::host::writeFile(apk, QByteArray(77, 'a'));
    clock->advanceMs(1000);
    // Twenty documents one second after the first must all use the kept facts, so the count stays
    // at 1 although the address and the APK have already changed.
    for (int i = 0; i < 20; ++i) read();
    QCOMPARE(listed->second, 1);

    // Two seconds after the first read the facts are due again. Together with the step before,
    // this bounds the keeping time: more than 1000 ms, at most 2000 ms.
    clock->advanceMs(1000);
    const Json later = read();
    QCOMPARE(listed->second, 2);
    QCOMPARE(tvn::qstr(later["remoteApkUrl"]).section('/', 2, 2).section(':', 0, 0), QStringLiteral("10.0.0.9"));
    QCOMPARE(later["remoteApkAvailable"], Json(true));
    QCOMPARE(later["remoteApkSize"], Json(77));
  }

  void lanAddressListingFails() {
    TenvaroDesktopPageState host;
    // The return type must be written out, because a body that only throws would be deduced as
    // void and not fit the lister.
    host.server()->setInterfaceLister([]() -> std::vector<TvnInterfaceAddress> { throw std::runtime_error("kein Netz"); });
    QCOMPARE(host.server()->detectLocalIpAddress(), QStringLiteral("127.0.0.1"));
    // Drops the first word of the log line and compares the rest, so the message must carry the
    // text of the exception.
    QCOMPARE(host.log()->logLines().last().section(' ', 1),
             QStringLiteral("Lokale IP konnte nicht ermittelt werden: kein Netz"));
  }

  void addressFactsAndHostInfo() {
    auto host = startedHost();
    const Json ip = http("GET", host->server()->loopbackBase() + "/api/ip").json();
    const QString port = QString::number(host->server()->fields().boundPort);
    QStringList keys;
    for (const auto &item : ip.items()) keys << QString::fromStdString(item.key());
    QCOMPARE(keys, QStringLiteral("ip port url hostUrl remoteApkUrl remoteUpdateUrl remoteApkAvailable remoteApkSize "
                                  "remoteApkModified remoteApkBuild host_name serverKind")
                       .split(' '));
    // The address reported is the LAN one, even though /api/ip was asked over loopback.
    QCOMPARE(tvn::qstr(ip["hostUrl"]), "http://10.1.2.3:" + port + "/?host=1");
    // The start read its own address back for the QR code.
    QCOMPARE(host->server()->fields().serverUrl, "http://10.1.2.3:" + port + "/");
    QCOMPARE(host->server()->fields().serverAddress, "10.1.2.3:" + port);
  }

  // A host name of more than 256 characters is refused and nothing is stored.
  void hostNameLength_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("256 characters") << QString(256, 'n') << true;
    QTest::newRow("257 characters") << QString(257, 'n') << false;
    // The name is 260 characters as sent and 256 after trimming, so the bound must be applied to
    // the trimmed name.
    QTest::newRow("256 after trimming") << "  " + QString(256, 'n') + "  " << true;
    // This character takes two UTF-16 units and four UTF-8 bytes, so 256 of them are 512 units or
    // 1024 bytes. The bound therefore has to count code points, not QString::size() or bytes.
    QTest::newRow("256 characters outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB6").repeated(256) << true;
    QTest::newRow("257 characters outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB6").repeated(257) << false;
  }
  void hostNameLength() {
    QFETCH(QString, name);
    QFETCH(bool, stored);
    auto host = startedHost();
    const QString url = host->server()->loopbackBase() + "/api/host_name";
    Json body = Json::object();
    body["name"] = name.toStdString();
    const HttpResult r = http("POST", url, tvn::jsonToBytes(body));
    QCOMPARE(r.status, stored ? 200 : 400);
    if (!stored) QCOMPARE(r.body, QByteArray(R"({"ok":false,"error":"name_too_long"})"));
    QCOMPARE(host->server()->hostName(), stored ? name.trimmed() : QStringLiteral("Tenvaro"));
    // A refused name must not reach the preferences either, or it would come back as the host's
    // name at a later start.
    QCOMPARE(TvnPreferenceStore::instance().getString("tvn_host_name").has_value(), stored);
    // The host's own editor keeps to the same bound.
    tvn::test::waitFor(host->server()->setHostName(name + "x"));
    // With "x" appended the name is too long in all rows; even the padded one grows to 259, since
    // its trailing blanks are now inside. The name from before must therefore still stand.
    QCOMPARE(host->server()->hostName(), stored ? name.trimmed() : QStringLiteral("Tenvaro"));
  }

  void hostNameRoute() {
    auto host = startedHost();
    const QString url = host->server()->loopbackBase() + "/api/host_name";
    // A name of blanks counts as none: the answer shows the default name, and no preference is
    // written.
    QCOMPARE(http("POST", url, R"({"name":"  "})").json()["hostName"], Json("Tenvaro"));
    QVERIFY(!TvnPreferenceStore::instance().getString("tvn_host_name"));
    // A null name does not clear the host name; the value under hostName is taken instead and
    // trimmed.
    QCOMPARE(http("POST", url, R"({"name":null,"hostName":" Halle 2 "})").json()["hostName"], Json("Halle 2"));
    QCOMPARE(TvnPreferenceStore::instance().getString("tvn_host_name").value_or(""), QStringLiteral("Halle 2"));
    QCOMPARE(http("GET", url).body, QByteArray(R"({"ok":true,"hostName":"Halle 2"})"));
    // The configuration file may appear after the answer has gone out, so its existence is polled
    // for rather than checked once.
    QTRY_VERIFY(QFile::exists(tvn::paths::localConfigFile()));
  }
};

// Each maker returns its test object as a plain QObject, so the list below needs no class
// definitions from the other tests.
QObject *makeServerLifecycleTest();
QObject *makeRemoteRegistryTest();
QObject *makePushAndPollTest();
QObject *makeHttpTransportTest();
QObject *makeServerProcessTest();
QObject *makeRemoteCommandsTest();
QObject *makeLoopbackClientTest();
QObject *makeSourceCommandsTest();
QObject *makePowerControlTest();
QObject *makeRemoteAccessTest();
QObject *makeServedFilesTest();
QObject *makeTeamSendReceiveTest();
QObject *makeStandingAnswersTest();
QObject *makeUploadsTest();
QObject *makeSongRouteTest();
QObject *makePeerProgramsTest();
QObject *makeLossyPeerProgramsTest();
QObject *makeConvergingPeerProgramsTest();
QObject *makePowerFromTheLanProgramTest();
QObject *makeLargeSongProgramTest();
QObject *makeInterruptedImportProgramTest();
QObject *makeInterruptedArchiveProgramTest();

// A new test object needs both a declaration above and an entry here. A maker that is declared but
// not listed still compiles, and its tests simply do not run from this list.
TVN_TEST_MAIN(new ServerTest, makeServerLifecycleTest(), makeRemoteRegistryTest(), makePushAndPollTest(),
              makeHttpTransportTest(), makeLoopbackClientTest(), makeServerProcessTest(), makeRemoteCommandsTest(),
              makeSourceCommandsTest(), makePowerControlTest(), makeRemoteAccessTest(), makeServedFilesTest(),
              makeTeamSendReceiveTest(), makeStandingAnswersTest(), makeUploadsTest(), makeSongRouteTest(), makePeerProgramsTest(),
              makeLossyPeerProgramsTest(), makeConvergingPeerProgramsTest(), makePowerFromTheLanProgramTest(),
              makeLargeSongProgramTest(), makeInterruptedImportProgramTest(), makeInterruptedArchiveProgramTest())

#include "tst_server.moc"
