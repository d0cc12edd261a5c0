// The Stage Player's guided tour: its steps follow what the coach does on the
// real Stage Player screen, over a simulated track that plays nothing.

#include "cue_press_controller.h"
#include "stage_player_guide.h"
#include "tvn_locale_controller.h"
#include "dialog_test_support.h"
#include "tvn_test_support.h"

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using tvn::test::itemIn;
using tvn::test::objectIn;
using tvn::test::returnedObject;

namespace {

// State shared by a test and the ticker it hands over. The guide takes the ticker itself, so the
// test keeps its own share of this object to fire ticks and to read `running`.
struct ManualTicks {
  std::function<void()> tick;
  bool running = false;
  // Fires up to n ticks and returns how many ran. `running` is read before each one, so a guide
  // that stops its ticker from inside a tick ends the loop early: run(1000) gives 250 when the
  // 250th tick stops it.
  int run(int n) {
    int done = 0;
    for (; done < n && running; ++done) tick();
    return done;
  }
};

class ManualTicker final : public TvnGuideTicker {
 public:
  explicit ManualTicker(std::shared_ptr<ManualTicks> t) : m_t(std::move(t)) {}
  void start(int periodMs, std::function<void()> tick) override {
    // The positions expected in the tests all rest on this period. A different one fails the test
    // and returns here, before the tick is stored and `running` is set.
    QCOMPARE(periodMs, 80);
    m_t->tick = std::move(tick);
    m_t->running = true;
  }
  void stop() override { m_t->running = false; }
  bool running() const override { return m_t->running; }

 private:
  std::shared_ptr<ManualTicks> m_t;
};

// A guide with a hand-driven tick, driven by a script of its operations.
struct GuideBench {
  TvnStagePlayerGuide guide;
  // Built before the constructor body runs, which passes it on. The ticker holds a share of its
  // own, so the state outlives whichever of the two goes first.
  std::shared_ptr<ManualTicks> ticks = std::make_shared<ManualTicks>();
  int closes = 0;
  GuideBench() {
    guide.setTicker(std::make_unique<ManualTicker>(ticks));
    // The lambda keeps this bench's address, so a bench must stay where it was built.
    QObject::connect(&guide, &TvnStagePlayerGuide::closeRequested, [this] { ++closes; });
  }
  // Carries out the words of a script from left to right. A number follows its word directly:
  // "goto4 play tick5 pause" calls advance(4), startLoop(false), up to five ticks, then pause().
  // An unknown word fails the test instead of being skipped.
  void run(const QString &script) {
    for (const QString &op : script.split(' ', Qt::SkipEmptyParts)) {
      if (op == "play") guide.startLoop(false);
      else if (op == "cue") guide.startLoop(true);
      else if (op == "release") guide.endCue();
      else if (op == "pause") guide.pause();
      else if (op == "reset") guide.resetDemoPlayback();
      else if (op == "restart") guide.restartGuide();
      else if (op == "next") guide.advance();
      else if (op.startsWith("goto")) guide.advance(op.mid(4).toInt());
      else if (op.startsWith("team:")) guide.chooseTeam(op.mid(5));
      else if (op.startsWith("tick")) ticks->run(op.mid(4).toInt());
      else QFAIL(qPrintable("unknown step " + op));
    }
  }
};

}  // namespace

class StagePlayerGuideTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  // The language belongs to a shared instance. onTheRealPage switches it to English while
  // lastStepCloses compares a German text, so it is put back after each test, a failed one
  // included.
  void cleanup() { TvnLocaleController::instance().setLanguage(TvnLanguage::German); }

  // Each row gives a script and the state it must leave. Positions are fired ticks times 80 ms:
  // tick3 gives 240, tick5 gives 400.
  void steps_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("cue");
    QTest::addColumn<QString>("team");
    QTest::newRow("play at step 0 jumps to 4") << "play tick3" << 4 << qint64(240) << true << false << "Blizzard";
    // Choosing a team at step 0 leads on to step 1, so the cue is pressed there and leads to step
    // 2. Two ticks make 160 ms.
    QTest::newRow("cue at step 1") << "team:Storm cue tick2" << 2 << qint64(160) << true << true << "Storm";
    // Letting go of a cue that still plays rewinds to 0 and moves on to step 3.
    QTest::newRow("its release") << "team:Storm cue tick2 release" << 3 << qint64(0) << false << false << "Storm";
    QTest::newRow("cue at step 3 stays") << "goto3 cue tick5" << 3 << qint64(400) << true << true << "Blizzard";
    // The pause stops the ticker, so the second tick5 fires nothing and the position stays at 5 x
    // 80 = 400 ms.
    QTest::newRow("pause at step 4") << "goto4 play tick5 pause tick5" << 5 << qint64(400) << false << false << "Blizzard";
    QTest::newRow("pause during a cue") << "goto1 cue tick5 pause" << 2 << qint64(400) << false << false << "Blizzard";
    // Unlike the release two rows up from "pause at step 4", this one finds no cue: position and
    // step stay as the pause left them.
    QTest::newRow("a paused cue has nothing to release") << "goto1 cue tick5 pause release" << 2 << qint64(400) << false << false << "Blizzard";
    QTest::newRow("reset keeps the step") << "goto5 play tick4 reset" << 5 << qint64(0) << false << false << "Blizzard";
    QTest::newRow("restart keeps the team") << "team:Fireflies goto4 play tick4 restart tick4" << 0 << qint64(0) << false << false << "Fireflies";
    QTest::newRow("team at step 2 stays") << "goto2 team:Storm" << 2 << qint64(0) << false << false << "Storm";
    // A known team would have moved step 0 on to step 1; an unknown one changes neither the step
    // nor the team.
    QTest::newRow("unknown team name") << "team:Nobody" << 0 << qint64(0) << false << false << "Blizzard";
    // The last step is 5. A numbered advance past it stops there and asks for no close, which
    // steps() checks for every row.
    QTest::newRow("advance clamps") << "goto9" << 5 << qint64(0) << false << false << "Blizzard";
    // Of the 1000 ticks only 20000 / 80 = 250 run; the guide then stops its own ticker.
    QTest::newRow("run-out at exactly 20 s") << "goto4 play tick1000" << 4 << qint64(20000) << false << false << "Blizzard";
    QTest::newRow("play after the run-out") << "goto4 play tick1000 play tick1000" << 4 << qint64(20000) << false << false << "Blizzard";
  }
  void steps() {
    QFETCH(QString, script);
    QFETCH(int, step);
    QFETCH(qint64, positionMs);
    QFETCH(bool, playing);
    QFETCH(bool, cue);
    QFETCH(QString, team);
    GuideBench bench;
    bench.run(script);
    QCOMPARE(bench.guide.step(), step);
    // position() counts microseconds, the column milliseconds: 240 becomes 240000.
    QCOMPARE(bench.guide.position().count(), positionMs * 1000);
    QCOMPARE(bench.guide.playing(), playing);
    QCOMPARE(bench.guide.cueActive(), cue);
    QCOMPARE(bench.guide.team().value("name").toString(), team);
    // The ticker has to run exactly while the guide says it plays; a ticker left running after a
    // pause would not show in playing().
    QCOMPARE(bench.ticks->running, playing);
    QCOMPARE(bench.closes, 0);
  }

  // 250 ticks to the end, and a new play stops at its first tick.
  void runOut() {
    GuideBench bench;
    bench.guide.startLoop(false);
    QCOMPARE(bench.ticks->run(1000), 250);
    QCOMPARE(bench.guide.position(), std::chrono::microseconds(20'000'000));
    // This play does not rewind: it begins at the end, so its first tick already stops it.
    bench.guide.startLoop(false);
    QCOMPARE(bench.ticks->run(1000), 1);
    QCOMPARE(bench.guide.position(), std::chrono::microseconds(20'000'000));
  }

  void lastStepCloses() {
    GuideBench bench;
    bench.run("goto5 play tick3");
    QCOMPARE(bench.guide.stepText(), QStringLiteral("Reset setzt wieder auf 0."));
    // Without a number, advance() at the last step asks for the close instead of moving. Only 3 of
    // the 250 ticks have run, so it is this call that stops the ticker.
    bench.guide.advance();
    QCOMPARE(bench.closes, 1);
    QVERIFY(!bench.ticks->running);
    QCOMPARE(bench.guide.step(), 5);
    // The page going away stops everything; nothing starts after it.
    bench.guide.stop();
    bench.guide.startLoop(false);
    QVERIFY(!bench.ticks->running);
  }

  // The real page: a 420 ms hold at step 1 cues, its release rewinds; Storm
  // chosen from the sheet at step 2 shows and the step stays.
  void onTheRealPage() {
    // Set before the page loads, since the texts below are compared in English.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    tvn::test::QmlWindow window(430, 900);
    QQuickItem *root = window.load("StagePlayerGuidePage {}");
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *guide = objectIn<TvnStagePlayerGuide>(root, "stage-guide-model");
    auto ticks = std::make_shared<ManualTicks>();
    // Put in before the first play, so from here on the position moves only when the test calls
    // run().
    guide->setTicker(std::make_unique<ManualTicker>(ticks));
    auto *controller = objectIn<TvnCuePressController>(root, "stage-play-controller");
    QVERIFY(controller && controller->enabled());
    // The counter shows the step plus one: step 0 reads 1/6.
    QCOMPARE(itemIn(root, "stage-guide-counter")->property("text").toString(), QStringLiteral("1/6"));
    QCOMPARE(itemIn(root, "stage-guide-text")->property("text").toString(),
             QStringLiteral("Tap the team name and select a team."));
    // Step 0: the card sits at the bottom.
    QQuickItem *card = itemIn(root, "stage-guide-card");
    QCOMPARE(card->y() + card->height(), 900.0 - 14);
    window.click(itemIn(root, "stage-guide-next"));
    QCOMPARE(guide->step(), 1);
    // From then on it stands at the top, under the close button, and the
    // screen moves below it: the close, menu and play buttons stay free.
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    // Items with different parents have different coordinates, so each rectangle is mapped to the
    // scene before they are compared.
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF cardRect = sceneRect(card);
    for (const char *name : {"stage-guide-close", "stage-menu-button", "stage-play-button"})
      QVERIFY2(!cardRect.intersects(sceneRect(itemIn(root, name))), name);
    QCOMPARE(cardRect.top(), sceneRect(itemIn(root, "stage-guide-close")).bottom() + 8);

    QQuickItem *button = itemIn(root, "stage-play-button");
    // Worked out only now, after step 1 has moved the screen below the card. Press and release use
    // this same point.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, centre);
    // The hold passes in real time, while the track's position waits for ticks. The long limit
    // leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(guide->cueActive(), 5000);
    QCOMPARE(guide->step(), 2);
    // 12 ticks make 960 ms and still read 0:00; two more make 1120 ms and read 0:01. The label
    // cuts to whole seconds, as rounding would show 0:01 already at 960.
    ticks->run(12);
    QCOMPARE(itemIn(root, "stage-timeline-elapsed")->property("text").toString(), QStringLiteral("0:00"));
    ticks->run(2);
    QCOMPARE(itemIn(root, "stage-timeline-elapsed")->property("text").toString(), QStringLiteral("0:01"));
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, centre);
    QCOMPARE(guide->step(), 3);
    QCOMPARE(itemIn(root, "stage-timeline-elapsed")->property("text").toString(), QStringLiteral("0:00"));
    QCOMPARE(itemIn(root, "stage-guide-counter")->property("text").toString(), QStringLiteral("4/6"));

    // Back to step 2 and choose Storm from the demo sheet.
    guide->advance(2);
    window.click(itemIn(root, "stage-team-select"));
    QQuickItem *storm = nullptr;
    // The sheet is searched from the window's content item, not from the page, and anew at each
    // try, because it appears only some time after the click.
    QTRY_VERIFY((storm = itemIn(window.view().contentItem(), "stage-guide-team-Storm")) &&
                storm->isVisible());
    QVERIFY(itemIn(window.view().contentItem(), "stage-guide-team-Blizzard")->property("selected").toBool());
    window.click(storm);
    QTRY_COMPARE(itemIn(root, "stage-team-name")->property("text").toString(), QStringLiteral("Storm"));
    QCOMPARE(itemIn(root, "stage-guide-counter")->property("text").toString(), QStringLiteral("3/6"));
  }

  // The tour's menu: the start values, changes stay in the open sheet.
  void menuInTheTour() {
    tvn::test::QmlWindow window(1280, 800);
    QQuickItem *root = window.load("StagePlayerGuidePage {}");
    QVERIFY(root);
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    QQuickItem *player = itemIn(root, "stage-guide-player");
    // The second round must find the fade at 3 again although the first one raised it to 4, which
    // shows that the change ended with its sheet.
    for (int round = 0; round < 2; ++round) {
      QObject *menu = returnedObject(player, "openMenu");
      // Becomes null if the closed menu is deleted, so the wait below accepts a deleted menu as
      // well as a hidden one and never reads a dangling pointer.
      QPointer<QObject> closing(menu);
      QTRY_VERIFY(menu->property("opened").toBool());
      auto *fade = itemIn(window.view().contentItem(), "quick-fade-seconds");
      QCOMPARE(fade->property("shownValue").toInt(), 3);
      QCOMPARE(itemIn(window.view().contentItem(), "quick-played-threshold")->property("shownValue").toInt(), 50);
      QCOMPARE(itemIn(window.view().contentItem(), "quick-played-minutes")->property("shownValue").toInt(), 20);
      QVERIFY(!itemIn(window.view().contentItem(), "quick-startup-view")->property("shownValue").toBool());
      QVERIFY(!itemIn(window.view().contentItem(), "quick-force-volume")->property("shownValue").toBool());
      window.click(itemIn(fade, "stepper-plus"));
      QCOMPARE(fade->property("shownValue").toInt(), 4);
      // The quick guide card only closes the menu.
      window.click(itemIn(window.view().contentItem(), "stage-menu-guide"));
      QTRY_VERIFY(!closing || !closing->property("visible").toBool());
      QVERIFY(root->isVisible());
    }
  }
};

// The class has no header; other sources get the test through this function, as a plain QObject.
QObject *makeStagePlayerGuideTest() { return new StagePlayerGuideTest; }
#include "tst_stage_player_guide.moc"
