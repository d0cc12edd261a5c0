// POST /api/cmd for the count-master, the extra tracks and the special
// folders: each command reaches its operation with its arguments read as the
// vocabulary says, and the state document shows the effect.

#include "host_test_access.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QTemporaryDir>

using namespace tvn::test::server;
using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::host::fake;

namespace {

// The count-master picker, answering `answer` after the user looked at it a while.
class HeldPicker final : public TvnTeamDialogs {
 public:
  // Read only when the picker closes, so a test can change it between picks. An empty value stands
  // for closing without a choice.
  std::optional<TvnCountmasterPickerResult> answer;
  // True while pickCountmasterTrack is suspended, which lets a test tell whether an answer came
  // before or after the picker closed.
  bool open = false;
  bool hold = false;  // the user keeps the picker open until the test lets go
  QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() override { co_return std::nullopt; }
  QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest) override { co_return std::nullopt; }
  QCoro::Task<bool> confirmDelete(TvnTeamPtr) override { co_return false; }
  QCoro::Task<std::optional<TvnCountmasterPickerResult>> pickCountmasterTrack(
      std::vector<TvnCountmasterTrackEntry>) override {
    open = true;
    // The body runs at least once, so even an unheld picker stays open for 300 ms and an answer
    // sent too early would be noticed. While held, the flag is looked at again every 10 ms, so
    // letting go takes effect quickly.
    do {
      auto held = tvn::sleepFor(hold ? 10ms : 300ms);  // the user looks at the list a while
      co_await held;
    } while (hold);
    open = false;
    // Returns a copy, so the same picker can answer again.
    co_return std::optional<TvnCountmasterPickerResult>(answer);
  }
};

// Sends the command as a peer on the local network rather than as the host itself. Callers check
// the reply and the state as soon as it returns.
std::shared_ptr<TvnCapturedHttpReply> command(TenvaroDesktopPageState &host, const QByteArray &body) {
  return ask(host, "POST", "/api/cmd", {}, body, "192.168.1.50");
}

// A body that doesn't parse becomes an empty object, so the failure surfaces as a missing key in
// the caller's check.
Json state(TenvaroDesktopPageState &host) {
  return tvn::parseJson(QByteArrayView(ask(host, "GET", "/api/state")->body)).value_or(Json::object());
}

}  // namespace

