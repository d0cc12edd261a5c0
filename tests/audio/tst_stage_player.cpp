// The Stage Player screen: the play button's press rules, the numbers the
// screen is drawn from, and the real view driven with mouse and touch.

#include "cue_press_controller.h"
#include "stage_player_rules.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "dialog_test_support.h"
#include "tvn_test_support.h"

#include <QFont>
#include <QPointingDevice>
#include <QJSValue>
#include <QPointer>
#include <QQmlListReference>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <deque>

using tvn::test::itemIn;
using tvn::test::objectIn;
using tvn::test::returnedObject;

namespace {

// A hold timer moved by hand.
struct ManualTimer {
  // Milliseconds left until the callback runs; -1 means idle. `start` sets both fields and `stop`
  // clears both, so a stopped timer has nothing left to run.
  int remaining = -1;
  std::function<void()> fired;
  void advance(int ms) {
    if (remaining < 0) return;
    if (ms < remaining) {
      remaining -= ms;
      return;
    }
    // The timer goes idle and gives up its callback before running it, so the callback may start
    // the timer again without its new state being wiped. Time beyond the deadline is dropped: with
    // 420 left, `advance(700)` fires once and a restarted timer gets none of the extra 280.
    remaining = -1;
    auto run = std::move(fired);
    fired = nullptr;
    if (run) run();
  }
};

// Adapter between the hold timer interface and a ManualTimer. The controller takes ownership of
// the adapter, while the test keeps the shared ManualTimer behind it and can move time on after
// handing the adapter over.
class ManualHoldTimer final : public TvnHoldTimer {
 public:
  explicit ManualHoldTimer(std::shared_ptr<ManualTimer> t) : m_t(std::move(t)) {}
  void start(int ms, std::function<void()> fired) override {
    m_t->remaining = ms;
    m_t->fired = std::move(fired);
  }
  void stop() override {
    m_t->remaining = -1;
    m_t->fired = nullptr;
  }

