// POST /api/cmd: the registered commands and their dispatch, the
// argument readers, the route's answers (423 before any effect, 503 while
// booting, 500 for an array or a failing awaited operation), and the remote
// edits of any team's cuts and extra tracks.

#include "host_test_access.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "state_values.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QTemporaryDir>
#include <functional>
#include <limits>

using namespace tvn::test::server;
using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;

// QTest carries column values through QVariant, so a column's type must be known to the meta-type
// system. The check callbacks of remoteEdits_data need the std::function declaration for this.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::function<void(TenvaroDesktopPageState &)>)

namespace {

int statusOf(const std::shared_ptr<TvnCapturedHttpReply> &reply) { return reply->status; }

// Passes the body on as raw bytes, so a test can also send an empty body or an array. The last
// argument is the same for each call; the remotes in route differ only by the cid in their body.
std::shared_ptr<TvnCapturedHttpReply> command(TenvaroDesktopPageState &host, const QByteArray &body) {
  return ask(host, "POST", "/api/cmd", {}, body, "192.168.1.50");
}

// Returns a reference, so an assignment changes the playback state directly, without a player
// report. host() sets the duration this way and captureFromRemote the position.
TvnPlaybackFields &playbackOf(TenvaroDesktopPageState &host) { return TvnTestAccess::playback(*host.playback()); }

// Keeps the order of the segments and adds an empty string for a cut without a name, which is why
// the "add" rows expect a fourth entry "".
QStringList cutNames(const TvnTeamPtr &t) {
  QStringList out;
  for (const auto &c : t->segments) out << c.name;
  return out;
}

}  // namespace