// Each test builds its own host over the files init() has laid out, sends commands to it and reads
// the effect from the state document or from the operations the fake players recorded.
class SourceCommandsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // Set by init() and used again to spell out the full paths the players are expected to load.
  QString m_runtime;

  // Current team "a" with its count-master track in the runtime folder and
  // two extra tracks; team "b" has an extra track of its own.
  std::unique_ptr<TenvaroDesktopPageState> host() {
    auto h = std::make_unique<TenvaroDesktopPageState>();
    h->initState();
    h->server()->setLocalStateLoaded(true);
    // Only the first of the two directories holds a runtime folder, the one init() wrote, so
    // init() must have run before this.
    TvnTestAccess::setRuntimeSearchDirs(*h->boot(), m_root->path() + "/w", m_root->path() + "/e");
    const QString lib = tvn::paths::localLibraryRoot();
    for (const char *file : {"/x1.mp3", "/x2.mp3", "/b.mp3"}) tvn::test::host::writeFile(lib + file);
    TvnTestAccess::setTeams(*h->teams(),
                            {team(R"({"id":"a","name":"A","cmTrack":"Countmaster/beat.mp3","extraTracks":[
                                      {"id":"x1","name":"Walk-on","track":"x1.mp3"},{"id":"x2","name":"Out","track":"x2.mp3"}]})"),
                             team(R"({"id":"b","name":"B","extraTracks":[{"id":"bx","name":"B","track":"b.mp3"}]})")},
                            "a");
    // Fade steps finish without waiting, so a fade takes no real time and its end state can be
    // checked right after the command.
    TvnTestAccess::setFadeStepWait(*h->playback(), [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    return h;
  }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_runtime = m_root->path() + "/w/tenvaro_runtime";
    tvn::test::host::writeFile(m_runtime + "/templates/index.html", "<html></html>");
    tvn::test::host::writeFile(m_runtime + "/library/Countmaster/beat.mp3");
    tvn::test::host::writeFile(m_runtime + "/library/Countmaster/other.mp3");
    // The counts matter to specialFolders(): three sally files make 2 the last index, two Tabata
    // files make it 1.
    for (const char *file : {"/library/Tabata/t0.mp3", "/library/Tabata/t1.mp3", "/library/sally/s0.mp3",
                             "/library/sally/s1.mp3", "/library/sally/s2.mp3"})
      tvn::test::host::writeFile(m_runtime + file);
  }
  // The dialogs instance is global and would outlive the test. Qt Test calls this after a failed
  // check as well, so a picker never leaks into the next test.
  void cleanup() { TvnTeamDialogs::setInstance(nullptr); }

  // The three settings, read with their defaults and held before narrowing.
  void settings_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("fade 1") << QByteArray(R"({"action":"set_extra_track_fade_out_seconds","val":1})") << "extraTrackFadeOutSeconds" << 1;
    // Text that is no number falls back to 3 instead of failing the command.
    QTest::newRow("fade NaN") << QByteArray(R"({"action":"set_extra_track_fade_out_seconds","val":"NaN"})") << "extraTrackFadeOutSeconds" << 3;
    // The value is 2^32 + 1, which would become 1 if cut to 32 bits first. Getting 10 proves that
    // the upper limit is applied before narrowing.
    QTest::newRow("fade 2^32") << QByteArray(R"({"action":"set_extra_track_fade_out_seconds","val":4294967297})") << "extraTrackFadeOutSeconds" << 10;
    // A number sent as text is accepted, then raised from 8 to the lower limit of 10.
    QTest::newRow("threshold 8") << QByteArray(R"({"action":"set_extra_track_played_threshold_percent","val":"8"})") << "extraTrackPlayedThresholdPercent" << 10;
    QTest::newRow("threshold absent") << QByteArray(R"({"action":"set_extra_track_played_threshold_percent"})") << "extraTrackPlayedThresholdPercent" << 50;
    QTest::newRow("minutes -2^32") << QByteArray(R"({"action":"set_extra_track_played_visible_minutes","val":-4294967295})") << "extraTrackPlayedVisibleMinutes" << 1;
    QTest::newRow("minutes 7") << QByteArray(R"({"action":"set_extra_track_played_visible_minutes","val":7.4})") << "extraTrackPlayedVisibleMinutes" << 7;
  }
  void settings() {
    QFETCH(QByteArray, body);
    QFETCH(QString, key);
    QFETCH(int, value);
    auto h = host();
    // Starts the threshold at 20, which is neither of the expected values 10 and 50, so those rows
    // pass only if the command really changed it.
    TvnTestAccess::playbackSettings(*h->playback()).take(tvn::settings::extraTrackPlayedThresholdPercent, 20);
    QCOMPARE(command(*h, body)->status, 200);
    // A missing key reads as -1, which no row expects.
    QCOMPARE(state(*h).value(key.toStdString(), -1), value);
  }

  // Repeat, play, reset, clear and pick of the count-master.
  void countmaster() {
    auto h = host();
    // Both an unsupported count and a missing val end up as 5, while the word for endless repeat
    // is recognised in any mix of cases and stored in one spelling.
    command(*h, R"({"action":"set_cm_repeat","val":"7"})");
    QCOMPARE(tvn::qstr(state(*h)["cmRepeat"]), QStringLiteral("5"));
    command(*h, R"({"action":"set_cm_repeat"})");
    QCOMPARE(tvn::qstr(state(*h)["cmRepeat"]), QStringLiteral("5"));
    command(*h, R"({"action":"set_cm_repeat","val":"iNFINITY"})");
    QCOMPARE(tvn::qstr(state(*h)["cmRepeat"]), QStringLiteral("Infinity"));

    command(*h, R"({"action":"play_cm"})");
    QVERIFY(state(*h)["isCmPlaying"].get<bool>());
    // The track is stored as a relative path. The file exists only in the runtime library, so the
    // player must receive the full path there.
    QVERIFY(fake(h->playback()->cmPlayer())->ops.contains("source " + m_runtime + "/library/Countmaster/beat.mp3"));
    // Moves the fake player to three seconds; at position zero the two resets below could not be
    // told apart.
    fake(h->playback()->cmPlayer())->report(3s);
    command(*h, R"({"action":"reset_cm"})");  // playing: nothing
    QCOMPARE(state(*h)["cmCurrentTime"].get<double>(), 3.0);
    // Reset takes effect only once playback is paused, so the order of these two commands matters.
    command(*h, R"({"action":"pause_cm"})");
    command(*h, R"({"action":"reset_cm"})");
    QCOMPARE(state(*h)["cmCurrentTime"].get<double>(), 0.0);

    // The pick answers once the host's user closed the picker.
    auto picker = std::make_shared<HeldPicker>();
    picker->answer = TvnCountmasterPickerResult{QStringLiteral("Countmaster/other.mp3"), false};
    TvnTeamDialogs::setInstance(picker);
    // Returns after the picker's 300 ms. Finding it closed below shows that the reply waited for
    // the user.
    auto reply = command(*h, R"({"action":"pick_cm"})");
    QCOMPARE(reply->status, 200);
    QVERIFY(!picker->open);
    QCOMPARE(tvn::qstr(state(*h)["teams"][0]["cmTrack"]), QStringLiteral("Countmaster/other.mp3"));

    command(*h, R"({"action":"clear_cm"})");
    const Json after = state(*h);
    QCOMPARE(tvn::qstr(after["teams"][0]["cmTrack"]), QString());
    QCOMPARE(after["cmDuration"].get<double>(), 0.0);
  }

  // While the host's picker is open for one pick_cm, another is refused at
  // once instead of holding its connection until somebody closes the picker.
  void onePickAtATime() {
    // The first request is left hanging on purpose, the second is sent into that gap, and only
    // then is the picker released.
    auto h = host();
    auto picker = std::make_shared<HeldPicker>();
    picker->answer = TvnCountmasterPickerResult{QStringLiteral("Countmaster/other.mp3"), false};
    picker->hold = true;
    TvnTeamDialogs::setInstance(picker);
    // Built by hand because command() comes back only with the finished answer, and this pick must
    // stay pending.
    TvnHttpRequest request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/api/cmd");
    request.body = R"({"action":"pick_cm"})";
    request.peer = QHostAddress(QStringLiteral("192.168.1.50"));
    auto first = std::make_shared<TvnCapturedHttpReply>();
    auto waiting = h->server()->handleNativeServerRequest(request, first);
    // Runs the event loop until the first pick has reached the picker; a second command sent
    // sooner might not find it busy.
    QTRY_VERIFY(picker->open);
    const auto second = command(*h, R"({"action":"pick_cm"})");
    QVERIFY(picker->open);  // answered while the first still waits
    QCOMPARE(second->status, 409);
    QCOMPARE(second->body, QByteArray(R"({"ok":false,"error":"picker_busy"})"));
    // Must come before the wait: while hold is true the picker never closes and the first request
    // can't finish.
    picker->hold = false;
    tvn::test::waitFor(std::move(waiting));
    QCOMPARE(first->status, 200);
    QCOMPARE(tvn::qstr(state(*h)["teams"][0]["cmTrack"]), QStringLiteral("Countmaster/other.mp3"));
    // The picker closed: the next pick is welcome again.
    picker->answer.reset();
    // The picker now closes without a choice, which still counts as success, and the busy state
    // from the first pick is gone.
    QCOMPARE(command(*h, R"({"action":"pick_cm"})")->status, 200);
  }

  // Extra tracks by id among the current team's; other ids do nothing.
  void extraTracks() {
    auto h = host();
    auto *extra = fake(h->playback()->extraPlayer());
    // One id belongs to team "b", one is empty, one is absent and one is unknown. Each is answered
    // with 200, yet the player must not be touched.
    for (const QByteArray &body : {QByteArray(R"({"action":"play_extra_track","id":"bx"})"),
                                   QByteArray(R"({"action":"play_extra_track","id":""})"),
                                   QByteArray(R"({"action":"play_extra_track"})"),
                                   QByteArray(R"({"action":"reset_extra_track","id":"nope"})")})
      QCOMPARE(command(*h, body)->status, 200);
    QVERIFY(extra->ops.isEmpty());

    // Resetting an idle track arms it: it becomes the active one without playing, and that blocks
    // the other track until it is done.
    command(*h, R"({"action":"reset_extra_track","id":"x2"})");
    Json s = state(*h);
    QCOMPARE(tvn::qstr(s["activeExtraTrackId"]), QStringLiteral("x2"));
    QVERIFY(!s["extraTrackPlaying"].get<bool>());
    command(*h, R"({"action":"play_extra_track","id":"x1"})");  // refused: x2 is armed
    QVERIFY(!extra->ops.contains("play"));
    command(*h, R"({"action":"play_extra_track","id":"x2"})");
    QVERIFY(state(*h)["extraTrackPlaying"].get<bool>());
    command(*h, R"({"action":"fade_extra_track","id":"x2"})");
    s = state(*h);
    QVERIFY(!s["extraTrackPlaying"].get<bool>());
    QVERIFY(s["activeExtraTrackId"].is_null());
    // The last three operations in order: the volume returns to full only after the pause, so the
    // faded track isn't heard again and the next one doesn't start silent.
    QCOMPARE(extra->ops.mid(extra->ops.size() - 3), (QStringList{"pause", "seek 0", "volume 1"}));
  }

  // The special folders: open, volume by mode, select with clamping, next,
  // play, rewind, and both ways of closing.
  void specialFolders() {
    auto h = host();
    auto *special = fake(h->playback()->specialPlayer());
    command(*h, R"({"action":"set_special_mode","val":"sally"})");
    QCOMPARE(tvn::qstr(state(*h)["activeOverlay"]), QStringLiteral("sally"));
    QVERIFY(special->ops.contains("source " + m_runtime + "/library/sally/s0.mp3"));

    // Without a mode the volume goes to the open folder, sally. Naming tabata stores 70 for that
    // folder only, so the player stays at 30 / 100 = 0.3.
    command(*h, R"({"action":"special_vol","val":30})");
    command(*h, R"({"action":"special_vol","val":70,"mode":"tabata"})");
    Json s = state(*h);
    QCOMPARE(s["volSally"].get<int>(), 30);
    QCOMPARE(s["volTabata"].get<int>(), 70);
    QCOMPARE(special->volume, 0.3);

    // 2^32 would turn into 0 if cut to 32 bits first and select s0. Clamped before narrowing, it
    // gives the last index, 2.
    command(*h, R"({"action":"special_select","index":4294967296})");
    QCOMPARE(special->ops.filter("source").last(), "source " + m_runtime + "/library/sally/s2.mp3");
    command(*h, R"({"action":"special_select","index":"x"})");  // keeps the index
    QCOMPARE(h->playback()->hostSpecialIndex(), 2);
    // Next wraps around from the last index, 2, to 0 and leaves the player running.
    command(*h, R"({"action":"special_next"})");
    QCOMPARE(h->playback()->hostSpecialIndex(), 0);
    QVERIFY(state(*h)["specialPlaying"].get<bool>());
    // The command toggles: it pauses here because next started playback, and the same command
    // after the rewind resumes it.
    command(*h, R"({"action":"special_play"})");
    QVERIFY(!state(*h)["specialPlaying"].get<bool>());
    command(*h, R"({"action":"special_reset"})");
    QCOMPARE(special->ops.last(), QStringLiteral("seek 0"));
    command(*h, R"({"action":"special_play"})");
    QVERIFY(state(*h)["specialPlaying"].get<bool>());
    command(*h, R"({"action":"special_stop"})");
    s = state(*h);
    QVERIFY(s["activeOverlay"].is_null());
    QVERIFY(!s["specialPlaying"].get<bool>());

    // Replaces the random choice with the last index and must be set before the folder opens. With
    // two Tabata files it returns 1, hence t1.
    TvnTestAccess::setSpecialRandomIndex(*h->playback(), [](int count) { return count - 1; });
    command(*h, R"({"action":"set_special_mode","val":"tabata"})");
    QCOMPARE(tvn::qstr(state(*h)["activeOverlay"]), QStringLiteral("tabata"));
    QCOMPARE(special->ops.filter("source").last(), "source " + m_runtime + "/library/Tabata/t1.mp3");
    // The word null sent as text closes the folder, the second way besides special_stop.
    command(*h, R"({"action":"set_special_mode","val":"null"})");
    QVERIFY(state(*h)["activeOverlay"].is_null());
  }
};

// The caller takes over the new object, since it is created without a parent.
QObject *makeSourceCommandsTest() { return new SourceCommandsTest; }
#include "tst_source_commands.moc"