 private:
  std::shared_ptr<ManualTimer> m_t;
};

// The controller with a manual timer and a manual "next frame"; every signal
// goes into `events` as a word.
struct PressBench {
  TvnCuePressController controller;
  // Shared with the adapter inside the controller; `wait` steps advance this same object.
  std::shared_ptr<ManualTimer> timer = std::make_shared<ManualTimer>();
  // Callbacks the controller wants run after the next frame. They wait here until the script says
  // `frame`, which lets a row tell "at once" from "one frame later".
  std::deque<std::function<void()>> frames;
  QStringList events;
  // The timer and the frame queue are replaced before any step runs, so no row depends on real
  // time or rendering. The lambdas capture `this`, so a bench has to stay where it was built and
  // must not be copied or moved.
  PressBench() {
    controller.setHoldTimer(std::make_unique<ManualHoldTimer>(timer));
    controller.setAfterFrame([this](std::function<void()> f) { frames.push_back(std::move(f)); });
    QObject::connect(&controller, &TvnCuePressController::tap, [this] { events << "tap"; });
    QObject::connect(&controller, &TvnCuePressController::cueStart, [this] { events << "cueStart"; });
    QObject::connect(&controller, &TvnCuePressController::cueEnd, [this] { events << "cueEnd"; });
  }
  // Runs a script of words separated by spaces, in order. `waitN` moves the timer by N ms, a
  // trailing + or - switches an input on or off, and `|` is copied into `events` to show which
  // signals came before and which after that point. An unknown word fails the test and ends the
  // script.
  void run(const QString &script) {
    for (const QString &op : script.split(' ', Qt::SkipEmptyParts)) {
      if (op == "press") controller.press();
      else if (op == "release") controller.release();
      else if (op == "cancel") controller.cancel();
      else if (op == "remove") controller.remove();
      else if (op == "frame") {
        // Each callback is taken off the queue before it runs, because it may queue another one.
        // The loop goes on until the queue is empty, so callbacks added on the way run within the
        // same `frame` step.
        while (!frames.empty()) {
          auto f = std::move(frames.front());
          frames.pop_front();
          f();
        }
      } else if (op == "|") events << "|";
      else if (op.startsWith("wait")) timer->advance(op.mid(4).toInt());
      else if (op == "tap+" || op == "tap-") controller.setTapAvailable(op.endsWith('+'));
      else if (op == "cue+" || op == "cue-") controller.setCueStartAvailable(op.endsWith('+'));
      else if (op == "active+" || op == "active-") controller.setCueActive(op.endsWith('+'));
      else QFAIL(qPrintable("unknown step " + op));
    }
  }
};

// The item's middle in scene coordinates, rounded to whole pixels, as the QTest mouse and touch
// calls expect a point in the window.
QPoint centreOf(QQuickItem *item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The parentheses make QML read the braces as an object and not as a block of statements. The
// second track's name is blank on purpose, to reach the fallback title, and four tracks are one
// more than the section shows without scrolling.
const char *kTeam =
    "team: ({ id: 't1', name: 'Sparkle Stars', track: 'main.wav', activeProgramId: 'p1',"
    " extraTracks: [{ id: 'x1', name: 'Intro', track: 'a.wav' }, { id: 'x2', name: '   ', track: 'b.wav' },"
    " { id: 'x3', name: 'Cheer', track: 'c.wav' }, { id: 'x4', name: 'Outro', track: 'd.wav' }] })";

// The view with a ready team of four extra tracks; `extra` sets or overrides inputs.
QString viewSource(const QString &extra) {
  // A default is left out when `extra` contains its name followed by a colon, since QML rejects a
  // property that is set twice. With `team: null` in `extra`, the text `team:` is found and the
  // default team is dropped. This is a plain text search, so the same name and colon nested inside
  // another value also suppresses the default.
  QStringList parts;
  if (!extra.isEmpty()) parts << extra;
  const QStringList defaults{QString::fromUtf8(kTeam), "duration: 120000000", "trackReady: true",
                             "playExtraTrackAvailable: true", "fadeOutExtraTrackAvailable: true"};
  for (const QString &d : defaults)
    if (!extra.contains(d.section(':', 0, 0) + ':')) parts << d;
  return QStringLiteral("CompetitionPlayerView { ") + parts.join("; ") + " }";
}

// The view's play button controller, given a manual hold timer.
std::shared_ptr<ManualTimer> manualHold(QQuickItem *root) {
  // Must be called before the first press, so that the hold starts on the manual timer. If the
  // controller isn't found, the returned timer stays idle and `advance` does nothing, which then
  // shows up as missing signals in the test.
  auto *controller = objectIn<TvnCuePressController>(root, "stage-play-controller");
  auto timer = std::make_shared<ManualTimer>();
  if (controller) controller->setHoldTimer(std::make_unique<ManualHoldTimer>(timer));
  return timer;
}

// Lets a test wait for a dialog's answer with QTRY_VERIFY instead of being a coroutine itself. The
// answer is stored before the flag is set, so once `answered` is true the answer can be read. Both
// pointers must stay valid until the task has finished.
QCoro::Task<> awaitInto(QCoro::Task<QVariant> task, QVariant *answer, bool *answered) {
  auto pending = std::move(task);
  *answer = co_await pending;
  *answered = true;
}

}  // namespace

// Qt Test runs the private slots as tests, with `init` before and `cleanup` after each one and
// each data row. A slot ending in `_data` supplies the rows for the slot of the same name. The
// texts compared are German except in the test that switches to English.
class StagePlayerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  // Runs even if a check ended the test early, so the English of `emptyTeamSheet` can't leak into
  // tests that compare German texts, and the dialog host isn't left set to a window that belonged
  // to the finished test.
  void cleanup() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
  }

  // --- press rules -------------------------------------------------------------

  void pressRules_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // These two rows pin the 420 ms limit from both sides. After `wait419` there is 1 ms left, so
    // the release is a tap, and the later `wait1000` shows that the release also stopped the
    // timer. At exactly 420 the cue starts, and the release then ends it without adding a tap.
    QTest::newRow("release at 419 ms taps") << "tap+ cue+ press wait419 release wait1000" << "tap";
    QTest::newRow("hold to 420 ms cues until release") << "tap+ cue+ press wait420 | release" << "cueStart | cueEnd";
    // 200 + 300 = 500 ms is past the limit, but the cue was withdrawn at 200, so nothing starts
    // and the release still counts as a tap.
    QTest::newRow("cue start withdrawn mid-hold") << "tap+ cue+ press wait200 cue- wait300 release" << "tap";
    QTest::newRow("withdrawn, no tap either") << "cue+ press cue- wait500 release" << "";
    // Neither tap nor cue start is available here; the running cue alone makes the button react,
    // and a short press ends it.
    QTest::newRow("tap while a cue runs from elsewhere") << "active+ press release" << "cueEnd";
    // The `|` after `cancel` proves the delay: `cueEnd` comes only with the `frame` step.
    QTest::newRow("cancelled hold ends one frame later") << "tap+ cue+ press wait420 cancel | frame" << "cueStart | cueEnd";
    QTest::newRow("cancelled short press") << "tap+ cue+ press wait100 cancel frame wait1000" << "";
    // This press did not start the cue, so cancelling it must not end the cue. Compare the earlier
    // row, where a completed press and release does.
    QTest::newRow("cancel leaves a foreign cue") << "active+ press cancel frame" << "";
    // Removal can't wait for a frame, so `cueEnd` stands before the `|`. The release and the frame
    // that follow must not report it a second time.
    QTest::newRow("removed during a hold-cue") << "tap+ cue+ press wait420 remove | release frame" << "cueStart cueEnd |";
    QTest::newRow("removed before the cancelled cue's frame") << "tap+ cue+ press wait420 cancel remove frame" << "cueStart";
    QTest::newRow("removed mid-hold, timer dead") << "tap+ cue+ press wait100 remove wait1000" << "";
    QTest::newRow("disabled ignores presses") << "press wait500 release" << "";
  }
  void pressRules() {
    QFETCH(QString, script);
    QFETCH(QString, expected);
    PressBench bench;
    bench.run(script);
    QCOMPARE(bench.events.join(' '), expected);
  }

  // A disabled button lets presses reach what lies below it.
  void disabledButtonPassesPresses() {
    // A MouseArea lies under the button and counts the clicks that get through. The first click
    // finds the button disabled and lands below; the second comes after `tapAvailable` is set, so
    // `taps` goes to 1 while `below` stays at 1.
    tvn::test::QmlWindow window(400, 500);
    QQuickItem *root = window.load(
        "Item { property int below: 0; property int taps: 0\n"
        "  MouseArea { anchors.fill: parent; onClicked: parent.below++ }\n"
        "  CompetitionPlayButton { objectName: 'button'; anchors.fill: parent; onTapped: parent.taps++ } }");
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QQuickItem *face = itemIn(root, "stage-play-button");
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centreOf(face));
    QCOMPARE(root->property("below").toInt(), 1);
    // Once it may play, the button takes the press itself.
    itemIn(root, "button")->setProperty("tapAvailable", true);
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centreOf(face));
    QCOMPARE(root->property("below").toInt(), 1);
    QCOMPARE(root->property("taps").toInt(), 1);
  }

  // --- numbers -----------------------------------------------------------------

  void playButtonDiameter_data() {
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("label");
    QTest::addColumn<double>("diameter");
    // (60 - 16.5) / 1.07 is about 40.7, less than the floor of 48 / 1.07, or about 44.9, so the
    // floor wins.
    QTest::newRow("60: the floor holds for the ring") << 60.0 << 10.0 << 48.0 / 1.07;
    // At 140 the label grows from 10 to 13 and the amount taken off from 16.5 to 24.25. The button
    // therefore gets smaller across the step: about 114.5 at 139 and 108.2 at 140.
    QTest::newRow("139") << 139.0 << 10.0 << (139 - 16.5) / 1.07;
    QTest::newRow("140") << 140.0 << 13.0 << (140 - 24.25) / 1.07;
    // Without the cap this would be (500 - 24.25) / 1.07, about 444.6.
    QTest::newRow("500 caps at 320") << 500.0 << 13.0 << 320.0;
  }
  void playButtonDiameter() {
    QFETCH(double, side);
    QFETCH(double, label);
    QFETCH(double, diameter);
    // S is the smallest of the screen's shortest side, the width, and the height less 54.
    const auto byScreen = tvn::stage::playButtonMetrics(side, 2000, 2000);
    // The same S reached through the height: the 54 added here is what the function takes off
    // again, so both calls must give identical numbers.
    const auto byHeight = tvn::stage::playButtonMetrics(2000, 2000, side + 54);
    // An infinite width sets no limit, and with -1 as the height the result is the shortest side
    // less 54. For 139 that is 85.
    const auto unbounded = tvn::stage::playButtonMetrics(side, qInf(), -1);
    for (const auto &m : {byScreen, byHeight}) {
      QCOMPARE(m.side, side);
      QCOMPARE(m.labelSize, label);
      QVERIFY(qAbs(m.diameter - diameter) < 1e-9);
    }
    QCOMPARE(unbounded.side, qMax(0.0, side - 54));
  }

  // Positions and durations are in microseconds. The warning covers the last 10,000 ms, including
  // exactly 10,000 but not 0, and its strength grows evenly over that span: with 1 ms left it is 1
  // - 1 / 10,000 = 0.9999. Both texts cut off fractions of a second, so 49.999 s elapsed reads
  // 0:49 and 10.001 s left reads -0:10.
  void timelineWarning_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<double>("strength");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("10,000 ms left: warning at 0") << qint64(50'000'000) << qint64(60'000'000) << true << 0.0 << "0:50" << "-0:10";
    QTest::newRow("10,001 ms left: none") << qint64(49'999'000) << qint64(60'000'000) << false << 0.0 << "0:49" << "-0:10";
    QTest::newRow("1 ms left: nearly full") << qint64(59'999'000) << qint64(60'000'000) << true << 0.9999 << "0:59" << "-0:00";
    QTest::newRow("0 left: none") << qint64(60'000'000) << qint64(60'000'000) << false << 0.0 << "1:00" << "-0:00";
    QTest::newRow("past the end: none") << qint64(61'000'000) << qint64(60'000'000) << false << 0.0 << "1:01" << "-0:00";
    QTest::newRow("nothing loaded") << qint64(0) << qint64(0) << false << 0.0 << "0:00" << "-0:00";
  }
  void timelineWarning() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(bool, warning);
    QFETCH(double, strength);
    QFETCH(QString, elapsed);
    QFETCH(QString, remaining);
    TvnStagePlayerRules rules;
    const QVariantMap t = rules.timeline(double(position), double(duration));
    QCOMPARE(t.value("warning").toBool(), warning);
    QVERIFY(qAbs(t.value("strength").toDouble() - strength) < 1e-9);
    QCOMPARE(t.value("elapsedText").toString(), elapsed);
    QCOMPARE(t.value("remainingText").toString(), remaining);
    // The range matters for two rows: past the end, 61 of 60 seconds must not exceed 1, and with
    // nothing loaded 0 / 0 must not come through, as NaN would fail both comparisons.
    QVERIFY(t.value("progress").toDouble() >= 0 && t.value("progress").toDouble() <= 1);
    // The pulse's level stays in its band and is 0 without a warning.
    QVERIFY(tvn::stage::warningLevel(1.0, 0.25) <= 0.74 + 1e-9);
    // The lowest level is 0.16 * 0.35 = 0.056, checked at strength 0; the upper bound above is
    // checked at full strength. The 1e-9 only absorbs rounding.
    QVERIFY(tvn::stage::warningLevel(0.0, 0.75) >= 0.16 * 0.35 - 1e-9);
  }

  // The height grows up to three tracks and then stays, because the rest is reached by scrolling:
  // in the wide form one track needs 109, while three and four both need 241. Without tracks the
  // section takes no height at all, not even for its frame.
  void extraSectionHeight_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<double>("height");
    QTest::newRow("wide 1") << "wide" << 1 << 109.0;
    QTest::newRow("wide 3") << "wide" << 3 << 241.0;
    QTest::newRow("wide 4 scrolls") << "wide" << 4 << 241.0;
    QTest::newRow("compact 1") << "compact" << 1 << 112.0;
    QTest::newRow("compact 3") << "compact" << 3 << 240.0;
    QTest::newRow("compact 4 scrolls") << "compact" << 4 << 240.0;
    QTest::newRow("short 1") << "short" << 1 << 82.0;
    QTest::newRow("short 3") << "short" << 3 << 176.0;
    QTest::newRow("short 4 scrolls") << "short" << 4 << 176.0;
    QTest::newRow("none") << "wide" << 0 << 0.0;
  }
  void extraSectionHeight() {
    QFETCH(QString, form);
    QFETCH(int, tracks);
    QFETCH(double, height);
    QCOMPARE(tvn::stage::extraSectionHeight(tracks, form), height);
  }

  // Values snap to the nearest step and are then held within the limits: 7 is nearer to 5, 8 is
  // nearer to 10, and 55 stops at 50. In all rows the minimum is a multiple of the step, so they
  // don't settle whether steps are counted from 0 or from the minimum.
  void stepperValues_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("shown");
    QTest::newRow("threshold 7") << 7 << 5 << 50 << 5 << 5;
    QTest::newRow("threshold 8") << 8 << 5 << 50 << 5 << 10;
    QTest::newRow("threshold 55") << 55 << 5 << 50 << 5 << 50;
    QTest::newRow("threshold 0") << 0 << 5 << 50 << 5 << 5;
    QTest::newRow("fade 0") << 0 << 1 << 10 << 1 << 1;
    // A step of 0 can't be divided by, so it is treated as 1 and leaves 4 unchanged.
    QTest::newRow("step 0 counts as 1") << 4 << 1 << 10 << 0 << 4;
  }
  void stepperValues() {
    QFETCH(int, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(int, shown);
    QCOMPARE(tvn::stage::stepperNormalize(value, min, max, step), shown);
  }

  // Minus and plus stop at the limits; a press reports the new value once.
  void stepperLimits() {
    tvn::test::QmlWindow window(500, 120);
    QQuickItem *root = window.load(
        "CompetitionMenuStepper { property var reported: []; min: 5; max: 50; step: 5; unit: '%'; value: 50\n"
        "  onChanged: function(v) { reported = reported.concat([v]) } }");
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QQuickItem *minus = itemIn(root, "stepper-minus");
    QQuickItem *plus = itemIn(root, "stepper-plus");
    // The value starts at the maximum of 50, so plus is already disabled and the click on it below
    // must report nothing.
    QVERIFY(!plus->isEnabled());
    QCOMPARE(itemIn(root, "stepper-value")->property("text").toString(), QStringLiteral("50%"));
    window.click(plus);
    QCOMPARE(root->property("reported").toList().size(), 0);
    // One step above the minimum, so a single click on minus reaches 5 and disables the button.
    // The handler only records the value and never writes it back, so the 5% shown afterwards
    // comes from the stepper itself.
    root->setProperty("value", 10);
    window.click(minus);
    QCOMPARE(root->property("reported").toList(), QVariantList{5});
    QVERIFY(!minus->isEnabled());
    QCOMPARE(itemIn(root, "stepper-value")->property("text").toString(), QStringLiteral("5%"));
  }

  // The rows sit at the points where sizes change: 24 to 25 characters shrinks all three, while 35
  // shrinks only the landscape and card sizes. The accented name must count what a reader sees as
  // characters; counting its 48 code units would treat it as a long name and choose smaller sizes.
  void fontSizes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("portrait");
    QTest::addColumn<int>("landscape");
    QTest::addColumn<int>("card");
    QTest::newRow("24 characters") << QString(24, 'A') << 30 << 31 << 23;
    QTest::newRow("25 characters") << QString(25, 'A') << 24 << 27 << 20;
    QTest::newRow("35 characters") << QString(35, 'A') << 24 << 23 << 18;
    // 24 letters with combining accents: 48 code units, 24 characters.
    QTest::newRow("24 accented") << QString("e\u0301").repeated(24) << 30 << 31 << 23;
  }
  void fontSizes() {
    QFETCH(QString, name);
    QFETCH(int, portrait);
    QFETCH(int, landscape);
    QFETCH(int, card);
    // The second argument selects the scale: 1 gives the portrait sizes and 2 the landscape sizes
    // of the table.
    QCOMPARE(tvn::stage::teamSelectFontSize(name, 1), portrait);
    QCOMPARE(tvn::stage::teamSelectFontSize(name, 2), landscape);
    QCOMPARE(tvn::stage::teamCardFontSize(name, false), card);
  }

  // --- the real view -------------------------------------------------------------

  // What each control allows, by the screen's inputs.
  void enablement_data() {
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("extraPlay");
    QTest::addColumn<bool>("lit");
    // Positions are in microseconds, so 300000 is 300 ms. Reset needs more than that: it is off at
    // 300 and on at 301.
    QTest::newRow("stopped at 300 ms") << "position: 300000" << true << false << false << true << true;
    QTest::newRow("stopped at 301 ms") << "position: 301000" << true << false << true << true << true;
    QTest::newRow("main playing") << "position: 301000; isPlaying: true" << false << true << false << false << true;
    QTest::newRow("extra track playing")
        << "position: 301000; isPlaying: true; activeExtraTrackId: 'x1'" << false << false << false << false << false;
    // Another player's music blocks both play buttons but leaves reset usable, unlike the view's
    // own music in the two rows above.
    QTest::newRow("count-master playing") << "position: 301000; otherPlaying: true" << false << false << true << false << false;
    // The lock only takes away the extra tracks; the main play button and reset go on working.
    QTest::newRow("locked") << "position: 301000; locked: true" << true << false << true << false << true;
    // Readiness concerns the main track alone, so the extra tracks can still be played.
    QTest::newRow("not ready") << "position: 301000; trackReady: false" << false << false << true << true << false;
    // Without a team there are no tiles, so the `extraPlay` value of this row is never compared.
    QTest::newRow("no team") << "position: 301000; team: null" << false << false << false << false << false;
  }
  void enablement() {
    QFETCH(QString, inputs);
    QFETCH(bool, play);
    QFETCH(bool, pause);
    QFETCH(bool, reset);
    QFETCH(bool, extraPlay);
    // The window is not shown, since this test reads properties only and sends no input.
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource(inputs));
    QVERIFY(root);
    auto *controller = objectIn<TvnCuePressController>(root, "stage-play-controller");
    QCOMPARE(controller->enabled(), play);
    QCOMPARE(itemIn(root, "stage-pause")->isEnabled(), pause);
    QCOMPARE(itemIn(root, "stage-pause")->property("highlighted").toBool(), pause);
    QCOMPARE(itemIn(root, "stage-reset")->isEnabled(), reset);
    QQuickItem *tile = itemIn(root, "stage-extra-tile-1");
    QCOMPARE(tile != nullptr, inputs.contains("team: null") ? false : true);
    if (tile) QCOMPARE(itemIn(tile, "stage-extra-play")->isEnabled(), extraPlay);
    QCOMPARE(itemIn(root, "stage-locked-badge") && itemIn(root, "stage-locked-badge")->isVisible(),
             inputs.contains("locked"));
    // The play button dims to 62 % whenever it may not play, except while its
    // song plays: then it stays lit, green, and says so.
    QFETCH(bool, lit);
    QCOMPARE(itemIn(root, "stage-play")->opacity(), lit ? 1.0 : 0.62);
    // `isPlaying` is also set while an extra track plays, so the main song counts as playing only
    // if no extra track is active.
    const bool mainPlays = inputs.contains("isPlaying") && !inputs.contains("activeExtraTrackId");
    QCOMPARE(itemIn(root, "stage-play-status")->property("text").toString(),
             mainPlays ? QStringLiteral("Läuft") : QStringLiteral("Bereit für die Bühne"));
    // The status line is visible in the same cases in which the button is lit: it may play, or its
    // song is playing. Its text stays in place even when it is faded out, which is why the text
    // can be compared in each row.
    QCOMPARE(itemIn(root, "stage-play-status")->opacity() > 0, mainPlays || play);
    QCOMPARE(itemIn(root, "stage-play-icon")->property("name").toString(), mainPlays ? QStringLiteral("wave") : QStringLiteral("play"));
    // The face is green (or blue during a cue), never the grey of a dead button.
    const QQmlListReference stops(itemIn(root, "stage-play-button")->property("gradient").value<QJSValue>().toQObject(), "stops");
    const QColor face = stops.at(1)->property("color").value<QColor>();
    // Grey has equal red and green, so a lead of more than 40 for green rules out any grey face.
    // On failure the colour's name is printed.
    QVERIFY2(face.green() > face.red() + 40, qPrintable(face.name()));
  }

  // Mouse on the big button: a short press plays, a long one runs the cue and
  // ends it on release. Touch on a tile's play button: a finger that moves
  // like a scroll does not start the track.
  void pointerOnTheRealView() {
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource("duration: 60000000"));
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto timer = manualHold(root);
    // These signals are declared in QML and have no C++ member to point to, so the spies use the
    // text form.
    QSignalSpy play(root, SIGNAL(play()));
    QSignalSpy cueStart(root, SIGNAL(cueStart()));
    QSignalSpy cueEnd(root, SIGNAL(cueEnd()));
    const QPoint button = centreOf(itemIn(root, "stage-play-button"));

    QTest::mousePress(&window.view(), Qt::LeftButton, {}, button);
    timer->advance(150);
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, button);
    QCOMPARE(play.count(), 1);
    QCOMPARE(cueStart.count(), 0);

    QTest::mousePress(&window.view(), Qt::LeftButton, {}, button);
    // 700 ms is past the hold limit, so the cue starts while the button is still down. `cueActive`
    // is never set here, yet the release ends the cue: the controller keeps track of the cue it
    // started. `play` stays at 1 because a hold is not also a tap.
    timer->advance(700);
    QCOMPARE(cueStart.count(), 1);
    QCOMPARE(cueEnd.count(), 0);
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, button);
    QCOMPARE(cueEnd.count(), 1);
    QCOMPARE(play.count(), 1);

    QSignalSpy extra(root, SIGNAL(playExtraTrack(QVariant)));
    QPointingDevice *touch = QTest::createTouchDevice();
    const QPoint tilePlay = centreOf(itemIn(itemIn(root, "stage-extra-tile-0"), "stage-extra-play"));
    // The limits differ by direction: 9 pixels up already counts as a scroll, while 12 sideways is
    // still a tap and 19 is not.
    const struct { QPoint move; bool plays; } moves[] = {
        {QPoint(0, -9), false}, {QPoint(19, 0), false}, {QPoint(12, 0), true}, {QPoint(0, 0), true}};
    int expected = 0;
    for (const auto &m : moves) {
      // Each `touchEvent` statement sends its event when the temporary object ends, so press, two
      // moves and release arrive as four separate events, like a finger travelling in stages.
      QTest::touchEvent(&window.view(), touch).press(0, tilePlay);
      QTest::touchEvent(&window.view(), touch).move(0, tilePlay + m.move / 2);
      QTest::touchEvent(&window.view(), touch).move(0, tilePlay + m.move);
      QTest::touchEvent(&window.view(), touch).release(0, tilePlay + m.move);
      if (m.plays) ++expected;
      // The spy is never cleared, so the expected count adds up over the moves: 0, 0, 1, 2.
      QCOMPARE(extra.count(), expected);
    }
    QCOMPARE(extra.last().at(0).toMap().value("id").toString(), QStringLiteral("x1"));
  }

  // The music never plays on with no finger on the button: a layout switch
  // during a hold-cue ends it at once.
  void layoutSwitchEndsTheHoldCue() {
    // Starts in portrait; the resize to 1280x800 below switches to the landscape layout and takes
    // the pressed button away. This is the `remove` step of the press rules, now caused by the
    // real view.
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource(""));
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto timer = manualHold(root);
    QSignalSpy cueEnd(root, SIGNAL(cueEnd()));
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, centreOf(itemIn(root, "stage-play-button")));
    timer->advance(420);
    // The test stands in for the player here: once the cue has started, it tells the view that the
    // cue is running.
    root->setProperty("cueActive", true);
    window.view().resize(1280, 800);
    QTRY_VERIFY(itemIn(root, "stage-landscape"));
    QCOMPARE(cueEnd.count(), 1);
    // The mouse button is still down from the press. Letting go away from the play button must not
    // end the cue a second time.
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(cueEnd.count(), 1);
  }

  // Layouts by window: insets, columns and the extra tracks' form.
  void layouts_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QRectF>("panel");
    // Worked out, the panel starts at 16, 84 and measures 398 by 800: 16 is left free at both
    // sides and below, and 16 + 68 above. The landscape rows subtract their own insets in the same
    // way, for example 800 - 6 - 8.8 = 785.2.
    QTest::newRow("portrait") << QSize(430, 900) << "stage-portrait" << "wide" << QRectF(16, 16 + 68, 398, 900 - 84 - 16);
    QTest::newRow("landscape") << QSize(1280, 800) << "stage-landscape" << "compact" << QRectF(16, 6, 1248, 800 - 6 - 8.8);
    QTest::newRow("short landscape") << QSize(1000, 500) << "stage-landscape" << "short" << QRectF(6, 2, 988, 500 - 2 - 6);
  }
  void layouts() {
    QFETCH(QSize, size);
    QFETCH(QString, layout);
    QFETCH(QString, form);
    QFETCH(QRectF, panel);
    tvn::test::QmlWindow window(size.width(), size.height());
    QQuickItem *root = window.load(viewSource(""));
    QVERIFY(root);
    QVERIFY(itemIn(root, layout));
    QCOMPARE(itemIn(root, "stage-extra-section")->property("form").toString(), form);
    QQuickItem *p = itemIn(root, "stage-panel");
    // Compared in scene coordinates, so the insets of all parents are included. The tolerance is
    // needed because sizes such as 785.2 are not exact in binary.
    const QRectF rect = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    QVERIFY2(qAbs(rect.x() - panel.x()) < 0.01 && qAbs(rect.y() - panel.y()) < 0.01 &&
                 qAbs(rect.width() - panel.width()) < 0.01 && qAbs(rect.height() - panel.height()) < 0.01,
             qPrintable(QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    // The landscape mode row names the mode as written, spaced out, not shouted.
    if (layout == QLatin1String("stage-landscape")) {
      QQuickItem *label = itemIn(root, "stage-mode-label");
      QCOMPARE(label->property("text").toString(), QStringLiteral("Stage Player"));
      QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::MixedCase);
      QVERIFY(label->property("font").value<QFont>().letterSpacing() > 0);
    }
    // Four tracks: the section is as tall as three tiles and scrolls.
    auto *list = itemIn(root, "stage-extra-list");
    // Content taller than the list is what makes it scroll, and this holds in all three forms.
    QVERIFY(list->property("contentHeight").toDouble() > list->height());
  }

  void playedMarksAndNames() {
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource("activeExtraTrackId: 'x1'; playedExtraTrackIds: ['x1', 'x3']"));
    QVERIFY(root);
    // Not on the active tile, even when marked.
    QVERIFY(!itemIn(itemIn(root, "stage-extra-tile-0"), "stage-extra-played")->isVisible());
    QVERIFY(itemIn(itemIn(root, "stage-extra-tile-2"), "stage-extra-played")->isVisible());
    // The second track's name is three spaces, so the tile shows the German fallback title instead
    // of an empty line.
    QCOMPARE(itemIn(itemIn(root, "stage-extra-tile-1"), "stage-extra-title")->property("text").toString(),
             QStringLiteral("Einspieler"));
    QCOMPARE(itemIn(root, "stage-team-name")->property("text").toString(), QStringLiteral("Sparkle Stars"));
    // Taking the team away from a live view must update it at once: the name changes to the
    // placeholder and the extra section hides, with no wait in between.
    root->setProperty("team", QVariant());
    QCOMPARE(itemIn(root, "stage-team-name")->property("text").toString(), QStringLiteral("Kein Team ausgewählt"));
    QVERIFY(!itemIn(root, "stage-extra-section")->isVisible());
  }

  // Programs: with two a quick select, disabled while music plays.
  void programQuickSelect() {
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource(
        "mainPrograms: [{ id: 'p1', name: 'Routine' }, { id: 'p2', name: 'Finals' }]; selectMainProgramAvailable: true"));
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QQuickItem *select = itemIn(root, "stage-program-select");
    QVERIFY(select && select->isVisible());
    // The name shown comes from matching the team's `activeProgramId`, `p1`, against the list.
    QCOMPARE(itemIn(select, "stage-program-name")->property("text").toString(), QStringLiteral("Routine"));
    QSignalSpy chosen(root, SIGNAL(selectMainProgram(QString)));
    window.click(select);
    QQuickItem *second = nullptr;
    // The entries belong to a popup outside the view's own item tree, so the search starts at the
    // window's content item. The lookup is repeated on each try because the entry may not exist
    // until the popup has opened.
    QTRY_VERIFY((second = itemIn(window.view().contentItem(), "stage-program-item-1")) &&
                second->isVisible());
    // The click aims at the item's centre, so wait until the item has its full height.
    QTRY_VERIFY(second->height() == 48);
    window.click(second);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("p2"));
    root->setProperty("isPlaying", true);
    QVERIFY(!select->property("selectAvailable").toBool());
    // One program: no quick select.
    root->setProperty("mainPrograms", QVariantList{QVariantMap{{"id", "p1"}, {"name", "Routine"}}});
    // With one program the control is gone from the tree, not merely hidden, so the lookup finds
    // nothing.
    QVERIFY(!itemIn(root, "stage-program-select"));
  }

  // --- menu and team sheet ---------------------------------------------------------

  void menuForms_data() {
    // The compact form and the height factor are separate choices: 1280x800 is compact at 0.68,
    // while 1000x560 is compact at 0.94. The card is 24 lower than its share of the window: 800 *
    // 0.68 - 24 = 520, and 900 * 0.94 - 24 = 822 in portrait.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<double>("factor");
    QTest::newRow("1280x800") << QSize(1280, 800) << true << 0.68;
    QTest::newRow("1280x1000") << QSize(1280, 1000) << false << 0.94;
    QTest::newRow("1000x560") << QSize(1000, 560) << true << 0.94;
    QTest::newRow("portrait") << QSize(430, 900) << false << 0.94;
  }
  void menuForms() {
    QFETCH(QSize, size);
    QFETCH(bool, compact);
    QFETCH(double, factor);
    tvn::test::QmlWindow window(size.width(), size.height());
    QQuickItem *root = window.load(viewSource("settings: ({extraTrackFadeOutSeconds: 4})"));
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QObject *menu = returnedObject(root, "openMenu");
    // The menu may be deleted once it closes. The QPointer then turns null, and the last check
    // accepts either a deleted menu or a hidden one.
    QPointer<QObject> closing(menu);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("compactMenu").toBool(), compact);
    QCOMPARE(menu->property("form").toMap().value("heightFactor").toDouble(), factor);
    QQuickItem *frameCard = itemIn(window.view().contentItem(), "stage-sheet-card");
    QVERIFY(frameCard);
    QVERIFY(qAbs(frameCard->height() - (size.height() * factor - 24)) < 0.5);
    QQuickItem *teams = itemIn(window.view().contentItem(), "stage-menu-teams");
    QCOMPARE(teams->property("primary").toBool(), !compact);
    if (compact) {
      QQuickItem *cards = itemIn(window.view().contentItem(), "stage-menu-cards");
      QQuickItem *settings = itemIn(window.view().contentItem(), "stage-menu-settings-place");
      // In the compact form the settings take two thirds of the width and the cards one third.
      QVERIFY(qAbs(settings->width() - 2 * cards->width()) < 0.5);
    } else {
      QVERIFY(itemIn(window.view().contentItem(), "stage-menu-column"));
    }
    // All three cards in every form; the open menu keeps its values.
    QVERIFY(itemIn(window.view().contentItem(), "stage-menu-guide")->isVisible());
    QVERIFY(itemIn(window.view().contentItem(), "stage-menu-exit")->isVisible());
    // The setting changes while the menu is open. The stepper must keep showing 4, so an outside
    // update can't replace a value the user is looking at.
    root->setProperty("settings", QVariantMap{{"extraTrackFadeOutSeconds", 9}});
    QCOMPARE(itemIn(window.view().contentItem(), "quick-fade-seconds")->property("shownValue").toInt(), 4);
    // A card closes the sheet, then reports.
    QSignalSpy exit(root, SIGNAL(exit()));
    window.click(itemIn(window.view().contentItem(), "stage-menu-exit"));
    QCOMPARE(exit.count(), 1);
    QTRY_VERIFY(!closing || !closing->property("visible").toBool());
  }

  // The remote's menu: no switches, the three steppers only.
  void menuWithoutSwitches() {
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load(viewSource("showQuickSettings: false; settings: ({extraTrackFadeOutSeconds: 3})"));
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QObject *menu = returnedObject(root, "openMenu");
    QPointer<QObject> closing(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    // The startup switch stands for the hidden group and the played-minutes stepper for the group
    // that stays.
    QVERIFY(!itemIn(window.view().contentItem(), "quick-startup-view")->isVisible());
    QVERIFY(itemIn(window.view().contentItem(), "quick-played-minutes")->isVisible());
    QSignalSpy guide(root, SIGNAL(openGuide()));
    window.click(itemIn(window.view().contentItem(), "stage-menu-guide"));
    QCOMPARE(guide.count(), 1);
  }

  // The rows test the column limits from W: 1060 - 60 = 1000 gives three columns, 620 - 60 = 560
  // gives two, and one pixel less gives one. Portrait has W = 370 and also gets one.
  void teamSheet_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("columns");
    // The card is 12 in from each side and its content 18 more: W = width - 60.
    QTest::newRow("landscape, W 1000") << QSize(1060, 700) << 3;
    QTest::newRow("landscape, W 560") << QSize(620, 500) << 2;
    QTest::newRow("landscape, W 559") << QSize(619, 500) << 1;
    QTest::newRow("portrait") << QSize(430, 900) << 1;
  }
  void teamSheet() {
    QFETCH(QSize, size);
    QFETCH(int, columns);
    tvn::test::QmlWindow window(size.width(), size.height());
    // The root item is empty because the sheet is opened by the dialog host, which needs the
    // window and its QML engine first.
    QVERIFY(window.load("Item {}"));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    // The names cover two special cases: a blank one must show the German word for unnamed, and
    // one with markup must appear letter for letter, which is why its card has to use plain text.
    const QVariantList teams{QVariantMap{{"id", "a"}, {"name", "   "}}, QVariantMap{{"id", "b"}, {"name", "<b>Bold</b>"}},
                             QVariantMap{{"id", "c"}, {"name", "Storm"}}, QVariantMap{{"id", "d"}, {"name", "Blaze"}}};
    auto opening = TvnDialogHost::instance().open("CompetitionTeamSheet", {{"teams", teams}, {"currentTeamId", "c"}});
    QVariant answer;
    bool answered = false;
    // The task is kept in a local variable while the dialog is open; the answer arrives only after
    // a card is clicked.
    auto waiting = awaitInto(std::move(opening), &answer, &answered);
    QQuickItem *card0 = nullptr;
    QTRY_VERIFY((card0 = itemIn(window.view().contentItem(), "stage-team-card-0")));
    QQuickItem *card1 = itemIn(window.view().contentItem(), "stage-team-card-1");
    QCOMPARE(itemIn(card0, "stage-team-card-name")->property("text").toString(), QStringLiteral("Unbenannt"));
    QCOMPARE(itemIn(card1, "stage-team-card-name")->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(itemIn(window.view().contentItem(), "stage-team-card-2")->property("selected").toBool());
    // The grid lays its cards out on the next polish.
    QTRY_COMPARE(qAbs(card1->mapToScene({0, 0}).y() - card0->mapToScene({0, 0}).y()) < 0.5, columns > 1);
    // A third card at the same height is what tells three columns from two.
    if (columns == 3) {
      QQuickItem *card2 = itemIn(window.view().contentItem(), "stage-team-card-2");
      QVERIFY(qAbs(card2->mapToScene({0, 0}).y() - card0->mapToScene({0, 0}).y()) < 0.5);
    }
    window.click(itemIn(window.view().contentItem(), "stage-team-card-3"));
    QTRY_VERIFY(answered);
    QCOMPARE(answer.toString(), QStringLiteral("d"));
  }

  void emptyTeamSheet() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    tvn::test::QmlWindow window(430, 900);
    QVERIFY(window.load("Item {}"));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
    auto opening = TvnDialogHost::instance().open("CompetitionTeamSheet", {{"teams", QVariantList()}});
    // Starts as a string so that the final check means something: it passes only if closing with
    // Escape replaced this value with something other than a string, and thus not with a team id.
    QVariant answer = QStringLiteral("unset");
    bool answered = false;
    auto waiting = awaitInto(std::move(opening), &answer, &answered);
    QQuickItem *empty = nullptr;
    QTRY_VERIFY((empty = itemIn(window.view().contentItem(), "stage-team-sheet-empty")));
    QCOMPARE(empty->property("text").toString(), QStringLiteral("No teams loaded."));
    QTest::keyClick(&window.view(), Qt::Key_Escape);
    QTRY_VERIFY(answered);
    QVERIFY(answer.typeId() != QMetaType::QString);
  }
};

// The class is local to this source file, so other code creates the test through this function.
// The object has no parent; the caller takes it over.
QObject *makeStagePlayerTest() { return new StagePlayerTest; }
#include "tst_stage_player.moc"