// QTest runs init before each test function and each data row, and each test builds its own host
// afterwards, so no edit carries over from one row to the next. m_root holds the temporary
// directory until the next init replaces it.
class RemoteCommandsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  // A host past its boot's load: current team "a" with cuts A, B, C and
  // its track in the library, team "b" with cuts X, Y and two extra tracks;
  // one peer paired so edits queue events.
  std::unique_ptr<TenvaroDesktopPageState> host() {
    // The host is set up in the order of a real start: initState first, then the loaded flag.
    // Without that flag the route would answer 503 to each command, as the end of route shows.
    auto h = std::make_unique<TenvaroDesktopPageState>();
    h->initState();
    h->server()->setLocalStateLoaded(true);
    tvn::test::host::writeFile(tvn::paths::localLibraryRoot() + "/teams/A/song.mp3", QByteArray(4096, 'x'));
    TvnTestAccess::setServerId(*h->peerSync(), "tvn-me");
    h->peerSync()->noteStageLinkPeerServerId("tvn-peer", "http://10.0.0.7:8000");
    // The fixed syncId values let events be checked by cut, and revision r1 is what an edited cut
    // must later list among its ancestors. The last cut of each team has no end. Team a has three
    // cuts, so its valid indexes are 0 to 2.
    TvnTestAccess::setTeams(
        *h->teams(),
        {team(R"({"id":"a","name":"A","track":"teams/A/song.mp3","segments":[)"
              R"({"name":"A","start":10,"end":20,"syncId":"sa","revision":"r1"},)"
              R"({"name":"B","start":20,"end":30,"syncId":"sb","revision":"r1"},)"
              R"({"name":"C","start":30,"syncId":"sc","revision":"r1"}]})"),
         team(R"({"id":"b","name":"B","track":"teams/A/song.mp3","segments":[)"
              R"({"name":"X","start":1,"end":5,"syncId":"sx","revision":"r1"},)"
              R"({"name":"Y","start":5,"syncId":"sy","revision":"r1"}],)"
              R"("extraTracks":[{"id":"e1","name":"E1","track":"e1.mp3"},{"id":"e2","name":"E2","track":"e2.mp3"}]})")},
        "a");
    // Set by hand, as no player has reported a length. 60 s lies beyond the latest cut start, 30
    // s.
    playbackOf(*h).mainDuration = 60s;
    return h;
  }

 private slots:
  // The isolated root must exist before host() writes the track or a test touches the config file.
  // The handler answers each native audio call with an empty success, standing in for the platform
  // side.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                             [](const TvnMethodCall &, const TvnMethodResult &r) { r.success({}); });
  }
  // The channel registry is a process-wide instance, so a handler left behind would still be there
  // for tests that run later.
  void cleanup() { TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {}); }

  // Every command is registered once, by its room, and dispatches: no
  // registered name is answered as unknown. A second registration of a name
  // throws and leaves the first. While a master is set, exactly these seven
  // stay open to every remote.
  void registeredCommandsDispatch() {
    auto h = host();
    auto &commands = h->server()->remoteCommands();
    const QStringList names = commands.names();
    // The count catches a command added or lost without this test being adapted; comparing it with
    // the size of the set proves that no name appears twice.
    QCOMPARE(names.size(), 47);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QStringList open;
    QStringList gated;
    for (const QString &name : names)
      (commands.masterOnly(name) ? gated : open) << name;
    // Lists compare element by element, so both sides are sorted to keep the order of registration
    // out of the result.
    open.sort();
    // The gate and a remote's own refusal read one list.
    QStringList shared = tvn::masterOnlyRemoteCommands();
    gated.sort();
    shared.sort();
    QCOMPARE(gated, shared);
    QCOMPARE(open, (QStringList{"close_control_center", "exit_stage_player", "open_control_center", "reorder_extra_track",
                                "special_select", "toggle_fullscreen", "toggle_pause_reset_mode"}));
    // The refused entry asks for AnyRemote. That play_main is still master-only afterwards shows
    // that the first entry was not overwritten.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             commands.add({"play_main", TvnRemoteCommand::AnyRemote, TvnRemoteCommand::AnswersAtOnce,
                                           [](Json) { return tvn::finishedTask(); }}));
    QVERIFY(commands.masterOnly("play_main"));
    // A registration that disagrees with the list is refused.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             commands.add({"toggle_spotlight", TvnRemoteCommand::MasterOnly,
                                           TvnRemoteCommand::AnswersAtOnce, [](Json) { return tvn::finishedTask(); }}));
    // The body holds nothing but the action, so each command also has to cope with missing
    // arguments and still answer 200. All of them run on the same host, one after the other, and
    // each starts from the state the previous ones left.
    for (const QString &name : names) {
      const auto r = command(*h, tvn::jsonToBytes(Json{{"action", name.toStdString()}}));
      QVERIFY2(r->status == 200, qPrintable(name + ": " + QString::fromUtf8(r->body)));
    }
    // The status alone proves nothing here, since an unknown name is answered with 200 too. Only
    // the log tells the two cases apart.
    QVERIFY(logMessages(*h).filter("Unbekannter Remote-Befehl").isEmpty());
  }

  // The fallbacks 7 and 7.5 differ from every value a row supplies, so a rejected input can't be
  // mistaken for one that was read, such as 0.
  void readers_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("asInt");  // fallback 7
    QTest::addColumn<double>("asDouble");  // fallback 7.5
    QTest::addColumn<bool>("asBool");
    // The integer reader rounds a JSON number with halves away from zero: 2.5 gives 3 and -2.5
    // gives -3. For the boolean reader a number other than 0 is true.
    QTest::newRow("number 2.5") << QByteArray("2.5") << qint64(3) << 2.5 << true;
    QTest::newRow("number -2.5") << QByteArray("-2.5") << qint64(-3) << -2.5 << true;
    // Text is read more strictly than a number: "2.5" is not a whole number, so the integer reader
    // falls back to 7 instead of rounding, while the double reader takes 2.5. As a boolean this
    // text is false.
    QTest::newRow("text 2.5") << QByteArray(R"("2.5")") << qint64(7) << 2.5 << false;
    QTest::newRow("text -3 with spaces") << QByteArray(R"(" -3 ")") << qint64(-3) << -3.0 << false;
    // Boolean text is compared without regard to case or outer spaces. The number readers find no
    // number in it and use their fallbacks.
    QTest::newRow("yes") << QByteArray(R"(" YES ")") << qint64(7) << 7.5 << true;
    // A number beyond the range of qint64 is held at the maximum instead of overflowing in the
    // conversion.
    QTest::newRow("1e300") << QByteArray("1e300") << std::numeric_limits<qint64>::max() << 1e300 << true;
    // 2^32 has to survive in full. Cut to 32 bits it would become 0, which is a valid index, and a
    // command would act on the first cut.
    QTest::newRow("2^32") << QByteArray("4294967296") << qint64(4294967296LL) << 4294967296.0 << true;
    // Text that names a non-finite value counts as no number, so neither NaN nor infinity reaches
    // the callers of the double reader.
    QTest::newRow("NaN text") << QByteArray(R"("NaN")") << qint64(7) << 7.5 << false;
    QTest::newRow("Infinity text") << QByteArray(R"("Infinity")") << qint64(7) << 7.5 << false;
    QTest::newRow("null") << QByteArray("null") << qint64(7) << 7.5 << false;
    QTest::newRow("zero") << QByteArray("0") << qint64(0) << 0.0 << false;
    // A JSON boolean isn't converted to 1 or 0 by the number readers; they use their fallbacks.
    QTest::newRow("true") << QByteArray("true") << qint64(7) << 7.5 << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << qint64(1) << 1.0 << true;
  }
  void readers() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, asBool);
    // Parsing the row's text keeps the difference between the number 2.5 and the string "2.5",
    // which the readers treat differently.
    const Json v = Json::parse(value.toStdString());
    QCOMPARE(tvn::state::readCommandInt(v, 7), asInt);
    QCOMPARE(tvn::state::readCommandDouble(v, 7.5), asDouble);
    QCOMPARE(tvn::state::readCommandBool(v), asBool);
  }

  // The route: registered before the gate, 423 before any effect, the name
  // from `type` when `action` is absent, unknown and pending names logged
  // and answered ok, 503 while booting, 500 for an array.
  void route() {
    auto h = host();
    const QByteArray ok = R"({"ok":true,"serverKind":"norv-native"})";
    // No master is set yet, so a request without a cid is accepted. The text "yes" goes through
    // the same reading of booleans as in readers.
    auto r = command(*h, R"({"type":"set_remote_deck_split","val":"yes"})");
    QCOMPARE(r->body, ok);
    QVERIFY(h->server()->deckSplitMode());

    // From here on the master-only commands need the cid "m".
    TvnTestAccess::server(*h->server()).masterRemoteId = "m";
    r = command(*h, R"({"type":"set_remote_deck_split","val":false,"cid":"other"})");
    QCOMPARE(statusOf(r), 423);
    QCOMPARE(r->body, QByteArray(R"({"ok":false,"error":"master_remote_required"})"));
    // The refused request asked for false, so the mode still being on shows that the gate stood
    // before the operation.
    QVERIFY(h->server()->deckSplitMode());
    // The refused remote is nevertheless listed in the profiles, as it is registered before the
    // gate decides.
    QVERIFY(std::any_of(h->server()->fields().remoteProfiles.begin(), h->server()->fields().remoteProfiles.end(),
                        [](const auto &p) { return p.id == "other"; }));
    // The cid matches the master although it is sent with spaces around it, and the number 0 reads
    // as false.
    r = command(*h, R"({"action":"set_remote_deck_split","val":0,"cid":" m "})");
    QCOMPARE(r->body, ok);
    QVERIFY(!h->server()->deckSplitMode());
    // Open to all while a master is set.
    r = command(*h, R"({"action":"reorder_extra_track","teamId":"b","oldIndex":0,"newIndex":1})");
    QCOMPARE(r->body, ok);
    QCOMPARE(h->teams()->teamById(QString("b"))->extraTracks[0].id, QString("e2"));
    // Without a master the bodies below get past the gate, so their answers show how names are
    // dispatched.
    TvnTestAccess::server(*h->server()).masterRemoteId.clear();

    // Five bodies, but only two are logged as unknown: "dance" and "PLAY_MAIN", as names are
    // matched with their case. A body without a name, or no body at all, is answered ok without
    // such a line.
    for (const QByteArray &body : {QByteArray(R"({"action":"dance"})"), QByteArray(R"({"action":"close_control_center"})"),
                                   QByteArray("{}"), QByteArray(), QByteArray(R"({"action":"PLAY_MAIN"})")}) {
      r = command(*h, body);
      QCOMPARE(statusOf(r), 200);
      QCOMPARE(r->body, ok);
    }
    const QStringList log = logMessages(*h);
    QCOMPARE(log.filter("Unbekannter Remote-Befehl").size(), 2);
    QVERIFY(log.contains("Unbekannter Remote-Befehl: dance"));
    // Closing while no control center is open is known and changes nothing.
    QVERIFY(!log.contains("Unbekannter Remote-Befehl: close_control_center"));
    // Had the upper-case name been taken for play_main, the player would have recorded a play.
    QVERIFY(!fake(h->playback()->mainPlayer())->ops.contains("play"));

    // An array is valid JSON but has no fields to read, so it is answered as an invalid body and
    // not as a command without a name.
    r = command(*h, "[1,2]");
    QCOMPARE(statusOf(r), 500);
    QVERIFY(r->body.contains("Ungueltiger JSON Body"));
    QCOMPARE(statusOf(ask(*h, "GET", "/api/cmd")), 404);

    // Back to the state before the load has finished. The deck split is off since the master's
    // request, so a request for true would show if it took effect.
    h->server()->setLocalStateLoaded(false);
    r = command(*h, R"({"action":"set_remote_deck_split","val":true})");
    QCOMPARE(statusOf(r), 503);
    QCOMPARE(r->body, QByteArray(R"({"ok":false,"error":"booting"})"));
    QVERIFY(!h->server()->deckSplitMode());
  }

  // An exception of an awaited operation, or of one that ended before it
  // suspended, answers 500; one that fails later while not awaited does not.
  void failingOperations() {
    auto h = host();
    auto &cmds = h->server()->remoteCommands();
    // The first case suspends before it throws, so the answer has to wait for the operation. The
    // text of the exception becomes the error field of the reply.
    TvnTestAccess::replaceRemoteOperation(cmds, "special_play", [](Json) -> QCoro::Task<> {
      auto pause = tvn::sleepFor(1ms);
      co_await pause;
      throw std::runtime_error("kaputt");
    });
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // kept in the returned task instead of leaving the call itself, and the task has already ended
    // when the caller gets it.
    TvnTestAccess::replaceRemoteOperation(cmds, "open_control_center",
                                          [](Json) -> QCoro::Task<> { throw std::runtime_error("sofort kaputt"); co_return; });
    // The coroutine below holds a reference to this flag and outlives its own request, so the test
    // must not return before the flag is set.
    bool laterFailed = false;
    TvnTestAccess::replaceRemoteOperation(cmds, "clear_cm", [&laterFailed](Json) -> QCoro::Task<> {
      auto pause = tvn::sleepFor(1ms);
      co_await pause;
      laterFailed = true;
      throw std::runtime_error("später kaputt");
    });
    auto r = command(*h, R"({"action":"special_play"})");
    QCOMPARE(statusOf(r), 500);
    QCOMPARE(r->body, QByteArray(R"({"ok":false,"error":"kaputt"})"));
    QCOMPARE(statusOf(command(*h, R"({"action":"open_control_center"})")), 500);
    // The answer goes out while the operation is still in its pause, so its later exception can no
    // longer change the status.
    QCOMPARE(statusOf(command(*h, R"({"action":"clear_cm"})")), 200);
    // The detached failure ends within this test, past its 1 ms pause.
    QTRY_VERIFY(laterFailed);
  }

  void playCutAndSeek() {
    auto h = host();
    auto *main = fake(h->playback()->mainPlayer());
    // Index 3 is one past the last cut, and 4294967296 would turn into cut 0 if it were narrowed
    // to 32 bits. The text "eins" can't be read as an index. All are answered 200 and start
    // nothing.
    for (const QByteArray &body : {QByteArray(R"({"action":"play_cut","index":3})"),
                                   QByteArray(R"({"action":"play_cut","index":4294967296})"),
                                   QByteArray(R"({"action":"play_cut","index":-1})"),
                                   QByteArray(R"({"action":"play_cut","index":"eins"})")})
      QCOMPARE(statusOf(command(*h, body)), 200);
    QVERIFY(!main->ops.contains("play"));
    // A number sent as text is accepted. Indexes count from 0, so 1 is cut B, whose start of 20 s
    // reaches the player as 20000000 microseconds.
    QCOMPARE(command(*h, R"({"action":"play_cut","index":"1"})")->status, 200);
    QCOMPARE(h->playback()->fields().activeCutIndex, std::optional<int>(1));
    QVERIFY(main->ops.contains("seek 20000000"));
    command(*h, R"({"action":"stop_cut"})");
    QVERIFY(!h->playback()->fields().activeCutIndex);
    QVERIFY(!h->playback()->fields().mainPlaying);

    // Drops the seek of the cut above, so that the seeks recorded from here on belong to the
    // seek_main commands.
    main->ops.clear();
    command(*h, R"({"action":"seek_main","pos":12.3456})");
    command(*h, R"({"action":"seek_main","pos":"83.5"})");
    command(*h, R"({"action":"seek_main","pos":"NaN"})");
    command(*h, R"({"action":"seek_main","pos":1e300})");
    // The last four seeks match the four commands in order. 12.3456 s is rounded to whole
    // milliseconds, 12346 ms. The text "NaN" falls back to 0. 1e300 is limited to 1e9 s, which
    // avoids an overflow in microseconds; that limit is independent of the 60 s duration.
    QStringList seeks = main->ops.filter("seek");
    QCOMPARE(seeks.mid(seeks.size() - 4),
             (QStringList{"seek 12346000", "seek 83500000", "seek 0", "seek 1000000000000000"}));
  }

  // Capture from a remote: the finish keeps the music on.
  void captureFromRemote() {
    auto h = host();
    // Cut times are rounded to the nearest whole second: a start at 12.4 s gives 12 and a finish
    // at 14.6 s gives 15. The new cut goes to the end of the list.
    playbackOf(*h).mainPosition = 12400ms;
    command(*h, R"({"action":"start_cut_capture"})");
    QVERIFY(h->playback()->cutCaptureRunning());
    fake(h->playback()->mainPlayer())->report(14600ms);
    command(*h, R"({"action":"finish_cut_capture"})");
    QVERIFY(!h->playback()->cutCaptureRunning());
    QVERIFY(h->playback()->fields().mainPlaying);
    QCOMPARE(h->teams()->currentTeam()->segments.back().start, std::optional<double>(12));
    QCOMPARE(h->teams()->currentTeam()->segments.back().end, std::optional<double>(15));
    // While the music plays a capture starts at once; the global pause then
    // only finishes it, pausing every player and keeping the position.
    command(*h, R"({"action":"start_cut_capture"})");
    QVERIFY(h->playback()->cutCaptureRunning());
    // The second capture began at 14.6 s, so its cut starts at 15; the report of 17.4 s gives the
    // end 17. The playback position itself stays at 17.4 s, unrounded.
    fake(h->playback()->mainPlayer())->report(17400ms);
    command(*h, R"({"action":"pause_main"})");
    QVERIFY(!h->playback()->cutCaptureRunning());
    QVERIFY(!h->playback()->fields().mainPlaying);
    QCOMPARE(h->playback()->fields().mainPosition, std::chrono::microseconds(17400ms));
    QCOMPARE(h->teams()->currentTeam()->segments.back().start, std::optional<double>(15));
    QCOMPARE(h->teams()->currentTeam()->segments.back().end, std::optional<double>(17));
  }

  void remoteEdits_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("playing");  // "main", "cm", "extra", "special" or ""
    QTest::addColumn<QString>("teamId");
    QTest::addColumn<QStringList>("names");    // the team's cut names afterwards
    QTest::addColumn<QString>("event");        // the last event's type, "" for none
    QTest::addColumn<QString>("log");          // a log line expected, "" for none
    QTest::addColumn<std::function<void(TenvaroDesktopPageState &)>>("check");
    using F = std::function<void(TenvaroDesktopPageState &)>;
    // Shared by the rows where the names, the event and the log already say enough.
    const F none = [](TenvaroDesktopPageState &) {};
    const QStringList abc{"A", "B", "C"};
    const QString bad = "Ungültige Cut-Zeiten vom Remote verworfen.";

    // A field absent from the request keeps its value, so start and end stay 1 and 5. The edit
    // reaches team b without making it the current team, and r1 moves to the ancestors of the
    // edited cut.
    QTest::newRow("name only, another team") << QByteArray(R"({"action":"update_segment","teamId":"b","index":0,"name":"Intro"})")
                                             << "" << "b" << QStringList{"Intro", "Y"} << "team.cut.upsert" << ""
                                             << F([](auto &h) {
                                                  const TvnSegment c = h.teams()->teamById(QString("b"))->segments[0];
                                                  QCOMPARE(c.start, std::optional<double>(1));
                                                  QCOMPARE(c.end, std::optional<double>(5));
                                                  QVERIFY(c.ancestorRevisions.contains("r1"));
                                                  QCOMPARE(h.teams()->currentId(), std::optional<QString>("a"));
                                                  const Json e = h.peerSync()->fields().stageLinkOutbox.back();
                                                  QCOMPARE(e["payload"]["programId"], Json("b:main"));
                                                  QCOMPARE(e["payload"]["index"], Json(0));
                                                });
    // A blank text counts as a request to remove the end, unlike a missing field. The row also
    // shows that an edit is allowed while the main player runs.
    QTest::newRow("end blank removes it") << QByteArray(R"({"action":"update_segment","teamId":"a","index":0,"end":" "})")
                                          << "main" << "a" << abc << "team.cut.upsert" << ""
                                          << F([](auto &h) { QVERIFY(!h.teams()->currentTeam()->segments[0].end); });
    QTest::newRow("end null removes it") << QByteArray(R"({"action":"update_segment","teamId":"a","index":1,"end":null})")
                                         << "" << "a" << abc << "team.cut.upsert" << ""
                                         << F([](auto &h) { QVERIFY(!h.teams()->currentTeam()->segments[1].end); });
    // An unreadable start doesn't reject the whole edit: the old 10 stays and the new end 25 is
    // applied. The end may pass the start of the next cut, 20.
    QTest::newRow("start not a number keeps it") << QByteArray(R"({"action":"update_segment","teamId":"a","index":0,"start":"x","end":25})")
                                                 << "" << "a" << abc << "team.cut.upsert" << ""
                                                 << F([](auto &h) {
                                                      QCOMPARE(h.teams()->currentTeam()->segments[0].start, std::optional<double>(10));
                                                      QCOMPARE(h.teams()->currentTeam()->segments[0].end, std::optional<double>(25));
                                                    });
    QTest::newRow("NaN start keeps it") << QByteArray(R"({"action":"update_segment","teamId":"a","index":0,"start":"NaN"})")
                                        << "" << "a" << abc << "team.cut.upsert" << ""
                                        << F([](auto &h) { QCOMPARE(h.teams()->currentTeam()->segments[0].start, std::optional<double>(10)); });
    // Readable times that make no valid cut are refused as a whole, with a log line and no event.
    // Here the start 30 lies after the end 20.
    QTest::newRow("start after end") << QByteArray(R"({"action":"update_segment","teamId":"a","index":0,"start":30,"end":20})")
                                     << "" << "a" << abc << "" << bad << none;
    QTest::newRow("negative start") << QByteArray(R"({"action":"update_segment","teamId":"a","index":0,"start":-1})")
                                    << "" << "a" << abc << "" << bad << none;
    // Out of range, though it would be index 0 after narrowing to 32 bits. A bad index is dropped
    // without a log line, unlike bad times.
    QTest::newRow("index 2^32") << QByteArray(R"({"action":"update_segment","teamId":"a","index":4294967296,"name":"Z"})")
                                << "" << "a" << abc << "" << "" << none;
    // There is no fallback to the current team: without a teamId nothing is edited, even though
    // index 0 exists in team a.
    QTest::newRow("no team id") << QByteArray(R"({"action":"update_segment","index":0,"name":"Z"})")
                                << "" << "a" << abc << "" << "" << none;
    // The new cut has no name and no end, and lands at index 3 behind the three existing ones. An
    // extra track playing doesn't block it.
    QTest::newRow("add") << QByteArray(R"({"action":"add_segment","teamId":"a"})") << "extra" << "a"
                         << QStringList{"A", "B", "C", ""} << "team.cut.upsert" << ""
                         << F([](auto &h) {
                              const TvnSegment c = h.teams()->currentTeam()->segments.back();
                              QCOMPARE(c.start, std::optional<double>(0));
                              QVERIFY(!c.end);
                              QCOMPARE(h.peerSync()->fields().stageLinkOutbox.back()["payload"]["index"], Json(3));
                            });
    // Adding is refused without a log line while the main player runs; the row after this one
    // shows that special playback doesn't block it.
    QTest::newRow("add while main plays") << QByteArray(R"({"action":"add_segment","teamId":"a"})") << "main" << "a" << abc
                                          << "" << "" << none;
    QTest::newRow("add while special plays") << QByteArray(R"({"action":"add_segment","teamId":"a"})") << "special" << "a"
                                             << QStringList{"A", "B", "C", ""} << "team.cut.upsert" << "" << none;
    // The event carries the deleted cut itself, so its syncId can be checked after it has left the
    // team. Deleting also ends the reorder mode that remoteEdits switched on.
    QTest::newRow("delete") << QByteArray(R"({"action":"delete_segment","teamId":"b","index":1})") << "" << "b"
                            << QStringList{"X"} << "team.cut.delete" << ""
                            << F([](auto &h) {
                                 const Json e = h.peerSync()->fields().stageLinkOutbox.back();
                                 QCOMPARE(e["payload"]["cut"]["syncId"], Json("sy"));
                                 QVERIFY(!h.cuts()->segmentReorderMode());
                               });
    QTest::newRow("delete while the count-master plays") << QByteArray(R"({"action":"delete_segment","teamId":"a","index":1})")
                                                         << "cm" << "a" << abc << "" << "" << none;
    // newIndex is the place the cut has after the move: A taken from 0 and put at 2 gives B, C, A.
    // The event lists the syncIds in the new order.
    QTest::newRow("reorder 0 to 2") << QByteArray(R"({"action":"reorder_segment","teamId":"a","oldIndex":0,"newIndex":2})")
                                    << "" << "a" << QStringList{"B", "C", "A"} << "team.cuts.order" << ""
                                    << F([](auto &h) {
                                         QCOMPARE(h.peerSync()->fields().stageLinkOutbox.back()["payload"]["order"],
                                                  Json::parse(R"(["sb","sc","sa"])"));
                                       });
    // A move onto its own place is still a valid request and queues an order event, in contrast to
    // the out-of-range row below.
    QTest::newRow("reorder to the same place") << QByteArray(R"({"action":"reorder_segment","teamId":"a","oldIndex":1,"newIndex":1})")
                                               << "" << "a" << abc << "team.cuts.order" << "" << none;
    // With three cuts the highest target is 2; 3 is refused rather than taken as "at the end".
    QTest::newRow("reorder out of range") << QByteArray(R"({"action":"reorder_segment","teamId":"a","oldIndex":0,"newIndex":3})")
                                          << "" << "a" << abc << "" << "" << none;
    // Extra tracks queue no event. The change shows in the new order and in teamModified, which is
    // set.
    QTest::newRow("extra tracks") << QByteArray(R"({"action":"reorder_extra_track","teamId":"b","oldIndex":1,"newIndex":0})")
                                  << "" << "b" << QStringList{"X", "Y"} << "" << ""
                                  << F([](auto &h) {
                                       QCOMPARE(h.teams()->teamById(QString("b"))->extraTracks[0].id, QString("e2"));
                                       QVERIFY(h.teams()->teamById(QString("b"))->teamModified.has_value());
                                     });
  }
  void remoteEdits() {
    QFETCH(QByteArray, body);
    QFETCH(QString, playing);
    QFETCH(QString, teamId);
    QFETCH(QStringList, names);
    QFETCH(QString, event);
    QFETCH(QString, log);
    QFETCH(std::function<void(TenvaroDesktopPageState &)>, check);
    auto h = host();
    // Switched on before the command so that the delete row can see it being switched off.
    h->cuts()->toggleSegmentReorderMode();
    // The flags are passed in the order main, extra, cm, special, which differs from the order in
    // the column's comment. An empty playing sets none of them.
    TvnTestAccess::setPlaying(*h->playback(), playing == "main", playing == "extra", playing == "cm", playing == "special");
    // A change puts a new team object in place of the old one, so comparing the pointers later
    // tells whether anything was edited. Keeping this one also keeps its address from being
    // reused.
    const TvnTeamPtr before = h->teams()->teamById(teamId);
    // Removed after host() and right before the command, so that a file found afterwards can only
    // come from the command's own save.
    QFile::remove(tvn::paths::localConfigFile());
    const auto r = command(*h, body);
    // Refused edits get the same ok answer as accepted ones, so the difference has to be read from
    // the names, the event, the file and the log.
    QCOMPARE(r->body, QByteArray(R"({"ok":true,"serverKind":"norv-native"})"));
    const TvnTeamPtr after = h->teams()->teamById(teamId);
    QCOMPARE(cutNames(after), names);
    const auto &outbox = h->peerSync()->fields().stageLinkOutbox;
    QCOMPARE(outbox.empty() ? QString() : tvn::qstr(outbox.back()["type"]), event);
    const bool changed = after.get() != before.get();
    // A change is saved before the answer; a refusal changes nothing.
    QCOMPARE(QFile::exists(tvn::paths::localConfigFile()), changed);
    QCOMPARE(logMessages(*h).contains(log), !log.isEmpty());
    check(*h);
  }
};

// The object has no parent, so the caller owns it. The .moc include below is needed because a
// class with Q_OBJECT is defined in a source file, not in a header.
QObject *makeRemoteCommandsTest() { return new RemoteCommandsTest; }
#include "tst_remote_commands.moc"
