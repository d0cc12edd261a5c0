// The Main Deck: its rules in tables (progress, remaining time, title, the
// volume bars, the jump-to-time field, repeat, the QR card's lines, which
// controls act), its controls driven with the mouse, and the deck on the
// real host page with the real player.

#include "host_page_fixture.h"
#include "host_test_access.h"
#include "local_state_store.h"
#include "main_deck.h"
#include "tvn_locale_controller.h"
#include "tvn_cached_spectrum_analyzer.h"
#include "time_format.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

using namespace std::chrono_literals;
using tvn::test::host::HostPageFixture;
namespace deck = tvn::deck;

namespace {

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

// Scene coordinates equal the view's own here, so the point can go straight to QTest's mouse
// functions. It is worked out at the call: after a scroll or a resize it has to be asked for
// again.
QPoint centre(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// x counts in pixels from the item's left edge, so tests can aim at a known share of a bar: 25 on
// a 200 px bar is 12.5 %. The height is the item's middle.
QPoint at(QQuickItem *item, double x) { return item->mapToScene(QPointF(x, item->height() / 2)).toPoint(); }

// The keys go to the window, which hands them to whichever item has the active focus. A test
// therefore has to see its field focused before it types.
void type(tvn::test::QmlWindow &window, const char *text) {
  for (const char *c = text; *c; ++c) QTest::keyClick(&window.view(), *c);
}

// Asked from the platform instead of written as a number, so the waits around single and double
// taps stay right where the interval differs.
int doubleClickMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

// A QML component body with a log of what its callbacks received.
const char *kControls = R"(
import QtQuick
import Tenvaro
Item {
    width: 360; height: 120
    property var log: []
    property bool pauseResetMode: false
    MainDeckControls {
        objectName: "controls"
        width: 320; y: 20
        canPlay: true
        positionUs: 83000000
        pauseResetMode: parent.pauseResetMode
        onPlay: function() { parent.log = parent.log.concat(["play"]) }
        onPause: function() { parent.log = parent.log.concat(["pause"]) }
        onReset: function() { parent.log = parent.log.concat(["reset"]) }
        onTogglePauseResetMode: function() { parent.log = parent.log.concat(["toggle"]) }
    }
})";

}  // namespace

// Tests in three layers. The rule tests call the tvn::deck functions directly with tables of input
// and expected output. The mouse tests load one QML component into a small window, where its
// callbacks append to a list on the root item, and that list shows what was reported, in which
// order and how often. The last two tests run the whole host page. Texts are expected in German,
// so a test that switches the language has to switch it back.
class MainDeckTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before each test function and before each data row.
  void init() { tvn::test::failOnQmlWarnings(); }

  // --- rules ---------------------------------------------------------------

  void screenValues_data() {
    // Every row has to stream its values in this order and with exactly these types, which is why
    // the rows write qint64(0) and not a bare 0. Times travel as microsecond counts.
    QTest::addColumn<TvnTeamPtr>("team");
    QTest::addColumn<qint64>("positionUs");
    QTest::addColumn<qint64>("durationUs");
    QTest::addColumn<bool>("english");
    QTest::addColumn<double>("progress");
    QTest::addColumn<qint64>("remainingUs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("secondLine");
    // The name carries blanks on both sides and the rows below expect "Tigers", so they also check
    // that the title is trimmed.
    const auto one = team(R"({"id":"t","name":" Tigers ","track":"a.wav"})");
    QTest::newRow("no team") << TvnTeamPtr() << qint64(0) << qint64(0) << false << 0.0 << qint64(0)
                             << "BITTE WÄHLEN" << "";
    QTest::newRow("no team, english") << TvnTeamPtr() << qint64(0) << qint64(0) << true << 0.0 << qint64(0)
                                      << "PLEASE SELECT" << "";
    // A track made only of blanks counts as no track: the title asks for a choice, just as it does
    // without a team, and the second line stays empty.
    QTest::newRow("blank track") << team(R"({"id":"t","name":"Tigers","track":"  "})") << qint64(0)
                                 << qint64(0) << false << 0.0 << qint64(0) << "BITTE WÄHLEN" << "";
    // A position of 5 s with no length must neither divide by zero nor give a negative rest.
    // Progress and remaining time are 0, and the second line leaves the length out.
    QTest::newRow("zero duration") << one << qint64(5000000) << qint64(0) << false << 0.0 << qint64(0)
                                   << "Tigers" << "Bereit";
    // A length of 999 µs is short but not zero, so the second line still shows a time, rounded
    // down to 0:00, and the remaining time keeps its microseconds.
    QTest::newRow("under 1 ms") << one << qint64(0) << qint64(999) << true << 0.0 << qint64(999) << "Tigers"
                                << "Ready · 0:00";
    // Progress is expected to be exactly 0.5, while the raw microseconds would give about
    // 0.49999975. Whole milliseconds give 100000 / 200000 = 0.5. The remaining time is not
    // rounded: 200000900 - 100000400 = 100000500.
    QTest::newRow("half way") << one << qint64(100000400) << qint64(200000900) << false << 0.5
                              << qint64(100000500) << "Tigers" << "Bereit · 3:20";
    // A position of 250 s in a track of 200 s is held at the end: progress stops at 1 and the
    // remaining time at 0 instead of -50 s.
    QTest::newRow("past the end") << one << qint64(250000000) << qint64(200000000) << false << 1.0
                                  << qint64(0) << "Tigers" << "Bereit · 3:20";
    // A blank name with a real track is not the "please select" case: the title falls back to a
    // general name in the chosen language.
    QTest::newRow("empty name") << team(R"({"id":"t","name":"  ","track":"a.wav"})") << qint64(0) << qint64(0)
                                << true << 0.0 << qint64(0) << "Main track" << "Ready";
    // The active program is "Day 2", but "Day 1" has no track, so there is nothing to tell apart
    // and the title stays the team's name.
    QTest::newRow("two programs, one track")
        << team(R"({"id":"t","name":"Tigers","track":"a.wav","activeProgramId":"p2",
                    "mainPrograms":[{"id":"p1","name":"Day 1","track":""},{"id":"p2","name":"Day 2","track":"a.wav"}]})")
        << qint64(0) << qint64(0) << false << 0.0 << qint64(0) << "Tigers" << "Bereit";
    // With a track in both programs the title names the active one, trimmed, so the user can see
    // which of the two is loaded.
    QTest::newRow("two programs, both tracks")
        << team(R"({"id":"t","name":"Tigers","track":"b.wav","activeProgramId":"p2",
                    "mainPrograms":[{"id":"p1","name":"Day 1","track":"a.wav"},{"id":"p2","name":" Day 2 ","track":"b.wav"}]})")
        << qint64(0) << qint64(0) << false << 0.0 << qint64(0) << "Day 2" << "Bereit";
  }
  void screenValues() {
    QFETCH(TvnTeamPtr, team);
    QFETCH(qint64, positionUs);
    QFETCH(qint64, durationUs);
    QFETCH(bool, english);
    const std::chrono::microseconds position(positionUs), duration(durationUs);
    // QTEST compares with the column of the given name in the current row, so these strings have
    // to match the names in screenValues_data.
    QTEST(deck::progress(position, duration), "progress");
    QTEST(qint64(deck::remaining(position, duration).count()), "remainingUs");
    // The language has to be set before title and secondLine are called, because both return
    // finished text in the language of the moment.
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    QTEST(deck::title(team.get()), "title");
    QTEST(deck::secondLine(deck::teamHasTrack(team.get()), duration), "secondLine");
    // The locale controller is one shared instance. qrCardLines and the QML tests expect German
    // texts without setting a language themselves.
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  void volumeBars() {
    // A pointer on a 200 px bar: edges, middle, 12.5 rounded away from zero, beyond either edge.
    const QList<QPair<double, int>> taps{{0, 0}, {25, 13}, {100, 50}, {200, 100}, {-40, 0}, {260, 100}};
    for (const auto &[x, volume] : taps) QCOMPARE(deck::volumeAt(x, 200), std::optional<int>(volume));
    // A bar without width has no position to measure against, so the answer is "no value" and not
    // 0, which would read as a wish for silence.
    QCOMPARE(deck::volumeAt(10, 0), std::nullopt);
    // The shown value is held within 0 to 100 whatever is stored; compactVolumeBarLabel checks the
    // same limits on the bar itself.
    QCOMPARE(deck::shownVolume(-5), 0);
    QCOMPARE(deck::shownVolume(130), 100);
    QCOMPARE(deck::shownVolume(42), 42);
  }

  void seekTexts() {
    const auto track = 200s;  // 3:20
    // Seconds and minutes after a colon have to stay below 60: 75 seconds and 99 minutes are
    // refused, not carried over. Refused text gives no target at all, which the field shows as
    // invalid.
    QCOMPARE(deck::seekTarget("1:75", track), std::nullopt);
    QCOMPARE(deck::seekTarget("9:99:00", track), std::nullopt);
    QCOMPARE(deck::seekTarget("", track), std::nullopt);
    // A number alone means seconds, and the result is in milliseconds: "12" becomes 12000.
    QCOMPARE(deck::seekTarget("12", track), std::optional<qint64>(12000));
    // A valid time past the end is clamped, not refused: 5:00 is 300000 ms, the track ends at
    // 200000 ms.
    QCOMPARE(deck::seekTarget("5:00", track), std::optional<qint64>(200000));
    // Three parts are read as hours, minutes and seconds. The length is two hours here so that the
    // clamp does not hide the result.
    QCOMPARE(deck::seekTarget("1:00:00", 2h), std::optional<qint64>(3600000));
    // Without a length nothing past 0 can be reached.
    QCOMPARE(deck::seekTarget("12", 0s), std::optional<qint64>(0));
  }

  void repeatMarking() {
    // Indexes start at 0, so "1" is 0 and "5" is 4. Both spellings of endless share index 5, and a
    // value without a button gives -1, so none is marked.
    QCOMPARE(deck::repeatIndex("1"), 0);
    QCOMPARE(deck::repeatIndex("5"), 4);
    QCOMPARE(deck::repeatIndex("Infinity"), 5);
    QCOMPARE(deck::repeatIndex("∞"), 5);
    QCOMPARE(deck::repeatIndex("7"), -1);
    QCOMPARE(deck::repeatIndex(""), -1);
  }

  void qrCardLines() {
    // None, one and several remotes each have their own wording; the singular is not built from
    // the plural.
    QCOMPARE(deck::remotesLabel(0), QStringLiteral("Warte auf Remote..."));
    QCOMPARE(deck::remotesLabel(1), QStringLiteral("1 Remote verbunden"));
    QCOMPARE(deck::remotesLabel(2), QStringLiteral("2 Remotes verbunden"));
    const auto open = deck::stageLinkLine("Entscheidung offen");
    // QVERIFY leaves the function when it fails, so the lines below can read through the optional.
    QVERIFY(open);
    QCOMPARE(open->label, QStringLiteral("Vozad Idod: Entscheidung offen"));
    QVERIFY(!open->active);
    const auto synced = deck::stageLinkLine("Synchronisiere...");
    QVERIFY(synced && synced->active);
    QCOMPARE(synced->label, QStringLiteral("Vozad Idod überträgt Daten"));
    // For these two states there is no line at all, as opposed to an inactive one; the QR card
    // then hides the row, as panelRoleAndQrCard checks.
    QCOMPARE(deck::stageLinkLine("Nicht verbunden"), std::nullopt);
    QCOMPARE(deck::stageLinkLine("Suche..."), std::nullopt);
  }

  void whichControlsAct() {
    // canPlay, mainActive, cmPlaying, position -> reset tap, play, pause
    struct Row {
      const char *name;
      bool canPlay, mainActive, cmPlaying;
      std::chrono::microseconds position;
      bool reset, play, pause;
    };
    // Reset needs a track, silence from both players and a position past 0. Pause acts as soon as
    // either player runs, and play is then off, so the two are never on together.
    const Row rows[] = {
        {"paused at 1:23", true, false, false, 83s, true, true, false},
        {"at 0", true, false, false, 0us, false, true, false},
        {"main plays", true, true, false, 83s, false, false, true},
        {"count-master plays", true, false, true, 83s, false, false, true},
        {"no track", false, false, false, 0us, false, false, false},
    };
    for (const Row &row : rows) {
      const auto rules = deck::controls(row.canPlay, row.mainActive, row.cmPlaying, row.position);
      // The row's name is the message, because in a loop the line number alone would not tell
      // which case failed.
      QVERIFY2(rules.resetTappable == row.reset && rules.play == row.play && rules.pause == row.pause, row.name);
    }
    // hasTrack, cmPlaying, mainActive, cm position -> reset, play, pause, pick, clear, levels
    struct CmRow {
      const char *name;
      bool hasTrack, cmPlaying, mainActive;
      std::chrono::microseconds position;
      std::array<bool, 6> rules;
    };
    // While the main track plays, the count-master's pick, clear and levels are locked; while the
    // count-master itself plays they stay open. Without a track, pick and levels still act, but
    // there is nothing to clear.
    const CmRow cmRows[] = {
        {"main plays", true, false, true, 5s, {false, false, true, false, false, false}},
        {"count-master plays", true, true, false, 5s, {false, false, true, true, true, true}},
        {"no track", false, false, false, 0us, {false, false, false, true, false, true}},
        {"paused at 5 s", true, false, false, 5s, {true, true, false, true, true, true}},
        {"at 0", true, false, false, 0us, {false, true, false, true, true, true}},
    };
    for (const CmRow &row : cmRows) {
      const auto r = deck::countmaster(row.hasTrack, row.cmPlaying, row.mainActive, row.position);
      // The extra parentheses keep the comma in std::array<bool, 6> from being read as a separator
      // of macro arguments.
      QCOMPARE((std::array<bool, 6>{r.reset, r.play, r.pause, r.pick, r.clear, r.levels}), row.rules);
    }
  }

  // --- the controls under the mouse -------------------------------------------------

  void resetTapWaitsAndDoubleTapToggles() {
    tvn::test::QmlWindow window(360, 120);
    QQuickItem *root = window.load(kControls);
    QVERIFY(root);
    auto *controls = window.find<QQuickItem>("controls");
    auto *reset = controls->findChild<QQuickItem *>("main-deck-reset");
    // kControls sets canPlay and a position of 83 s, so a single tap has something to rewind.
    QVERIFY(reset->isEnabled());

    // One tap: nothing before the double-click time, then a pending reset
    // that fires 220 ms later.
    QSignalSpy pending(controls, SIGNAL(resetPendingChanged()));
    QElapsedTimer clock;
    // Started before the click, so the time measured below cannot come out shorter than the real
    // wait.
    clock.start();
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    QTest::qWait(doubleClickMs() / 2);  // the double-tap window runs on the real clock
    QVERIFY(root->property("log").toStringList().isEmpty());
    QVERIFY(pending.isEmpty());
    QTRY_COMPARE(root->property("log").toStringList(), QStringList{"reset"});
    // The reset may come only after the double-click time and the pending time together: with an
    // interval of 400 ms, not before 620 ms.
    QVERIFY(clock.elapsed() >= doubleClickMs() + 220);
    QCOMPARE(pending.count(), 2);  // pending, then done

    // Two quick taps: the mode toggles, nothing rewinds.
    root->setProperty("log", QVariantList());
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    // The second click follows at once on the same spot, well inside the double-click time.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    QTRY_COMPARE(root->property("log").toStringList(), QStringList{"toggle"});
    QTest::qWait(doubleClickMs() + 300);  // past a single tap's pending reset, which must not come
    QCOMPARE(root->property("log").toStringList(), QStringList{"toggle"});

    // At 0 a single tap does nothing; the double tap still toggles.
    root->setProperty("log", QVariantList());
    // At 0 there is nothing to rewind, but the button must still take clicks, because the double
    // tap that toggles the mode lands on it too.
    controls->setProperty("positionUs", 0);
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    QTest::qWait(doubleClickMs() + 300);  // as above
    QVERIFY(root->property("log").toStringList().isEmpty());
    // The wait above also keeps the earlier single tap apart from this pair; without it the first
    // two of three clicks could count as the double tap.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(reset));
    QTRY_COMPARE(root->property("log").toStringList(), QStringList{"toggle"});
  }

  void pendingResetDiesWithTheRow() {
    tvn::test::QmlWindow window(360, 120);
    QQuickItem *root = window.load(kControls);
    QVERIFY(root);
    auto *controls = window.find<QQuickItem>("controls");
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(controls->findChild<QQuickItem *>("main-deck-reset")));
    // Waits until the reset is really pending. Deleting the row earlier would only test the wait
    // for a second tap, not the 220 ms after it.
    QTRY_VERIFY(controls->property("resetPending").toBool());
    // The log lives on the root item, which outlives the row, so a reset that still fired would be
    // seen there.
    delete controls;
    QTest::qWait(400);  // past the 220 ms of the pending reset, which must not come
    QVERIFY(root->property("log").toStringList().isEmpty());
  }

  void scrubberSeeksOnRelease() {
    tvn::test::QmlWindow window(420, 80);
    QQuickItem *root = window.load(R"(
import QtQuick
import Tenvaro
Item {
    width: 420; height: 80
    property var sought: []
    MainDeckScrubber {
        objectName: "scrubber"
        x: 10; y: 20; width: 210
        value: 0.1
        durationUs: 200000000
        onSeek: function(ms) { parent.sought = parent.sought.concat([ms]) }
    }
})");
    QVERIFY(root);
    auto *scrubber = window.find<QQuickItem>("scrubber");
    auto *thumb = scrubber->findChild<QQuickItem *>("main-deck-scrubber-thumb");
    // The track runs from x 5 to 205: 0.5 lies at 105.
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, at(scrubber, 40));
    QTest::mouseMove(&window.view(), at(scrubber, 80));
    QTest::mouseMove(&window.view(), at(scrubber, 105));
    // The thumb follows the pointer while the button is held: 105 minus the track's start at 5 is
    // 100 px.
    QTRY_COMPARE(thumb->x(), 100.0);
    QVERIFY(root->property("sought").toList().isEmpty());
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, at(scrubber, 105));
    // Only the release seeks, once, in milliseconds: half of 200000000 µs is 100000 ms. The test
    // never updates value, so the thumb then returns to 0.1 of 200 px, which is 20.
    QCOMPARE(root->property("sought").toList(), QVariantList{100000.0});
    // Back to the value handed in.
    QTRY_COMPARE(thumb->x(), 20.0);
    // A tap is start, change and end at once.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, at(scrubber, 205));
    // x 205 is the end of the track, so the tap adds the full length of 200000 ms to the list.
    QCOMPARE(root->property("sought").toList(), (QVariantList{100000.0, 200000.0}));
  }

  void seekFieldKeepsTypingAndClamps() {
    tvn::test::QmlWindow window(300, 80);
    QQuickItem *root = window.load(R"(
import QtQuick
import Tenvaro
Item {
    width: 300; height: 80
    property var sought: []
    property double position: 0
    MainDeckSeekTimeField {
        objectName: "field"
        y: 20
        positionUs: parent.position
        durationUs: 200000000
        onSeek: function(ms) { parent.sought = parent.sought.concat([ms]) }
    }
})");
    QVERIFY(root);
    auto *field = window.find<QQuickItem>("field");
    auto *input = field->findChild<QQuickItem *>("main-deck-seek-time-input");
    QCOMPARE(input->property("text").toString(), QStringLiteral("0:00"));
    // The binding to parent.position carries the change through at once, so no wait is needed
    // before the text is read.
    root->setProperty("position", 5e6);
    QCOMPARE(input->property("text").toString(), QStringLiteral("0:05"));

    // A tap selects everything; typing replaces it and stays while focused.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(input));
    QTRY_VERIFY(input->hasActiveFocus());
    // The selection has to be in place before typing starts, or the new characters would be added
    // to 0:05 instead of replacing it.
    QTRY_COMPARE(input->property("selectedText").toString(), QStringLiteral("0:05"));
    type(window, "1:75");
    // The position moves on while the user types, as it does during playback; it must not
    // overwrite the half-typed text.
    root->setProperty("position", 6e6);
    QCOMPARE(input->property("text").toString(), QStringLiteral("1:75"));
    QTest::keyClick(&window.view(), Qt::Key_Return);
    // Return on text that gives no target marks the field and seeks nowhere.
    QVERIFY(field->property("invalid").toBool());
    QVERIFY(root->property("sought").toList().isEmpty());
    // An edit clears the red; letters are not taken.
    QTest::keyClick(&window.view(), Qt::Key_A, Qt::ControlModifier);
    type(window, "5:0x0");
    QVERIFY(!field->property("invalid").toBool());
    // The x is dropped and the digits around it stay, so 5:0x0 becomes 5:00.
    QCOMPARE(input->property("text").toString(), QStringLiteral("5:00"));
    QTest::keyClick(&window.view(), Qt::Key_Return);
    QCOMPARE(root->property("sought").toList(), QVariantList{200000.0});
    // 5:00 was clamped to the track's length and the field shows where the seek went. The position
    // handed in is still 6 s, so this text comes from the seek and not from the binding.
    QCOMPARE(input->property("text").toString(), QStringLiteral("3:20"));
    QVERIFY(!input->hasActiveFocus());
    // Unfocused, the field follows the position again.
    root->setProperty("position", 7e6);
    QCOMPARE(input->property("text").toString(), QStringLiteral("0:07"));
  }

  void compactVolumeBarLabel() {
    tvn::test::QmlWindow window(300, 200);
    QQuickItem *root = window.load(R"(
import QtQuick
import Tenvaro
Column {
    width: 300
    property var set: []
    VolumeBar { objectName: "narrow"; width: 129; compact: true; label: "Lautstärke"; value: 130 }
    VolumeBar { objectName: "wide"; width: 130; compact: true; label: "Lautstärke"; value: -5 }
    VolumeBar {
        objectName: "edit"; width: 200; label: "Lautstärke"; value: 50; editable: true
        onValueEdited: (v) => parent.set = parent.set.concat([v])
    }
})");
    QVERIFY(root);
    auto label = [&](const char *bar) {
      return window.find<QQuickItem>(bar)->findChild<QQuickItem *>("volume-bar-label")->isVisible();
    };
    auto shown = [&](const char *bar) {
      return window.find<QQuickItem>(bar)->findChild<QQuickItem *>("volume-bar-value")->property("text").toString();
    };
    // The two compact bars differ by one pixel, 129 and 130, and so pin down the width from which
    // the caption shows.
    QVERIFY(!label("narrow"));
    QVERIFY(label("wide"));
    // Where the caption shows, its letters end before the value begins.
    for (const char *bar : {"wide", "edit"}) {
      auto *caption = window.find<QQuickItem>(bar)->findChild<QQuickItem *>("volume-bar-label");
      auto *value = window.find<QQuickItem>(bar)->findChild<QQuickItem *>("volume-bar-value")->parentItem();
      // contentWidth is the width of the letters alone; the caption item may be wider, and its
      // bare edges would give a false overlap.
      const double inked = caption->property("contentWidth").toDouble();
      // The letters are centred in the item, so half of the spare width lies on each side: 60 px
      // of text in 100 px starts at 20.
      const QRectF ink = caption->mapRectToScene(QRectF((caption->width() - inked) / 2, 0, inked, caption->height()));
      QVERIFY2(ink.right() <= value->mapRectToScene(QRectF(0, 0, value->width(), value->height())).left(), bar);
    }
    QCOMPARE(shown("narrow"), QStringLiteral("100%"));
    QCOMPARE(shown("wide"), QStringLiteral("0%"));
    auto *edit = window.find<QQuickItem>("edit");
    // 25 of 200 px is 12.5 %, reported as 13, the same rounding volumeBars checks on the rule.
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, at(edit, 25));
    QTRY_COMPARE(root->property("set").toList(), QVariantList{13});
  }

  void panelRoleAndQrCard() {
    tvn::test::QmlWindow window(380, 1000);
    QQuickItem *root = window.load(R"(
import QtQuick
import Tenvaro
Item {
    width: 380; height: 1000
    property var taps: []
    PlayerPanel {
        objectName: "panel"
        anchors.fill: parent
        hasTeam: false
        qrData: "127.0.0.1:8000"
        addressText: "127.0.0.1:8000"
        stageLinkStatus: "Entscheidung offen"
        onTogglePauseResetMode: function() {}
        onQrTap: function() { parent.taps = parent.taps.concat(["tap"]) }
        onQrDoubleTap: function() { parent.taps = parent.taps.concat(["double"]) }
    }
})");
    QVERIFY(root);
    auto *panel = window.find<QQuickItem>("panel");
    auto *qr = panel->findChild<QQuickItem *>("qr-card");
    auto *stageLink = qr->findChild<QQuickItem *>("qr-card-stage-link");
    QVERIFY(qr->isVisible());
    QCOMPARE(qr->findChild<QQuickItem *>("qr-card-remotes")->property("label").toString(),
             QStringLiteral("Warte auf Remote..."));
    QVERIFY(stageLink->isVisible());
    QCOMPARE(stageLink->property("label").toString(), QStringLiteral("Vozad Idod: Entscheidung offen"));
    QVERIFY(!stageLink->property("active").toBool());
    panel->setProperty("stageLinkStatus", "Nicht verbunden");
    QVERIFY(!stageLink->isVisible());
    // Without a team the reset button offers no double tap; play is off.
    auto *reset = panel->findChild<QQuickItem *>("main-deck-reset");
    // The toggle callback is set, yet the button stays off: without a team there is nothing whose
    // mode could change.
    QVERIFY(!reset->isEnabled());
    QVERIFY(!panel->findChild<QQuickItem *>("main-deck-play")->property("ready").toBool());
    // The whole card takes a tap and a double tap.
    auto *scroll = panel->findChild<QQuickItem *>("player-panel-scroll");
    // Scrolls to the end of the column to bring the card into the window; max keeps the value at 0
    // when everything fits without scrolling.
    scroll->setProperty("contentY",
                        std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
    // A click outside the window would reach nothing, so the card's new place is awaited first.
    QTRY_VERIFY(window.view().contentItem()->contains(centre(qr)));
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(qr));
    QTRY_COMPARE(root->property("taps").toStringList(), QStringList{"tap"});
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(qr));
    QTest::mouseClick(&window.view(), Qt::LeftButton, {}, centre(qr));
    // The pair adds a single "double": its first click must not be reported as a tap as well.
    QTRY_COMPARE(root->property("taps").toStringList(), (QStringList{"tap", "double"}));
    // The remote role has no QR card.
    panel->setProperty("role", "remote");
    QVERIFY(!qr->isVisible());
  }

  void volumeBarTakesOnlyHorizontalDrags() {
    tvn::test::QmlWindow window(380, 420);
    QQuickItem *root = window.load(R"(
import QtQuick
import Tenvaro
Item {
    width: 380; height: 420
    property var set: []
    PlayerPanel {
        objectName: "panel"
        anchors.fill: parent
        mainVolume: 40
        onMainVolumeSet: function(v) { parent.set = parent.set.concat([v]) }
    }
})");
    QVERIFY(root);
    auto *panel = window.find<QQuickItem>("panel");
    auto *scroll = panel->findChild<QQuickItem *>("player-panel-scroll");
    auto *bar = panel->findChild<QQuickItem *>("main-volume-bar");
    // Guards the swipe below: with the bar outside the small window the mouse would miss it, and
    // "nothing was set" would prove nothing.
    QVERIFY(window.view().contentItem()->contains(centre(bar)));
    // A vertical swipe over the bar scrolls the column and sets nothing.
    QPoint p = centre(bar);
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, p);
    for (int i = 0; i < 8; ++i) {
      // Eight steps of 12 px move 96 px in all, far enough for the column to take the press over
      // from the bar. The 16 ms per move make it a drag and not a jump.
      p.ry() -= 12;
      QTest::mouseMove(&window.view(), p, 16);
    }
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, p, 16);
    QTRY_VERIFY(scroll->property("contentY").toDouble() > 20);
    QVERIFY(root->property("set").toList().isEmpty());
    // A horizontal drag reports as it goes, 100 beyond the right edge.
    scroll->setProperty("contentY", 0);
    QTRY_VERIFY(window.view().contentItem()->contains(centre(bar)));
    p = at(bar, 40);
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, p);
    for (int i = 0; i < 10; ++i) {
      // From 40 px, ten steps of 31 px lead to 350, so the last moves ask for more than the full
      // volume.
      p.rx() += 31;  // ends 10 px past the bar's right edge
      QTest::mouseMove(&window.view(), p, 16);
    }
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, p, 16);
    const QVariantList set = root->property("set").toList();
    // More than two values show that the bar reports during the drag and not just at the release.
    QVERIFY(set.size() > 2);
    QCOMPARE(set.last().toInt(), 100);
    // The column must stay where it is: a sideways drag belongs to the bar alone.
    QCOMPARE(scroll->property("contentY").toDouble(), 0.0);
  }

  // --- the deck on the real page ------------------------------------------------

  void deckFollowsTheRealPlayer() {
    HostPageFixture f({1440, 900});
    const QString lib = tvn::paths::localLibraryRoot();
    // Both tracks have to exist as real files, since this test plays them through the real player.
    // Thirty seconds leave room for all the waits.
    HostPageFixture::writeTone(lib + "/tone.wav", 30);
    HostPageFixture::writeTone(lib + "/cm.wav", 30);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(
        *f.host()->teams(),
        {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"Tigers","track":"tone.wav","cmTrack":"cm.wav"})"))},
        "a");
    QTRY_VERIFY(f.shown("host-player-panel"));
    auto *panel = f.find("host-player-panel");
    auto *screen = panel->findChild<QQuickItem *>("main-deck-screen");
    auto *title = screen->findChild<QQuickItem *>("main-deck-title");
    auto *position = screen->findChild<QQuickItem *>("main-deck-position");
    auto *volume = panel->findChild<QQuickItem *>("main-volume-bar");
    QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Tigers"));
    // The QR card of the host carries the server's address.
    QCOMPARE(panel->findChild<QQuickItem *>("qr-card-code")->property("text").toString(),
             f.host()->server()->serverUrl());

    // Play with the mouse: the position advances, the cached spectrum takes the analyzer's place.
    auto *play = panel->findChild<QQuickItem *>("main-deck-play");
    QTRY_VERIFY(play->property("ready").toBool());
    f.window().click(play);
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->mainPlaying(), 10000);
    // Compared as text, which orders correctly here: a 30 s track stays in the form 0:ss with two
    // digits for the seconds.
    QTRY_VERIFY_WITH_TIMEOUT(position->property("text").toString() >= QStringLiteral("0:02"), 10000);
    auto *spectrum = screen->findChild<TvnCachedSpectrumAnalyzer *>("main-deck-spectrum");
    QVERIFY(spectrum->isVisible());
    // The spectrum has to belong to the file the player has loaded, not merely be visible.
    QCOMPARE(spectrum->path(), f.host()->playback()->loadedMainTrackPath());
    QVERIFY(spectrum->isPlaying());
    QVERIFY(!screen->findChild<QQuickItem *>("main-deck-live-analyzer")->isVisible());
    QTRY_VERIFY(panel->findChild<QQuickItem *>("main-deck-pause")->isEnabled());
    f.window().click(panel->findChild<QQuickItem *>("main-deck-pause"));
    // The main track has to be silent before the next step, because the count-master's play button
    // does not act while it runs.
    QTRY_VERIFY(!f.host()->playback()->mainPlaying());

    // The count-master plays: the screen is dimmed and shows it, the main volume is off.
    auto *cmPlay = panel->findChild<QQuickItem *>("countmaster-play");
    QTRY_VERIFY(cmPlay->property("ready").toBool());
    f.window().click(cmPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->cmPlaying(), 10000);
    QTRY_COMPARE(screen->opacity(), 0.34);
    QVERIFY(!volume->property("editable").toBool());
    QCOMPARE(volume->opacity(), 0.34);
    // One second in, the count-master's time is no longer 0:00, so the comparison below cannot
    // pass on an untouched display.
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->fields().cmPosition >= 1s, 10000);
    // Both sides are read again on each try, because the position moves on between reading the
    // text and reading the player.
    QTRY_VERIFY(position->property("text").toString() == formatTime(f.host()->playback()->fields().cmPosition));
    QCOMPARE(screen->property("durationUs").toDouble(), double(f.host()->playback()->fields().cmDuration.count()));
    // The live analyzer holds the place, without bands; no badge.
    QVERIFY(!spectrum->isVisible());
    auto *live = screen->findChild<QQuickItem *>("main-deck-live-analyzer");
    QVERIFY(live->isVisible());
    QVERIFY(live->property("bands").value<QList<double>>().isEmpty());
    QVERIFY(!screen->property("eightCountBadgeEnabled").toBool());
    f.window().click(panel->findChild<QQuickItem *>("countmaster-pause"));
    QTRY_VERIFY(!f.host()->playback()->cmPlaying());
    // The dimming ends with the count-master's playback, and the main volume can be changed again.
    QTRY_COMPARE(screen->opacity(), 1.0);
    QVERIFY(volume->property("editable").toBool());
  }

  void touchCardOnThePage() {
    HostPageFixture f({430, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.shown("host-touch-player-card"));
    auto *card = f.find("host-touch-player-card");
    // At 430 px the page shows the touch card in place of the panel, so looking up the panel finds
    // nothing.
    QVERIFY(!f.find("host-player-panel"));
    auto *access = card->findChild<QQuickItem *>("touch-deck-remote-access");
    // The card's access text depends on the server, so its start is awaited before the text and
    // the address are compared.
    QTRY_VERIFY(f.host()->server()->serverRunning());
    QTRY_COMPARE(access->property("text").toString(), QStringLiteral("Remote-Zugang bereit"));
    QCOMPARE(card->findChild<QQuickItem *>("touch-deck-address")->property("text").toString(),
             f.host()->server()->serverAddress());
    f.window().click(card->findChild<QQuickItem *>("touch-deck-stage-player"));
    QTRY_VERIFY(f.host()->playback()->competitionMode());
  }
};

// The object is created without a parent, so whoever calls this has to delete it.
QObject *makeMainDeckTest() { return new MainDeckTest; }
#include "tst_main_deck.moc"
